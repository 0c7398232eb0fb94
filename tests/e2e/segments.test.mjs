// A film recorded in segments by worker processes of the program, joined by the muxer, against the
// same film recorded in one piece, both through the page's record button: decoded frame for frame
// and sample for sample they are the same, the joined file has every frame, a key frame every ten
// frames (the joins among them), continuous timestamps and its sound. A worker that cannot make
// its segment leaves no worker behind, and the film is then made in the program itself. Standby
// workers wait beside the editor, film the segments, and end with the program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { after } from 'node:test';
import { dirname, join } from 'node:path';
import { launchBrowser, programBinary, startProgram, stopProgram, test } from './support.mjs';

const NAME = 'Short visit';
const ID = 'segments.short-visit';
const plots = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const template = JSON.parse(readFileSync(join(plots, 'template.welcome.quordoc'), 'utf8'));
// The template's scene, music, first line, doorbell, second line and wave: a few seconds with
// lip sync, an action, the extras and sound.
const short = {
  ...template,
  id: ID,
  name: NAME,
  contents: { ...template.contents, selectedIndex: 0, instructions: template.contents.instructions.slice(0, 6) },
};

const dataDir = mkdtempSync(join(tmpdir(), 'qv-segments-data-'));
const films = mkdtempSync(join(tmpdir(), 'qv-segments-films-'));
mkdirSync(join(dataDir, 'quorvane', 'Plots'), { recursive: true });
const documentPath = join(dataDir, 'quorvane', 'Plots', `${ID}.quordoc`);
writeFileSync(documentPath, JSON.stringify(short, null, 2));
let browser;
let userDir;
process.on('exit', () => {
  for (const dir of [dataDir, films, userDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

// The program with that number of segments; the page on the short manuscript's editor.
async function openProgram(segments) {
  const program = await startProgram(dataDir, [], programBinary, 30000, { QV_FILM_SEGMENTS: String(segments), QV_FILMS_FOLDER: films });
  if (!browser) ({ browser, userDir } = await launchBrowser('qv-segments-e2e-'));
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  await page.locator('#manuscripts li.card', { hasText: NAME }).first().getByRole('button', { name: 'Open', exact: true }).click();
  await page.waitForFunction((name) => !document.getElementById('editor').hidden &&
    document.getElementById('editor-title').textContent === name &&
    document.getElementById('editor-state').textContent === '', NAME, { timeout: 90000 });
  await page.evaluate(() => qv.call('SetRecordingResolution', 640, 360));
  return { program, page };
}

// The standby workers the program keeps for its next recording.
function standbys(program) {
  let listed = '';
  try {
    listed = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(program.child.pid)], { encoding: 'utf8' });
  } catch {
    // ps says nothing and fails when there is no such process.
  }
  return listed.split('\n').filter((l) => l.includes('--film-segment --standby')).map((l) => Number(l.trim().split(/\s+/)[0]));
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

async function waitFor(what, check, ms) {
  const until = Date.now() + ms;
  while (!check()) {
    assert.ok(Date.now() < until, what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function closeProgram({ program, page }) {
  await page.close();
  assert.equal(await stopProgram(program), 0, 'the program quits cleanly');
}

// Records with the page's button and saves; answers the saved film's path, moved aside.
async function recordWithTheButton(page, label) {
  await page.click('#record-film');
  await page.waitForSelector('#export-result video', { timeout: 280000 });
  await page.locator('#export-result .toolbar button', { hasText: 'Save to the films folder' }).click();
  await page.waitForFunction(() => /Saved/.test(document.querySelector('#export-result .state')?.textContent || ''), null,
    { timeout: 60000 });
  const saved = join(films, `${NAME}.mp4`);
  assert.ok(existsSync(saved), `${readdirSync(films)}`);
  const kept = join(films, `${label}.mp4`);
  execFileSync('mv', [saved, kept]);
  return kept;
}

const decode = (file, args) => execFileSync('ffmpeg', ['-v', 'error', '-i', file, ...args, '-'], { maxBuffer: 1024 * 1024 * 1024 });
const probe = (file, args) => execFileSync('ffprobe', ['-v', 'error', ...args, file], { encoding: 'utf8' }).trim();

let onePiece = null;

test('the film in one piece', { timeout: 400000 }, async () => {
  const session = await openProgram(1);
  const logFrom = session.program.stderr().length;
  onePiece = await recordWithTheButton(session.page, 'one-piece');
  assert.match(session.program.stderr().slice(logFrom), /Recording the film in 1 piece by workers/);
  await closeProgram(session);
});

test('the same film in three segments is the same, frame for frame, and a valid file', { timeout: 700000 }, async () => {
  if (!onePiece) {
    // Run alone: the film in one piece to compare with is made first.
    const single = await openProgram(1);
    onePiece = await recordWithTheButton(single.page, 'one-piece');
    await closeProgram(single);
  }
  const session = await openProgram(3);
  // The editor's next recording has its workers waiting, one per segment.
  await waitFor('three standby workers wait beside the editor', () => standbys(session.program).length === 3, 20000);
  const waiting = standbys(session.program);
  const logFrom = session.program.stderr().length;
  const progress = await session.page.evaluate(() => window.quorvaneEvents.filter((e) => e.name === 'RenderProgress').length);
  const joined = await recordWithTheButton(session.page, 'segments');
  assert.match(session.program.stderr().slice(logFrom), /Recording the film in 3 segments by workers/);
  // The page heard the workers' frames add up.
  const ratios = await session.page.evaluate((n) => window.quorvaneEvents.filter((e) => e.name === 'RenderProgress').slice(n)
    .map((e) => JSON.parse(e.args[0]).progress), progress);
  assert.ok(ratios.length >= 2 && ratios.some((r) => r > 0 && r < 1), `progress while recording: ${ratios}`);
  for (let i = 1; i < ratios.length; i++) assert.ok(ratios[i] >= ratios[i - 1], `progress only grows: ${ratios}`);
  // The standbys filmed the segments and ended; new ones wait for the next recording, and end with the program.
  await waitFor('the standbys that filmed have ended', () => waiting.every((pid) => !alive(pid)), 10000);
  await waitFor('new standbys wait', () => standbys(session.program).length === 3, 20000);
  const next = standbys(session.program);
  assert.deepEqual(next.filter((pid) => waiting.includes(pid)), []);
  await closeProgram(session);
  await waitFor('no standby outlives its program', () => next.every((pid) => !alive(pid)), 10000);

  const frameBytes = 640 * 360 * 3;
  const a = decode(onePiece, ['-map', '0:v:0', '-f', 'rawvideo', '-pix_fmt', 'rgb24']);
  const b = decode(joined, ['-map', '0:v:0', '-f', 'rawvideo', '-pix_fmt', 'rgb24']);
  const frames = a.length / frameBytes;
  assert.ok(frames > 90, `${frames} frames in the film`);
  assert.equal(b.length, a.length, 'as many frames');
  for (let f = 0; f < frames; f++) {
    const same = a.subarray(f * frameBytes, (f + 1) * frameBytes).equals(b.subarray(f * frameBytes, (f + 1) * frameBytes));
    if (!same && process.env.QV_KEEP_FILMS) {
      writeFileSync(join(process.env.QV_KEEP_FILMS, 'a.rgb'), a.subarray(f * frameBytes, (f + 1) * frameBytes));
      writeFileSync(join(process.env.QV_KEEP_FILMS, 'b.rgb'), b.subarray(f * frameBytes, (f + 1) * frameBytes));
    }
    assert.ok(same, `frame ${f} of ${frames} differs`);
  }
  assert.ok(decode(onePiece, ['-map', '0:a:0', '-f', 's16le']).equals(decode(joined, ['-map', '0:a:0', '-f', 's16le'])),
    'the same sound');

  const counted = probe(joined, ['-count_frames', '-select_streams', 'v:0', '-show_entries', 'stream=nb_read_frames', '-of', 'csv=p=0']);
  assert.equal(Number(counted), frames);
  const keys = probe(joined, ['-select_streams', 'v:0', '-show_entries', 'frame=key_frame', '-of', 'csv=p=0'])
    .split('\n').filter((l) => /^[01]/.test(l)).map((l) => l[0]);
  assert.equal(keys.length, frames);
  assert.deepEqual(keys.map((k, i) => (k === '1') === (i % 10 === 0)).filter((ok) => !ok), [], 'a key frame every ten frames, none between');
  const times = (file) => probe(file, ['-select_streams', 'v:0', '-show_entries', 'packet=pts_time', '-of', 'csv=p=0']);
  assert.equal(times(joined), times(onePiece), 'the same timestamps, continuous over the joins');
  const seconds = Number(probe(joined, ['-show_entries', 'format=duration', '-of', 'csv=p=0']));
  assert.ok(Math.abs(seconds - frames / 30) < 0.1, `${seconds} s for ${frames} frames`);
  const sound = probe(joined, ['-select_streams', 'a:0', '-show_entries', 'stream=codec_name,duration', '-of', 'csv=p=0']).split(',');
  assert.equal(sound[0], 'aac');
  assert.ok(Math.abs(Number(sound[1]) - seconds) < 0.1, `sound of ${sound[1]} s in a film of ${seconds} s`);
});

test('a worker that cannot make its segment leaves no worker behind, and the film is made in this process instead', { timeout: 300000 }, async () => {
  const session = await openProgram(3);
  const logFrom = session.program.stderr().length;
  // The workers open the manuscript from its file, which is gone now; the editor still has it open.
  const saved = readFileSync(documentPath);
  unlinkSync(documentPath);
  const before = readdirSync(films);
  const answer = await session.page.evaluate(() => window.quorvanePage.call('StartRecording').then((v) => ({ ok: v }), (e) => ({ error: e.data })));
  writeFileSync(documentPath, saved);
  assert.ok(answer.ok, `the film was recorded: ${JSON.stringify(answer)}`);
  assert.match(session.program.stderr().slice(logFrom),
    /Recording the film in this process instead, after: The film's segment \d of 3 failed\. \(.*OpenManuscript was refused/);
  let workers = '';
  try {
    workers = execFileSync('ps', ['-o', 'pid=,args=', '--ppid', String(session.program.child.pid)], { encoding: 'utf8' }).trim();
  } catch {
    // ps says nothing and fails when there is no such process.
  }
  // Only the standbys for the next recording are left.
  assert.deepEqual(workers.split('\n').filter((l) => l && !l.includes('--film-segment --standby')), [], 'no worker left running');
  assert.deepEqual(readdirSync(films), before);
  const data = readdirSync(join(dataDir, 'quorvane'));
  assert.deepEqual(data.filter((f) => /\.part-\d+\.mp4$/.test(f)), [], `no segment left over: ${data}`);
  const film = join(dataDir, 'quorvane', 'untitled_video.mp4');
  const frames = Number(probe(film, ['-count_frames', '-select_streams', 'v:0', '-show_entries', 'stream=nb_read_frames', '-of', 'csv=p=0']));
  assert.ok(frames > 30, `the film has its frames: ${frames}`);
  await closeProgram(session);
});

after(async () => {
  if (browser) await browser.close();
});
