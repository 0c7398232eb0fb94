// The editor as a user meets it: it never gets stuck and never hides or loses a manuscript.
// Each test drives the shipped page (clicks, keys, dialogs) and checks what the state lines and
// the controls say, then that the next action works.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pageCallResult, programBinary as binary, settledLine, test, useProgram } from './support.mjs';

// Exports go to the desktop folder: one of this file's own, never the user's.
const desktop = mkdtempSync(join(tmpdir(), 'qv-editor-desktop-'));
process.env.XDG_DESKTOP_DIR = desktop;
process.on('exit', () => rmSync(desktop, { recursive: true, force: true }));

const template = JSON.parse(readFileSync(join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots',
  'template.welcome.quordoc'), 'utf8'));
const [scene] = template.contents.instructions;

function line(text, character = 'actor.mira') {
  return {
    type: 'dialogue',
    parameters: {
      character: { id: character }, expression: { id: 'talk' }, text: { text },
      camera: { type: { id: 0, name: 'Default' }, position: { id: '' }, target: { id: '' } },
      isRecorded: false, playRecording: false, GUID: randomUUID(), volume: 1.0,
    },
  };
}

// A short film: a scene and two lines.
const SHORT = [scene, line('Good morning to you, my dear friend.'), line('The parcel came.', 'actor.tomas')];

let page;

const session = useProgram('editor', async () => {
  page = await session.browser.newPage({ acceptDownloads: true });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
});

// A bound call made by the page itself: { ok, data } (data of the answer or of the refusal).
const pageCall = (name, ...args) => pageCallResult(page, name, ...args);

// A state line once it no longer says it is working.
const settled = (id, timeout) => settledLine(page, id, timeout);

const disabled = (id) => page.evaluate((el) => document.getElementById(el).disabled, id);
const text = (id) => page.evaluate((el) => document.getElementById(el).textContent, id);

async function makeManuscript(name, instructions = SHORT) {
  const made = await pageCall('AddManuscriptFromTemplate', name, '{}', JSON.stringify(instructions));
  assert.equal(made.ok, true, JSON.stringify(made.data));
  await page.evaluate(() => window.quorvanePage.library.refresh());
  return made.data.id;
}

async function openFromLibrary(id, timeout = 60000) {
  if (!(await page.locator('#library').isVisible())) await page.locator('#nav-library').click();
  await page.locator(`.card[data-id="${id}"] button`, { hasText: 'Open' }).click();
  await page.locator('#editor').waitFor({ state: 'visible', timeout });
  await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 30000 });
}

async function backToLibrary() {
  await page.locator('#close-manuscript').click();
  await page.locator('#library').waitFor({ state: 'visible', timeout: 60000 });
}

async function playAndStop() {
  await page.locator('#play').click();
  await page.waitForFunction(() => !document.getElementById('stop').disabled, null, { timeout: 30000 });
  assert.equal((await settled('transport-state')).text, 'Playing');
  await page.locator('#stop').click();
  await page.waitForFunction(() => document.getElementById('stop').disabled && !document.getElementById('play').disabled,
    null, { timeout: 30000 });
}

// Records a film through the page; resolves with the export line once the recording ended.
async function recordFilm() {
  await page.locator('#record-film').click();
  await page.waitForFunction(() => !document.getElementById('cancel-recording').hidden, null, { timeout: 10000 });
  return settled('export-state', 600000);
}

// The short film most tests edit, made by whichever test needs it first, so that each test also
// runs alone.
let shortId;
async function short() {
  if (!shortId) shortId = await makeManuscript('Short film');
  return shortId;
}

// The editor open on the short film.
async function editShort() {
  const id = await short();
  const open = await page.locator('#editor').isVisible()
    && await text('editor-title') === 'Short film';
  if (!open) await openFromLibrary(id);
}

// The library screen, closing the manuscript when one is open.
async function toLibrary() {
  if (await page.locator('#editor').isVisible()) await backToLibrary();
  else if (!(await page.locator('#library').isVisible())) await page.locator('#nav-library').click();
  await page.locator('#library').waitFor({ state: 'visible', timeout: 60000 });
}

