// The desktop's file dialogs on the page: exports arrive among the browser's downloads, a package
// picked in the page's file picker is imported and opened, and a WAV picked for a dialogue line is
// heard in the recorded film. Sharing on the desktop answers every call with a failure.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openCallingPage, pickFile, test, useProgram } from './support.mjs';

let page;
const saved = {};
const TONE_HZ = 3000;

const session = useProgram('filedialogs', async () => {
  page = await session.browser.newPage({ acceptDownloads: true });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
});

// The text of a state line once it is no longer "Working…".
async function settled(id, timeout = 60000) {
  await page.waitForFunction((el) => {
    const node = document.getElementById(el);
    return node && node.dataset.kind !== 'loading' && node.textContent !== '';
  }, id, { timeout });
  return page.evaluate((el) => ({ text: document.getElementById(el).textContent, kind: document.getElementById(el).dataset.kind || '' }), id);
}

const pick = (trigger, file) => pickFile(page, trigger, file);

async function download(trigger, name) {
  const [item] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), trigger.click()]);
  const file = join(session.dataDir, name);
  await item.saveAs(file);
  return { file, suggested: item.suggestedFilename() };
}

const card = (name) => page.locator('.card', { hasText: name });

// The files the page's picker sent that the program still keeps.
const uploadsLeft = () => readdirSync(session.dataDir, { withFileTypes: true, recursive: true })
  .filter((e) => e.isFile() && (e.parentPath ?? e.path).includes('/FileDialogs/uploads')).map((e) => e.name);

// The library screen, closing the manuscript when one is open.
async function toLibrary() {
  if (await page.locator('#library').isVisible()) return;
  // Leaving a film that waits for Save or Discard is asked first: the user goes.
  const accept = (dialog) => dialog.accept();
  page.on('dialog', accept);
  if (await page.locator('#editor').isVisible()) await page.locator('#close-manuscript').click();
  else await page.locator('#nav-library').click();
  await page.locator('#library').waitFor({ state: 'visible', timeout: 60000 });
  page.off('dialog', accept);
}

// The copy of the template these tests work on, made by whichever test needs it first, so that each
// test also runs alone.
let harbourMade = false;
async function harbour() {
  await toLibrary();
  if (harbourMade) return;
  await page.locator('.card[data-id="template.welcome"] button', { hasText: 'Use as template' }).click();
  await page.locator('#name-input').fill('Harbour film');
  await page.keyboard.press('Enter');
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
  await toLibrary();
  await card('Harbour film').waitFor({ timeout: 60000 });
  harbourMade = true;
}

// The copy's package, exported through the browser's downloads.
async function exportHarbour() {
  await harbour();
  const pkg = await download(card('Harbour film').first().locator('button', { hasText: 'Export' }), 'exported.quor');
  saved.package = pkg.file;
  return pkg;
}

test('the package and the printable script arrive among the browser\'s downloads', { timeout: 240000 }, async () => {
  const pkg = await exportHarbour();
  assert.match(pkg.suggested, /^Harbour.*\.quor$/);
  assert.equal(readFileSync(pkg.file).subarray(0, 2).toString('latin1'), 'PK', 'a zip archive');

  const pdf = await download(card('Harbour film').first().locator('button', { hasText: 'PDF' }), 'script.pdf');
  assert.match(pdf.suggested, /^Harbour.*\.pdf$/);
  assert.equal(readFileSync(pdf.file).subarray(0, 5).toString('latin1'), '%PDF-');
  const text = execFileSync('pdftotext', ['-layout', pdf.file, '-'], { encoding: 'utf8' });
  assert.match(text, /Harbour film/);
});

test('a package picked in the page is imported and opens', { timeout: 240000 }, async () => {
  if (!saved.package) await exportHarbour();
  await toLibrary();
  const before = await page.locator('.card').count();
  await pick(page.locator('#import-package'), saved.package);
  const state = await settled('library-state');
  assert.notEqual(state.kind, 'failure', state.text);
  await page.waitForFunction((n) => document.querySelectorAll('.card').length === n + 1, before, { timeout: 30000 });
  const copies = card('Harbour film');
  assert.equal(await copies.count(), 2, 'the imported manuscript is listed beside the original');
  await copies.nth(1).locator('button', { hasText: 'Open' }).click();
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
  assert.equal(await page.locator('#instructions .instruction').count(), 10);
});

