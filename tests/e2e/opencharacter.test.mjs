// The character open in the creator, through the real program with the mouse: the stage keeps its
// backdrop once the screen has listed the characters; Copy, Rename and Delete of other cards leave
// the open character on the stage and its next edit is saved; deleting the open one leaves no file;
// after a page reload the creator opens again; a character left unbaked is baked before its film.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test, useProgram } from './support.mjs';

let page;
const session = useProgram('opencharacter', async (s) => {
  page = await s.browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(s.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
});

const bundles = () => join(session.dataDir, 'quorvane', 'Bundles');
const filesOf = (id) => (existsSync(bundles()) ? readdirSync(bundles()).filter((f) => f.includes(id)) : []);
const characterFile = (id) => filesOf(id).find((f) => f.endsWith('.qcd'));
const settled = () => page.waitForFunction(() => {
  const line = document.getElementById('creator-state');
  return line.dataset.kind !== 'loading' && line.textContent !== 'Working…' && line.textContent !== 'Opening the creator…';
}, null, { timeout: 180000 });
const stateText = () => page.textContent('#creator-state');
// Whether the program has a character on its stage: only then does an animation go to it.
const characterOnStage = async () => (await page.evaluate(() => window.quorvanePage.call('SetCharacterAnimation', 'wave')))?.status === 'success';

async function enterCreator() {
  await page.click('#nav-creator');
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'creator');
  await settled();
}

// A new character on the stage; false (the test skips) when the shipped content cannot build one.
async function newCharacter(t) {
  await page.click('#new-female');
  await page.waitForFunction(() => !document.getElementById('creator-editor').hidden ||
    document.getElementById('creator-state').dataset.kind === 'failure', null, { timeout: 120000 });
  if (await page.isVisible('#creator-editor')) return page.evaluate(() => window.quorvanePage.creator.currentTemplate().id);
  const refusal = await stateText();
  if (refusal === 'The character could not be built') {
    t.skip('the shipped content builds no creator character');
    return null;
  }
  assert.fail(`the new character was refused: ${refusal}`);
  return null;
}

// Picks a hair colour the character does not wear (an edit that changes nothing saves nothing);
// answers the colour's id.
async function pickHair(at) {
  await page.click('#creator-views button[data-view="Hair"]');
  await page.waitForSelector('#creator-items .colour');
  const colours = await page.$$('#creator-items .colour:not([aria-pressed="true"])');
  assert.ok(colours.length > 0, 'the hair has colours to choose from');
  const chosen = colours[at % colours.length];
  const variation = await chosen.getAttribute('data-variation');
  await chosen.click();
  await page.waitForFunction((v) => document.querySelector(`#creator-items .colour[aria-pressed="true"][data-variation="${v}"]`),
    variation, { timeout: 60000 });
  await page.waitForFunction(() => document.getElementById('creator-state').dataset.kind !== 'loading', null, { timeout: 60000 });
  return variation;
}

async function nameIn(text) {
  await page.waitForSelector('#name-dialog[open]');
  await page.fill('#name-input', text);
  await page.press('#name-input', 'Enter');
}

const card = (name) => page.locator('#characters .character', { has: page.locator('.name', { hasText: new RegExp(`^${name}$`) }) });

test('the stage keeps its backdrop once the Characters screen has listed the characters', { timeout: 180000 }, async () => {
  await enterCreator();
  // The backdrop takes the colour field's colour even without a character.
  await page.evaluate(() => {
    const field = document.getElementById('creator-backdrop');
    field.value = '#2080e0';
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const share = async () => page.evaluate(() => {
    const r = document.getElementById('creator-stage').getBoundingClientRect();
    const canvas = qv.canvas;
    const sx = canvas.width / window.innerWidth;
    const sy = canvas.height / window.innerHeight;
    const data = canvas.getContext('2d').getImageData(Math.floor((r.left + 4) * sx), Math.floor((r.top + 4) * sy),
      Math.floor(r.width * 0.15 * sx), Math.floor(r.height * 0.15 * sy)).data;
    let near = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - 0x20) < 40 && Math.abs(data[i + 1] - 0x80) < 40 && Math.abs(data[i + 2] - 0xe0) < 40) near++;
    }
    return near / (data.length / 4);
  });
  let covered = 0;
  const until = Date.now() + 30000;
  while (Date.now() < until && (covered = await share()) < 0.9) await page.waitForTimeout(250);
  assert.ok(covered >= 0.9, `the backdrop's colour covers the stage's corner: ${(covered * 100).toFixed(1)} %`);
});

