// A package carries its custom characters: a character made in the creator and cast in a
// manuscript is exported with it; the package imported by a program on a clean data folder lists
// the character on the Characters screen, and its manuscript opens with it cast.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { launchBrowser, pickFile, programBinary, startProgram, stopProgram, test, useProgram } from './support.mjs';

const plots = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
let page;
const session = useProgram('packagecharacter', async (s) => {
  page = await s.browser.newPage({ acceptDownloads: true, viewport: { width: 1280, height: 720 } });
  await page.goto(s.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
});

const settledCreator = (p) => p.waitForFunction(() => {
  const line = document.getElementById('creator-state');
  return line.dataset.kind !== 'loading' && line.textContent !== 'Working…' && line.textContent !== 'Opening the creator…';
}, null, { timeout: 180000 });

const pick = pickFile;

test('a package with a custom character, imported on a clean data folder, lists it and casts it', { timeout: 600000 }, async (t) => {
  // The character, made and saved with the mouse.
  await page.click('#nav-creator');
  await settledCreator(page);
  await page.click('#new-female');
  await page.waitForFunction(() => !document.getElementById('creator-editor').hidden ||
    document.getElementById('creator-state').dataset.kind === 'failure', null, { timeout: 120000 });
  if (!(await page.isVisible('#creator-editor'))) {
    const refusal = await page.textContent('#creator-state');
    if (refusal === 'The character could not be built') {
      t.skip('the shipped content builds no creator character');
      return;
    }
    assert.fail(`the new character was refused: ${refusal}`);
  }
  const id = await page.evaluate(() => window.quorvanePage.creator.currentTemplate().id);
  await page.fill('#creator-name', 'Edda');
  await page.press('#creator-name', 'Enter');
  await page.click('#creator-save');
  await page.locator('#characters .character', { hasText: 'Edda' }).waitFor({ timeout: 240000 });
  await settledCreator(page);

  // Cast in a copy of the shipped template, and exported.
  const template = JSON.parse(readFileSync(join(plots, 'template.welcome.quordoc'), 'utf8'));
  const instructions = JSON.stringify(template.contents.instructions).replaceAll('"actor.mira"', JSON.stringify(id));
  await page.click('#nav-library');
  await page.waitForFunction(() => !document.getElementById('library').hidden);
  const made = await page.evaluate((i) => window.quorvanePage.call('AddManuscriptFromTemplate', 'Edda film', '{}', i), instructions);
  assert.ok(made && made.id, JSON.stringify(made));
  await page.evaluate(() => window.quorvanePage.library.refresh());
  const [item] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }),
    page.locator('#manuscripts .card', { hasText: 'Edda film' }).locator('button', { hasText: 'Export' }).click()]);
  const pkg = join(session.dataDir, 'edda.quor');
  await item.saveAs(pkg);

  // A second program on a clean data folder imports it.
  const clean = mkdtempSync(join(tmpdir(), 'qv-packagecharacter-clean-'));
  const other = await startProgram(clean);
  const { browser, userDir } = await launchBrowser('qv-packagecharacter-clean-e2e-');
  try {
    const p = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await p.goto(other.address);
    await p.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
    await pick(p, p.locator('#import-package'), pkg);
    await p.locator('#manuscripts .card', { hasText: 'Edda film' }).waitFor({ timeout: 60000 });

    await p.click('#nav-creator');
    await settledCreator(p);
    await p.locator('#characters .character', { hasText: 'Edda' }).waitFor({ timeout: 60000 });

    // The manuscript opens: a film whose actor the catalogue lacked would be refused as missing content.
    await p.click('#nav-library');
    await p.waitForFunction(() => !document.getElementById('library').hidden);
    await p.locator('#manuscripts .card', { hasText: 'Edda film' }).first().getByRole('button', { name: 'Open', exact: true }).click();
    await p.waitForFunction(() => (!document.getElementById('editor').hidden && document.getElementById('editor-state').textContent === '') ||
      document.getElementById('library-state').dataset.kind === 'failure', null, { timeout: 180000 });
    assert.equal(await p.isVisible('#editor'), true, await p.textContent('#library-state'));
    assert.equal((await p.textContent('#load-warnings')).trim(), '', 'the actor loaded');
  } finally {
    await browser.close();
    assert.equal(await stopProgram(other), 0);
    rmSync(userDir, { recursive: true, force: true });
    rmSync(clean, { recursive: true, force: true });
  }
});