test('cancelling the picker refuses the import and leaves the library as it was', { timeout: 120000 }, async () => {
  await toLibrary();
  const before = await page.locator('.card').count();
  await page.locator('#import-package').click();
  const dialog = page.locator('dialog.file-dialog[open]');
  await dialog.waitFor({ timeout: 30000 });
  await dialog.locator('.file-dialog-cancel').click();
  await page.locator('dialog.file-dialog').waitFor({ state: 'detached', timeout: 30000 });
  // A cancel is no error: nothing is said.
  await page.waitForFunction(() => document.getElementById('library-state').dataset.kind !== 'loading', null, { timeout: 30000 });
  const state = await page.evaluate(() => ({ text: document.getElementById('library-state').textContent,
    kind: document.getElementById('library-state').dataset.kind || '' }));
  assert.deepEqual(state, { text: '', kind: '' });
  assert.equal(await page.locator('.card').count(), before);
});

test('a file of another kind is refused with its reason, and the library stays as it was', { timeout: 120000 }, async () => {
  const text = join(session.dataDir, 'notes.txt');
  writeFileSync(text, 'not a package');
  await toLibrary();
  const before = await page.locator('.card').count();
  const chooser = page.waitForEvent('filechooser', { timeout: 60000 });
  await page.locator('#import-package').click();
  const dialog = page.locator('dialog.file-dialog[open]');
  await dialog.waitFor({ timeout: 30000 });
  let fileChooser = await Promise.race([chooser, new Promise((r) => setTimeout(() => r(null), 2000))]);
  if (!fileChooser) {
    await dialog.locator('.file-dialog-choose').click();
    fileChooser = await chooser;
  }
  await fileChooser.setFiles(text);
  await dialog.locator('.state[data-kind="failure"]').waitFor({ timeout: 30000 });
  assert.match(await dialog.locator('.state').textContent(), /not one of the kinds/);
  await dialog.locator('button', { hasText: 'Close' }).click();
  await page.locator('dialog.file-dialog').waitFor({ state: 'detached', timeout: 30000 });
  // The picker said why; closing it chose nothing, which the library does not call a failure.
  await page.waitForFunction(() => document.getElementById('library-state').dataset.kind !== 'loading', null, { timeout: 30000 });
  assert.notEqual(await page.evaluate(() => document.getElementById('library-state').dataset.kind), 'failure');
  assert.equal(await page.locator('.card').count(), before);
});

