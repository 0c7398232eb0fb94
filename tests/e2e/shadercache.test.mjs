// The program's cache folder on a small disk (a tmpfs mounted for the test, so it needs root)
// that fills after start-up: opening a manuscript and recording its film, which builds shaders
// the start did not, must not kill the program through the graphics driver's shader cache.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before } from 'node:test';
import { launchBrowser, pageCallResult, programBinary, settledLine, startProgram, stopProgram, test, within }
  from './support.mjs';

const templateFile = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots', 'template.welcome.quordoc');
const root = process.getuid && process.getuid() === 0;
const state = {};

// Fills the disk to the last byte.
function fill(dir) {
  const fd = openSync(join(dir, 'filler'), 'a');
  for (const size of [1 << 20, 1 << 12, 1]) {
    const chunk = Buffer.alloc(size, 7);
    try {
      for (;;) writeSync(fd, chunk);
    } catch (e) {
      if (e.code !== 'ENOSPC') throw e;
    }
  }
  closeSync(fd);
}

before(async () => {
  if (!root) return;
  state.data = mkdtempSync(join(tmpdir(), 'qv-shadercache-data-'));
  state.films = mkdtempSync(join(tmpdir(), 'qv-shadercache-films-'));
  state.cache = mkdtempSync(join(tmpdir(), 'qv-shadercache-cache-'));
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=96m', 'tmpfs', state.cache]);
  state.mounted = state.cache;
  mkdirSync(join(state.cache, 'home'));
  // The driver's cache goes where the program puts it, not where the test runner's may point.
  const own = process.env.MESA_SHADER_CACHE_DIR;
  delete process.env.MESA_SHADER_CACHE_DIR;
  try {
    state.program = await startProgram(state.data, [], programBinary, 30000,
      { XDG_CACHE_HOME: join(state.cache, 'home'), QV_FILMS_FOLDER: state.films });
  } finally {
    if (own !== undefined) process.env.MESA_SHADER_CACHE_DIR = own;
  }
  Object.assign(state, await launchBrowser('qv-shadercache-e2e-'));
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
    for (const dir of [state.data, state.films, state.cache]) if (dir) rmSync(dir, { recursive: true, force: true });
  }
}, { timeout: 120000 });

test('a cache disk that fills after start-up does not kill the program while it opens a manuscript and records',
  { skip: !root && 'mounting a tmpfs needs root', timeout: 600000 }, async () => {
    const page = await state.browser.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(state.program.address);
    await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 60000 });
    const pageCall = (name, ...args) => pageCallResult(page, name, ...args);
    const template = JSON.parse(readFileSync(templateFile, 'utf8'));
    const made = await pageCall('AddManuscriptFromTemplate', 'On a full cache disk', '{}', JSON.stringify(template.contents.instructions));
    assert.equal(made.ok, true, JSON.stringify(made.data));

    fill(state.cache);
    await page.evaluate(() => window.quorvanePage.library.refresh());
    await page.locator(`.card[data-id="${made.data.id}"] button`, { hasText: 'Open' }).click();
    await page.locator('#editor').waitFor({ state: 'visible', timeout: 90000 });
    await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 90000 });
    assert.equal((await pageCall('SetRecordingResolution', 640, 360)).ok, true);
    await page.locator('#record-film').click();
    const done = await settledLine(page, 'export-state', 500000);
    // The film may or may not fit; the program lives and says what happened.
    assert.ok(done.text.length > 0, JSON.stringify(done));
    assert.equal(state.program.child.exitCode, null, `the program is still running; its log:\n${state.program.stderr().slice(-3000)}`);
    assert.equal((await pageCall('GetContent')).ok, true, 'and still answers');
    await page.close();
  });
