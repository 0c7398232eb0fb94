// The custom character that ships with the program as a user meets it: listed among the characters
// once the library has copied it into the user's character folder, cast in a copy of the template
// in place of its first actor, and recorded into a film in which it moves while it speaks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { pageCallResult, programBinary as binary, settledLine, test, useProgram } from './support.mjs';

const assets = join(dirname(binary), '..', 'share', 'quorvane', 'assets');
const template = JSON.parse(readFileSync(join(assets, 'Content', 'plots', 'template.welcome.quordoc'), 'utf8'));
const NAME = 'Arvid';

let page;
const session = useProgram('shippedcharacter', async () => {
  page = await session.browser.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 30000 });
});

const pageCall = (name, ...args) => pageCallResult(page, name, ...args);

const settled = (id, timeout) => settledLine(page, id, timeout);

function frameAt(file, seconds) {
  return execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds), '-i', file, '-frames:v', '1', '-f', 'rawvideo',
    '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
}

test('the shipped character is listed, cast in a copy of the template and acts in its film', { timeout: 600000 }, async () => {
  let arvid;
  const until = Date.now() + 90000;
  while (!arvid && Date.now() < until) {
    const listed = await pageCall('GetContent');
    assert.equal(listed.ok, true, JSON.stringify(listed.data));
    arvid = (listed.data.characters || []).find((c) => c.name === NAME);
    if (!arvid) await new Promise((r) => setTimeout(r, 500));
  }
  assert.ok(arvid, `listed among the characters; the program's log:\n${session.program.stderr().slice(-3000)}`);
  const folder = join(session.dataDir, 'quorvane', 'Bundles');
  assert.ok(readdirSync(folder).some((n) => n.startsWith(`${NAME}_`) && n.endsWith('.qcd')), 'copied into the character folder');
  // Its card on the Characters screen shows the thumbnail that ships with it.
  await page.getByRole('button', { name: 'Characters', exact: true }).first().click();
  await page.waitForFunction((id) => {
    const img = document.querySelector(`#characters img[data-id="${CSS.escape(id)}"]`);
    return img && img.complete && img.naturalWidth > 0;
  }, arvid.id, { timeout: 60000 });
  await page.getByRole('button', { name: 'Library', exact: true }).first().click();

  // The template with the shipped character in place of its first actor, in its scene and lines.
  const first = template.contents.instructions[0].parameters.actor1.id;
  const instructions = JSON.parse(JSON.stringify(template.contents.instructions).replaceAll(`"${first}"`, `"${arvid.id}"`));
  const made = await pageCall('AddManuscriptFromTemplate', 'Arvid visits', '{}', JSON.stringify(instructions));
  assert.equal(made.ok, true, JSON.stringify(made.data));
  await page.evaluate(() => window.quorvanePage.library.refresh());
  await page.locator(`.card[data-id="${made.data.id}"] button`, { hasText: 'Open' }).click();
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 90000 });
  await page.waitForFunction(() => !document.getElementById('play').disabled, null, { timeout: 90000 });
  assert.equal((await pageCall('SetRecordingResolution', 640, 360)).ok, true);

  const logFrom = session.program.stderr().length;
  await page.locator('#record-film').click();
  const done = await settled('export-state', 500000);
  assert.equal(done.kind, 'success', done.text);
  await page.locator('#export-result button', { hasText: 'Save to the films folder' }).click();
  await page.waitForFunction(() => /Saved as /.test(document.querySelector('#export-result .state')?.textContent || ''), null,
    { timeout: 60000 });
  const log = session.program.stderr().slice(logFrom);
  assert.doesNotMatch(log, /baked character cannot be built|custom character cannot be read|skeleton item .* cannot/, log.slice(-3000));
  const films = join(session.dataDir, 'quorvane', 'Films');
  const film = readdirSync(films).find((n) => n.startsWith('Arvid visits') && n.endsWith('.mp4'));
  assert.ok(film, readdirSync(films).join(', '));
  const file = join(films, film);
  const seconds = Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file],
    { encoding: 'utf8' }).trim());
  assert.ok(seconds > 3, `the film lasts ${seconds} s`);
  if (process.env.QV_E2E_FRAMES) {
    for (const t of [2.0, 2.6]) {
      execFileSync('ffmpeg', ['-v', 'error', '-y', '-ss', String(t), '-i', file, '-frames:v', '1',
        join(process.env.QV_E2E_FRAMES, `arvid-${t}.png`)]);
    }
  }
  // During the first line the picture moves: a talking actor is no still.
  const a = frameAt(file, 2.0), b = frameAt(file, 2.6);
  let changed = 0;
  for (let i = 0; i < a.length; i += 3) if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 30) changed++;
  assert.ok(changed > 50, `pixels that changed between two moments of the line: ${changed}`);
});
