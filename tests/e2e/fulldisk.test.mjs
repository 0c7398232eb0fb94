// The program on a full disk (a small tmpfs mounted for the test, so it needs root): every write
// that fails says "Not enough disk space", the stored manuscript keeps its name, and a failed
// export or copy leaves no partial file behind.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before } from 'node:test';
import { launchBrowser, openCallingPage, programBinary, startProgram, stopProgram, test, within } from './support.mjs';

const templateFile = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots', 'template.welcome.quordoc');
const root = process.getuid && process.getuid() === 0;
const state = {};

function mount(dir) {
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=96m', 'tmpfs', dir]);
  state.mounted = dir;
}

// Fills the disk to the last byte, again after something freed room; returns the filler's path.
function fill(dir) {
  const path = join(dir, 'filler');
  const fd = openSync(path, 'a');
  for (const size of [1 << 20, 1 << 12, 1]) {
    const chunk = Buffer.alloc(size, 7);
    try {
      for (;;) writeSync(fd, chunk);
    } catch (e) {
      if (e.code !== 'ENOSPC') throw e;
    }
  }
  closeSync(fd);
  return path;
}

// The files (not folders: a line's empty speech folder is no loss) under dir.
function filesUnder(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true }).filter((e) => e.isFile())
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

before(async () => {
  if (!root) return;
  state.dir = mkdtempSync(join(tmpdir(), 'qv-fulldisk-'));
  // The graphics driver's shader cache stays off the full disk: it is checked only at start-up.
  // The program's own cache, where saved files wait for the page's download, is on it.
  state.cache = mkdtempSync(join(tmpdir(), 'qv-fulldisk-cache-'));
  mount(state.dir);
  for (const folder of ['data', 'desk', 'films', 'cache']) mkdirSync(join(state.dir, folder));
  state.program = await startProgram(join(state.dir, 'data'), [], programBinary, 20000,
    { XDG_DESKTOP_DIR: join(state.dir, 'desk'), QV_FILMS_FOLDER: join(state.dir, 'films'),
      XDG_CACHE_HOME: join(state.dir, 'cache'), MESA_SHADER_CACHE_DIR: state.cache });
  Object.assign(state, await launchBrowser('qv-fulldisk-e2e-'));
}, { timeout: 120000 });

after(async () => {
  try {
    if (state.browser) await within(state.browser.close(), 30000, 'the browser did not close');
    if (state.program) assert.equal(await stopProgram(state.program), 0, 'the program quits cleanly on SIGTERM');
  } finally {
    if (state.userDir) rmSync(state.userDir, { recursive: true, force: true });
    if (state.mounted) {
      try {
        execFileSync('umount', [state.mounted]);
      } catch {
        execFileSync('umount', ['-l', state.mounted]);
      }
    }
    if (state.dir) rmSync(state.dir, { recursive: true, force: true });
    if (state.cache) rmSync(state.cache, { recursive: true, force: true });
  }
}, { timeout: 120000 });

