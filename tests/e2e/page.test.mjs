// A user makes a film with the shipped page and the real program: the library, a manuscript from
// the built-in template, a new dialogue line with a voice, playback in the preview, a recording
// and its download, which ffprobe reads as a film.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { useProgram, test } from './support.mjs';

let page;

const session = useProgram('page', async () => {
  page = await session.browser.newPage({ acceptDownloads: true });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
});

// The text of a state line once it is no longer "Working…".
async function settled(id, timeout = 60000) {
  await page.waitForFunction((el) => {
    const node = document.getElementById(el);
    return node && node.dataset.kind !== 'loading';
  }, id, { timeout });
  return page.evaluate((el) => ({ text: document.getElementById(el).textContent, kind: document.getElementById(el).dataset.kind || '' }), id);
}

test('the library lists the built-in template with its thumbnail', async () => {
  const card = page.locator('.card[data-id="template.welcome"]');
  await card.waitFor({ timeout: 30000 });
  assert.match(await card.textContent(), /A Morning Visit/);
  await page.waitForFunction(() => {
    const img = document.querySelector('.card[data-id="template.welcome"] img');
    return img && img.complete && img.naturalWidth > 0;
  }, null, { timeout: 15000 });
});

// The copy of the template in the editor, made from the library's card; the later tests work in
// it, and make it themselves when they run alone.
async function makeCopy() {
  await page.locator('.card[data-id="template.welcome"] button', { hasText: 'Use as template' }).click();
  await page.locator('#name-input').fill('My first film');
  await page.keyboard.press('Enter');
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
}

async function editCopy() {
  const open = await page.evaluate(() => !document.getElementById('editor').hidden &&
    document.getElementById('editor-title').textContent === 'My first film');
  if (!open) await makeCopy();
}

// The added line, made here when the test that adds it did not run before.
async function withLine() {
  await editCopy();
  if (await page.locator('#instructions .instruction', { hasText: 'Hello from the browser test.' }).count()) return;
  await addLine();
}

async function addLine() {
  await page.locator('#instructions .instruction').nth(2).locator('.select').click();
  await page.locator('#add-kind').selectOption('dialogue');
  await page.locator('#add-instruction').click();
  await page.locator('#instruction-dialog[open]').waitFor();
  await page.locator('#f-text').fill('Hello from the browser test.');
  const voices = await page.locator('#f-voice option').evaluateAll((o) => o.map((x) => x.value).filter(Boolean));
  assert.ok(voices.length > 0, 'the catalogue lists voices');
  await page.locator('#f-voice').selectOption(voices[0]);
  await page.locator('#dialog-save').click();
  await page.locator('#instruction-dialog').waitFor({ state: 'hidden', timeout: 30000 });
}

test('a manuscript from the template opens in the editor with the template\'s lines', async () => {
  await makeCopy();
  assert.equal(await page.locator('#editor-title').textContent(), 'My first film');
  const lines = page.locator('#instructions .instruction');
  assert.equal(await lines.count(), 10);
  assert.match(await lines.nth(0).textContent(), /Scene/i);
});

test('a dialogue line with a chosen voice is added after the selected one', async () => {
  await editCopy();
  await addLine();
  const line = page.locator('#instructions .instruction').nth(3);
  assert.match(await line.textContent(), /Hello from the browser test\./);
  assert.equal(await line.getAttribute('aria-current'), 'true');
});

test('playing shows the scene in the preview and ends by itself', async () => {
  await editCopy();
  await page.locator('#play').click();
  await page.waitForFunction(() => !document.getElementById('stop').disabled);
  // The 3D view under the page shows the stage inside the preview area: not black.
  await page.waitForFunction(() => {
    const canvas = qv.canvas;
    const area = document.getElementById('preview').getBoundingClientRect();
    if (!canvas || !canvas.width) return false;
    const ctx = canvas.getContext('2d');
    const ratio = canvas.width / window.innerWidth;
    const data = ctx.getImageData(Math.floor((area.left + area.width / 2) * ratio) - 20,
      Math.floor((area.top + area.height / 2) * ratio) - 20, 40, 40).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 60) ++lit;
    return lit > 200;
  }, null, { timeout: 30000 });
  await page.locator('#stop').click();
  await page.waitForFunction(() => document.getElementById('stop').disabled);
});

test('recording makes a film the user can download, and ffprobe reads it', async () => {
  await editCopy();
  await page.locator('#record-film').click();
  await page.waitForFunction(() => !document.getElementById('render-progress').hidden);
  const state = await settled('export-state', 600000);
  assert.equal(state.kind, 'success', state.text);
  const link = page.locator('#export-result a[download]');
  await link.waitFor({ timeout: 30000 });
  const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const file = join(session.dataDir, 'downloaded.mp4');
  await download.saveAs(file);
  assert.ok(statSync(file).size > 10000);
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', file], { encoding: 'utf8' }));
  const kinds = probe.streams.map((s) => `${s.codec_type}:${s.codec_name}`).sort();
  assert.deepEqual(kinds, ['audio:aac', 'video:h264']);
});

test('a refused call shows its message on the control and the state line', async () => {
  // Importing audio for a line is refused: after a recording the editor is not ready for it, and
  // where the program asks for a file anyway, the picker is cancelled.
  await withLine();
  const line = page.locator('#instructions .instruction', { hasText: 'Hello from the browser test.' });
  const button = line.locator('button', { hasText: 'Import audio' });
  await button.click();
  await page.waitForFunction(() => document.querySelector('dialog.file-dialog[open]') ||
    document.getElementById('editor-state').dataset.kind !== 'loading', null, { timeout: 60000 });
  const dialog = page.locator('dialog.file-dialog[open]');
  if (await dialog.count()) await dialog.locator('.file-dialog-cancel').click();
  const state = await settled('editor-state');
  assert.equal(state.kind, 'failure');
  assert.ok(state.text.length > 3, 'the program\'s message is shown: ' + state.text);
  assert.equal(await button.getAttribute('data-state'), 'failure');
  assert.match(await line.textContent(), /Hello from the browser test\./, 'the line is unchanged');
});
