// Measures the FlightGear feed against a running FlightGear and a running
// `panel serve --feed`: the latency from a property change in FlightGear to
// the token value the panel is fed, and the CPU the feed's threads and
// FlightGear take. Run by hand; the figures go in the README.
//
//   node bench/flightgear_feed_measure.mjs FG_HTTP_PORT PANEL_URL PANEL_PID [FGFS_PID]
//
// Latency: COM 2's standby frequency is set in FlightGear (POST), then
// /api/tokens is read every 2 ms until token 871 shows it; the time from
// sending the POST to that reading. CPU: the feed's two threads (named
// feed-read and feed-write) and fgfs, from /proc, over 30 seconds.
import { readFileSync, readdirSync } from 'node:fs';

const [fgPort, panelUrl, panelPid, fgfsPid] = process.argv.slice(2);
if (!panelPid) {
  console.error('usage: node bench/flightgear_feed_measure.mjs FG_HTTP_PORT PANEL_URL PANEL_PID [FGFS_PID]');
  process.exit(2);
}
const base = panelUrl.endsWith('/') ? panelUrl : `${panelUrl}/`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ticks = 100;  // clock ticks per second (getconf CLK_TCK)

const bcd = (mhz) => {
  const h = Math.floor(Math.round(mhz * 1000) / 10) - 10000;
  return ((Math.floor(h / 1000) % 10) << 12) | ((Math.floor(h / 100) % 10) << 8) | ((Math.floor(h / 10) % 10) << 4) | (h % 10);
};

async function latencyOnce(mhz) {
  const sent = performance.now();
  await fetch(`http://127.0.0.1:${fgPort}/json/instrumentation/comm[1]/frequencies/standby-mhz`, {
    method: 'POST',
    body: JSON.stringify({ value: mhz }),
  });
  for (;;) {
    const tokens = (await (await fetch(`${base}api/tokens`)).json()).tokens;
    if (tokens['871'] === bcd(mhz)) return performance.now() - sent;
    if (performance.now() - sent > 30000) throw new Error('no change seen in 30 s');
    await sleep(2);
  }
}

function cpuOf(pid, threadNames) {
  let total = 0;
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
    if (threadNames && !threadNames.includes(name)) continue;
    const fields = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' ');
    total += Number(fields[11]) + Number(fields[12]);  // utime + stime
  }
  return total;
}

const frameRate = async () =>
  (await (await fetch(`http://127.0.0.1:${fgPort}/json/sim/frame-rate`)).json()).value;

const samples = [];
for (let i = 0; i < 20; ++i) {
  samples.push(await latencyOnce(i % 2 ? 121.5 : 122.8));
  await sleep(300);
}
samples.sort((a, b) => a - b);
console.log(`FlightGear frame rate: ${await frameRate()} per second`);
console.log(`latency, property change to token: median ${samples[10].toFixed(0)} ms, ` +
  `min ${samples[0].toFixed(0)} ms, 90th percentile ${samples[17].toFixed(0)} ms, max ${samples[19].toFixed(0)} ms (20 changes)`);

const seconds = 30;
const feedBefore = cpuOf(panelPid, ['feed-read', 'feed-write']);
const panelBefore = cpuOf(panelPid);
const fgBefore = fgfsPid ? cpuOf(fgfsPid) : 0;
await sleep(seconds * 1000);
const percent = (t) => ((100 * t) / ticks / seconds).toFixed(1);
console.log(`feed threads: ${percent(cpuOf(panelPid, ['feed-read', 'feed-write']) - feedBefore)} % of one core; ` +
  `whole panel serve: ${percent(cpuOf(panelPid) - panelBefore)} %`);
if (fgfsPid) console.log(`fgfs: ${percent(cpuOf(fgfsPid) - fgBefore)} %`);
