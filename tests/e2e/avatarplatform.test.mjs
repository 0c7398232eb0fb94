// An avatar-platform character as a user meets it, beside the loopback platform (dovinapeer): her
// code typed on the characters screen and imported with the mouse, listed among the characters,
// cast in a copy of the template in place of its first actor and recorded into a film in which
// her outfit shows where she stands. With the platform stopped while her assets load, the page
// says why she is missing and the rest of the film still records.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after } from 'node:test';
import { launchBrowser, peerBinary, platformHosts, programBinary, startPeer, startProgram, stopProgram, test, within }
  from './support.mjs';

const assets = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets');
const template = JSON.parse(readFileSync(join(assets, 'Content', 'plots', 'template.welcome.quordoc'), 'utf8'));
// The demo platform dresses Ruby in this red (DovinaDemoPlatform).
const OUTFIT = [0xd0, 0x18, 0x18];
const WIDTH = 640;
const HEIGHT = 360;

const work = mkdtempSync(join(tmpdir(), 'qv-avatarplatform-'));
const running = [];
after(async () => {
  for (const { browser, program, peer, userDir } of running) {
    if (browser) await within(browser.close(), 30000, 'the browser did not close').catch(() => {});
    if (program) await stopProgram(program).catch(() => {});
    if (peer && peer.child.exitCode === null) peer.child.kill('SIGTERM');
    if (userDir) rmSync(userDir, { recursive: true, force: true });
  }
  rmSync(work, { recursive: true, force: true });
});

// A description whose hair names the kit's own internal archive: it reaches the loaded archive
// by its bytes, and its missing asset must not give the archive back.
function hostileDescription() {
  const file = join(work, 'mallory.json');
  writeFileSync(file, JSON.stringify({
    characterId: 'demo-mallory', name: 'Mallory', Name: 'Mallory', IsMale: false,
    Properties: [{ name: 'Hair', value: '#dovina_streamingassets/DOVINA-INTERNAL#nothing', color: 'FFFFFF' }],
  }));
  return file;
}

// A peer, the program pointed at it on a data folder of its own, and a page at 1280 x 800.
async function session(peerArgs = []) {
  const peer = await startPeer(peerBinary, ['--parent', String(process.pid), ...peerArgs]);
  const entry = { peer };
  running.push(entry);
  entry.dataDir = mkdtempSync(join(work, 'data-'));
  entry.program = await startProgram(entry.dataDir, [], programBinary, 30000, platformHosts(peer.address));
  Object.assign(entry, await launchBrowser('qv-avatarplatform-e2e-'));
  const { browser } = entry;
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(entry.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
  entry.page = page;
  return entry;
}

const pageCall = (page, name, ...args) => page.evaluate(async ([n, a]) => window.quorvanePage.call(n, ...a), [name, args]);

// Types a code on the characters screen and presses Import; resolves with what the state line says.
async function importCode(page, code) {
  // The screen has opened (its own line said) before the code goes in.
  await page.waitForFunction(() => document.getElementById('creator-state').dataset.kind !== 'loading', null, { timeout: 60000 });
  await page.locator('#dovina-code').click();
  await page.locator('#dovina-code').fill(code);
  await page.locator('#dovina-import-button').click();
  await page.waitForFunction(() => {
    const state = document.getElementById('creator-state');
    return state.dataset.kind && state.dataset.kind !== 'loading';
  }, null, { timeout: 60000 });
  return page.evaluate(() => ({ text: document.getElementById('creator-state').textContent,
    kind: document.getElementById('creator-state').dataset.kind }));
}

// Imports Ruby, makes the template with her in place of its first actor and opens it with the mouse
// (the editor shows once the open is answered); resolves with the manuscript's name.
async function castRubyAndOpen(s, name, beforeOpened = async () => {}) {
  return castAndOpen(s, 'demo-ruby', 'Ruby', name, beforeOpened);
}

async function castAndOpen({ page }, code, who, name, beforeOpened = async () => {}) {
  await page.locator('#nav-creator').click();
  const imported = await importCode(page, code);
  assert.deepEqual(imported, { text: `Imported ${who} from the avatar platform`, kind: 'success' });
  const card = page.locator('#characters .card', { hasText: who });
  await card.waitFor({ timeout: 10000 });
  assert.match(await card.textContent(), /avatar platform/);
  // Listed among the characters a manuscript can cast, beside the built-in ones.
  let ruby;
  const until = Date.now() + 30000;
  while (!ruby && Date.now() < until) {
    const listed = await pageCall(page, 'GetContent');
    assert.ok(listed.characters.some((c) => c.id === 'actor.mira'), 'the built-in characters stay listed');
    ruby = listed.characters.find((c) => c.name === who);
    if (!ruby) await page.waitForTimeout(300);
  }
  assert.ok(ruby, `${who} is listed among the characters`);

  const first = template.contents.instructions[0].parameters.actor1.id;
  const instructions = JSON.parse(JSON.stringify(template.contents.instructions).replaceAll(`"${first}"`, `"${ruby.id}"`));
  // After her first line she holds the shot for three seconds without a word.
  const line = instructions.findIndex((i) => i.type === 'dialogue' && i.parameters.character.id === ruby.id);
  const silent = JSON.parse(JSON.stringify(instructions[line]));
  silent.parameters.text.text = '/settime 3';
  delete silent.parameters.GUID;
  instructions.splice(line + 1, 0, silent);
  const made = await pageCall(page, 'AddManuscriptFromTemplate', name, '{}', JSON.stringify(instructions));
  await page.locator('#nav-library').click();
  await page.evaluate(() => window.quorvanePage.library.refresh());
  await page.locator(`.card[data-id="${made.id}"] button`, { hasText: 'Open' }).click();
  await beforeOpened();
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 200000 });
  await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 60000 });
  await pageCall(page, 'SetRecordingResolution', WIDTH, HEIGHT);
  return name;
}

