// The audio panel heard, in the system's Chromium: the marker beacon's tone
// starts and stops with the marker and with the radio stack's MKR button,
// at its frequency and rate, and nothing sounds before the page is first
// used. The page's AudioContext is wrapped before the page loads, so that
// every oscillator it makes is recorded with its frequency, its start and
// stop and the gain changes keying it. The flight (fixtures/markers.flight.json)
// passes the outer marker with MKR on, then nothing, then the inner marker.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test audio.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium, startServer, waitFor } from './panel_serve.mjs';

let server;
let base;
let browser;
let page;

// Runs in the page before its own scripts.
function recordAudio() {
  const log = { contexts: 0, oscillators: [] };
  window.audioLog = log;
  const Real = window.AudioContext;
  const valueOf = Object.getOwnPropertyDescriptor(AudioParam.prototype, 'value');
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      log.contexts++;
    }
    createOscillator() {
      const oscillator = super.createOscillator();
      const record = { frequencies: [], started: false, stopped: false, gains: [] };
      log.oscillators.push(record);
      Object.defineProperty(oscillator.frequency, 'value', {
        get() { return valueOf.get.call(this); },
        set(v) { record.frequencies.push(v); valueOf.set.call(this, v); },
      });
      const setFrequency = oscillator.frequency.setValueAtTime.bind(oscillator.frequency);
      oscillator.frequency.setValueAtTime = (v, at) => (record.frequencies.push(v), setFrequency(v, at));
      const start = oscillator.start.bind(oscillator);
      oscillator.start = (...a) => ((record.started = true), start(...a));
      const stop = oscillator.stop.bind(oscillator);
      oscillator.stop = (...a) => ((record.stopped = true), stop(...a));
      const connect = oscillator.connect.bind(oscillator);
      oscillator.connect = (node, ...a) => {
        const setGain = node.gain.setValueAtTime.bind(node.gain);
        node.gain.setValueAtTime = (v, at) => (record.gains.push([at, v]), setGain(v, at));
        return connect(node, ...a);
      };
      return oscillator;
    }
  };
}

const audio = () => page.evaluate(() => ({ log: window.audioLog, state: window.viewer.state.audio }));
const sounding = (log) => log.oscillators.filter((o) => o.started && !o.stopped);

// The one oscillator sounding, once it is at `frequency`.
async function soundingAt(frequency) {
  return waitFor(async () => {
    const { log } = await audio();
    const now = sounding(log);
    return now.length === 1 && now[0].frequencies.every((f) => f === frequency) && now[0].gains.length >= 6 && now[0];
  }, `a ${frequency} Hz tone alone`);
}

async function silent() {
  await waitFor(async () => sounding((await audio()).log).length === 0, 'silence');
}

// Seconds between the keys' starts and from each start to its end.
function keying(record) {
  const ons = record.gains.filter(([, v]) => v > 0).map(([at]) => at);
  const end = record.gains.find(([at, v]) => at > ons[0] && v === 0)[0];
  return { period: ons[1] - ons[0], length: end - ons[0] };
}

async function clickMarkerButton() {
  const panel = await page.evaluate(() => window.viewer.panel);
  const layer = panel.windows[0].layers.find((l) => l.module === 'Brimhaven_Radiostack');
  const rect = layer.rects[7];  // MKR
  const box = await page.locator('#stage').boundingBox();
  const scale = box.width / panel.windows[0].width;
  await page.mouse.click(box.x + (rect.x + rect.width / 2) * scale, box.y + (rect.y + rect.height / 2) * scale);
}

before(async () => {
  ({ url: base, child: server } = await startServer(['--flight', 'fixtures/markers.flight.json']));
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
  await context.addInitScript(recordAudio);
  page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('the marker tones follow the marker and the MKR button, at their frequencies, once the page is used', async () => {
  // Over the outer marker with MKR on the host says so, and the page keeps still until it is used.
  await waitFor(async () => (await audio()).state.marker === 1, 'the outer marker heard');
  assert.equal((await audio()).log.contexts, 0);

  await page.click('#title');  // a click on the bar lets the page sound
  const outer = await soundingAt(400);
  const outerKeys = keying(outer);
  assert.ok(Math.abs(outerKeys.period - 0.5) < 1e-6, `two dashes a second: ${outerKeys.period}`);
  assert.ok(Math.abs(outerKeys.length - 0.375) < 1e-6, `a dash: ${outerKeys.length}`);

  await clickMarkerButton();  // MKR off
  await waitFor(async () => (await audio()).state.marker === 0, 'MKR off');
  await silent();
  await clickMarkerButton();  // on again: a new tone
  await soundingAt(400);
  assert.equal((await audio()).log.oscillators.filter((o) => o.started).length, 2);

  // Past the outer marker silence, then the inner marker's six dots a second.
  await waitFor(async () => (await audio()).state.marker === 0, 'past the outer marker', 20000);
  await silent();
  const inner = await waitFor(async () => {
    const { log, state } = await audio();
    return state.marker === 3 && sounding(log).length === 1 && sounding(log)[0].gains.length >= 6 && sounding(log)[0];
  }, 'the inner marker', 20000);
  assert.deepEqual([...new Set(inner.frequencies)], [3000]);
  const innerKeys = keying(inner);
  assert.ok(Math.abs(innerKeys.period - 1 / 6) < 1e-6, `six dots a second: ${innerKeys.period}`);
  assert.ok(Math.abs(innerKeys.length - 1 / 12) < 1e-6, `a dot: ${innerKeys.length}`);
});

test('the mute silences the speaker and the volume sets its level', async () => {
  const level = () => page.evaluate(() => window.viewer.audio.volume);
  await page.click('#mute');
  assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
  assert.equal(await level(), 0);
  await page.click('#mute');
  await page.locator('#volume').fill('40');
  assert.ok(Math.abs((await level()) - 0.4) < 1e-6);
});
