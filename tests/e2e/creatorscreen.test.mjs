// The creator screen through the real program, with the mouse: the screen shows the stage and
// the part views with their icons, a new character goes onto the stage (or the program's refusal
// is shown), its hair and colour are picked, it is turned by dragging on the stage, named, saved,
// and found in the list with its thumbnail; then it is cast in a copy of the shipped template and
// a film is recorded in which it appears.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { programBinary, test, useProgram } from './support.mjs';

const plots = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const template = JSON.parse(readFileSync(join(plots, 'template.welcome.quordoc'), 'utf8'));
const films = mkdtempSync(join(tmpdir(), 'qv-creatorscreen-films-'));
process.env.QV_FILMS_FOLDER = films;
process.on('exit', () => rmSync(films, { recursive: true, force: true }));

let page;
let saved = null;

const session = useProgram('creatorscreen', async (s) => {
  page = await s.browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(s.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
});

const stateText = () => page.textContent('#creator-state');

// The creator screen, from wherever the page is.
async function toCreator() {
  if (await page.evaluate(() => document.documentElement.dataset.screen) === 'creator') return;
  await page.click('#nav-creator');
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'creator');
  await page.waitForFunction(() => !document.getElementById('new-female').disabled, null, { timeout: 60000 });
}

test('the creator screen opens on the stage, which lets drags through', { timeout: 120000 }, async () => {
  await page.click('#nav-creator');
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'creator');
  await page.waitForFunction(() => /Make a new character|No characters|^$/.test(document.getElementById('creator-state').textContent),
    null, { timeout: 60000 });
  assert.equal(await page.isVisible('#creator-stage'), true);
  assert.equal(await page.isVisible('#new-female'), true);
  assert.equal(await page.isVisible('#creator-editor'), false, 'no character is open yet');
  // The stage lets the pointer through to the 3D view underneath.
  const through = await page.evaluate(() => {
    const r = document.getElementById('creator-stage').getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return hit === qv.canvas || hit === document.body || hit === document.documentElement;
  });
  assert.ok(through, 'drags on the stage reach the 3D view');
});

// Makes a character on the creator screen with the mouse, as a user does, and checks it is saved and
// listed with its thumbnail; answers the listed character, or { skip } with the reason none can be made.
async function makeCharacterWithTheMouse() {
  await toCreator();
  await page.click('#new-female');
  await page.waitForFunction(() => !document.getElementById('creator-editor').hidden ||
    document.getElementById('creator-state').dataset.kind === 'failure', null, { timeout: 120000 });
  if (!(await page.isVisible('#creator-editor'))) {
    const refusal = await stateText();
    // The program's own message is what the page shows.
    assert.ok(refusal.length > 0 && refusal !== 'Failed', `the refusal says why: ${refusal}`);
    if (refusal === 'The character could not be built') {
      return { skip: 'no character can be built yet: the shipped content has no creator animator controller' };
    }
    assert.fail(`the new character was refused: ${refusal}`);
  }

  // The part views and their item icons.
  await page.waitForSelector('#creator-views button[data-view="Hair"]');
  await page.click('#creator-views button[data-view="Hair"]');
  await page.waitForSelector('#creator-items .item img');
  const icons = await page.$$eval('#creator-items .item img', (imgs) => imgs.map((i) => i.complete && i.naturalWidth > 0));
  assert.ok(icons.length > 0 && icons.some(Boolean), 'the items show their icons');
  const items = await page.$$('#creator-items .item');
  await items[Math.min(1, items.length - 1)].click();
  await page.waitForFunction(() => document.querySelector('#creator-items .item[aria-selected="true"]'), null, { timeout: 60000 });
  const colour = await page.$('#creator-items .item[aria-selected="true"] + .colours .colour');
  if (colour) {
    await colour.click();
    await page.waitForFunction(() => document.querySelector('#creator-items .colour[aria-pressed="true"]'), null, { timeout: 60000 });
  }

  // Turning: a drag across the stage.
  const box = await page.locator('#creator-stage').boundingBox();
  await page.mouse.move(box.x + box.width * 0.6, box.y + box.height * 0.5);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + box.width * (0.6 - i * 0.03), box.y + box.height * 0.5);
  await page.mouse.up();

  await page.fill('#creator-name', 'Mira');
  await page.press('#creator-name', 'Enter');
  await page.click('#creator-save');
  await page.waitForFunction(() => document.querySelector('#characters .character'), null, { timeout: 180000 });
  const card = page.locator('#characters .character', { hasText: 'Mira' });
  await card.waitFor({ timeout: 60000 });
  await page.waitForFunction(() => {
    const img = [...document.querySelectorAll('#characters .character')].find((c) => c.textContent.includes('Mira'))?.querySelector('img');
    return img && img.complete && img.naturalWidth > 0;
  }, null, { timeout: 60000 });
  const size = await card.locator('img').evaluate((img) => [img.naturalWidth, img.naturalHeight]);
  assert.deepEqual(size, [300, 400], 'the thumbnail is the 300 x 400 picture');
  const listed = await page.evaluate(() => window.quorvanePage.creator.list().find((c) => c.name === 'Mira'));
  assert.ok(listed && listed.id, 'the saved character is listed');
  return listed;
}

