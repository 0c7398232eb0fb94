// What a user gets of the shipped template "A Morning Visit" through the page, with the mouse:
// subtitles over the preview, in an SRT or WebVTT file beside the film and burned into it, and the
// choice kept when the manuscript is opened again; the watermark only while its box is checked;
// the printable script naming what the manuscript uses; the preview keeping the film's aspect
// ratio at desktop and phone sizes; and a log without a warning or error while the template plays.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { programBinary, test, useProgram } from './support.mjs';

const TEMPLATE = 'A Morning Visit';
const plots = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const template = JSON.parse(readFileSync(join(plots, 'template.welcome.quordoc'), 'utf8'));
const lines = template.contents.instructions.filter((i) => i.type === 'dialogue').map((i) => i.parameters.text.text);

// Films and exports land in folders of the test's own.
const films = mkdtempSync(join(tmpdir(), 'qv-film-films-'));
const desktop = mkdtempSync(join(tmpdir(), 'qv-film-desktop-'));
process.env.QV_FILMS_FOLDER = films;
process.env.XDG_DESKTOP_DIR = desktop;

let page;
const session = useProgram('film', async (s) => {
  page = await s.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(s.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
});

process.on('exit', () => {
  rmSync(films, { recursive: true, force: true });
  rmSync(desktop, { recursive: true, force: true });
});

const text = (id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const waitText = (id, pattern, timeout = 60000) => page.waitForFunction(([i, p]) =>
  new RegExp(p).test(document.getElementById(i).textContent), [id, pattern.source], { timeout });

async function openTemplate() {
  await page.locator('#manuscripts li.card', { hasText: TEMPLATE }).first().getByRole('button', { name: 'Open', exact: true }).click();
  await page.waitForFunction((name) => !document.getElementById('editor').hidden &&
    document.getElementById('editor-title').textContent === name &&
    document.getElementById('editor-state').textContent === '', TEMPLATE, { timeout: 90000 });
  // Small films record quickly; the page's own film size is not what these tests look at.
  await page.evaluate(() => qv.call('SetRecordingResolution', 640, 360));
}

async function closeEditor() {
  await page.click('#close-manuscript');
  await page.waitForFunction(() => document.getElementById('editor').hidden, null, { timeout: 60000 });
}

async function showSettings(open) {
  if (await page.evaluate(() => document.getElementById('settings-panel').open) !== open) {
    // After films were recorded the page's header can lie over the summary: it is toggled as the
    // keyboard would.
    await page.locator('#settings-panel summary').evaluate((el) => el.click());
  }
}

async function chooseSubtitles(value) {
  await showSettings(true);
  await page.selectOption('#subtitles', value);
  await waitText('editor-state', value === 'off' ? /Subtitles off/ : /Subtitles on/);
}

// Records the film with the page's button, saves it, and moves what was saved into a folder of
// its own; answers that folder's file names.
async function recordFilm(name) {
  // The pictures the page draws while the film records: a small one a few times a second.
  await page.evaluate(() => {
    window.recordingFrames = [];
    if (!window.countsRecordingFrames) {
      window.countsRecordingFrames = true;
      window.addEventListener('qv-frame', (e) => window.recordingFrames.push(e.detail.width));
    }
  });
  const started = Date.now();
  await page.click('#record-film');
  await page.waitForSelector('#export-result video', { timeout: 280000 });
  const seconds = (Date.now() - started) / 1000;
  const widths = await page.evaluate(() => window.recordingFrames);
  const screenWidth = await page.evaluate(() => Math.round(window.innerWidth * (window.devicePixelRatio || 1)));
  assert.ok(widths.some((w) => w <= screenWidth / 4), `a small picture while recording: ${widths.slice(0, 20)}`);
  assert.ok(widths.length <= seconds * 4 + 20, `${widths.length} pictures in ${seconds} s`);
  await page.locator('#export-result .toolbar button', { hasText: 'Save to the films folder' }).click();
  await page.waitForFunction(() => /Saved/.test(document.querySelector('#export-result .state')?.textContent || ''), null,
    { timeout: 60000 });
  const folder = join(films, name);
  mkdirSync(folder);
  for (const file of readdirSync(films)) {
    if (file.startsWith(TEMPLATE + '.')) renameSync(join(films, file), join(folder, file));
  }
  return { folder, files: readdirSync(folder).sort() };
}

// Cues of an SRT or WebVTT file: { index, start, end (ms), text }.
function cuesOf(content, separator) {
  const time = (t) => {
    const m = t.match(new RegExp(`^(\\d\\d):(\\d\\d):(\\d\\d)\\${separator}(\\d{3})$`));
    assert.ok(m, `time ${t}`);
    return ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 1000 + Number(m[4]);
  };
  return content.trim().split(/\n\n+/).filter((b) => !b.startsWith('WEBVTT')).map((block) => {
    const [index, times, ...rest] = block.split('\n');
    const [start, end] = times.split(' --> ');
    return { index: Number(index), start: time(start), end: time(end), text: rest.join(' ') };
  });
}

function filmSeconds(file) {
  return Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file],
    { encoding: 'utf8' }).trim());
}

