// scratch: screenshots of the live viewer at several sizes (not committed)
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
const [,, bin, out, ...sizes] = process.argv;
const child = spawn(bin, ['serve', '--bind', '127.0.0.1', '--port', '0', ...(process.env.PANEL ? ['--panel', process.env.PANEL] : [])], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve) => { let o = ''; child.stdout.on('data', (c) => { o += c; const m = o.match(/http:\/\/127\.0\.0\.1:(\d+)\//); if (m) resolve(m[0]); }); });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-dev-shm-usage'] });
for (const size of sizes) {
  const [w, h, dpr] = size.split('x').map(Number);
  const page = await browser.newPage({ viewport: { width: w, height: h }, deviceScaleFactor: dpr || 1 });
  await page.goto(base + (process.env.WINDOW || ''));
  await page.waitForFunction(() => window.viewer && window.viewer.frames > 3);
  await page.waitForTimeout(1500);
  const info = await page.evaluate(() => ({ scales: window.viewer.scales, dpr: devicePixelRatio }));
  console.log(size, JSON.stringify(info).slice(0, 200));
  await page.screenshot({ path: `${out}/${size}.png` });
  if (process.env.CLIP) {
    const [x, y, cw, ch] = process.env.CLIP.split(',').map(Number);
    const box = await page.locator('#stage').boundingBox();
    const k = box.width / (await page.evaluate(() => window.viewer.panel.windows[0].width));
    await page.screenshot({ path: `${out}/${size}-clip.png`, clip: { x: box.x + x * k, y: box.y + y * k, width: cw / (process.env.DPR_CLIP ? dpr : 1), height: ch / (process.env.DPR_CLIP ? dpr : 1) } });
  }
  await page.close();
}
await browser.close();
child.kill('SIGTERM');