test('Play is one playback at a time: Play and Record wait, Stop and Escape stop, the playhead counts from the selection',
  { timeout: 240000 }, async () => {
    await editShort();
    // Play at once after selecting, as a user does: the selection is where it starts.
    await page.locator('#instructions .instruction').nth(2).locator('.select').click();
    await page.locator('#play').click();
    await page.waitForFunction(() => !document.getElementById('stop').disabled, null, { timeout: 30000 });
    assert.equal((await settled('transport-state')).text, 'Playing');
    assert.equal(await disabled('play'), true, 'a second Play cannot be pressed');
    assert.equal(await disabled('record-film'), true, 'recording waits for the playback');
    // Played from the third entry: the playhead starts where that entry starts, not at 0:00.
    const [at, total] = (await text('playhead')).split(' / ');
    assert.notEqual(at, '0:00', `the playhead starts at the selected entry: ${at} / ${total}`);
    assert.notEqual(total, '0:00');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('stop').disabled, null, { timeout: 10000 });
    assert.equal(await text('transport-state'), 'Stopped');
    assert.equal(await disabled('play'), false);
    assert.equal(await disabled('record-film'), false);
    // The program went back to editing: the next Play plays.
    await playAndStop();
  });

test('Import audio given up in the picker says nothing, and editing goes on', { timeout: 120000 }, async () => {
  await editShort();
  const button = page.locator('#instructions .instruction').nth(1).locator('button', { hasText: 'Import audio' });
  await button.click();
  const dialog = page.locator('dialog.file-dialog[open]');
  await dialog.waitFor({ timeout: 30000 });
  await dialog.locator('.file-dialog-cancel').click();
  await page.locator('dialog.file-dialog').waitFor({ state: 'detached', timeout: 30000 });
  // A cancel is no error.
  const state = await settled('editor-state');
  assert.deepEqual(state, { text: '', kind: '' });
  await playAndStop();
  const grabbed = await pageCall('GrabPreviewFrame', 320, 180);
  assert.equal(grabbed.ok, true, JSON.stringify(grabbed.data));
});

test('Record voice without a microphone says so and marks nothing recorded', { timeout: 120000 }, async () => {
  await editShort();
  const entry = page.locator('#instructions .instruction').nth(1);
  await entry.locator('button', { hasText: 'Record voice' }).click();
  // A capture device may open and deliver nothing: the take is stopped as a user would.
  const stopButton = page.locator('#instructions button', { hasText: 'Stop recording' });
  await stopButton.waitFor({ timeout: 10000 }).then(async () => {
    await page.waitForTimeout(1500);
    await stopButton.click();
  }, () => null);
  const state = await settled('editor-state', 90000);
  assert.equal(state.kind, 'failure', state.text);
  assert.match(state.text, /microphone/i);
  assert.equal(await entry.locator('button', { hasText: 'Re-record' }).count(), 0, 'the line is not marked recorded');
  await playAndStop();
});

test('A dialogue line before any scene is refused with the reason; after a scene it is added', { timeout: 180000 }, async () => {
  await toLibrary();
  await page.locator('#new-name').fill('Empty start');
  await page.locator('#new-manuscript').click();
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
  await page.waitForFunction(() => document.getElementById('editor-title').textContent === 'Empty start');

  const add = async (kind, words) => {
    await page.locator('#add-kind').selectOption(kind);
    await page.locator('#add-instruction').click();
    await page.locator('#instruction-dialog[open]').waitFor();
    if (words) await page.locator('#f-text').fill(words);
    await page.locator('#dialog-save').click();
  };
  await add('dialogue', 'Nobody hears me yet.');
  const refused = await settled('dialog-state');
  assert.equal(refused.kind, 'failure');
  assert.match(refused.text, /scene/i);
  await page.locator('#dialog-cancel').click();
  assert.equal(await page.locator('#instructions .instruction').count(), 0, 'nothing was added');

  await add('scene');
  await page.locator('#instruction-dialog').waitFor({ state: 'hidden', timeout: 60000 });
  await add('dialogue', 'Now I am in the film.');
  await page.locator('#instruction-dialog').waitFor({ state: 'hidden', timeout: 60000 });
  assert.equal((await settled('editor-state')).text, 'Added');
  assert.equal(await page.locator('#instructions .instruction').count(), 2);
  await playAndStop();
  await backToLibrary();
});

