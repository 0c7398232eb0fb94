// The saved characters' thumbnails through the real program: a character file and its thumbnail
// in the local character folder are listed by the character library once the catalogue has
// loaded, and the page gets the thumbnail from "/characterThumb/<name>_<id>.png" and draws it; an
// id the library does not hold is not found.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { launchBrowser, showPicture, startProgram, stopProgram, test, within } from './support.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'characters');
const thumbnail = 'Zoe_00000000-0000-4000-8000-000000000001.png';
const session = {};
let page;

before(async () => {
  session.dataDir = mkdtempSync(join(tmpdir(), 'qv-characters-data-'));
  const folder = join(session.dataDir, 'quorvane', 'Bundles');
  mkdirSync(folder, { recursive: true });
  for (const name of readdirSync(fixtures)) copyFileSync(join(fixtures, name), join(folder, name));
  session.program = await startProgram(session.dataDir);
  Object.assign(session, await launchBrowser('qv-characters-e2e-'));
  page = await session.browser.newPage();
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 60000 });
}, { timeout: 120000 });

after(async () => {
  try {
    if (session.browser) await within(session.browser.close(), 30000, 'the browser did not close');
    if (session.program) assert.equal(await stopProgram(session.program), 0, 'the program quits cleanly on SIGTERM');
  } finally {
    if (session.userDir) rmSync(session.userDir, { recursive: true, force: true });
    if (session.dataDir) rmSync(session.dataDir, { recursive: true, force: true });
  }
}, { timeout: 120000 });

async function fetchThumbnail(address) {
  return page.evaluate(async (a) => {
    const r = await fetch(a);
    const bytes = new Uint8Array(await r.arrayBuffer());
    return { status: r.status, type: r.headers.get('content-type'), bytes: Array.from(bytes) };
  }, address);
}

test('a saved character\'s thumbnail is served to the page and drawn there', { timeout: 120000 }, async () => {
  // Relative to the page, as the page asks for its pictures.
  const address = `characterThumb/${thumbnail}`;
  let got;
  const until = Date.now() + 60000;
  do {
    got = await fetchThumbnail(address);
    if (got.status === 200) break;
    await new Promise((resolve) => setTimeout(resolve, 250));
  } while (Date.now() < until);
  assert.equal(got.status, 200, `served once the library is listed; the program's log:\n${session.program.stderr().slice(-3000)}`);
  assert.equal(got.type, 'image/png');
  assert.deepEqual(got.bytes, Array.from(readFileSync(join(fixtures, thumbnail))));
  const picture = await showPicture(page, address);
  assert.equal(picture.width, 30);
  assert.equal(picture.height, 40);
  assert.ok(picture.lit > 0.9, `the picture is drawn: ${JSON.stringify({ ...picture, png: undefined })}`);

  const unknown = await fetchThumbnail('characterThumb/Nobody_00000000-0000-4000-8000-00000000ffff.png');
  assert.notEqual(unknown.status, 200, 'an id the library does not hold');
});
