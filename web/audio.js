// The cockpit's speaker: plays what the host says the audio panel lets
// through (the state's "audio": the marker beacon heard, each selected
// receiver's ident, the autopilot's disconnect alert), so that every page
// of one panel plays the same. Each sound is an oscillator whose gain is
// keyed by its pattern (morse.js), scheduled a little ahead on the audio
// clock. Browsers let a page make sound only once it has been used, so
// nothing is made before the first click or key; the bar's mute and volume
// go through one gain in front of the speaker, and are kept for the next visit.
import { $ } from './dom.js';
import { keyings, soundsOf } from './morse.js';
import { viewer } from './state.js';

const kAhead = 1.2;         // seconds scheduled ahead: a hidden tab's timers slow to one a second
const kTickMs = 100;        // how often more is scheduled
const kLevel = 0.25;        // a sound's gain while keyed, before the volume
const kSettingsKey = 'panel.audio';

let context = null;
let master = null;
let wanted = {};            // by name, the patterns the host asks for
const playing = new Map();  // by name: { pattern, oscillator, gain, epoch, until }
const settings = { muted: false, volume: 0.7, ...readSettings() };
viewer.audio = { started: false, playing: [] };  // read by the browser tests

function readSettings() {
  try {
    const kept = JSON.parse(localStorage.getItem(kSettingsKey) || '{}');
    const out = {};
    if (typeof kept.muted === 'boolean') out.muted = kept.muted;
    if (Number.isFinite(kept.volume) && kept.volume >= 0 && kept.volume <= 1) out.volume = kept.volume;
    return out;
  } catch {
    return {};
  }
}

function keepSettings() {
  try {
    localStorage.setItem(kSettingsKey, JSON.stringify(settings));
  } catch {
    // a page without storage keeps them for this visit
  }
}

function applyVolume() {
  viewer.audio.volume = settings.muted ? 0 : settings.volume;
  if (master) master.gain.setValueAtTime(viewer.audio.volume, context.currentTime);
  const mute = $('mute');
  mute.textContent = settings.muted ? '♪ Muted' : '♪ Sound';
  mute.classList.toggle('active', settings.muted);
  mute.setAttribute('aria-pressed', String(settings.muted));
  $('volume').value = String(Math.round(settings.volume * 100));
}

// The first click or key lets the page make sound.
function unlock() {
  if (context) {
    if (context.state === 'suspended') context.resume();
    return;
  }
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  context = new Context();
  master = context.createGain();
  master.connect(context.destination);
  applyVolume();
  viewer.audio.started = true;
  play();
}

function start(name, pattern) {
  const oscillator = context.createOscillator();
  const gain = context.createGain();
  oscillator.type = 'sine';
  oscillator.frequency.value = pattern.frequency;
  gain.gain.value = 0;
  oscillator.connect(gain).connect(master);
  const epoch = context.currentTime + 0.02;
  oscillator.start(epoch);
  playing.set(name, { pattern, oscillator, gain, epoch, until: epoch });
}

function stop(name) {
  const sound = playing.get(name);
  playing.delete(name);
  sound.gain.gain.cancelScheduledValues(0);
  sound.gain.gain.setValueAtTime(0, context.currentTime);
  sound.oscillator.stop(context.currentTime + 0.01);
  sound.oscillator.onended = () => sound.gain.disconnect();
}

// Keys each playing sound up to kAhead past the audio clock.
function schedule() {
  if (!context) return;
  const horizon = context.currentTime + kAhead;
  for (const sound of playing.values()) {
    for (const k of keyings(sound.pattern, sound.until - sound.epoch, horizon - sound.epoch)) {
      const at = sound.epoch + k.at;
      if (k.on) sound.oscillator.frequency.setValueAtTime(k.frequency, at);
      sound.gain.gain.setValueAtTime(k.on ? kLevel : 0, at);
    }
    sound.until = horizon;
  }
}

// Starts what is asked for and not playing, stops what plays and is no
// longer asked for.
function play() {
  if (!context) return;
  for (const name of [...playing.keys()]) if (!(name in wanted)) stop(name);
  for (const [name, pattern] of Object.entries(wanted)) if (!playing.has(name)) start(name, pattern);
  viewer.audio.playing = [...playing.keys()];
  schedule();
}

// The host's audio state of the latest frame.
export function hear(audio) {
  const fresh = soundsOf(audio);
  const same = Object.keys(fresh).length === Object.keys(wanted).length && Object.keys(fresh).every((n) => n in wanted);
  wanted = fresh;
  viewer.audio.wanted = Object.keys(wanted);
  if (!same) play();
}

export function startAudio() {
  for (const type of ['pointerdown', 'keydown']) document.addEventListener(type, unlock, { capture: true });
  $('mute').onclick = () => {
    settings.muted = !settings.muted;
    keepSettings();
    applyVolume();
  };
  $('volume').oninput = (event) => {
    settings.volume = Number(event.target.value) / 100;
    keepSettings();
    applyVolume();
  };
  applyVolume();
  setInterval(schedule, kTickMs);
}
