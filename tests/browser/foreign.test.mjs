// Another site's page in the system's Chromium, against a loopback panel
// that asks no key: a page served here from another port (the same site as
// 127.0.0.1, another origin) frames the panel, opens its event stream in
// iframes (to 127.0.0.1 and to localhost, another site) and posts to its
// buttons by form and by script. It can neither click the panel nor keep its
// user from watching it; and the user's page, refused a stream while its
// address holds all its places, opens it again once they come free.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test foreign.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import { FrameReader } from '../../web/frames.js';
import { artifacts, launchChromium, startServer, waitFor } from './panel_serve.mjs';

let server;
let panelUrl;
let foreign;
let foreignUrl;
let browser;
const foreignPages = new Map();  // path -> HTML

// The panel's state, and the key events in its log, as a program (not a page) reads them.
async function state() {
  return (await fetch(`${panelUrl}api/state`)).json();
}

// A stream of the panel held by a program: its status and the key events
// it has seen; `close` ends it.
function holdStream() {
  return new Promise((resolve, reject) => {
    const held = { status: 0, events: [], close: () => request.destroy() };
    const request = http.get(`${panelUrl}api/stream?window=0`, (response) => {
      held.status = response.statusCode;
      const frames = new FrameReader();
      response.on('data', (chunk) => {
        for (const head of frames.push(chunk)) if (head) held.events.push(...head.events);
      });
      response.on('error', () => {});
      resolve(held);
    });
    request.on('error', reject);
  });
}

