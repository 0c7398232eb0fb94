// The library screen's road through the real program: deleting the manuscript that is open in the
// editor closes it first, so nothing goes on working over its deleted files, and then deletes it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { launchBrowser, programBinary as binary, startProgram, stopProgram } from './support.mjs';

const plots = join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const templateFile = join(plots, 'template.welcome.quordoc');

// Every file under root whose name starts with the id.
function filesOf(root, id) {
  return readdirSync(root, { withFileTypes: true, recursive: true })
    .filter((e) => e.name.startsWith(id))
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

let program, browser, userDir, dataDir, page;

before(async () => {
  assert.ok(existsSync(binary), `build ${binary} first`);
  dataDir = mkdtempSync(join(tmpdir(), 'qv-library-data-'));
  program = await startProgram(dataDir);
  ({ browser, userDir } = await launchBrowser('qv-library-e2e-'));
  page = await browser.newPage();
  await page.goto(program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  await page.evaluate(() => {
    window.lib = {
      call: (name, ...args) => qv.call(name, ...args),
      async promise(name, ...args) {
        const id = JSON.parse(await qv.call(name, ...args)).jsPromiseId;
        const settled = () => window.quorvaneEvents.find((e) =>
          (e.name === '_promiseResolved' || e.name === '_promiseRejected') && JSON.parse(e.args[0]).id === id);
        const deadline = Date.now() + 60000;
        while (!settled() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        const e = settled();
        return { kind: e ? e.name : 'pending', data: e ? JSON.parse(e.args[0]).data : null };
      },
    };
  });
});

after(async () => {
  if (browser) await browser.close();
  if (program) assert.equal(await stopProgram(program), 0, 'the program quits cleanly');
  if (userDir) rmSync(userDir, { recursive: true, force: true });
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

const promise = (name, ...args) => page.evaluate(([n, a]) => window.lib.promise(n, ...a), [name, args]);
const call = (name, ...args) => page.evaluate(([n, a]) => window.lib.call(n, ...a), [name, args]);

async function listedIds() {
  const listed = await promise('GetManuscripts', 0);
  assert.equal(listed.kind, '_promiseResolved', JSON.stringify(listed));
  return listed.data.manuscripts.map((m) => m.id);
}

test('deleting the open manuscript closes it, then deletes it', { timeout: 180000 }, async () => {
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const made = await promise('AddManuscriptFromTemplate', 'To be deleted', JSON.stringify(template.featureConfig ?? {}),
    JSON.stringify(template.contents.instructions));
  assert.equal(made.kind, '_promiseResolved', JSON.stringify(made));
  const id = made.data.id;
  const kept = await promise('AddManuscript', 'Stays');
  assert.equal(kept.kind, '_promiseResolved');
  assert.ok(filesOf(dataDir, id).length > 0, 'the new manuscript is stored');

  const opened = await promise('OpenManuscript', id);
  assert.equal(opened.kind, '_promiseResolved', JSON.stringify(opened));
  assert.ok(await call('GetManuscriptLength') > 0);

  assert.equal(await call('RemoveManuscript', id), '{}');
  // Gone from the library and the store once the editor has let go of it.
  let ids = [];
  for (let i = 0; i < 100; i++) {
    ids = await listedIds();
    if (!ids.includes(id)) break;
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.ok(!ids.includes(id), `still listed: ${JSON.stringify(ids)}`);
  assert.ok(ids.includes(kept.data.id), 'the other manuscript stays');
  assert.deepEqual(filesOf(dataDir, id), [], 'its document, picture and folder are deleted');
  assert.equal(await call('GetManuscriptLength'), -1, 'no manuscript is open');
  const closed = await promise('CloseManuscript');
  assert.equal(closed.kind, '_promiseRejected');
  assert.deepEqual(closed.data, { error: 'invalid_transition', action: 'Close' }, 'the session has ended');

  // The editor is free for the next manuscript.
  const next = await promise('OpenManuscript', kept.data.id);
  assert.equal(next.kind, '_promiseResolved', JSON.stringify(next));
  assert.equal((await promise('CloseManuscript')).kind, '_promiseResolved');
  assert.doesNotMatch(program.stderr(), /Refusing to delete|did not close/);
});
