// The film preview in the browser: the real program shows the splash in the canvas, then, once the
// shipped template manuscript is open, the shipped room in the rectangle the page placed; the
// rectangle and the pictures follow the window; a grabbed frame is a picture the page shows, and
// it is released once the page has it.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { holdPageScriptUntilFirstFrame, near, programBinary, recordFrames, showPicture, splash, useProgram, test } from './support.mjs';

const templateFile = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots', 'template.welcome.quordoc');

const session = useProgram('preview');

// A promise call's settled answer: { event, data }.
async function settle(page, name, ...args) {
  return page.evaluate(async ({ name, args }) => {
    const answer = JSON.parse(await qv.call(name, ...args));
    const id = answer.jsPromiseId;
    const deadline = Date.now() + 90000;
    for (;;) {
      const e = window.quorvaneEvents.find((x) => (x.name === '_promiseResolved' || x.name === '_promiseRejected') &&
        JSON.parse(x.args[0]).id === id);
      if (e) return { event: e.name, data: JSON.parse(e.args[0]).data };
      if (Date.now() > deadline) return { event: 'none' };
      await new Promise((r) => setTimeout(r, 50));
    }
  }, { name, args });
}

// A manuscript made from the built-in template (once), validated and opened as the editor does.
let manuscriptId;
let openPage;
async function openTemplate(page) {
  if (!manuscriptId) {
    const template = JSON.parse(readFileSync(templateFile, 'utf8'));
    const made = await settle(page, 'AddManuscriptFromTemplate', 'Welcome', JSON.stringify(template.featureConfig ?? {}),
      JSON.stringify(template.contents.instructions));
    assert.equal(made.event, '_promiseResolved', JSON.stringify(made));
    manuscriptId = made.data.id;
  }
  const validated = await settle(page, 'ValidateManuscript', manuscriptId);
  assert.equal(validated.data?.status, 'success', JSON.stringify(validated));
  const opened = await settle(page, 'OpenManuscript', manuscriptId);
  assert.equal(opened.event, '_promiseResolved', JSON.stringify(opened));
}

// The film's 16:9 picture in the page's wider rectangle, with dark bands at its sides.
const showsTheRoom = (f) => f.lit > 0.6 && f.colours >= 4;

test('the splash, then the shipped room in the preview, following the window', async () => {
  const page = await session.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.addInitScript(recordFrames);
  await holdPageScriptUntilFirstFrame(page);
  await page.goto(session.program.address);
  await page.waitForFunction(() => window.__frames.length >= 1, null, { timeout: 15000 });
  const first = await page.evaluate(() => window.__frames[0]);
  assert.deepEqual([first.width, first.height], [1280, 720]);
  assert.ok(near(first.top, splash.Color02), `splash top ${first.top} is ${splash.Color02}`);
  assert.ok(near(first.bottom, splash.Color01), `splash bottom ${first.bottom} is ${splash.Color01}`);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');

  // The page leaves the lower two thirds free for the preview.
  await page.evaluate(() => qv.call('ResizePreviewWindow', 0, 1 / 3, 1, 2 / 3));
  await openTemplate(page);
  await page.waitForFunction(() => window.__frames.some((f) => f.initialized && f.lit > 0.6 && f.colours >= 4),
    null, { timeout: 30000 });
  const room = await page.evaluate(() => window.__frames.filter((f) => f.lit > 0.6 && f.colours >= 4).pop());
  assert.ok(showsTheRoom(room), JSON.stringify(room));
  assert.ok(room.top.every((v) => v < 12), `above the preview the screen stays clear: ${room.top}`);
  if (process.env.QV_E2E_KEEP_SCREEN) await page.screenshot({ path: process.env.QV_E2E_KEEP_SCREEN });

  // A narrower window: the program's screen follows and the page places the rectangle again.
  await page.setViewportSize({ width: 900, height: 600 });
  await page.waitForFunction(() => window.__frames.some((f) => f.width === 900 && f.height === 600), null, { timeout: 15000 });
  await page.evaluate(() => qv.call('ResizePreviewWindow', 0, 1 / 3, 1, 2 / 3));
  await page.waitForFunction(() => window.__frames.some((f) => f.width === 900 && f.canvas[0] === 900 &&
    f.lit > 0.6 && f.colours >= 4), null, { timeout: 15000 });
  openPage = page;
});

// The page of the first test, with the template still open in it, or a page of its own with the
// template opened and shown when the test runs alone.
async function pageWithTemplate() {
  if (openPage) return openPage;
  const page = await session.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 720 });
  await page.addInitScript(recordFrames);
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  await page.evaluate(() => qv.call('ResizePreviewWindow', 0, 1 / 3, 1, 2 / 3));
  await openTemplate(page);
  await page.waitForFunction(() => window.__frames.some((f) => f.initialized && f.lit > 0.6 && f.colours >= 4),
    null, { timeout: 30000 });
  return page;
}

test('a grabbed frame is a picture the page shows, released once the page has it', async () => {
  const page = await pageWithTemplate();
  const grab = await settle(page, 'GrabPreviewFrame', 320, 180);
  assert.equal(grab.event, '_promiseResolved', JSON.stringify(grab));
  assert.deepEqual(Object.keys(grab.data), ['status', 'path', 'thumbnail']);
  assert.equal(grab.data.status, 'success');
  assert.equal(grab.data.thumbnail, `PreviewCapture/${grab.data.path}.png`);

  const shown = await showPicture(page, grab.data.thumbnail);
  assert.deepEqual([shown.width, shown.height], [320, 180]);
  assert.ok(shown.lit > 0.9 && shown.colours >= 4, `the still shows the room: ${JSON.stringify({ ...shown, png: undefined })}`);
  if (process.env.QV_E2E_KEEP_GRAB) writeFileSync(process.env.QV_E2E_KEEP_GRAB, Buffer.from(shown.png.split(',')[1], 'base64'));

  const again = await page.evaluate(async (src) => (await fetch(src)).status, grab.data.thumbnail);
  assert.notEqual(again, 200, 'the still is gone once the page has it');

  const bad = await settle(page, 'GrabPreviewFrame', 0, 180);
  assert.deepEqual(bad, { event: '_promiseRejected', data: { status: 'failure', path: '', thumbnail: '' } });
  const resolution = await settle(page, 'SetRecordingResolution', 640, 360);
  assert.deepEqual(resolution, { event: '_promiseResolved', data: {} });
  await page.close();
});