test('A manuscript that failed to open does not block the next open', { timeout: 120000 }, async () => {
  const failed = await pageCall('OpenManuscript', 'no-such-manuscript');
  assert.equal(failed.ok, false);
  assert.equal(failed.data.status, 'invalid');
  const started = Date.now();
  await openFromLibrary(await short(), 30000);
  assert.ok(Date.now() - started < 30000, 'opened without waiting for the failed session');
  await playAndStop();
  await backToLibrary();
});

test('Renaming to nothing and features that are not whole numbers are refused; nothing disappears', { timeout: 120000 }, async () => {
  await short();
  await toLibrary();
  const cards = () => page.locator('#manuscripts .card').count();
  const before = await cards();
  // The page's dialog does not take an empty name.
  await page.locator(`.card[data-id="${shortId}"] button`, { hasText: 'Rename' }).click();
  await page.locator('#name-input').fill('   ');
  await page.locator('#name-save').click();
  assert.equal(await page.locator('#name-dialog[open]').count(), 1, 'the dialog stays open');
  await page.locator('#name-cancel').click();
  // Nor does the program, asked directly.
  const renamed = await pageCall('RenameManuscript', shortId, '');
  assert.equal(renamed.ok, false);
  assert.match(String(renamed.data), /needs a name/);
  for (const config of ['{"mode":"fast"}', '{"speed":1.5}', '{"big":1e300}']) {
    const made = await pageCall('AddManuscriptFromTemplate', 'Bad features', config, '[]');
    assert.equal(made.ok, false, config);
    assert.match(made.data.message, /whole number/, config);
  }
  await page.evaluate(() => window.quorvanePage.library.refresh());
  assert.equal(await cards(), before, 'every manuscript is still listed, and no hidden one was made');
  assert.match(await page.locator(`.card[data-id="${shortId}"]`).textContent(), /Short film/);
  await openFromLibrary(shortId);
});

test('During a recording grabs and size changes are refused; the film keeps its size; Discard and Save follow it',
  { timeout: 900000 }, async () => {
    await editShort();
    await page.locator('#record-film').click();
    await page.waitForFunction(() => !document.getElementById('cancel-recording').hidden, null, { timeout: 10000 });
    assert.equal(await disabled('grab-frame'), true);
    assert.equal(await disabled('resolution'), true);
    assert.equal(await disabled('aspect'), true);
    assert.equal(await disabled('play'), true);
    for (const [name, args] of [['GrabPreviewFrame', [320, 180]], ['SetRecordingResolution', [320, 180]], ['SetAspectRatio', [2]]]) {
      const refused = await pageCall(name, ...args);
      assert.equal(refused.ok, false, name);
      assert.match(refused.data.message, /while a film is being recorded/, name);
    }
    const first = await settled('export-state', 600000);
    assert.equal(first.kind, 'success', first.text);
    assert.match(first.text, /save or discard/);
    // The film waits: Play and Record are greyed, Save and Discard offered.
    assert.equal(await disabled('play'), true);
    assert.equal(await disabled('record-film'), true);
    const link = page.locator('#export-result a[download]');
    assert.equal(await link.getAttribute('download'), 'Short film.mp4');
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    const file = join(session.dataDir, 'first.mp4');
    await download.saveAs(file);
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', file], { encoding: 'utf8' }));
    const video = probe.streams.find((s) => s.codec_type === 'video');
    assert.deepEqual([video.width, video.height], [1280, 720], 'the size the recording started with');

    await page.locator('#export-result button', { hasText: 'Discard' }).click();
    await page.waitForFunction(() => document.getElementById('export-state').textContent === 'Film discarded', null, { timeout: 30000 });
    assert.equal(await page.locator('#export-result video').count(), 0);
    await playAndStop();

    assert.equal((await recordFilm()).kind, 'success');
    await page.locator('#export-result button', { hasText: 'Save to the films folder' }).click();
    await page.waitForFunction(() => /Saved as /.test(document.querySelector('#export-result .state')?.textContent || ''),
      null, { timeout: 60000 });
    assert.equal(await page.locator('#export-result button', { hasText: 'Discard' }).count(), 0);
    const films = join(session.dataDir, 'quorvane', 'Films');
    assert.ok(readdirSync(films).includes('Short film.mp4'), readdirSync(films).join(', '));
    await playAndStop();
  });