// The share of the film's audio (mono, 16 kHz) in 100 ms windows that the tone dominates.
function toneWindows(film) {
  const pcm = execFileSync('ffmpeg', ['-v', 'error', '-i', film, '-vn', '-ac', '1', '-ar', '16000', '-f', 's16le', '-'],
    { maxBuffer: 256 * 1024 * 1024 });
  const samples = new Int16Array(pcm.buffer, pcm.byteOffset, Math.floor(pcm.length / 2));
  const rate = 16000;
  const size = rate / 10;
  const coeff = 2 * Math.cos((2 * Math.PI * TONE_HZ) / rate);
  let dominated = 0;
  for (let start = 0; start + size <= samples.length; start += size) {
    let s1 = 0;
    let s2 = 0;
    let energy = 0;
    for (let i = start; i < start + size; i++) {
      const x = samples[i] / 32768;
      energy += x * x;
      const s = x + coeff * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    const power = (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (size / 2);
    if (energy > 1e-3 && power / energy > 0.5) dominated += 1;
  }
  return dominated;
}

test('a WAV picked for a dialogue line is heard in the recorded film', { timeout: 900000 }, async () => {
  const tone = join(session.dataDir, 'tone.wav');
  execFileSync('sox', ['-n', '-r', '44100', '-c', '1', '-b', '16', tone, 'synth', '2', 'sine', String(TONE_HZ), 'vol', '0.7']);
  await harbour();
  await card('Harbour film').first().locator('button', { hasText: 'Open' }).click();
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
  const lines = page.locator('#instructions .instruction');
  await page.waitForFunction(() => document.querySelectorAll('#instructions .instruction').length === 10, null, { timeout: 30000 });
  // A short film: the scene and its first dialogue line.
  const kinds = await lines.locator('.kind').allTextContents();
  const dialogue = kinds.findIndex((k) => /dialogue/i.test(k));
  assert.ok(dialogue > 0, kinds.join(', '));
  for (let i = kinds.length - 1; i > 0; i--) {
    if (i === dialogue) continue;
    const count = await lines.count();
    await lines.nth(i).locator('button', { hasText: 'Remove' }).click();
    await page.waitForFunction((n) => document.querySelectorAll('#instructions .instruction').length === n - 1, count, { timeout: 30000 });
  }
  assert.equal(await lines.count(), 2);
  // The last removal finishes (its length update) before the import starts.
  await settled('editor-state');

  const line = lines.nth(1);
  await pick(line.locator('button', { hasText: 'Import audio' }), tone);
  await page.waitForFunction(() => {
    const node = document.getElementById('editor-state');
    return node.textContent === 'Audio imported' || node.dataset.kind === 'failure';
  }, null, { timeout: 120000 });
  const imported = await settled('editor-state');
  assert.equal(imported.kind, 'success', imported.text);
  assert.deepEqual(uploadsLeft(), [], 'the sent file goes once imported');

  await page.locator('#record-film').click();
  const recorded = await settled('export-state', 600000);
  assert.equal(recorded.kind, 'success', `${recorded.text}\n${session.program.stderr().slice(-4000)}`);
  const link = page.locator('#export-result a[download]');
  await link.waitFor({ timeout: 30000 });
  const film = await download(link, 'film.mp4');
  assert.ok(statSync(film.file).size > 10000);
  const windows = toneWindows(film.file);
  assert.ok(windows >= 10, `the imported tone is heard for ${windows / 10} s of the film`);
});

test('sharing on the desktop answers each call, with a failure where there is nothing to share', { timeout: 120000 }, async () => {
  const calling = await openCallingPage(session.browser, session.program.address);
  const unknown = await calling.promise('Share', 'no-such-capture');
  assert.equal(unknown.kind, '_promiseRejected');
  assert.equal(unknown.data.status, 'failure');
  assert.equal(unknown.data.expression, '');
  assert.equal(typeof unknown.data.metadata, 'string');
  const ended = await calling.promise('EndShare', 'no-such-capture');
  assert.deepEqual(ended, { kind: '_promiseResolved', data: {} });
  const text = await calling.promise('ShareText', 'Come and see my film');
  assert.equal(text.kind, '_promiseRejected');
  assert.equal(text.data.status, 'failure');
  assert.ok(!('expression' in text.data));
  await calling.page.close();
});

// The file of that name in the program's data folder, below the manuscript folder of that id.
function recordingOf(id, name) {
  for (const e of readdirSync(session.dataDir, { withFileTypes: true, recursive: true })) {
    const folder = e.parentPath ?? e.path;
    if (e.isFile() && e.name === name && folder.endsWith('/' + id)) return join(folder, e.name);
  }
  return null;
}

// The page as the one tab of the program (another page of the program takes over while it is open).
async function fresh() {
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
}

test('a copy of a manuscript with an imported line keeps its sound through the copy, its package and the import',
  { timeout: 900000 }, async () => {
    const tone = join(session.dataDir, 'copied-tone.wav');
    execFileSync('sox', ['-n', '-r', '44100', '-c', '1', '-b', '16', tone, 'synth', '2', 'sine', String(TONE_HZ), 'vol', '0.7']);
    await fresh();
    await toLibrary();
    await page.locator('.card[data-id="template.welcome"] button', { hasText: 'Use as template' }).click();
    await page.locator('#name-input').fill('Tone source');
    await page.keyboard.press('Enter');
    await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
    await page.waitForFunction(() => document.querySelectorAll('#instructions .instruction').length === 10, null, { timeout: 60000 });
    await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 60000 });
    const kinds = await page.locator('#instructions .instruction .kind').allTextContents();
    const dialogue = kinds.findIndex((k) => /dialogue/i.test(k));
    await pick(page.locator('#instructions .instruction').nth(dialogue).locator('button', { hasText: 'Import audio' }), tone);
    await page.waitForFunction(() => {
      const node = document.getElementById('editor-state');
      return node.textContent === 'Audio imported' || node.dataset.kind === 'failure';
    }, null, { timeout: 120000 });
    assert.equal((await settled('editor-state')).kind, 'success');
    await toLibrary();

    // A copy made from it as "Use as template" makes its copies: with the source named.
    const calling = await openCallingPage(session.browser, session.program.address);
    const listed = await calling.promise('GetManuscripts', 0);
    const source = listed.data.manuscripts.find((m) => m.name === 'Tone source');
    assert.ok(source, JSON.stringify(listed.data));
    const prepared = await calling.promise('ValidateManuscript', source.id);
    const line = prepared.data.instructions.instructions.filter((i) => i.type === 'dialogue')[0];
    assert.equal(line.parameters.isRecorded, true, JSON.stringify(line));
    const made = await calling.promise('AddManuscriptFromTemplate', 'Tone copy', JSON.stringify(prepared.data.featureConfig),
      JSON.stringify(prepared.data.instructions.instructions), source.id);
    assert.equal(made.kind, '_promiseResolved', JSON.stringify(made.data));
    await calling.page.close();
    const wav = `${line.parameters.GUID}.wav`;
    const copied = recordingOf(made.data.id, wav);
    assert.ok(copied, 'the copy has the line\'s sound');
    assert.deepEqual(readFileSync(copied), readFileSync(recordingOf(source.id, wav)));

    // Its package holds the sound, and imports.
    await fresh();
    await card('Tone copy').waitFor({ timeout: 60000 });
    const pkg = await download(card('Tone copy').locator('button', { hasText: 'Export' }), 'tone-copy.quor');
    const before = await card('Tone copy').count();
    await pick(page.locator('#import-package'), pkg.file);
    const state = await settled('library-state');
    assert.notEqual(state.kind, 'failure', state.text);
    assert.deepEqual(uploadsLeft(), [], 'the sent package goes once imported');
    await page.waitForFunction((n) => document.querySelectorAll('.card').length > 0 &&
      [...document.querySelectorAll('.card')].filter((c) => c.textContent.includes('Tone copy')).length === n + 1, before,
    { timeout: 60000 });
    const ids = await card('Tone copy').evaluateAll((cards) => cards.map((c) => c.dataset.id));
    const imported = ids.find((id) => id !== made.data.id);
    assert.ok(recordingOf(imported, wav), 'the imported manuscript has the line\'s sound');

    // Its film is made in segments by the workers, with the sound.
    const logFrom = session.program.stderr().length;
    await card('Tone copy').first().locator('button', { hasText: 'Open' }).click();
    await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
    await page.waitForFunction(() => !document.getElementById('record-film').disabled, null, { timeout: 60000 });
    await page.locator('#record-film').click();
    const recorded = await settled('export-state', 600000);
    assert.equal(recorded.kind, 'success', recorded.text);
    const log = session.program.stderr().slice(logFrom);
    assert.match(log, /Recording the film in (1 piece|\d+ segments) by workers/);
    assert.doesNotMatch(log, /Recording the film in this process instead/);
    await page.locator('#export-result button', { hasText: 'Discard' }).click();
    await toLibrary();
  });

test('the shipped template\'s own package imports back', { timeout: 240000 }, async () => {
  await fresh();
  await toLibrary();
  const pkg = await download(page.locator('.card[data-id="template.welcome"] button', { hasText: 'Export' }), 'template.quor');
  const before = await page.locator('.card').count();
  await pick(page.locator('#import-package'), pkg.file);
  const state = await settled('library-state');
  assert.notEqual(state.kind, 'failure', state.text);
  await page.waitForFunction((n) => document.querySelectorAll('.card').length === n + 1, before, { timeout: 60000 });
  assert.ok(existsSync(pkg.file));
});