// Records with the mouse, saves into the films folder and resolves with the film's path.
async function recordFilm({ page, dataDir }, name) {
  await page.locator('#record-film').click();
  await page.waitForFunction(() => {
    const node = document.getElementById('export-state');
    return node.dataset.kind && node.dataset.kind !== 'loading';
  }, null, { timeout: 240000 });
  const state = await page.evaluate(() => document.getElementById('export-state').textContent);
  assert.match(state, /^Film recorded/, state);
  await page.locator('#export-result button', { hasText: 'Save to the films folder' }).click();
  await page.waitForFunction(() => /Saved as /.test(document.querySelector('#export-result .state')?.textContent || ''), null,
    { timeout: 60000 });
  const films = join(dataDir, 'quorvane', 'Films');
  const film = readdirSync(films).find((n) => n.startsWith(name) && n.endsWith('.mp4'));
  assert.ok(film, readdirSync(films).join(', '));
  return join(films, film);
}

function frameAt(file, seconds) {
  return execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1', '-f', 'rawvideo',
    '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
}

// Pixels of the outfit's red above the red rug (the lowest fifth of the wide shot) and where they are.
function outfitPixels(frame) {
  let count = 0;
  let sumX = 0;
  for (let y = 0; y < HEIGHT * 0.75; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const i = (y * WIDTH + x) * 3;
      const d = Math.abs(frame[i] - OUTFIT[0]) + Math.abs(frame[i + 1] - OUTFIT[1]) + Math.abs(frame[i + 2] - OUTFIT[2]);
      if (d < 60) { count++; sumX += x; }
    }
  }
  return { count, meanX: count ? sumX / count : -1 };
}

// The film's frames, ten a second, over its first seconds.
function framesOf(file, seconds) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-t', String(seconds), '-i', file, '-vf', 'fps=10', '-f', 'rawvideo',
    '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1024 * 1024 * 1024 });
  const size = WIDTH * HEIGHT * 3;
  return Array.from({ length: Math.floor(raw.length / size) }, (_, i) => raw.subarray(i * size, (i + 1) * size));
}