test('Exports say where they went and never replace a file; the animated picture is readable by others', { timeout: 300000 },
  async () => {
    await editShort();
    const exported = [];
    for (const [button, ext] of [['#export-pdf', 'pdf'], ['#export-package', 'quor'], ['#export-pdf', 'pdf']]) {
      const [item] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.locator(button).click()]);
      const state = await settled('export-state');
      assert.equal(state.kind, 'success', state.text);
      assert.match(state.text, new RegExp(`saved as .+\\.${ext}, among your downloads$`), 'the line says where');
      const file = join(desktop, `export-${exported.length}.${ext}`);
      await item.saveAs(file);
      exported.push({ name: item.suggestedFilename(), file });
    }
    assert.match(exported[0].name, /Short ?film\.pdf$/, 'named after the manuscript');
    assert.equal(exported[2].name, exported[0].name, 'a second script is a download of its own under the same name');
    for (const { file } of [exported[0], exported[2]]) assert.equal(readFileSync(file).subarray(0, 5).toString(), '%PDF-');
    assert.equal(readFileSync(exported[1].file).subarray(0, 2).toString(), 'PK', 'the package is a zip archive');

    await page.locator('#export-gif').click();
    const gif = await settled('export-state', 300000);
    assert.equal(gif.kind, 'success', gif.text);
    const films = join(session.dataDir, 'quorvane', 'Films');
    const picture = readdirSync(films).find((n) => n.endsWith('.gif'));
    assert.equal(picture, 'Short film.gif', 'named after the manuscript, as its films are');
    const mode = statSync(join(films, picture)).mode & 0o777;
    assert.equal(mode & 0o044, 0o044 & ~process.umask(), `group and others may read it: ${mode.toString(8)}`);
    await playAndStop();
  });

test('Leaving for the library during a recording asks first; the recording goes on in the background or stops as chosen',
  { timeout: 900000 }, async () => {
    await editShort();
    // The library button beside the editor: the recording goes on, and the library says so.
    await page.locator('#record-film').click();
    await page.waitForFunction(() => !document.getElementById('cancel-recording').hidden, null, { timeout: 10000 });
    await page.locator('#nav-library').click();
    assert.match(await text('library-state'), /being recorded/);
    await page.waitForFunction(() => /Film recorded/.test(document.getElementById('library-state').textContent), null,
      { timeout: 600000 });
    await page.locator('#nav-editor').click();
    await page.locator('#export-result button', { hasText: 'Discard' }).click();
    await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 30000 });

    // "‹ Library" closes the manuscript: asked first; declining keeps recording.
    await page.locator('#record-film').click();
    await page.waitForFunction(() => !document.getElementById('cancel-recording').hidden, null, { timeout: 10000 });
    page.once('dialog', (dialog) => dialog.dismiss());
    await page.locator('#close-manuscript').click();
    await page.waitForTimeout(500);
    assert.equal(await page.locator('#editor').isVisible(), true);
    assert.equal(await page.evaluate(() => window.quorvanePage.editor.isRecording()), true);
    page.once('dialog', (dialog) => dialog.accept());
    await page.locator('#close-manuscript').click();
    await page.locator('#library').waitFor({ state: 'visible', timeout: 120000 });
    await page.waitForFunction(() => /recording was stopped/.test(document.getElementById('library-state').textContent), null,
      { timeout: 30000 });
    assert.equal(await page.evaluate(() => document.getElementById('export-state').dataset.kind || ''), '',
      'no failure text was left in the hidden editor');

    // And everything works after it.
    await openFromLibrary(shortId);
    await playAndStop();
    assert.equal((await recordFilm()).kind, 'success');
    await page.locator('#export-result button', { hasText: 'Discard' }).click();
    await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 30000 });
  });