before(async () => {
  const started = await startServer();
  server = started.child;
  panelUrl = started.url;
  foreign = http.createServer((request, response) => {
    const html = foreignPages.get(request.url);
    response.writeHead(html ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(html || 'no such page');
  });
  await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
  foreignUrl = `http://127.0.0.1:${foreign.address().port}`;
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (foreign) foreign.close();
  if (server) server.kill('SIGTERM');
});

async function newPage() {
  return browser.newPage({ viewport: { width: 1200, height: 700 } });
}

test('a foreign page that frames the panel shows nothing of it to click', async () => {
  // Where the pause button is on the panel's own page of the frame's size.
  const own = await newPage();
  await own.goto(panelUrl);
  await own.waitForFunction(() => window.viewer.ready && window.viewer.frames > 3);
  const pause = await own.locator('#pause').boundingBox();
  await own.close();

  foreignPages.set(
    '/frame',
    `<body style="margin:0"><iframe id="panel" src="${panelUrl}" style="border:0;width:1200px;height:700px"
       onload="this.dataset.loaded = 1"></iframe></body>`,
  );
  const page = await newPage();
  await page.goto(`${foreignUrl}/frame`);
  await page.waitForSelector('#panel[data-loaded]', { state: 'attached' });
  for (const frame of page.frames().slice(1)) {
    const shown = await frame.evaluate(() => !!document.querySelector('#pause')).catch(() => false);
    assert.equal(shown, false, `the panel is shown in a frame of ${frame.url()}`);
  }
  await page.mouse.click(pause.x + pause.width / 2, pause.y + pause.height / 2);
  await page.screenshot({ path: path.join(artifacts, 'foreign-frame.png') });
  // The click, had it landed, would be in by the next update or two.
  const after = await state();
  await waitFor(async () => (await state()).frame > after.frame + 3, 'a few updates');
  assert.equal((await state()).paused, false);
  await page.close();
});

test("streams opened in a foreign page's iframes do not keep the user from watching", async () => {
  const own = await newPage();
  await own.goto(panelUrl);
  await own.waitForFunction(() => window.viewer.ready && window.viewer.frames > 3);

  const frames = [];
  for (const host of ['127.0.0.1', 'localhost']) {
    for (let i = 0; i < 6; ++i)
      frames.push(`<iframe src="${panelUrl.replace('127.0.0.1', host)}api/stream?window=0"
                     onload="document.body.dataset.loaded = (+document.body.dataset.loaded || 0) + 1"></iframe>`);
  }
  foreignPages.set('/streams', `<body data-loaded="0">${frames.join('')}</body>`);
  const page = await newPage();
  await page.goto(`${foreignUrl}/streams`);
  await page.waitForFunction(() => Number(document.body.dataset.loaded) === 12);
  // The user's page goes on, and a page opened now gets its frames too.
  const seen = await own.evaluate(() => window.viewer.frames);
  await own.waitForFunction((n) => window.viewer.frames > n + 10, seen);
  const second = await newPage();
  await second.goto(panelUrl);
  await second.waitForFunction(() => window.viewer.ready && window.viewer.frames > 3);
  await second.screenshot({ path: path.join(artifacts, 'foreign-streams.png') });
  await Promise.all([second.close(), page.close(), own.close()]);
});

test('a page refused its stream opens it again once a place comes free', async () => {
  // A program on the user's own address holds all its 8 places (the pages
  // of the tests before may still be letting theirs go).
  const held = [];
  await waitFor(async () => {
    const stream = await holdStream();
    if (stream.status === 200) held.push(stream);
    else stream.close();
    return held.length === 8;
  }, '8 streams held', 10000);
  const page = await newPage();
  await page.goto(panelUrl);
  await page.waitForSelector('#offline', { state: 'visible' });
  assert.equal(await page.evaluate(() => window.viewer.frames), 0);
  for (const stream of held) stream.close();
  // Within the backoff reached so far (0.5 s, then 1 s, 2 s, ...).
  await page.waitForFunction(() => window.viewer.frames > 3, null, { timeout: 20000 });
  assert.equal(await page.isVisible('#offline'), false);
  await page.close();
});

test("a foreign page's forms and scripts press none of the panel's buttons", async () => {
  const panel = await (await fetch(`${panelUrl}api/panel`)).json();
  const brake = panel.windows[0].layers.find((l) => l.module === 'Veltrix_parkbrake' && !l.problem);
  const rect = brake.rects[0];
  const click = (action) => ({
    window: 0,
    x: rect.x + rect.width / 2,
    y: rect.y + rect.height / 2,
    action,
    pointer: 1,
  });
  const watcher = await holdStream();
  assert.equal(watcher.status, 200);

  const targets = [`${panelUrl}api/`, `${panelUrl.replace('127.0.0.1', 'localhost')}api/`];
  // A form's text/plain body can be made to read as JSON: {"action":"pause","x":"="}.
  const forms = targets
    .flatMap((base) => [
      [`${base}control`, '{"action":"pause","x":"', '"}'],
      [`${base}control`, '{"power":false,"x":"', '"}'],
      [`${base}mouse`, JSON.stringify(click('press')).slice(0, -1) + ',"x2":"', '"}'],
    ])
    .map(
      ([action, name, value], i) =>
        `<iframe name="sink${i}" onload="this.dataset.loaded = 1"></iframe>
         <form target="sink${i}" method="POST" enctype="text/plain" action="${action}">
           <input type="hidden" name='${name}' value='${value}'></form>`,
    );
  foreignPages.set('/post', `<body>${forms.join('')}</body>`);
  const page = await newPage();
  await page.goto(`${foreignUrl}/post`);
  await page.evaluate(() => {
    for (const frame of document.querySelectorAll('iframe')) delete frame.dataset.loaded;
    for (const form of document.forms) form.submit();
  });
  await page.waitForFunction((n) => document.querySelectorAll('iframe[data-loaded]').length === n, forms.length);
  // Scripts: no-cors posts (a simple request, sent without asking), and
  // JSON ones (which must ask first, and are not let through).
  const bodies = [{ action: 'pause' }, { power: false }, click('press'), click('release')];
  const answered = await page.evaluate(
    async ({ targets, bodies }) => {
      const sent = [];
      for (const base of targets) {
        for (const body of bodies) {
          const route = 'window' in body ? 'mouse' : 'control';
          for (const mode of ['no-cors', 'cors']) {
            const headers = { 'Content-Type': mode === 'cors' ? 'application/json' : 'text/plain' };
            sent.push(
              await fetch(base + route, { method: 'POST', mode, headers, body: JSON.stringify(body) }).then(
                (r) => r.status,
                () => 'refused',
              ),
            );
          }
          navigator.sendBeacon(base + route, JSON.stringify(body));
        }
      }
      return sent;
    },
    { targets, bodies },
  );
  assert.ok(answered.every((status) => status === 0 || status === 'refused'), `answers: ${answered}`);
  // Nothing reached the panel: no pause, power still on, no key event logged
  // by the time several updates have gone by.
  const at = (await state()).frame;
  await waitFor(async () => (await state()).frame > at + 5, 'a few updates');
  const now = await state();
  assert.equal(now.paused, false);
  assert.equal(now.power, true);
  assert.deepEqual(watcher.events, []);
  // The same click from a program (no browser's word on where it comes from) is logged.
  for (const action of ['press', 'release']) {
    const response = await fetch(`${panelUrl}api/mouse`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(click(action)),
    });
    assert.equal(response.status, 200);
  }
  await waitFor(() => watcher.events.length > 0, 'the key event of a click the panel takes');
  watcher.close();
  await page.close();
});