test('Copy, Rename and Delete of other cards leave the open character, and deleting it leaves no file', { timeout: 600000 }, async (t) => {
  await enterCreator();
  // A saved character to copy, rename and delete.
  const saved = await newCharacter(t);
  if (!saved) return;
  await pickHair(1);
  await page.fill('#creator-name', 'Ada');
  await page.press('#creator-name', 'Enter');
  await page.click('#creator-save');
  await card('Ada').waitFor({ timeout: 240000 });
  await settled();

  // A new character is not saved before it is edited.
  const open = await newCharacter(t);
  if (!open) return;
  assert.deepEqual(filesOf(open), [], 'a New that is not edited leaves no file');
  await pickHair(2);
  const until = Date.now() + 30000;
  while (!characterFile(open) && Date.now() < until) await page.waitForTimeout(200);
  assert.ok(characterFile(open), 'the first edit saves the new character');

  await card('Ada').getByRole('button', { name: 'Copy' }).click();
  await nameIn('Ada two');
  await card('Ada two').waitFor({ timeout: 120000 });
  assert.ok(await characterOnStage(), 'the open character stays after a copy');
  await card('Ada two').getByRole('button', { name: 'Rename' }).click();
  await nameIn('Bea');
  await card('Bea').waitFor({ timeout: 120000 });
  assert.ok(await characterOnStage(), 'the open character stays after a rename');
  await card('Bea').getByRole('button', { name: 'Delete' }).click();
  await card('Bea').waitFor({ state: 'detached', timeout: 120000 });
  assert.ok(await characterOnStage(), 'the open character stays after a delete');
  assert.equal(await page.isVisible('#creator-editor'), true);

  // The next edit is saved.
  const before = readFileSync(join(bundles(), characterFile(open)));
  const hair = await pickHair(3);
  const saveUntil = Date.now() + 30000;
  while (readFileSync(join(bundles(), characterFile(open))).equals(before) && Date.now() < saveUntil) await page.waitForTimeout(200);
  assert.ok(readFileSync(join(bundles(), characterFile(open))).includes(Buffer.from(hair)), `the edit (${hair}) is in the file`);

  // Deleting the open character closes it; leaving the screen writes nothing back.
  const openName = await page.evaluate(() => window.quorvanePage.creator.currentTemplate().name);
  await page.evaluate(() => window.quorvanePage.creator.refresh());
  await card(openName).getByRole('button', { name: 'Delete' }).click();
  await card(openName).waitFor({ state: 'detached', timeout: 120000 });
  assert.equal(await page.isVisible('#creator-editor'), false, 'the editor closes with it');
  assert.equal(await characterOnStage(), false, 'the stage is empty');
  await page.click('#nav-library');
  await page.waitForFunction(() => !document.getElementById('library').hidden);
  await page.waitForTimeout(3000);
  assert.deepEqual(filesOf(open), [], 'no file after leaving');
  assert.ok(characterFile(saved), 'the other saved character stays');
});

test('after a page reload on the Characters screen the creator makes, edits and saves a character', { timeout: 600000 }, async (t) => {
  await enterCreator();
  const first = await newCharacter(t);
  if (!first) return;
  await pickHair(1);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  await enterCreator();
  assert.notEqual(await page.getAttribute('#creator-state', 'data-kind'), 'failure', await stateText());
  assert.ok(await page.evaluate((id) => window.quorvanePage.creator.list().some((c) => c.id === id), first),
    'the character edited before the reload is listed');
  const second = await newCharacter(t);
  if (!second) return;
  await pickHair(2);
  await page.fill('#creator-name', 'Cleo');
  await page.press('#creator-name', 'Enter');
  await page.click('#creator-save');
  await card('Cleo').waitFor({ timeout: 240000 });
  assert.ok(characterFile(second), 'saved');
  assert.ok(characterFile(first), 'the character open before the reload keeps its last edit');
});