// The film's frame at that time as RGB bytes, 640 x 360.
function frameAt(file, seconds) {
  return execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1', '-f', 'rawvideo',
    '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
}

// Near-white pixels of a 640 x 360 frame inside [x0, x1) x [y0, y1) (y from the top).
function whiteIn(rgb, x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const i = (y * 640 + x) * 3;
      if (rgb[i] > 225 && rgb[i + 1] > 225 && rgb[i + 2] > 225) n++;
    }
  }
  return n;
}
// Near-white pixels of the lower middle of a frame that are not near-white in the other frame.
function newWhite(rgb, other) {
  let n = 0;
  for (let y = 270; y < 350; y++) {
    for (let x = 80; x < 560; x++) {
      const i = (y * 640 + x) * 3;
      const white = (f) => f[i] > 225 && f[i + 1] > 225 && f[i + 2] > 225;
      if (white(rgb) && !white(other)) n++;
    }
  }
  return n;
}
// Near-black pixels of the lower middle that are not near-black in the other frame: the text's outline.
function newDark(rgb, other) {
  let n = 0;
  for (let y = 270; y < 350; y++) {
    for (let x = 80; x < 560; x++) {
      const i = (y * 640 + x) * 3;
      const dark = (f) => f[i] < 40 && f[i + 1] < 40 && f[i + 2] < 40;
      if (dark(rgb) && !dark(other)) n++;
    }
  }
  return n;
}
const watermarkCorner = (rgb) => whiteIn(rgb, 640 - 70, 360 - 70, 640, 360);

function checkCues(cues, seconds) {
  assert.deepEqual(cues.map((c) => c.index), cues.map((_, i) => i + 1), 'numbered from 1');
  assert.equal(cues.map((c) => c.text).join(' '), lines.join(' '), 'the template\'s lines, cut into cues');
  let previous = 0;
  for (const cue of cues) {
    assert.ok(cue.start >= previous && cue.end > cue.start, JSON.stringify(cue));
    // Long enough to be read: a second at least (the times are whole milliseconds of frames).
    assert.ok(cue.end - cue.start >= 960, `a cue too short to read: ${JSON.stringify(cue)}`);
    previous = cue.end;
  }
  assert.ok(cues[0].start >= 1000, `the first line comes after the scene: ${cues[0].start}`);
  assert.ok(previous <= seconds * 1000, `the cues end within the film: ${previous} of ${seconds * 1000}`);
}

let srtCues = null;
let srtFilm = null;

// The editor on the template, which the later tests work in; each test also runs alone.
async function editTemplate() {
  const open = await page.evaluate((name) => !document.getElementById('editor').hidden &&
    document.getElementById('editor-title').textContent === name, TEMPLATE);
  if (!open) await openTemplate();
}

// The film with its subtitles in an SRT file, which the later tests compare with: made by the
// first test, or here when a test runs alone.
async function madeSrtFilm() {
  await editTemplate();
  if (srtCues) return;
  await chooseSubtitles('0');
  const film = await recordFilm('srt');
  srtFilm = join(film.folder, `${TEMPLATE}.mp4`);
  srtCues = cuesOf(readFileSync(join(film.folder, `${TEMPLATE}.srt`), 'utf8'), ',');
}

