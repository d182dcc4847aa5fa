// The bar: the flight's phase, time and progress, the frame rate, and the
// buttons (pause, restart, speed, avionics power, snapshot).
import {$, setAttr, setStyle, setText} from './dom.js';
import { minutes } from './format.js';
import { post } from './requests.js';
import { saveSnapshot } from './stage.js';
import { panel, state } from './state.js';

let frameTimes = [];  // when the frames of the last second came

export function countFrame() {
  const now = performance.now();
  frameTimes.push(now);
  while (frameTimes.length && now - frameTimes[0] > 1000) frameTimes.shift();
}

export function showFlight() {
  $('phase').title = panel.flight.description || panel.flight.name;
}

export function showState() {
  const phase = state.phase || '—';
  setText($('phase'), phase);
  // The whole phase, which the bar may cut short, above what the flight is.
  setAttr($('phase'), 'title', `${phase}\n${panel.flight.description || panel.flight.name}`);
  // Fed by a simulator (panel serve --feed): its state in place of the flight's time.
  setAttr($('phase'), 'data-feed', state.feed || '');
  setText($('clock'), state.feed ? '' : `${minutes(state.time)} / ${minutes(panel.flight.duration)}`);
  setStyle(
      $('progress-fill'), 'width', state.feed ? '0px' : progressWidth(state.time / panel.flight.duration));
  const pause = $('pause');
  setText(pause, state.paused ? '▶ Resume' : '❚❚ Pause');
  pause.classList.toggle('active', state.paused);
  const power = $('power');
  power.classList.toggle('on', state.power);
  setAttr(power, 'aria-checked', String(state.power));
  const speed = $('speed');
  if (document.activeElement !== speed && Number(speed.value) !== state.speed) {
    if (![...speed.options].some((o) => Number(o.value) === state.speed))
      speed.append(new Option(`${state.speed}×`, String(state.speed)));
    speed.value = String(state.speed);
  }
}

// The progress bar's fill for `fraction` of the flight, in whole device
// pixels of the bar: what the screen can show of it, which changes a few
// times a second rather than at every frame.
function progressWidth(fraction) {
  const ratio = window.devicePixelRatio || 1;
  const bar = $('progress-fill').parentElement.clientWidth * ratio;
  return `${Math.round(Math.min(1, Math.max(0, fraction)) * bar) / ratio}px`;
}

export function startControls() {
  setInterval(() => setText($('fps'), `${frameTimes.length} fps`), 500);
  $('pause').onclick = () => post('/api/control', { action: state && state.paused ? 'resume' : 'pause' });
  $('restart').onclick = () => post('/api/control', { action: 'restart' });
  $('speed').onchange = (e) => post('/api/control', { speed: Number(e.target.value) });
  $('power').onclick = () => post('/api/control', { power: !(state && state.power) });
  $('snapshot').onclick = saveSnapshot;
  document.addEventListener('keydown', (e) => {
    if (e.code === 'Space' && e.target.tagName !== 'SELECT' && e.target.tagName !== 'BUTTON') {
      e.preventDefault();
      $('pause').click();
    }
  });
}
