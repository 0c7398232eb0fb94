// The library screen's road through the real program: deleting the manuscript that is open in the
// editor closes it first, so nothing goes on working over its deleted files, and then deletes it.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { openCallingPage, programBinary as binary, useProgram, test } from './support.mjs';

const plots = join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const templateFile = join(plots, 'template.welcome.quordoc');

// Every file under root whose name starts with the id.
function filesOf(root, id) {
  return readdirSync(root, { withFileTypes: true, recursive: true })
    .filter((e) => e.name.startsWith(id))
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

const session = useProgram('library', async (s) => {
  ({ call, promise } = await openCallingPage(s.browser, s.program.address));
});
let call, promise;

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
  assert.ok(filesOf(session.dataDir, id).length > 0, 'the new manuscript is stored');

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
  assert.deepEqual(filesOf(session.dataDir, id), [], 'its document, picture and folder are deleted');
  assert.equal(await call('GetManuscriptLength'), -1, 'no manuscript is open');
  const closed = await promise('CloseManuscript');
  assert.equal(closed.kind, '_promiseRejected');
  assert.deepEqual(closed.data, { error: 'invalid_transition', action: 'Close' }, 'the session has ended');

  // The editor is free for the next manuscript.
  const next = await promise('OpenManuscript', kept.data.id);
  assert.equal(next.kind, '_promiseResolved', JSON.stringify(next));
  assert.equal((await promise('CloseManuscript')).kind, '_promiseResolved');
  assert.doesNotMatch(session.program.stderr(), /Refusing to delete|did not close/);
});

test('opening another manuscript while one is open closes the open one at once; listing does not wait', { timeout: 180000 },
  async () => {
    const template = JSON.parse(readFileSync(templateFile, 'utf8'));
    const first = await promise('AddManuscriptFromTemplate', 'First open', JSON.stringify(template.featureConfig ?? {}),
      JSON.stringify(template.contents.instructions));
    const second = await promise('AddManuscript', 'Opened next');
    assert.equal(first.kind, '_promiseResolved', JSON.stringify(first));
    assert.equal(second.kind, '_promiseResolved', JSON.stringify(second));
    const opened = await promise('OpenManuscript', first.data.id);
    assert.equal(opened.kind, '_promiseResolved', JSON.stringify(opened));
    const firstLength = await call('GetManuscriptLength');
    assert.ok(firstLength > 0);

    // Without the page closing the editor first: the old road waited a minute and more on it.
    let started = Date.now();
    const ids = await listedIds();
    const listing = Date.now() - started;
    assert.ok(ids.includes(first.data.id) && ids.includes(second.data.id), JSON.stringify(ids));
    assert.equal(await call('GetManuscriptLength'), firstLength, 'listing leaves the editor as it is');
    assert.ok(listing < 2000, `listing took ${listing} ms`);

    started = Date.now();
    const next = await promise('OpenManuscript', second.data.id);
    const opening = Date.now() - started;
    assert.equal(next.kind, '_promiseResolved', JSON.stringify(next));
    assert.equal(await call('GetManuscriptLength'), 0, 'the empty one is open');
    assert.ok(opening < 2000, `opening the second took ${opening} ms`);
    assert.equal((await promise('CloseManuscript')).kind, '_promiseResolved');
    assert.equal((await promise('CloseManuscript')).kind, '_promiseRejected', 'one session was open, and is closed');
  });
