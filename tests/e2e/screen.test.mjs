// What the user sees: the real program's picture in the page's canvas (the splash while the page
// starts, then the cameras' picture), and the program's screen following the browser window.
import assert from 'node:assert/strict';
import { holdPageScriptUntilFirstFrame, near, recordFrames, splash, useProgram, test } from './support.mjs';



const session = useProgram('screen');

test('the canvas shows the splash, then the cameras\' picture, at the window\'s size', async () => {
  const page = await session.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.addInitScript(recordFrames);
  await holdPageScriptUntilFirstFrame(page);
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  await page.waitForFunction(() => window.__frames.length >= 2, null, { timeout: 15000 });
  const frames = await page.evaluate(() => window.__frames);
  const first = frames[0];
  assert.deepEqual([first.width, first.height], [1280, 720], 'pictures come at the viewport size');
  assert.deepEqual(first.canvas, [1280, 720]);
  assert.ok(near(first.top, splash.Color02), `splash top ${first.top} is ${splash.Color02}`);
  assert.ok(near(first.bottom, splash.Color01), `splash bottom ${first.bottom} is ${splash.Color01}`);
  // After "UIInitialized" the splash goes: the cameras' clear picture (no content is loaded here).
  await page.waitForFunction(() => {
    const last = window.__frames[window.__frames.length - 1];
    return last.initialized && last.top.every((v) => v < 12) && last.bottom.every((v) => v < 12);
  }, null, { timeout: 15000 });
  await page.close();
});

test('the program\'s screen follows the window: new size, and "OrientationChanged" on a turn', async () => {
  const page = await session.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.addInitScript(recordFrames);
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  await page.waitForFunction(() => window.__frames.length >= 1);
  await page.setViewportSize({ width: 600, height: 900 });
  await page.waitForFunction(() => window.__frames.some((f) => f.width === 600 && f.height === 900), null, { timeout: 15000 });
  await page.waitForFunction(() => window.quorvaneEvents.some((e) => e.name === 'OrientationChanged'), null, { timeout: 15000 });
  const turned = await page.evaluate(() => window.quorvaneEvents.filter((e) => e.name === 'OrientationChanged'));
  assert.deepEqual(turned.map((e) => e.args), [['Portrait']]);
  await page.setViewportSize({ width: 1000, height: 700 });
  await page.waitForFunction(() => window.__frames.some((f) => f.width === 1000 && f.height === 700), null, { timeout: 15000 });
  await page.waitForFunction(() => window.quorvaneEvents.filter((e) => e.name === 'OrientationChanged').length === 2);
  const back = await page.evaluate(() => window.quorvaneEvents.filter((e) => e.name === 'OrientationChanged').pop());
  assert.deepEqual(back.args, ['LandscapeLeft']);
  await page.close();
});

test('at a pixel ratio of 2 the pictures come in device pixels', async () => {
  const page = await session.browser.newPage();
  await page.addInitScript(recordFrames);
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  const cdp = await session.browser.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 700, height: 400, deviceScaleFactor: 2, mobile: false });
  await page.waitForFunction(() => window.devicePixelRatio === 2 && window.innerWidth === 700);
  await page.waitForFunction(() => window.__frames.some((f) => f.width === 1400 && f.height === 800 &&
    f.canvas[0] === 1400 && f.canvas[1] === 800), null, { timeout: 15000 });
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 500, height: 300, deviceScaleFactor: 2, mobile: false });
  await page.waitForFunction(() => window.__frames.some((f) => f.width === 1000 && f.height === 600), null, { timeout: 15000 });
  await page.close();
});
