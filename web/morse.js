// The sounds of the audio panel as keyed tones: what each plays and when,
// as numbers, so that they can be checked without a browser. A pattern is
// one period of keying, repeated from the moment the sound starts:
// { frequency, period, keys: [[on, off], ...] } in seconds from the
// period's start; a key may carry its own frequency as a third number.

// The International Morse Code, letters and digits.
const kMorse = {
  A: '.-', B: '-...', C: '-.-.', D: '-..', E: '.', F: '..-.', G: '--.', H: '....', I: '..', J: '.---',
  K: '-.-', L: '.-..', M: '--', N: '-.', O: '---', P: '.--.', Q: '--.-', R: '.-.', S: '...', T: '-',
  U: '..-', V: '...-', W: '.--', X: '-..-', Y: '-.--', Z: '--..',
  0: '-----', 1: '.----', 2: '..---', 3: '...--', 4: '....-', 5: '.....', 6: '-....', 7: '--...',
  8: '---..', 9: '----.',
};

export const kIdentFrequency = 1020;  // Hz, a navigation station's ident tone
export const kIdentDot = 1.2 / 7;     // seconds: keyed at 7 words a minute
export const kIdentPeriod = 20;       // three times a minute

// The marker beacons: outer 400 Hz two dashes a second, middle 1300 Hz
// dot and dash alternating (95 pairs a minute), inner 3000 Hz six dots a
// second. By the marker's number: 1 outer, 2 middle, 3 inner.
const kMiddleUnit = 60 / 95 / 6;  // a dot, its gap, a dash of three and its gap make one pair
export const kMarkers = {
  1: { frequency: 400, period: 0.5, keys: [[0, 0.375]] },
  2: { frequency: 1300, period: 6 * kMiddleUnit, keys: [[0, kMiddleUnit], [2 * kMiddleUnit, 5 * kMiddleUnit]] },
  3: { frequency: 3000, period: 1 / 6, keys: [[0, 1 / 12]] },
};

// The autopilot's disconnect alert: a falling two-tone chime, twice a second.
export const kDisconnectAlert = { frequency: 1500, period: 0.5, keys: [[0, 0.2, 1500], [0.2, 0.4, 1000]] };

// Morse elements of `text` as [on, off] in dots from its start: a dot one
// dot long, a dash three, one dot between elements, three between letters,
// seven between words. Characters without a code are left out.
export function morseKeys(text) {
  const keys = [];
  let at = 0;
  for (const word of String(text).toUpperCase().split(/\s+/).filter(Boolean)) {
    if (keys.length) at += 4;  // three after the last letter already counted, seven in all
    for (const letter of word) {
      const code = kMorse[letter];
      if (!code) continue;
      for (const element of code) {
        const length = element === '-' ? 3 : 1;
        keys.push([at, at + length]);
        at += length + 1;
      }
      at += 2;  // one after the element already counted, three in all
    }
  }
  return keys;
}

// The pattern of a station's ident: keyed once a period, from its start.
export function identPattern(ident) {
  const keys = morseKeys(ident).map(([on, off]) => [on * kIdentDot, off * kIdentDot]);
  return { frequency: kIdentFrequency, period: kIdentPeriod, keys };
}

// The tone changes of `pattern` started at time 0 that fall in [from, to):
// [{ at, on, frequency }], in order; `on` false where a key ends.
export function keyings(pattern, from, to) {
  const out = [];
  if (!(to > from) || !pattern.keys.length) return out;
  for (let start = Math.max(0, Math.floor(from / pattern.period)) * pattern.period; start < to; start += pattern.period) {
    for (const [on, off, frequency = pattern.frequency] of pattern.keys) {
      if (start + on >= from && start + on < to) out.push({ at: start + on, on: true, frequency });
      if (start + off >= from && start + off < to) out.push({ at: start + off, on: false, frequency });
    }
  }
  return out.sort((a, b) => a.at - b.at || a.on - b.on);
}

// The sounds the host's audio state asks for, by a name that changes when
// the sound does: { name: pattern }.
export function soundsOf(audio) {
  const sounds = {};
  if (!audio) return sounds;
  if (kMarkers[audio.marker]) sounds[`marker ${audio.marker}`] = kMarkers[audio.marker];
  for (const { receiver, ident } of audio.idents || []) sounds[`${receiver} ${ident}`] = identPattern(ident);
  if (audio.alert) sounds.alert = kDisconnectAlert;
  return sounds;
}
