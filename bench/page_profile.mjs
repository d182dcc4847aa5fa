// Where a page's CPU goes: opens the live panel's page in the system's
// headless Chromium, launched as the browser tests and `panel bench
// --screen` launch it, and reads the CPU of every process and thread of the
// browser's tree from /proc over a stretch, split by process type (browser,
// renderer, GPU, utility) and by thread name (the renderer's main thread,
// its compositor, the display compositor, raster workers...), beside a blank
// page of the same size. By hand, against a running `panel serve`:
//
//   node bench/page_profile.mjs PANEL_URL [WIDTH HEIGHT RATIO [SECONDS]]
//
// With TRACE=FILE it also records Chromium's own trace of the page's
// stretch (the renderer's and compositor's events) into FILE, for
// chrome://tracing or Perfetto.
import { createRequire } from 'node:module';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';

const [panelUrl, width = '3840', height = '2160', ratio = '1', seconds = '10'] = process.argv.slice(2);
if (!panelUrl) {
  console.error('usage: node bench/page_profile.mjs PANEL_URL [WIDTH HEIGHT RATIO [SECONDS]]');
  process.exit(2);
}
const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const kTicks = 100;  // clock ticks a second (USER_HZ)

const readText = (path) => {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
};

// utime + stime of a /proc stat line, and its parent.
function stat(path) {
  const text = readText(path);
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

// Every thread of every process under `root` (root left out), keyed by
// pid/tid, with its process's type and the thread's name.
function sample(root) {
  const all = new Map();
  for (const name of readdirSync('/proc')) if (/^\d+$/.test(name)) all.set(Number(name), stat(`/proc/${name}/stat`).parent);
  const tree = [];
  const parents = [root];
  while (parents.length) {
    const parent = parents.pop();
    for (const [pid, p] of all) if (p === parent) tree.push(pid), parents.push(pid);
  }
  const threads = new Map();
  for (const pid of tree) {
    // Chromium rewrites its processes' command lines as one line.
    const line = readText(`/proc/${pid}/cmdline`);
    const type = (line.match(/--type=([^\s\0]+)/) || [, 'browser'])[1];
    const kind = type === 'utility' ? `utility ${(line.match(/--utility-sub-type=([^\s\0]+)/) || [, ''])[1]}` : type;
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {}
    for (const tid of tids) {
      const comm = readText(`/proc/${pid}/task/${tid}/comm`).trim().replace(/\d+$/, '');
      threads.set(`${pid}/${tid}`, { kind, comm, ticks: stat(`/proc/${pid}/task/${tid}/stat`).ticks });
    }
  }
  return threads;
}

async function measure(root, ms) {
  const before = sample(root);
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const after = sample(root);
  const wall = (Date.now() - start) / 1000;
  const byKind = new Map();
  const byThread = new Map();
  for (const [key, t] of after) {
    const was = before.get(key);
    const cores = (t.ticks - (was ? was.ticks : 0)) / kTicks / wall;
    byKind.set(t.kind, (byKind.get(t.kind) || 0) + cores);
    const name = `${t.kind}: ${t.comm}`;
    byThread.set(name, (byThread.get(name) || 0) + cores);
  }
  const total = [...byKind.values()].reduce((a, b) => a + b, 0);
  return { total, byKind, byThread };
}

function show(title, m) {
  console.log(`${title}: ${m.total.toFixed(3)} cores`);
  for (const [kind, cores] of [...m.byKind].sort((a, b) => b[1] - a[1])) console.log(`  ${kind.padEnd(28)} ${cores.toFixed(3)}`);
  for (const [name, cores] of [...m.byThread].sort((a, b) => b[1] - a[1]))
    if (cores >= 0.005) console.log(`    ${name.padEnd(44)} ${cores.toFixed(3)}`);
}

const root = process.getuid && process.getuid() === 0;
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--disable-dev-shm-usage', ...(root ? ['--no-sandbox'] : [])],
});
const viewport = { width: Number(width), height: Number(height) };
const ms = Number(seconds) * 1000;
try {
  let context = await browser.newContext({ viewport, deviceScaleFactor: Number(ratio) });
  await (await context.newPage()).goto('about:blank');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  show(`blank page ${width} x ${height} at ${ratio}`, await measure(process.pid, ms));
  await context.close();

  context = await browser.newContext({ viewport, deviceScaleFactor: Number(ratio) });
  const page = await context.newPage();
  await page.goto(panelUrl);
  await page.waitForFunction(() => {
    const v = window.viewer;
    return Boolean(v && v.ready && v.frames >= 3 && v.atScale());
  }, null, { timeout: 120000, polling: 100 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const framesBefore = await page.evaluate(() => window.viewer.frames);
  const tracing = process.env.TRACE;
  const events = [];
  if (tracing) {
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
    await cdp.send('Tracing.start', {
      traceConfig: { includedCategories: ['devtools.timeline', 'cc', 'viz', 'gpu', 'blink', 'v8', 'toplevel', 'disabled-by-default-devtools.timeline'] },
    });
  }
  const metricsBefore = (await cdp.send('Performance.getMetrics')).metrics;
  const shown = await measure(process.pid, ms);
  const metricsAfter = (await cdp.send('Performance.getMetrics')).metrics;
  const frames = (await page.evaluate(() => window.viewer.frames)) - framesBefore;
  show(`page ${width} x ${height} at ${ratio}, ${(frames / (ms / 1000)).toFixed(1)} frames a second`, shown);
  const value = (list, name) => (list.find((m) => m.name === name) || { value: 0 }).value;
  for (const name of ['ScriptDuration', 'TaskDuration', 'LayoutDuration', 'RecalcStyleDuration', 'LayoutCount', 'RecalcStyleCount'])
    console.log(`  renderer ${name.padEnd(22)} ${((value(metricsAfter, name) - value(metricsBefore, name)) / (ms / 1000)).toFixed(3)} a second`);
  if (tracing) {
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    await done;
    writeFileSync(tracing, JSON.stringify({ traceEvents: events }));
    // The heaviest events by name, in their own thread's time.
    const own = new Map();
    for (const e of events) if (e.ph === 'X' && e.dur) own.set(e.name, (own.get(e.name) || 0) + e.dur);
    console.log('  heaviest traced events (ms a second, nested ones counted in their parents too):');
    for (const [name, us] of [...own].sort((a, b) => b[1] - a[1]).slice(0, 25))
      console.log(`    ${name.padEnd(44)} ${(us / 1000 / (ms / 1000)).toFixed(1)}`);
  }
} finally {
  await browser.close();
}
