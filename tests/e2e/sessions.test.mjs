// No sequence of the page's calls leaves the editor's session where the page cannot go on: each
// sequence below (some with a failure injected part-way) is followed by an open, a playback and a
// recording of a short manuscript, which must all work.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { dirname, join } from 'node:path';
import { openCallingPage, programBinary as binary, test, useProgram } from './support.mjs';

const template = JSON.parse(readFileSync(join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots',
  'template.welcome.quordoc'), 'utf8'));
const [scene] = template.contents.instructions;
const line = (text) => ({
  type: 'dialogue',
  parameters: {
    character: { id: 'actor.mira' }, expression: { id: 'talk' }, text: { text },
    camera: { type: { id: 0, name: 'Default' }, position: { id: '' }, target: { id: '' } },
    isRecorded: false, playRecording: false, GUID: randomUUID(), volume: 1.0,
  },
});

let page;
let call;
const session = useProgram('sessions', async (s) => {
  ({ page, call } = await openCallingPage(s.browser, s.program.address));
  // start(): a call's promise number at once; settle(): how that promise ended, within ms.
  await page.evaluate(() => {
    window.sess = {
      async start(name, ...args) {
        const answer = await qv.call(name, ...args);
        return JSON.parse(answer).jsPromiseId;
      },
      async settle(id, ms) {
        const find = () => window.quorvaneEvents.find((e) =>
          (e.name === '_promiseResolved' || e.name === '_promiseRejected') && JSON.parse(e.args[0]).id === id);
        const deadline = Date.now() + ms;
        while (!find() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        const e = find();
        return { kind: e ? (e.name === '_promiseResolved' ? 'resolved' : 'rejected') : 'pending', data: e ? JSON.parse(e.args[0]).data : null };
      },
      seen: (name) => window.quorvaneEvents.filter((e) => e.name === name).length,
    };
  });
});

const start = (name, ...args) => page.evaluate(([n, a]) => window.sess.start(n, ...a), [name, args]);
const settle = (id, ms = 60000) => page.evaluate(([i, m]) => window.sess.settle(i, m), [id, ms]);
const ask = async (name, ...args) => settle(await start(name, ...args));
const seen = (name) => page.evaluate((n) => window.sess.seen(n), name);
const waitFor = (what, ms, arg = null) => page.waitForFunction(what, arg, { timeout: ms });

async function made(name, instructions) {
  const doc = await ask('AddManuscriptFromTemplate', name, '{}', JSON.stringify(instructions));
  assert.equal(doc.kind, 'resolved', JSON.stringify(doc.data));
  return doc.data.id;
}

// The manuscript's document file in the program's data folder.
function documentOf(id) {
  for (const e of readdirSync(session.dataDir, { withFileTypes: true, recursive: true })) {
    if (e.isFile() && e.name === id + '.quordoc') return join(e.parentPath ?? e.path, e.name);
  }
  return null;
}

let film;

// What must work after every sequence: whatever is still open is closed, then the film opens,
// plays, records, and closes.
async function goesOn(what) {
  await ask('CloseManuscript');
  const opened = await ask('OpenManuscript', film);
  assert.equal(opened.kind, 'resolved', `${what}: open ${JSON.stringify(opened.data)}`);
  const played = await ask('PlayCurrentManuscript');
  assert.equal(played.kind, 'resolved', `${what}: play ${JSON.stringify(played.data)}`);
  assert.ok(Number.isInteger(played.data.position) && played.data.length > 0, `${what}: ${JSON.stringify(played.data)}`);
  await call('StopCurrentManuscript');
  const recorded = await settle(await start('StartRecording'), 600000);
  assert.equal(recorded.kind, 'resolved', `${what}: record ${JSON.stringify(recorded.data)}`);
  assert.equal(recorded.data.status, 'SUCCESS');
  const discarded = await ask('CancelRecording');
  assert.equal(discarded.kind, 'resolved', `${what}: discard ${JSON.stringify(discarded.data)}`);
  const closed = await ask('CloseManuscript');
  assert.equal(closed.kind, 'resolved', `${what}: close ${JSON.stringify(closed.data)}`);
}

// A call that opens the page's file dialog, which the user closes: how the call ended.
async function givenUpInTheDialog(name, ...args) {
  const asked = await seen('OpenFileDialog');
  const started = await start(name, ...args);
  await waitFor((n) => window.quorvaneEvents.filter((e) => e.name === 'OpenFileDialog').length > n, 30000, asked);
  const question = await page.evaluate(() =>
    JSON.parse(window.quorvaneEvents.filter((e) => e.name === 'OpenFileDialog').at(-1).args[0]));
  await call('FileDialogAnswer', JSON.stringify({ id: question.id, state: 'cancel' }));
  return settle(started);
}

const rejectedWithMessage = (outcome, pattern, what) => {
  assert.equal(outcome.kind, 'rejected', `${what}: ${JSON.stringify(outcome)}`);
  assert.match(String(outcome.data && outcome.data.message), pattern, `${what}: ${JSON.stringify(outcome.data)}`);
};

const open = async (id) => {
  const opened = await ask('OpenManuscript', id ?? film);
  assert.equal(opened.kind, 'resolved', JSON.stringify(opened.data));
};

// Each sequence starts with nothing open.
const SEQUENCES = [
  ['a second Play while playing', async () => {
    await open();
    assert.equal((await ask('PlayCurrentManuscript')).kind, 'resolved');
    const again = await ask('PlayCurrentManuscript');
    assert.deepEqual(again.data, { error: 'invalid_transition', action: 'Play', state: 'PlayState' });
    await call('StopCurrentManuscript');
  }],
  ['edits and a selection during playback', async () => {
    await open();
    assert.equal((await ask('PlayCurrentManuscript')).kind, 'resolved');
    rejectedWithMessage(await ask('AddInstruction', JSON.stringify(line('Late.')), 1), /stop it first/, 'add');
    rejectedWithMessage(await ask('UpdateCurrentManuscriptSelection', 0), /stop it first/, 'select');
  }],
  ['edits the manuscript refuses', async () => {
    await open();
    rejectedWithMessage(await ask('MoveInstruction', 99, 0), /could not be moved/, 'move');
    rejectedWithMessage(await ask('RemoveInstruction', 42, ''), /could not be removed/, 'remove');
    rejectedWithMessage(await ask('AddInstruction', JSON.stringify(line('First.')), 0), /scene/, 'a line before the scene');
  }],
  ['Import audio given up in the file dialog', async () => {
    await open();
    assert.equal((await givenUpInTheDialog('ImportAudio', 1)).kind, 'rejected', 'import');
    assert.equal((await ask('PlayCurrentManuscript')).kind, 'resolved', 'editing goes on at once');
    await call('StopCurrentManuscript');
  }],
  ['a scene picture and a voice without a picker or microphone', async () => {
    await open();
    assert.equal((await givenUpInTheDialog('SetUserTexture', 0)).kind, 'rejected');
    await ask('PermissionToUseMic');
    // Refused at once without a capture device; with one that delivers nothing, refused once stopped.
    const recording = await start('RecordVoice', 1);
    let voice = await settle(recording, 1500);
    if (voice.kind === 'pending') {
      assert.equal((await ask('StopRecordingVoice')).kind, 'resolved');
      voice = await settle(recording, 120000);
    }
    rejectedWithMessage(voice, /microphone/i, 'voice');
    const stop = await ask('StopRecordingVoice');
    assert.deepEqual(stop.data, { error: 'invalid_transition', action: 'Edit', state: 'EditState' });
  }],
  ['an unknown manuscript opened', async () => {
    const failed = await ask('OpenManuscript', 'no-such-manuscript');
    assert.deepEqual(failed, { kind: 'rejected', data: { status: 'invalid' } });
  }],
  ['a manuscript whose document broke after listing', async () => {
    const id = await made('Broken later', [scene, line('Broken.')]);
    writeFileSync(documentOf(id), '{"id": "' + id + '", "name": "Broken later", "contents": {"instructions": [');
    const failed = await ask('OpenManuscript', id);
    assert.equal(failed.kind, 'rejected', JSON.stringify(failed.data));
    assert.equal(await call('RemoveManuscript', id), '{}');
  }],
  ['a close right behind the open', async () => {
    const opening = await start('OpenManuscript', film);
    const closing = await start('CloseManuscript');
    assert.notEqual((await settle(opening)).kind, 'pending');
    assert.notEqual((await settle(closing)).kind, 'pending');
  }],
  ['the open manuscript deleted', async () => {
    const id = await made('Deleted while open', [scene, line('Gone soon.')]);
    await open(id);
    assert.equal(await call('RemoveManuscript', id), '{}');
    await waitFor(() => true, 1000);
  }],
  ['a close during the recording', async () => {
    await open();
    const recording = await start('StartRecording');
    await waitFor(() => window.sess.seen('RenderProgress') > 0, 300000).catch(() => null);
    assert.equal((await ask('CloseManuscript')).kind, 'resolved');
    rejectedWithMessage(await settle(recording, 300000), /error/, 'the recording ends refused');
  }],
  ['a cancel during the recording, then grabs and sizes refused during the next', async () => {
    await open();
    const progress = await seen('RenderProgress');
    const recording = await start('StartRecording');
    await waitFor(() => true, 200);
    rejectedWithMessage(await ask('GrabPreviewFrame', 320, 180), /being recorded/, 'grab');
    rejectedWithMessage(await ask('SetRecordingResolution', 320, 180), /being recorded/, 'size');
    rejectedWithMessage(await ask('SetAspectRatio', 2), /being recorded/, 'aspect');
    await page.waitForFunction((n) => window.sess.seen('RenderProgress') > n, progress, { timeout: 300000 }).catch(() => null);
    assert.equal((await ask('CancelRecording')).kind, 'resolved');
    assert.equal((await settle(recording, 300000)).kind, 'rejected');
  }],
  ['a finished film: Play refused until it is saved or discarded; a save of an unknown film', async () => {
    await open();
    assert.equal((await settle(await start('StartRecording'), 600000)).kind, 'resolved');
    const play = await ask('PlayCurrentManuscript');
    assert.deepEqual(play.data, { error: 'invalid_transition', action: 'Play', state: 'RecordingCompleteState' });
    const unknown = await ask('SaveRecording', JSON.stringify({ id: 'no-such-film', title: 'x' }));
    assert.equal(unknown.kind, 'rejected');
    assert.equal((await ask('PlayCurrentManuscript')).kind, 'resolved', 'back to editing after the failed save');
    await call('StopCurrentManuscript');
  }],
  ['an animated picture closed half-way', async () => {
    await open();
    const gif = await start('ExportGIF', 0);
    await waitFor(() => true, 300);
    assert.equal((await ask('CloseManuscript')).kind, 'resolved');
    assert.notEqual((await settle(gif, 300000)).kind, 'pending');
  }],
  ['a close of nothing and a stop of nothing', async () => {
    assert.deepEqual(await ask('CloseManuscript'), { kind: 'rejected', data: { error: 'invalid_transition', action: 'Close' } });
    await call('StopCurrentManuscript');
  }],
];

test('after every sequence of calls the editor opens, plays and records', { timeout: 3600000 }, async () => {
  film = await made('Session film', [scene, line('Hello.')]);
  for (const [what, sequence] of SEQUENCES) {
    await sequence();
    await goesOn(what);
  }
  assert.doesNotMatch(session.program.stderr(), /was not closed|is still being changed/);
});
