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

// Her card's picture: loaded, in many colours, not dark, shown.
async function checkPicture(page, card) {
  await page.waitForFunction((id) => {
    const img = document.querySelector(`#characters .card[data-id="${id}"] img`);
    return img && img.complete && img.naturalWidth > 0;
  }, await card.getAttribute('data-id'), { timeout: 10000 });
  const picture = await card.locator('img').evaluate((img) => {
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    const colours = new Set();
    let light = 0;
    for (let i = 0; i < data.length; i += 4) {
      colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      light += (data[i] + data[i + 1] + data[i + 2]) / 3;
    }
    return { colours: colours.size, light: light / (data.length / 4), shown: img.getBoundingClientRect().width };
  });
  assert.ok(picture.colours > 50 && picture.light > 60 && picture.shown > 20, `her thumbnail: ${JSON.stringify(picture)}`);
}

async function castAndOpen({ page }, code, who, name, beforeOpened = async () => {}, pictured = true) {
  await page.locator('#nav-creator').click();
  const imported = await importCode(page, code);
  assert.deepEqual(imported, { text: `Imported ${who} from the avatar platform`, kind: 'success' });
  const card = page.locator('#characters .card', { hasText: who });
  await card.waitFor({ timeout: 10000 });
  assert.match(await card.textContent(), /avatar platform/);
  // Her card shows the platform's picture of her, in many colours (a description given the peer
  // without one has none).
  if (pictured) await checkPicture(page, card);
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

  // She takes the first actor's place, and Mira (the first actor) the second's, so the film has a
  // line of each.
  const { actor1, actor2 } = template.contents.instructions[0].parameters;
  const instructions = JSON.parse(JSON.stringify(template.contents.instructions).replaceAll(`"${actor1.id}"`, `"${ruby.id}"`)
    .replaceAll(`"${actor2.id}"`, `"${actor1.id}"`));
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

// Where a speaker's mouth is in her close-up: the window of the frame's upper two thirds, in her
// half of it, whose change over her line [from, to) most exceeds its change while she is quiet
// [quietFrom, quietTo) in the same shot (her eyes and head move in both).
const MOUTH_W = 40;
const MOUTH_H = 24;
function mouthWindow(frames, from, to, quietFrom, quietTo, right) {
  const rows = Math.floor(HEIGHT * 2 / 3);
  const acc = new Float64Array((rows + 1) * (WIDTH + 1));
  const x0 = right ? WIDTH / 2 : 0;
  const x1 = right ? WIDTH : WIDTH / 2;
  const add = (start, end, weight) => {
    for (let f = start + 1; f < end; f++) {
      const a = frames[f - 1];
      const b = frames[f];
      for (let y = 0; y < rows; y++) {
        for (let x = x0; x < x1; x++) {
          const i = (y * WIDTH + x) * 3;
          acc[(y + 1) * (WIDTH + 1) + x + 1] += weight * Math.abs(a[i] + a[i + 1] + a[i + 2] - b[i] - b[i + 1] - b[i + 2]);
        }
      }
    }
  };
  add(from, to, 1 / Math.max(1, to - from - 1));
  add(quietFrom, quietTo, -1 / Math.max(1, quietTo - quietFrom - 1));
  // An integral image over the summed changes.
  for (let y = 1; y <= rows; y++) {
    for (let x = 1; x <= WIDTH; x++) {
      acc[y * (WIDTH + 1) + x] += acc[(y - 1) * (WIDTH + 1) + x] + acc[y * (WIDTH + 1) + x - 1] - acc[(y - 1) * (WIDTH + 1) + x - 1];
    }
  }
  let best = { x: x0, y: 0, sum: -1 };
  for (let y = 0; y + MOUTH_H <= rows; y += 2) {
    for (let x = x0; x + MOUTH_W <= x1; x += 2) {
      const at = (yy, xx) => acc[yy * (WIDTH + 1) + xx];
      const sum = at(y + MOUTH_H, x + MOUTH_W) - at(y, x + MOUTH_W) - at(y + MOUTH_H, x) + at(y, x);
      if (sum > best.sum) best = { x, y, sum };
    }
  }
  return best;
}

// The mean change of a window between successive frames [from, to), per pixel.
function windowChange(frames, from, to, window) {
  let d = 0;
  let n = 0;
  for (let f = from + 1; f < to; f++) {
    for (let y = window.y; y < window.y + MOUTH_H; y++) {
      for (let x = window.x; x < window.x + MOUTH_W; x++) {
        const i = (y * WIDTH + x) * 3;
        d += Math.abs(frames[f - 1][i] + frames[f - 1][i + 1] + frames[f - 1][i + 2] - frames[f][i] - frames[f][i + 1] - frames[f][i + 2]);
        n++;
      }
    }
  }
  return n ? d / n : 0;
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
  // Her close-up follows the wide shot: her line, then three seconds without a word, until the
  // cut to Mira's close-up over her shoulder, in which Mira says her line.
  const frames = framesOf(film, Math.min(seconds, 18));
  const cuts = [];
  for (let i = 1; i < frames.length; i++) if (frameChange(frames[i - 1], frames[i]) > 30) cuts.push(i);
  assert.ok(cuts.length >= 2, `the shots' cuts (tenths of a second): ${cuts}`);
  const [into, outOf] = cuts;
  const miraEnd = Math.min(cuts[2] ?? frames.length, outOf + 25, frames.length);
  const rubyMouth = mouthWindow(frames, into + 1, outOf - 32, outOf - 27, outOf - 1, false);
  // Mira is quiet in her shot after her line, while she waves.
  const miraQuiet = cuts[2] ?? frames.length;
  const miraMouth = mouthWindow(frames, outOf + 3, miraEnd, miraEnd, miraQuiet, true);
  const speaking = windowChange(frames, into + 1, outOf - 32, rubyMouth);
  const silent = windowChange(frames, outOf - 27, outOf - 1, rubyMouth);
  const mira = windowChange(frames, outOf + 3, miraEnd, miraMouth);
  const said = `Ruby speaking ${speaking.toFixed(2)} at ${rubyMouth.x},${rubyMouth.y}, silent ${silent.toFixed(2)}, ` +
    `Mira speaking ${mira.toFixed(2)} at ${miraMouth.x},${miraMouth.y}`;
  if (process.env.QV_E2E_FRAMES) {
    // Her face in her close-up, around the mouth found, for the eye.
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-ss', String((into + 8) / 10), '-i', film, '-frames:v', '1', '-vf',
      `crop=160:180:${Math.max(0, rubyMouth.x - 60)}:${Math.max(0, rubyMouth.y - 130)}`, join(process.env.QV_E2E_FRAMES, 'ruby-face.png')]);
  }
  // Mira's mouth, found and measured the same way, is the yardstick of a mouth that speaks.
  assert.ok(mira > 1, `Mira's mouth moves in her close-up: ${said}`);
  // Hers is a wide mouth opening onto a dark inside; measured here it comes to about 0.95 of Mira's.
  assert.ok(speaking > 0.9 * mira, `her mouth changes as much as a speaking mouth does: ${said}`);
  assert.ok(speaking > 2.5 * silent, `and hardly while she is silent: ${said}`);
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
    await castAndOpen(s, 'demo-mallory', 'Mallory', 'Mallory visits', async () => {}, false);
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
