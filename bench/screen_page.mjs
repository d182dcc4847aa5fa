// Drives pages of a running `panel serve` in the system's Chromium for
// `panel bench --screen` (cli/bench_screen.cpp), which measures the CPU of
// the server and of this browser's process tree from /proc while a page is
// shown. Started by the bench, not by hand:
//
//   node bench/screen_page.mjs PANEL_URL CHROMIUM
//
// It reads one command a line on standard input and answers each with one
// line on standard output:
//   fly T           the flight started again and flown fast to its time T
//                   (seconds), then at its own pace             -> "flying"
//   blank W H R     a blank page of W x H CSS pixels at R device pixels a
//                   CSS pixel                                   -> "shown"
//   page W H R      the panel's page at that size, once every layer holds
//                   a picture at the page's scale and frames keep coming
//                                                               -> "shown"
//   bytes           the bytes the open page has received since it opened
//                   (HTTP bodies and WebSocket messages, as Chromium's
//                   network events count them)                  -> "bytes N"
//   close           the open page closed                        -> "closed"
// On end of input the browser is closed. It starts with "launched" once the
// browser runs, or "skip REASON" when it cannot run it here; a failure is
// "error MESSAGE" and a non-zero exit.
import { createRequire } from 'node:module';
import { createInterface } from 'node:readline';

const [panelUrl, chromiumPath] = process.argv.slice(2);
const say = (line) => process.stdout.write(`${line}\n`);
if (!panelUrl || !chromiumPath) {
  console.error('usage: node bench/screen_page.mjs PANEL_URL CHROMIUM');
  process.exit(2);
}

// Playwright's driver is the browser tests' own package.
const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch {
  say('skip playwright-core is not installed in tests/browser (bash scripts/setup.sh)');
  process.exit(0);
}

const kReadyMs = 120000;    // a loaded machine may take long to show the first pictures
const kFastSpeed = 64;      // the fastest the flight flies
const kStatePollMs = 20;

let browser;
let context = null;
let received = 0;

async function control(body) {
  const answer = await fetch(new URL('api/control', panelUrl), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`api/control ${JSON.stringify(body)}: ${answer.status} ${await answer.text()}`);
}

const state = async () => (await fetch(new URL('api/state', panelUrl))).json();

async function fly(time) {
  // The commands take effect together at the next update, in order: once
  // the state shows the speed, it shows the flight started again too.
  await control({ action: 'restart' });
  await control({ speed: kFastSpeed });
  for (;;) {
    const now = await state();
    if (now.speed === kFastSpeed && now.time >= time) break;
    await new Promise((resolve) => setTimeout(resolve, kStatePollMs));
  }
  await control({ speed: 1 });
  while ((await state()).speed !== 1) await new Promise((resolve) => setTimeout(resolve, kStatePollMs));
}

async function open(width, height, ratio) {
  if (context) await context.close();
  context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio });
  return context.newPage();
}

// A message's size on the wire, near enough: a binary WebSocket message's
// payload comes base64-encoded, a text one as its characters.
function webSocketBytes(response) {
  const data = response.payloadData || '';
  if (response.opcode === 2) return Math.floor((data.length * 3) / 4) - (data.endsWith('==') ? 2 : data.endsWith('=') ? 1 : 0);
  return Buffer.byteLength(data, 'utf8');
}

async function showPanel(width, height, ratio) {
  const page = await open(width, height, ratio);
  received = 0;
  const cdp = await context.newCDPSession(page);
  // encodedDataLength is what came over the connection; it is 0 on a chunk
  // Chromium has not counted yet, so the decoded length stands in for it.
  cdp.on('Network.dataReceived', (e) => (received += e.encodedDataLength > 0 ? e.encodedDataLength : e.dataLength));
  cdp.on('Network.webSocketFrameReceived', (e) => (received += webSocketBytes(e.response)));
  await cdp.send('Network.enable', { maxTotalBufferSize: 0, maxResourceBufferSize: 0 });
  await page.goto(panelUrl);
  await page.waitForFunction(() => {
    const v = window.viewer;
    return Boolean(v && v.ready && v.frames >= 3 && v.atScale());
  }, null, { timeout: kReadyMs, polling: 100 });
}

async function run(line) {
  const [command, ...args] = line.trim().split(/\s+/);
  const numbers = args.map(Number);
  if (command === 'fly') {
    await fly(numbers[0]);
    return 'flying';
  }
  if (command === 'blank') {
    const page = await open(...numbers);
    await page.goto('about:blank');
    return 'shown';
  }
  if (command === 'page') {
    await showPanel(...numbers);
    return 'shown';
  }
  if (command === 'bytes') return `bytes ${received}`;
  if (command === 'close') {
    if (context) await context.close();
    context = null;
    return 'closed';
  }
  throw new Error(`unknown command "${command}"`);
}

async function main() {
  const root = process.getuid && process.getuid() === 0;  // as root Chromium's sandbox cannot start
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--disable-dev-shm-usage', ...(root ? ['--no-sandbox'] : [])],
  });
  process.on('SIGTERM', () => browser.close().finally(() => process.exit(1)));
  say('launched');
  const lines = createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (line.trim()) say(await run(line));
  }
  await browser.close();
}

main().catch(async (error) => {
  say(`error ${String(error.message || error).split('\n')[0]}`);
  if (browser) await browser.close().catch(() => {});
  process.exit(1);
});