test('the subtitles show over the preview, go to an SRT file beside the film and are kept for the next opening',
  { timeout: 400000 }, async () => {
    // The library's card and the editor give the template the same length.
    const card = await page.locator('#manuscripts li.card', { hasText: TEMPLATE }).first().locator('.meta').textContent();
    await openTemplate();
    // Before the first Play the preview already shows the room.
    let shown;
    for (let i = 0; i < 120 && !(shown && shown.width > 100 && shown.height > 50); i++) {
      await new Promise((r) => setTimeout(r, 250));
      shown = await pictureBox();
    }
    assert.ok(shown.width > 100 && shown.height > 50, `the room in the preview before Play: ${JSON.stringify(shown)}`);
    await page.waitForFunction(() => !/\/ 0:00$/.test(document.getElementById('playhead').textContent), null, { timeout: 30000 });
    const total = (await text('playhead')).split(' / ')[1];
    assert.equal(card.split(' · ')[0], total, `the card says ${card}, the editor ${total}`);
    await chooseSubtitles('0');

    // The preview's lower part while the template plays: white text appears there during lines.
    const sample = () => page.evaluate(() => {
      const canvas = qv.canvas;
      const r = document.getElementById('preview').getBoundingClientRect();
      const sx = canvas.width / window.innerWidth;
      const sy = canvas.height / window.innerHeight;
      const x = Math.floor(r.left * sx);
      const y = Math.floor((r.top + r.height * 0.75) * sy);
      const w = Math.floor(r.width * sx);
      const h = Math.floor(r.height * 0.25 * sy);
      const d = canvas.getContext('2d').getImageData(x, y, w, h).data;
      let white = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] > 235 && d[i + 1] > 235 && d[i + 2] > 235) white++;
      return white;
    });
    const before = await sample();
    const stops = await page.evaluate(() => window.quorvaneEvents.filter((e) => e.name === 'StopManuscriptPlaying').length);
    const logFrom = session.program.stderr().length;
    await page.click('#play');
    let most = 0;
    const deadline = Date.now() + 120000;
    while (Date.now() < deadline) {
      most = Math.max(most, await sample());
      const stopped = await page.evaluate((n) => window.quorvaneEvents.filter((e) => e.name === 'StopManuscriptPlaying').length > n, stops);
      if (stopped) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(most > before + 200, `subtitle text over the preview: ${most} white pixels, ${before} before playing`);

    // The shipped content plays its own template without a complaint.
    const log = session.program.stderr().slice(logFrom).split('\n').filter((l) => /warn|error/i.test(l));
    assert.deepEqual(log, [], 'no warning or error while the template plays');

    const film = await recordFilm('srt');
    assert.deepEqual(film.files, [`${TEMPLATE}.mp4`, `${TEMPLATE}.srt`]);
    srtFilm = join(film.folder, `${TEMPLATE}.mp4`);
    srtCues = cuesOf(readFileSync(join(film.folder, `${TEMPLATE}.srt`), 'utf8'), ',');
    checkCues(srtCues, filmSeconds(srtFilm));
    // No watermark was asked for: no frame has it.
    for (const at of [0.2, srtCues[1].start / 1000, filmSeconds(srtFilm) - 0.2]) {
      // A lit dust mote can pass for a white pixel or two; the watermark is dozens.
      assert.ok(watermarkCorner(frameAt(srtFilm, at)) <= 3, `no watermark at ${at} s`);
    }

    await closeEditor();
    await openTemplate();
    await showSettings(true);
  assert.equal(await page.inputValue('#subtitles'), '0', 'the subtitle setting survives a reopen');
  });

test('a WebVTT file holds the same cues at the same times', { timeout: 700000 }, async () => {
  await madeSrtFilm();
  await chooseSubtitles('2');
  const film = await recordFilm('vtt');
  assert.deepEqual(film.files, [`${TEMPLATE}.mp4`, `${TEMPLATE}.vtt`]);
  const content = readFileSync(join(film.folder, `${TEMPLATE}.vtt`), 'utf8');
  assert.ok(content.startsWith('WEBVTT FILE\n\n\n'), JSON.stringify(content.slice(0, 20)));
  // The same cues; the speech of a second opening may differ by a few milliseconds.
  const cues = cuesOf(content, '.');
  assert.deepEqual(cues.map((c) => [c.index, c.text]), srtCues.map((c) => [c.index, c.text]));
  cues.forEach((c, i) => {
    assert.ok(Math.abs(c.start - srtCues[i].start) <= 60 && Math.abs(c.end - srtCues[i].end) <= 60,
      `${JSON.stringify(c)} against ${JSON.stringify(srtCues[i])}`);
  });
});

test('burned-in subtitles and the watermark are in the film\'s frames', { timeout: 700000 }, async () => {
  await madeSrtFilm();
  await chooseSubtitles('1');
  await page.check('#watermark');
  const film = await recordFilm('burned');
  assert.deepEqual(film.files, [`${TEMPLATE}.mp4`], 'burned in: no subtitle file');
  const file = join(film.folder, `${TEMPLATE}.mp4`);
  const seconds = filmSeconds(file);
  // Against the film without burned-in text: nothing new before the first line, text during each.
  const before = srtCues[0].start / 2000;
  const empty = newWhite(frameAt(file, before), frameAt(srtFilm, before));
  assert.ok(empty < 40, `no text before the first line: ${empty} new white pixels`);
  for (const cue of srtCues) {
    const at = (cue.start + cue.end) / 2000;
    const burned = frameAt(file, at);
    const plain = frameAt(srtFilm, at);
    const text = newWhite(burned, plain);
    assert.ok(text > 100, `text of "${cue.text}" at ${at} s: ${text} new white pixels`);
    // A dark rim keeps the white letters apart from the light wall.
    const rim = newDark(burned, plain);
    assert.ok(rim > text / 2, `the outline of "${cue.text}" at ${at} s: ${rim} new dark pixels for ${text} white`);
  }
  for (const at of [0.05, seconds / 2, seconds - 0.1]) {
    assert.ok(watermarkCorner(frameAt(file, at)) > 20, `the watermark at ${at} s`);
  }
  await page.uncheck('#watermark');
  await chooseSubtitles('off');
});