test('The state line stays in view after an edit at the bottom of a long list', { timeout: 240000 }, async () => {
  const lines = Array.from({ length: 40 }, (_, i) => line(`Line number ${i + 1} of a long talk.`));
  const id = await makeManuscript('Long talk', [scene, ...lines]);
  await openFromLibrary(id, 120000);
  const last = page.locator('#instructions .instruction').last();
  await last.scrollIntoViewIfNeeded();
  await last.locator('button', { hasText: 'Edit' }).click();
  await page.locator('#f-text').fill('The last line, changed.');
  await page.locator('#dialog-save').click();
  await page.waitForFunction(() => document.getElementById('editor-state').textContent === 'Saved', null, { timeout: 60000 });
  const box = await page.locator('#editor-state').boundingBox();
  const view = page.viewportSize();
  assert.ok(box && box.y >= 0 && box.y + box.height <= view.height, `the state line at ${JSON.stringify(box)} in ${JSON.stringify(view)}`);
  // Seen, not only placed: the topmost element at its middle is the line itself.
  const shown = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.id, { x: box.x + 4, y: box.y + box.height / 2 });
  assert.equal(shown, 'editor-state');
  await backToLibrary();
});

test('A scene\'s new first actor takes over its lines and actions', { timeout: 240000 }, async () => {
  const action = {
    type: 'action',
    parameters: { character: { id: 'actor.mira' }, action: { id: 'wave' }, target: { id: 'actor.tomas' },
      camera: { type: { id: 0, name: 'Default' }, position: { id: '' }, target: { id: '' } },
      isRecorded: false, playRecording: false, GUID: randomUUID() },
  };
  const sceneOf = { ...scene, parameters: { ...scene.parameters, actor1: { id: 'actor.mira' }, actor2: { id: 'actor.tomas' } } };
  const id = await makeManuscript('Cast change', [sceneOf, line('Hello there.'), action, line('Hi.', 'actor.tomas')]);
  await openFromLibrary(id, 120000);
  const first = page.locator('#instructions .instruction').first();
  await first.locator('button', { hasText: 'Edit' }).click();
  const options = await page.locator('#f-actor1 option').evaluateAll((o) => o.map((x) => x.value));
  // Another of the catalogue, or the second actor in both places.
  const other = options.find((v) => v && v !== 'actor.mira' && v !== 'actor.tomas') ?? 'actor.tomas';
  await page.locator('#f-actor1').selectOption(other);
  await page.locator('#dialog-save').click();
  await page.waitForFunction(() => document.getElementById('editor-state').textContent === 'Saved', null, { timeout: 60000 });
  const kept = await pageCall('ValidateManuscript', id);
  const entries = (kept.data.instructions || {}).instructions || [];
  assert.equal(entries[1].parameters.character.id, other, 'the first actor\'s line');
  assert.equal(entries[2].parameters.character.id, other, 'the first actor\'s action');
  assert.equal(entries[2].parameters.target.id, 'actor.tomas', 'the second actor stays');
  assert.equal(entries[3].parameters.character.id, 'actor.tomas');
  // The list reads the action as a sentence.
  assert.match(await page.locator('#instructions .instruction').nth(2).locator('.summary').textContent(), / waves to Tomas$/);
  // The speaker list offers the scene's cast, by name.
  await page.locator('#instructions .instruction').nth(1).locator('button', { hasText: 'Edit' }).click();
  const speakers = await page.locator('#f-character option').allTextContents();
  assert.ok(!speakers.some((t) => /not installed/.test(t)), speakers.join(', '));
  await page.locator('#dialog-cancel').click();
  await backToLibrary();
});