test('on a full disk each write says so and nothing is lost or left behind', { skip: !root && 'mounting a tmpfs needs root' },
  async () => {
    const { page, promise } = await openCallingPage(state.browser, state.program.address);
    const template = JSON.parse(readFileSync(templateFile, 'utf8'));
    const made = await promise('AddManuscriptFromTemplate', 'Before the disk filled', JSON.stringify(template.featureConfig ?? {}),
      JSON.stringify(template.contents.instructions));
    assert.equal(made.kind, '_promiseResolved', JSON.stringify(made));
    const id = made.data.id;
    const library = join(state.dir, 'data');

    assert.equal((await promise('OpenManuscript', id)).kind, '_promiseResolved');
    const line = {
      type: 'dialogue',
      parameters: {
        character: { id: 'actor.tomas' }, expression: { id: 'talk' }, text: { text: 'Written on a full disk.' },
        camera: { type: { id: 0, name: 'Default' }, position: { id: '' }, target: { id: '' } },
        isRecorded: false, playRecording: false, GUID: '7d3b1c2a-0f4e-4b6a-9c8d-1e2f3a4b5c6d', volume: 1.0,
      },
    };
    const before = filesUnder(library).sort();

    const filler = fill(state.dir);
    try {
      const added = await promise('AddInstruction', JSON.stringify(line), 1);
      assert.equal(added.kind, '_promiseRejected', JSON.stringify(added));
      assert.equal(added.data.message, 'Not enough disk space', JSON.stringify(added));
      assert.equal((await promise('CloseManuscript')).kind, '_promiseResolved');
      // Closing removed the session's files from the cache, which is on the same disk.
      fill(state.dir);

      const renamed = await page.evaluate(([i]) => qv.call('RenameManuscript', i, 'After').then(
        (v) => ({ ok: v }), (e) => ({ error: e.message })), [id]);
      assert.match(renamed.error ?? '', /Not enough disk space/, JSON.stringify(renamed));
      const listed = await promise('GetManuscripts', 0);
      assert.equal(listed.data.manuscripts.find((m) => m.id === id).name, 'Before the disk filled');

      const pdf = await promise('ExportPDF', id);
      assert.equal(pdf.kind, '_promiseRejected', JSON.stringify(pdf));
      assert.equal(pdf.data.message, 'Not enough disk space', JSON.stringify(pdf));
      assert.deepEqual(filesUnder(join(state.dir, 'cache')).filter((f) => f.endsWith('.pdf')), [], 'no empty or partial script is left');

      const copy = await promise('DuplicateManuscript', id);
      assert.equal(copy.kind, '_promiseRejected', JSON.stringify(copy));
      assert.equal(copy.data.message, 'Not enough disk space', JSON.stringify(copy));

      const stored = await promise('SetSerializedLocalStorage', JSON.stringify({ big: 'x'.repeat(200000) }));
      assert.equal(stored.kind, '_promiseRejected', JSON.stringify(stored));
      assert.equal(stored.data.message, 'Not enough disk space', JSON.stringify(stored));

      assert.deepEqual(filesUnder(library).sort(), before, 'the library holds what it held, and nothing partial');
    } finally {
      rmSync(filler, { force: true });
    }
    // With room again the same writes work.
    assert.equal((await promise('ExportPDF', id)).kind, '_promiseResolved');
    assert.equal(await page.evaluate(([i]) => qv.call('RenameManuscript', i, 'After'), [id]), '{}');
    await page.close();
  });

test('on a full disk renaming and copying a character say so and change no file', { skip: !root && 'mounting a tmpfs needs root' },
  async () => {
    const { page, promise } = await openCallingPage(state.browser, state.program.address);
    const shipped = '5f2c8f36-3d4e-4b8a-9a51-6c0e2d7b1a01';
    const until = Date.now() + 90000;
    let listed = false;
    while (!listed && Date.now() < until) {
      const content = await promise('GetContent');
      listed = (content.data?.characters || []).some((c) => c.id === shipped);
      if (!listed) await new Promise((r) => setTimeout(r, 500));
    }
    assert.ok(listed, 'the shipped character is in the library');
    const folder = join(state.dir, 'data', 'quorvane', 'Bundles');
    const before = filesUnder(folder).sort();
    const filler = fill(state.dir);
    try {
      const renamed = await page.evaluate(([i]) => qv.call('RenameCharacter', i, 'Renamed on a full disk').then(
        (v) => ({ ok: v }), (e) => ({ error: e.message })), [shipped]);
      assert.match(renamed.error ?? '', /Not enough disk space/, JSON.stringify(renamed));
      const copy = await promise('CopyCharacter', shipped, 'Copied on a full disk');
      assert.equal(copy.kind, '_promiseRejected', JSON.stringify(copy));
      assert.equal(copy.data.message, 'Not enough disk space', JSON.stringify(copy));
      assert.deepEqual(filesUnder(folder).sort(), before, 'the character folder holds what it held, and nothing partial');
    } finally {
      rmSync(filler, { force: true });
    }
    const unknown = await promise('CopyCharacter', 'no-such-character', 'Copy');
    assert.equal(unknown.data.message, 'There is no such character to copy');
    await page.close();
  });
