// The editor's road through the real program: a manuscript made from the built-in template is
// validated and opened, gets a dialogue line, the line is moved, the manuscript plays (the page
// hears the selection and the end of playback), the line is removed and the manuscript closed.
// A listed manuscript's thumbnail reaches the page through the program's resource server.
// Every answer is checked for its shape.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { dirname, join } from 'node:path';
import { programBinary as binary, showPicture, useProgram, test } from './support.mjs';

const plots = join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const templateFile = join(plots, 'template.welcome.quordoc');

// The folder under root holding the file name.
function folderOf(root, name) {
  for (const entry of readdirSync(root, { withFileTypes: true, recursive: true })) {
    if (entry.isFile() && entry.name === name) return entry.parentPath ?? entry.path;
  }
  return null;
}

let page;

const session = useProgram('manuscript', async () => {
  page = await session.browser.newPage();
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  // call(): the raw answer. promise(): the answer's id and how the promise ended.
  await page.evaluate(() => {
    window.mctl = {
      call: (name, ...args) => qv.call(name, ...args),
      async promise(name, ...args) {
        const answer = await qv.call(name, ...args);
        const id = JSON.parse(answer).jsPromiseId;
        const settled = () => window.quorvaneEvents.find((e) =>
          (e.name === '_promiseResolved' || e.name === '_promiseRejected') && JSON.parse(e.args[0]).id === id);
        const atOnce = Boolean(settled());
        const deadline = Date.now() + 60000;
        while (!settled() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        const e = settled();
        return { answer, id, atOnce, kind: e ? e.name : 'pending', data: e ? JSON.parse(e.args[0]).data : null };
      },
      events: (name) => window.quorvaneEvents.filter((e) => e.name === name),
    };
  });
});

const promise = (name, ...args) => page.evaluate(([n, a]) => window.mctl.promise(n, ...a), [name, args]);
const call = (name, ...args) => page.evaluate(([n, a]) => window.mctl.call(n, ...a), [name, args]);
const events = (name) => page.evaluate((n) => window.mctl.events(n), name);
const waitForEvent = (name, count = 1) => page.waitForFunction(([n, c]) => window.mctl.events(n).length >= c, [name, count],
  { timeout: 60000 });

function assertResolved(outcome, what) {
  assert.equal(outcome.kind, '_promiseResolved', `${what}: ${JSON.stringify(outcome)}`);
  const answer = JSON.parse(outcome.answer);
  assert.deepEqual(Object.keys(answer), ['jsPromiseId'], `${what} answers its promise's number`);
  assert.ok(Number.isInteger(answer.jsPromiseId));
}

test('a manuscript from the template is edited, played and closed through the page', { timeout: 240000 }, async () => {
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const instructions = template.contents.instructions;
  assert.ok(instructions.length >= 3);

  const listed = await promise('GetManuscripts', 0);
  assertResolved(listed, 'GetManuscripts');
  assert.ok(Array.isArray(listed.data.manuscripts));

  // Created and answered before the call returns.
  const made = await promise('AddManuscriptFromTemplate', 'Welcome copy', JSON.stringify(template.featureConfig ?? {}),
    JSON.stringify(instructions));
  assertResolved(made, 'AddManuscriptFromTemplate');
  assert.equal(made.atOnce, true);
  const doc = made.data;
  assert.deepEqual(Object.keys(doc).slice(0, 6), ['id', 'name', 'dateCreated', 'dateUpdated', 'thumbnail', 'lengthSeconds']);
  assert.match(doc.id, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
  assert.equal(doc.name, 'Welcome copy');
  assert.match(doc.dateCreated, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
  const id = doc.id;

  const validated = await promise('ValidateManuscript', id);
  assert.notEqual(validated.kind, 'pending');
  assert.deepEqual(Object.keys(validated.data), ['status', 'missingContent', 'aspectRatio', 'instructions', 'featureConfig']);
  assert.equal(validated.data.status, 'success', JSON.stringify(validated.data.missingContent));
  assert.equal(validated.data.instructions.instructions.length, instructions.length);

  const opened = await promise('OpenManuscript', id);
  assertResolved(opened, 'OpenManuscript');
  const length = await call('GetManuscriptLength');
  assert.ok(Number.isInteger(length) && length > 0, `play length ${length}`);

  // A new line at the end, then moved to the second place.
  const line = {
    type: 'dialogue',
    parameters: {
      character: { id: 'actor.tomas' }, expression: { id: 'talk' }, text: { text: 'A line from the test.' },
      camera: { type: { id: 0, name: 'Default' }, position: { id: '' }, target: { id: '' } },
      isRecorded: false, playRecording: false, GUID: '0b8f6c1e-52a4-4d0e-9b7f-7c1d2e3f4a5b', volume: 1.0,
    },
  };
  const end = instructions.length;
  const added = await promise('AddInstruction', JSON.stringify(line), end);
  assertResolved(added, 'AddInstruction');
  assert.equal(typeof added.data, 'object');
  const moved = await promise('MoveInstruction', end, 2);
  assertResolved(moved, 'MoveInstruction');
  const selected = await promise('UpdateCurrentManuscriptSelection', 2);
  assertResolved(selected, 'UpdateCurrentManuscriptSelection');

  // Refusals keep their shape: a bad index and bad JSON.
  const badMove = await promise('MoveInstruction', 99, 0);
  assert.equal(badMove.kind, '_promiseRejected');
  const badJson = await promise('AddInstruction', '{nope', 1);
  assert.equal(badJson.kind, '_promiseRejected');
  assert.equal(badJson.data.error, true);

  // Playing: the page hears the selection, and playback's end after the stop.
  const stopsBefore = (await events('StopManuscriptPlaying')).length;
  const selectionsBefore = (await events('UpdateManuscriptSelection')).length;
  const played = await promise('PlayCurrentManuscript');
  assertResolved(played, 'PlayCurrentManuscript');
  // From the selected line (the third): where it starts in the film, and the film's length.
  const withLine = await call('GetManuscriptLength');
  assert.equal(played.data.length, withLine);
  assert.ok(played.data.position > 0 && played.data.position < withLine, JSON.stringify(played.data));
  await waitForEvent('UpdateManuscriptSelection', selectionsBefore + 1);
  const duringPlay = await promise('RemoveInstruction', 2, line.parameters.GUID);
  assert.equal(duringPlay.kind, '_promiseRejected');
  assert.equal(duringPlay.atOnce, true, 'refused before the answer');
  assert.deepEqual(duringPlay.data, { error: true, displayError: true, message: 'Not possible while the manuscript plays: stop it first.' });
  assert.equal(await call('StopCurrentManuscript'), null);
  await waitForEvent('StopManuscriptPlaying', stopsBefore + 1);
  const selection = (await events('UpdateManuscriptSelection')).at(-1);
  assert.ok(Number.isInteger(selection.args[0]), JSON.stringify(selection));

  // Playback ends before the edit queue takes the removal.
  let removed;
  for (let i = 0; i < 50; i++) {
    removed = await promise('RemoveInstruction', 2, line.parameters.GUID);
    if (removed.kind === '_promiseResolved') break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assertResolved(removed, 'RemoveInstruction');
  assert.equal(await call('GetManuscriptLength'), length, 'the play length is back to the template\'s');

  const closed = await promise('CloseManuscript');
  assertResolved(closed, 'CloseManuscript');
  assert.deepEqual(closed.data, {});
  // Closing leaves a picture of the preview beside the document, which the library then serves.
  const thumbnailEvent = (await events('SetThumbnail')).find((e) => e.args[0] === id);
  assert.ok(thumbnailEvent, 'the page hears of the new thumbnail');
  const folder = folderOf(session.dataDir, `${id}.quordoc`);
  assert.ok(folder && existsSync(join(folder, `${id}.png`)), 'the thumbnail is stored beside the manuscript');
  const picture = await showPicture(page, `manuscriptThumb/${id}.png`);
  assert.ok(picture.width > 0 && Math.abs(picture.width / picture.height - 16 / 9) < 0.05, JSON.stringify(picture));
  assert.ok(picture.colours >= 4, `the thumbnail shows the scene: ${JSON.stringify(picture)}`);
  const again = await promise('CloseManuscript');
  assert.equal(again.kind, '_promiseRejected');
  assert.deepEqual(again.data, { error: 'invalid_transition', action: 'Close' });
});

test('a listed manuscript\'s thumbnail is served from the library', { timeout: 60000 }, async () => {
  const made = await promise('AddManuscript', 'Thumbnail source');
  assertResolved(made, 'AddManuscript');
  const folder = folderOf(session.dataDir, `${made.data.id}.quordoc`);
  assert.ok(folder, 'the new manuscript is in the save folder');
  // A document with its picture beside it, as a closed manuscript leaves them.
  const id = randomUUID();
  const doc = JSON.parse(readFileSync(join(folder, `${made.data.id}.quordoc`), 'utf8'));
  writeFileSync(join(folder, `${id}.quordoc`), JSON.stringify({ ...doc, id, name: 'With a picture' }));
  copyFileSync(join(plots, 'template.welcome.png'), join(folder, `${id}.png`));

  const listed = await promise('GetManuscripts', 0);
  assertResolved(listed, 'GetManuscripts');
  assert.ok(listed.data.manuscripts.some((m) => m.id === id), JSON.stringify(listed.data));
  const thumb = await page.evaluate(async (m) => {
    const r = await fetch(`manuscriptThumb/${m}.png`);
    return { status: r.status, type: r.headers.get('content-type'), bytes: [...new Uint8Array(await r.arrayBuffer())] };
  }, id);
  assert.equal(thumb.status, 200);
  assert.equal(thumb.type, 'image/png');
  assert.deepEqual(Buffer.from(thumb.bytes), readFileSync(join(plots, 'template.welcome.png')));
  const unknown = await page.evaluate(async () => (await fetch('manuscriptThumb/0b8f6c1e-0000-4d0e-9b7f-7c1d2e3f4a5b.png')).status);
  assert.notEqual(unknown, 200);
});