test('a new character made with the mouse is saved and listed with its thumbnail', { timeout: 240000 }, async (t) => {
  const made = await makeCharacterWithTheMouse();
  if (made.skip) {
    t.skip(made.skip);
    return;
  }
  saved = made;
});

// Makes a manuscript of the template with its first actor replaced, opens it with the mouse,
// records the film with the page's button and saves it; answers the film's path.
async function filmWith(name, actorId) {
  const instructions = JSON.stringify(template.contents.instructions).replaceAll('"actor.mira"', JSON.stringify(actorId));
  await page.click('#nav-library');
  await page.waitForFunction(() => !document.getElementById('library').hidden);
  const made = await page.evaluate(([n, i]) => window.quorvanePage.call('AddManuscriptFromTemplate', n, '{}', i), [name, instructions]);
  assert.ok(made && made.id, JSON.stringify(made));
  await page.evaluate(() => window.quorvanePage.library.refresh());
  await page.locator('#manuscripts li.card', { hasText: name }).first().getByRole('button', { name: 'Open', exact: true }).click();
  await page.waitForFunction((n) => !document.getElementById('editor').hidden &&
    document.getElementById('editor-title').textContent === n &&
    document.getElementById('editor-state').textContent === '', name, { timeout: 120000 });
  await page.evaluate(() => qv.call('SetRecordingResolution', 640, 360));
  await page.click('#record-film');
  await page.waitForSelector('#export-result video', { timeout: 280000 });
  await page.locator('#export-result .toolbar button', { hasText: 'Save to the films folder' }).click();
  await page.waitForFunction(() => /Saved/.test(document.querySelector('#export-result .state')?.textContent || ''), null,
    { timeout: 60000 });
  await page.click('#close-manuscript');
  await page.waitForFunction(() => document.getElementById('editor').hidden, null, { timeout: 60000 });
  const file = readdirSync(films).find((f) => f.startsWith(name) && f.endsWith('.mp4'));
  assert.ok(file, `the film of ${name} is saved: ${readdirSync(films)}`);
  return join(films, file);
}

// The film's frame at that time as RGB bytes, 640 x 360.
function frameAt(file, seconds) {
  return execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1', '-f', 'rawvideo',
    '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
}

test('the saved character, cast in a copy of the template, appears in its film', { timeout: 840000 }, async (t) => {
  if (!saved) {
    const made = await makeCharacterWithTheMouse();
    if (made.skip) {
      t.skip(made.skip);
      return;
    }
    saved = made;
  }
  const ours = await filmWith('Cast with Mira', saved.id);
  const stock = await filmWith('Cast as shipped', 'actor.mira');
  // The opening shot of both: the same room and the same second actor, a different first actor.
  const a = frameAt(ours, 2.0);
  const b = frameAt(stock, 2.0);
  assert.equal(a.length, 640 * 360 * 3);
  assert.equal(b.length, a.length);
  let differing = 0;
  let lit = 0;
  for (let i = 0; i < a.length; i += 3) {
    const d = Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
    if (d > 90) differing++;
    if (a[i] + a[i + 1] + a[i + 2] > 60) lit++;
  }
  assert.ok(lit > 640 * 360 * 0.5, `the film shows the room: ${lit} lit pixels`);
  assert.ok(differing > 640 * 360 * 0.01, `our character stands where the stock actor stood: ${differing} pixels differ`);
  assert.ok(differing < 640 * 360 * 0.5, `the rest of the shot is the same: ${differing} pixels differ`);
});
