// The audio panel's sounds as numbers (web/morse.js), run by Node:
//
//   node --test audio_parts.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { identPattern, kIdentDot, keyings, kMarkers, morseKeys, soundsOf } from '../../web/morse.js';

const near = (a, b) => Math.abs(a - b) < 1e-9;

test('Morse elements, letter and word gaps in dots', () => {
  assert.deepEqual(morseKeys('BY'), [[0, 3], [4, 5], [6, 7], [8, 9], [12, 15], [16, 17], [18, 21], [22, 25]]);
  assert.deepEqual(morseKeys('e e'), [[0, 1], [8, 9]]);  // seven dots between words, lower case read as upper
  assert.deepEqual(morseKeys('I-9'), [[0, 1], [2, 3], [6, 9], [10, 13], [14, 17], [18, 21], [22, 23]]);  // no code for '-'
  assert.deepEqual(morseKeys(''), []);
});

test('an ident keys at 1020 Hz, once every twenty seconds', () => {
  const pattern = identPattern('BAY');
  assert.equal(pattern.frequency, 1020);
  const first = keyings(pattern, 0, 20).filter((k) => k.on);
  const minute = keyings(pattern, 0, 60).filter((k) => k.on);
  assert.equal(minute.length, 3 * first.length);  // three times a minute
  assert.ok(near(minute[first.length].at, 20));
  assert.ok(near(first[1].at, 4 * kIdentDot));  // B's dash, then its first dot
});

// Per second: how many keys start, how long each sounds, at what pitch.
test('the marker beacons at their frequencies and rates', () => {
  const cases = [
    { marker: 1, frequency: 400, perSecond: 2, lengths: [0.375] },                          // two dashes
    { marker: 2, frequency: 1300, perSecond: 95 / 60 * 2, lengths: [60 / 95 / 6, 60 / 95 / 2] },  // dot, dash
    { marker: 3, frequency: 3000, perSecond: 6, lengths: [1 / 12] },                        // six dots
  ];
  for (const c of cases) {
    const changes = keyings(kMarkers[c.marker], 0, 60);
    const ons = changes.filter((k) => k.on);
    assert.ok(Math.abs(ons.length / 60 - c.perSecond) < 0.05, `marker ${c.marker}: ${ons.length} a minute`);
    assert.ok(changes.every((k) => k.frequency === c.frequency), `marker ${c.marker}`);
    const lengths = ons.slice(0, c.lengths.length).map((on) => changes.find((k) => !k.on && k.at > on.at).at - on.at);
    lengths.forEach((l, i) => assert.ok(near(l, c.lengths[i]), `marker ${c.marker} key ${i}: ${l}`));
  }
});

test('keyings of a window carry on where the one before ended, none twice', () => {
  const whole = keyings(kMarkers[2], 0, 3);
  const pieces = [[0, 0.4], [0.4, 1.3], [1.3, 1.30001], [1.30001, 3]].flatMap(([from, to]) => keyings(kMarkers[2], from, to));
  assert.deepEqual(pieces, whole);
  assert.deepEqual(keyings(kMarkers[1], 2, 2), []);
  for (let i = 1; i < whole.length; ++i) assert.ok(whole[i].at >= whole[i - 1].at);
});

test('what the host\'s audio state asks to play', () => {
  assert.deepEqual(Object.keys(soundsOf(null)), []);
  assert.deepEqual(Object.keys(soundsOf({ marker: 0, idents: [], alert: false })), []);
  assert.deepEqual(Object.keys(soundsOf({ marker: 5, idents: [], alert: false })), []);
  const sounds = soundsOf({ marker: 3, idents: [{ receiver: 'NAV1', ident: 'BAY' }, { receiver: 'ADF', ident: 'BY' }], alert: true });
  assert.deepEqual(Object.keys(sounds), ['marker 3', 'NAV1 BAY', 'ADF BY', 'alert']);
  assert.equal(sounds['marker 3'].frequency, 3000);
  assert.equal(sounds['ADF BY'].frequency, 1020);
});