test('the printable script names the scene, its places, the speakers, the music, the sounds and the actors',
  { timeout: 120000 }, async () => {
    await editTemplate();
    // The script arrives among the browser's downloads.
    const [item] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click('#export-pdf')]);
    await waitText('export-state', /Script saved/);
    const pdf = join(desktop, 'script.pdf');
    await item.saveAs(pdf);
    const script = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    for (const expected of ['SCENE (Living Room)', 'Mira is by the sofa', 'Tomas is by the lamp', 'MIRA (talking)',
      'TOMAS (explaining)', 'Morning Light starts playing.', 'Quiet Evening starts playing.', 'Doorbell is heard.',
      'Knock on the Door is heard.', 'Phone Ringing is heard.', 'Tomas waves to Mira', 'CAMERA is Default']) {
      assert.ok(script.includes(expected), `"${expected}" in the script:\n${script}`);
    }
    for (const unnamed of ['No scene selected', 'NO ONE', 'Nothing', 'somewhere', 'looking at']) {
      assert.ok(!script.includes(unnamed), `"${unnamed}" in the script:\n${script}`);
    }
  });

// The bounding box of the lit pixels of the canvas inside the preview's rectangle (canvas pixels).
const pictureBox = () => page.evaluate(() => {
  const canvas = qv.canvas;
  const r = document.getElementById('preview').getBoundingClientRect();
  const sx = canvas.width / window.innerWidth;
  const sy = canvas.height / window.innerHeight;
  const x0 = Math.max(0, Math.floor(r.left * sx)), y0 = Math.max(0, Math.floor(r.top * sy));
  const w = Math.min(canvas.width - x0, Math.floor(r.width * sx)), h = Math.min(canvas.height - y0, Math.floor(r.height * sy));
  const d = canvas.getContext('2d').getImageData(x0, y0, w, h).data;
  let left = w, right = -1, top = h, bottom = -1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      if (d[i] + d[i + 1] + d[i + 2] > 90) {
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  }
  return { area: [w, h], width: right - left + 1, height: bottom - top + 1 };
});

async function expectAspect(aspect, what) {
  let box;
  for (let i = 0; i < 120; i++) {
    await new Promise((r) => setTimeout(r, 250));
    box = await pictureBox();
    // Bands at the sides: the picture is as high as the area; else as wide (its dark parts
    // may not count as lit, so the side that fills is taken from the area; an area of the film's
    // own shape is filled on both sides).
    const banded = box.width < box.area[0] - 4;
    const shown = banded ? box.width / box.area[1] : box.area[0] / box.height;
    const other = banded ? box.height <= box.area[1] + 1 : box.width <= box.area[0] + 1 && box.height <= box.area[1] + 1;
    if (box.width > 20 && other && Math.abs(shown - aspect) < 0.04 * aspect) return;
  }
  if (process.env.QV_E2E_KEEP_SCREEN) await page.screenshot({ path: process.env.QV_E2E_KEEP_SCREEN });
  assert.fail(`${what}: the picture is ${JSON.stringify(box)}, not ${aspect.toFixed(3)} filling one side`);
}

test('the preview keeps the film\'s aspect ratio, letterboxed, at every size', { timeout: 180000 }, async () => {
  await editTemplate();
  await showSettings(true);
  await expectAspect(16 / 9, 'desktop, settings open');
  await showSettings(false);
  await expectAspect(16 / 9, 'desktop, settings closed');
  await showSettings(true);
  for (const [value, aspect] of [['2', 9 / 16], ['4', 1]]) {
    await page.selectOption('#aspect', value);
    await waitText('editor-state', /Aspect ratio set/);
    await expectAspect(aspect, `aspect ${value}`);
  }
  await page.selectOption('#aspect', '1');
  await waitText('editor-state', /Aspect ratio set/);
  await page.setViewportSize({ width: 390, height: 844 });
  // At phone size the panels below the preview make the page taller than the window; folded,
  // the preview is in view at the top.
  await showSettings(false);
  await page.evaluate(() => {
    document.getElementById('export-panel').open = false;
    for (const e of [document.scrollingElement, ...document.querySelectorAll('*')]) if (e && e.scrollTop) e.scrollTop = 0;
  });
  await expectAspect(16 / 9, 'phone size');
  // The space grows again: the picture is drawn again to fill it.
  await page.setViewportSize({ width: 1280, height: 800 });
  await expectAspect(16 / 9, 'desktop again');
  assert.ok(!existsSync(join(films, `${TEMPLATE}.mp4`)));
});