// Mean change between two frames, every third pixel's red.
function frameChange(a, b) {
  let d = 0;
  for (let i = 0; i < a.length; i += 9) d += Math.abs(a[i] - b[i]);
  return d / (a.length / 9);
}

// Her head in a close-up on the left: the first row of her skin and the middle of its next 50 rows.
const isSkin = (r, g, b) => r > 150 && r - g > 50 && r - b > 50 && g > 60;
function headOf(frame) {
  let top = -1;
  let sumX = 0;
  let count = 0;
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH / 2; x++) {
      const i = (y * WIDTH + x) * 3;
      if (!isSkin(frame[i], frame[i + 1], frame[i + 2])) continue;
      if (top < 0) top = y;
      if (y < top + 50) { sumX += x; count++; }
    }
  }
  return count ? { top, x: Math.round(sumX / count) } : null;
}

// How much her lower face changes beyond what her whole head does between two frames: each frame's
// face is taken where its head is (she sways), and the upper face's change (light and motion) is
// taken off the mouth's.
function mouthChange(a, b) {
  const ha = headOf(a);
  const hb = headOf(b);
  if (!ha || !hb) return 0;
  const band = (y0, y1) => {
    let d = 0;
    let n = 0;
    for (let dy = y0; dy < y1; dy++) {
      for (let dx = -35; dx < 35; dx++) {
        const ya = ha.top + dy;
        const yb = hb.top + dy;
        if (ya >= HEIGHT || yb >= HEIGHT || ha.x + dx < 0 || hb.x + dx < 0) continue;
        const i = (ya * WIDTH + ha.x + dx) * 3;
        const j = (yb * WIDTH + hb.x + dx) * 3;
        d += Math.abs(a[i] + a[i + 1] + a[i + 2] - b[j] - b[j + 1] - b[j + 2]);
        n++;
      }
    }
    return n ? d / n : 0;
  };
  return Math.max(0, band(65, 115) - band(5, 55));
}

test('a platform character imported by her code on the page acts in a film in her outfit', { timeout: 420000 }, async () => {
  const s = await session();
  const { page } = s;
  await page.locator('#nav-creator').click();
  // An unknown code says so and imports nothing.
  assert.deepEqual(await importCode(page, 'nobody'), { text: 'The avatar platform knows no character "nobody"', kind: 'failure' });
  const name = await castRubyAndOpen(s, 'Ruby visits');
  assert.equal(await page.locator('#load-warnings').isHidden(), true, await page.locator('#load-warnings').textContent());
  const film = await recordFilm(s, name);
  const seconds = Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', film],
    { encoding: 'utf8' }).trim());
  assert.ok(seconds > 3, `the film lasts ${seconds} s`);
  if (process.env.QV_E2E_FRAMES) {
    copyFileSync(film, join(process.env.QV_E2E_FRAMES, 'ruby.mp4'));
    for (let t = 0.5; t < 10; t += 0.25) {
      execFileSync('ffmpeg', ['-v', 'error', '-y', '-ss', String(t), '-i', film, '-frames:v', '1',
        join(process.env.QV_E2E_FRAMES, `ruby-${t}.png`)]);
    }
  }
  // The opening wide shot: her red top where she stands, on the left of the pair.
  const wide = outfitPixels(frameAt(film, 1.0));
  assert.ok(wide.count > 500, `outfit-red pixels above the floor: ${wide.count}`);
  assert.ok(wide.meanX < WIDTH / 2, `the red is where she stands, left of the middle: ${wide.meanX}`);
  // Her close-up follows the wide shot: her line, then three seconds without a word, until the cut.
  const frames = framesOf(film, Math.min(seconds, 14));
  const cuts = [];
  for (let i = 1; i < frames.length; i++) if (frameChange(frames[i - 1], frames[i]) > 30) cuts.push(i);
  assert.ok(cuts.length >= 2, `the shots' cuts (tenths of a second): ${cuts}`);
  const [into, outOf] = cuts;
  const mouth = (from, to) => {
    let sum = 0;
    for (let i = from + 1; i < to; i++) sum += mouthChange(frames[i - 1], frames[i]);
    return sum;
  };
  const speaking = mouth(into + 1, outOf - 32);
  const silent = mouth(outOf - 27, outOf - 1);
  assert.ok(speaking > 3, `her mouth moves while she speaks: ${speaking.toFixed(2)} (silent ${silent.toFixed(2)})`);
  assert.ok(speaking > 4 * silent, `and hardly while she is silent: ${silent.toFixed(2)} against ${speaking.toFixed(2)}`);
  const log = s.program.stderr();
  assert.doesNotMatch(log, /could not be loaded|has no controller to play/, log.slice(-3000));
});

