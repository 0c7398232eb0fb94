// The character open in the creator, through the real program with the mouse: the stage keeps its
// backdrop once the screen has listed the characters; Copy, Rename and Delete of other cards leave
// the open character on the stage and its next edit is saved; deleting the open one leaves no file;
// after a page reload the creator opens again; a character left unbaked is baked before its film.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { programBinary, test, useProgram } from './support.mjs';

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

const plots = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const films = mkdtempSync(join(tmpdir(), 'qv-opencharacter-films-'));
process.on('exit', () => rmSync(films, { recursive: true, force: true }));

// A copy of the shipped template with its first actor replaced, opened with the mouse and recorded
// with the page's button; answers the film's path, what the library's state line said meanwhile and
// the load warnings.
async function filmWith(name, actorId) {
  const template = JSON.parse(readFileSync(join(plots, 'template.welcome.quordoc'), 'utf8'));
  const instructions = JSON.stringify(template.contents.instructions).replaceAll('"actor.mira"', JSON.stringify(actorId));
  await page.click('#nav-library');
  await page.waitForFunction(() => !document.getElementById('library').hidden);
  const made = await page.evaluate(([n, i]) => window.quorvanePage.call('AddManuscriptFromTemplate', n, '{}', i), [name, instructions]);
  assert.ok(made && made.id, JSON.stringify(made));
  await page.evaluate(() => {
    window.__lines = [];
    new MutationObserver(() => window.__lines.push(document.getElementById('library-state').textContent))
      .observe(document.getElementById('library-state'), { childList: true, characterData: true, subtree: true });
  });
  await page.evaluate(() => window.quorvanePage.library.refresh());
  await page.locator('#manuscripts li.card', { hasText: name }).first().getByRole('button', { name: 'Open', exact: true }).click();
  await page.waitForFunction((n) => !document.getElementById('editor').hidden &&
    document.getElementById('editor-title').textContent === n &&
    document.getElementById('editor-state').textContent === '', name, { timeout: 300000 });
  const lines = await page.evaluate(() => window.__lines);
  const warnings = await page.textContent('#load-warnings');
  await page.evaluate(() => qv.call('SetRecordingResolution', 640, 360));
  await page.click('#record-film');
  await page.waitForSelector('#export-result video', { timeout: 280000 });
  // The recorded film as the page plays it.
  const bytes = await page.evaluate(async () => {
    const answer = await fetch(document.querySelector('#export-result video').src);
    const data = new Uint8Array(await answer.arrayBuffer());
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  const file = `${name}.mp4`;
  writeFileSync(join(films, file), Buffer.from(bytes, 'base64'));
  await page.locator('#export-result button', { hasText: 'Discard' }).click();
  await page.waitForFunction(() => !document.querySelector('#export-result video'), null, { timeout: 60000 });
  await page.click('#close-manuscript');
  await page.waitForFunction(() => document.getElementById('editor').hidden, null, { timeout: 60000 });
  return { film: join(films, file), lines, warnings };
}

const frameAt = (file, seconds) => execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1',
  '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });

test('a character left without a bake is baked before its film opens, and acts in it', { timeout: 900000 }, async (t) => {
  await enterCreator();
  const id = await newCharacter(t);
  if (!id) return;
  await pickHair(0);
  await page.fill('#creator-name', 'Dora');
  await page.press('#creator-name', 'Enter');
  const until = Date.now() + 30000;
  while (!(characterFile(id) && readFileSync(join(bundles(), characterFile(id))).includes(Buffer.from('"Dora"'))) && Date.now() < until) {
    await page.waitForTimeout(200);
  }
  const pendingSize = readFileSync(join(bundles(), characterFile(id))).length;
  // Leaving by a reload: nothing bakes the character.
  await page.reload();
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  assert.equal(readFileSync(join(bundles(), characterFile(id))).length, pendingSize, 'still template-only');

  const ours = await filmWith('Cast with Dora', id);
  assert.ok(ours.lines.some((l) => /Baking the character Dora/.test(l)), `the page showed the bake: ${JSON.stringify(ours.lines)}`);
  assert.doesNotMatch(ours.warnings, /could not be baked/);
  const events = await page.evaluate(() => window.quorvaneEvents.filter((e) => e.name === 'CharacterBakeProgress').map((e) => e.args));
  assert.deepEqual(events, [['Dora', 'baking'], ['Dora', 'baked']]);
  assert.ok(readFileSync(join(bundles(), characterFile(id))).length > pendingSize * 4, 'the file holds the bake');

  const stock = await filmWith('Cast as shipped', 'actor.mira');
  const a = frameAt(ours.film, 2.0);
  const b = frameAt(stock.film, 2.0);
  assert.equal(a.length, 640 * 360 * 3);
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 90) differing++;
  }
  assert.ok(differing > 640 * 360 * 0.01, `our character stands where the stock actor stood: ${differing} pixels differ`);
  assert.ok(differing < 640 * 360 * 0.5, `the rest of the shot is the same: ${differing} pixels differ`);
});
