// The character files across starts: the shipped character, once renamed, stays renamed in one
// file pair; and what a program killed in the middle of a rename leaves (its staging file, the
// character's older file beside the new one) is gone at the next start, one file per character.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readdirSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, pageCallResult, startProgram, stopProgram, test, within } from './support.mjs';

const SHIPPED = '5f2c8f36-3d4e-4b8a-9a51-6c0e2d7b1a01';

// Runs fn(pageCall) on the program started on dataDir, then quits it cleanly.
async function withProgram(dataDir, fn) {
  const program = await startProgram(dataDir);
  const { browser, userDir } = await launchBrowser('qv-characterfiles-e2e-');
  try {
    const page = await browser.newPage();
    await page.goto(program.address);
    await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 60000 });
    return await fn((name, ...args) => pageCallResult(page, name, ...args), program);
  } finally {
    await within(browser.close(), 30000, 'the browser did not close');
    rmSync(userDir, { recursive: true, force: true });
    assert.equal(await stopProgram(program), 0, 'the program quits cleanly on SIGTERM');
  }
}

// The shipped character as the content list names it, once the start-up listing has it.
async function shipped(pageCall) {
  const until = Date.now() + 90000;
  for (;;) {
    const listed = await pageCall('GetContent');
    assert.equal(listed.ok, true, JSON.stringify(listed.data));
    const found = (listed.data.characters || []).find((c) => c.id === SHIPPED);
    if (found || Date.now() > until) return found;
    await new Promise((r) => setTimeout(r, 500));
  }
}

const filesOf = (folder) => readdirSync(folder).filter((n) => n.includes(SHIPPED)).sort();

test('the shipped character renamed twice keeps its new name in one file pair, listed again and after a restart',
  { timeout: 240000 }, async () => {
    const dataDir = mkdtempSync(join(tmpdir(), 'qv-characterfiles-data-'));
    const folder = join(dataDir, 'quorvane', 'Bundles');
    try {
      await withProgram(dataDir, async (pageCall) => {
        assert.equal((await shipped(pageCall))?.name, 'Arvid');
        for (const name of ['Bertil', 'Caspar']) {
          const renamed = await pageCall('RenameCharacter', SHIPPED, name);
          assert.deepEqual(renamed, { ok: true, data: true }, name);
        }
        const listed = await pageCall('GetCharacters', 0);
        assert.equal(listed.ok, true, JSON.stringify(listed.data));
        assert.deepEqual(listed.data.characters.filter((c) => c.id === SHIPPED).map((c) => c.name), ['Caspar'],
          'the library, listed again, has the new name');
        assert.equal((await shipped(pageCall)).name, 'Caspar');
        assert.deepEqual(filesOf(folder), [`Caspar_${SHIPPED}.png`, `Caspar_${SHIPPED}.qcd`]);
      });
      await withProgram(dataDir, async (pageCall) => {
        assert.equal((await shipped(pageCall))?.name, 'Caspar', 'renamed after a restart');
        assert.deepEqual(filesOf(folder), [`Caspar_${SHIPPED}.png`, `Caspar_${SHIPPED}.qcd`]);
      });
    } finally {
      rmSync(dataDir, { recursive: true, force: true });
    }
  });

test('a start after a rename was killed half-way removes its staging file and keeps the newest file of the character',
  { timeout: 240000 }, async () => {
    const dataDir = mkdtempSync(join(tmpdir(), 'qv-characterfiles-data-'));
    const folder = join(dataDir, 'quorvane', 'Bundles');
    try {
      await withProgram(dataDir, async (pageCall) => {
        assert.equal((await shipped(pageCall))?.name, 'Arvid');
        assert.deepEqual(await pageCall('RenameCharacter', SHIPPED, 'Bertil'), { ok: true, data: true });
      });
      // What kill -9 between the new file and the old file's removal leaves: both files of the
      // id, the older one with its own thumbnail, and the staging file of the write after it.
      copyFileSync(join(folder, `Bertil_${SHIPPED}.qcd`), join(folder, `Arvid_${SHIPPED}.qcd`));
      copyFileSync(join(folder, `Bertil_${SHIPPED}.png`), join(folder, `Arvid_${SHIPPED}.png`));
      const past = new Date(Date.now() - 3600 * 1000);
      utimesSync(join(folder, `Arvid_${SHIPPED}.qcd`), past, past);
      const staging = `.Bertil_${SHIPPED}.png.0123456789ab.tmp`;
      writeFileSync(join(folder, staging), 'half of a thumbnail');
      const unrelated = 'notes.tmp';
      writeFileSync(join(folder, unrelated), 'the user\'s own');

      await withProgram(dataDir, async (pageCall) => {
        assert.equal((await shipped(pageCall))?.name, 'Bertil', 'the newest file of the id is the character');
        const listed = await pageCall('GetCharacters', 0);
        assert.deepEqual(listed.data.characters.filter((c) => c.id === SHIPPED).map((c) => c.name), ['Bertil']);
      });
      assert.deepEqual(filesOf(folder), [`Bertil_${SHIPPED}.png`, `Bertil_${SHIPPED}.qcd`]);
      assert.ok(!readdirSync(folder).includes(staging), 'the staging file is gone');
      assert.ok(readdirSync(folder).includes(unrelated), 'a file of another kind stays');
    } finally {
      rmSync(dataDir, { recursive: true, force: true });
    }
  });
