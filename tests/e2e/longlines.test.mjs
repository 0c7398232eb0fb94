// Long films and long lines against the real program: opening tells the page how far it has come,
// and a dialogue line longer than the speech engine takes is answered with a warning instead of
// playing silent unannounced.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { openCallingPage, programBinary as binary, useProgram, test } from './support.mjs';

const templateFile = join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots', 'template.welcome.quordoc');
const TOO_LONG = 'This line is too long to speak. Split it into shorter lines.';

const session = useProgram('longlines', async (s) => {
  calls = await openCallingPage(s.browser, s.program.address);
});
let calls;

function events(name) {
  return calls.page.evaluate((n) => window.quorvaneEvents.filter((e) => e.name === n).map((e) => e.args), name);
}

test('opening reports its progress and a line over the speech limit is answered with a warning', { timeout: 240000 }, async () => {
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const instructions = template.contents.instructions;
  const index = instructions.findIndex((i) => i.type === 'dialogue');
  assert.ok(index >= 0);
  const made = await calls.promise('AddManuscriptFromTemplate', 'Long lines', JSON.stringify(template.featureConfig ?? {}),
    JSON.stringify(instructions));
  assert.equal(made.kind, '_promiseResolved', JSON.stringify(made));
  const id = made.data.id;
  const opened = await calls.promise('OpenManuscript', id);
  assert.equal(opened.kind, '_promiseResolved', JSON.stringify(opened));

  // [done, total, id], from 0 to all of them, never going back.
  const progress = await events('ManuscriptOpenProgress');
  assert.ok(progress.length >= 2, JSON.stringify(progress));
  const total = progress[0][1];
  assert.equal(total, opened.data.instructions.length);
  assert.deepEqual(progress[0], [0, total, id]);
  assert.deepEqual(progress.at(-1), [total, total, id]);
  for (let i = 1; i < progress.length; i++) assert.ok(progress[i][0] > progress[i - 1][0], JSON.stringify(progress));

  const line = structuredClone(instructions[index]);
  delete line.parameters.GUID;
  line.parameters.text = { text: 'words '.repeat(2800) };
  assert.ok(line.parameters.text.text.length > 16384);
  const added = await calls.promise('AddInstruction', JSON.stringify(line), index + 1);
  assert.equal(added.kind, '_promiseResolved', JSON.stringify(added).slice(0, 500));
  assert.equal(added.data.index, index + 1);
  assert.equal(added.data.warning, TOO_LONG);

  // Shortened, it speaks again and the warning is gone.
  const shortened = structuredClone(line);
  shortened.parameters.text = { text: 'A short line again.' };
  const updated = await calls.promise('UpdateInstruction', JSON.stringify(shortened), index + 1, false);
  assert.equal(updated.kind, '_promiseResolved', JSON.stringify(updated));
  assert.equal(updated.data.warning, undefined);

  assert.equal((await calls.promise('CloseManuscript')).kind, '_promiseResolved');
});

test('the page counts the opening up and says when the selected line is too long to speak', { timeout: 240000 }, async () => {
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const instructions = template.contents.instructions;
  const index = instructions.findIndex((i) => i.type === 'dialogue');
  const line = structuredClone(instructions[index]);
  delete line.parameters.GUID;
  line.parameters.text = { text: 'words '.repeat(2800) };
  instructions.splice(index + 1, 0, line);

  const page = await session.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
  // A document with such a line, as an imported package or another client would bring it.
  await page.evaluate(([config, list]) => qv.call('AddManuscriptFromTemplate', 'Too long to speak', config, list),
    [JSON.stringify(template.featureConfig ?? {}), JSON.stringify(instructions)]);
  const card = page.locator('.card', { hasText: 'Too long to speak' });
  for (let i = 0; i < 50 && !(await card.count()); i++) {
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
  }
  await page.evaluate(() => {
    window.libraryStates = [];
    const node = document.getElementById('library-state');
    new MutationObserver(() => window.libraryStates.push(node.textContent)).observe(node, { childList: true, characterData: true, subtree: true });
  });
  await card.locator('button', { hasText: 'Open' }).click();
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 60000 });
  const states = await page.evaluate(() => window.libraryStates);
  assert.ok(states.includes('Opening… 100 %'), JSON.stringify(states));

  await page.locator('#instructions .instruction').nth(index + 1).locator('.select').click();
  await page.waitForFunction(() => document.getElementById('editor-state').dataset.kind === 'failure', null, { timeout: 60000 });
  assert.equal(await page.locator('#editor-state').textContent(), TOO_LONG);
  await page.locator('#instructions .instruction').nth(index).locator('.select').click();
  await page.close();
});