test('with the platform stopped while her assets load, the page says why and the rest of the film records',
  { timeout: 420000 }, async () => {
    const s = await session(['--hold-assets']);
    const { page, peer } = s;
    const name = await castRubyAndOpen(s, 'Ruby stays away', async () => {
      // The peer holds her assets; once the program has asked for them the platform goes away.
      const until = Date.now() + 60000;
      while (!/^Dovina peer: asked \/assets\//m.test(peer.out()) && Date.now() < until) await page.waitForTimeout(100);
      assert.match(peer.out(), /^Dovina peer: asked \/assets\//m, 'the avatar\'s assets were asked for');
      peer.child.kill('SIGKILL');
    });
    const warning = page.locator('#load-warnings');
    await warning.waitFor({ state: 'visible', timeout: 150000 });
    assert.match(await warning.textContent(),
      /Avatar character "Ruby" could not be loaded: the avatar platform did not deliver ClothesTop/);
    if (process.env.QV_E2E_FRAMES) await page.screenshot({ path: join(process.env.QV_E2E_FRAMES, 'ruby-missing.png') });
    const film = await recordFilm(s, name);
    const seconds = Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', film],
      { encoding: 'utf8' }).trim());
    assert.ok(seconds > 3, `the rest of the film is there: ${seconds} s`);
    // Her top is hundreds of pixels; a few reddish ones elsewhere in the room are not her.
    const missing = outfitPixels(frameAt(film, 1.0)).count;
    assert.ok(missing < 50, `she is not in it: ${missing} outfit-red pixels`);
    // A platform that does not answer is said on the characters screen too.
    await page.locator('#close-manuscript').click();
    await page.locator('#library').waitFor({ state: 'visible', timeout: 30000 });
    await page.locator('#nav-creator').click();
    const refused = await importCode(page, 'demo-bo');
    assert.equal(refused.kind, 'failure');
    assert.match(refused.text, /^The avatar platform could not be reached: /);
  });

test('a description whose hair names the kit\'s own archive leaves the kit whole: the next avatar still loads',
  { timeout: 420000 }, async () => {
    const s = await session(['--character', 'demo-mallory', hostileDescription()]);
    const { page } = s;
    await castAndOpen(s, 'demo-mallory', 'Mallory', 'Mallory visits');
    // Her avatar has been made (without the hair) before the manuscript closes.
    const until = Date.now() + 120000;
    while (!/it names the kit's own archives/.test(s.program.stderr()) && Date.now() < until) await page.waitForTimeout(200);
    assert.match(s.program.stderr(), /Hair: the asset path is refused: it names the kit's own archives/);
    // The refused hair is no missing asset: she loads without it and the page warns of nothing.
    assert.equal(await page.locator('#load-warnings').isHidden(), true, await page.locator('#load-warnings').textContent());
    await page.locator('#close-manuscript').click();
    await page.locator('#library').waitFor({ state: 'visible', timeout: 30000 });
    const name = await castRubyAndOpen(s, 'Ruby after Mallory');
    assert.equal(await page.locator('#load-warnings').isHidden(), true, await page.locator('#load-warnings').textContent());
    const film = await recordFilm(s, name);
    const wide = outfitPixels(frameAt(film, 1.0));
    assert.ok(wide.count > 500, `Ruby's outfit-red pixels above the floor: ${wide.count}`);
    assert.doesNotMatch(s.program.stderr(), /could not be loaded/, s.program.stderr().slice(-3000));
  });
