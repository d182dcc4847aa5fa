import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
page.on('console', (m) => console.log('console', m.text()));
page.on('pageerror', (e) => console.log('error', e.message));
await page.goto('http://127.0.0.1:57223/');
await page.waitForTimeout(3000);
console.log(await page.evaluate(() => JSON.stringify({f: window.viewer.frames, d: window.viewer.layersDrawn, s: window.viewer.scales})));
await browser.close();
