// The program against a page that misbehaves: a call whose text does not parse is still answered,
// a page reloaded with a manuscript open finds the library and the editor working, and idle
// connections without the token do not lock the page out.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { dirname, join } from 'node:path';
import { openCallingPage, programBinary as binary, useProgram, test } from './support.mjs';

const templateFile = join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots', 'template.welcome.quordoc');

const session = useProgram('hostile');

test('a call with a lone surrogate in its text is refused and its promise settles', async () => {
  const { page } = await openCallingPage(session.browser, session.program.address);
  const outcome = await page.evaluate(() => Promise.race([
    qv.call('AddManuscript', 'broken \uD83D').then((v) => `answered ${v}`, (e) => `refused: ${e.message}`),
    new Promise((r) => setTimeout(() => r('unsettled'), 10000)),
  ]));
  assert.match(outcome, /^refused: refused: /, outcome);
  // The page goes on working.
  assert.equal(typeof await page.evaluate(() => qv.call('GetManuscriptLength')), 'number');
  await page.close();
});

test('a page reloaded with a manuscript open lists the library and opens manuscripts at once', async () => {
  let { page, promise } = await openCallingPage(session.browser, session.program.address);
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const made = await promise('AddManuscriptFromTemplate', 'Open at reload', JSON.stringify(template.featureConfig ?? {}),
    JSON.stringify(template.contents.instructions));
  assert.equal(made.kind, '_promiseResolved', JSON.stringify(made));
  assert.equal((await promise('OpenManuscript', made.data.id)).kind, '_promiseResolved');

  ({ page, promise } = await openCallingPage(session.browser, session.program.address, page));
  let started = Date.now();
  const listed = await promise('GetManuscripts', 0);
  assert.equal(listed.kind, '_promiseResolved', JSON.stringify(listed));
  assert.ok(Date.now() - started < 10000, `listed after ${Date.now() - started} ms`);
  started = Date.now();
  const reopened = await promise('OpenManuscript', made.data.id);
  assert.equal(reopened.kind, '_promiseResolved', JSON.stringify(reopened));
  assert.ok(Date.now() - started < 30000, `opened after ${Date.now() - started} ms`);
  assert.equal((await promise('CloseManuscript')).kind, '_promiseResolved');
  await page.close();
});

test('64 idle connections without the token do not lock the page out', async () => {
  const port = Number(new URL(session.program.address).port);
  const idle = await Promise.all(Array.from({ length: 64 }, () => new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => resolve(socket));
    socket.on('error', () => {});
    socket.once('error', reject);
  })));
  try {
    const started = Date.now();
    const { page, call } = await openCallingPage(session.browser, session.program.address);
    assert.equal(typeof await call('GetManuscriptLength'), 'number');
    assert.ok(Date.now() - started < 30000, `the page started after ${Date.now() - started} ms`);
    await page.close();
  } finally {
    for (const socket of idle) socket.destroy();
  }
});

test('a recording whose session is closed and replaced at once still answers its promise', async () => {
  const { page, promise } = await openCallingPage(session.browser, session.program.address);
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const made = await promise('AddManuscriptFromTemplate', 'Recorded and closed', JSON.stringify(template.featureConfig ?? {}),
    JSON.stringify(template.contents.instructions));
  assert.equal(made.kind, '_promiseResolved', JSON.stringify(made));
  assert.equal((await promise('OpenManuscript', made.data.id)).kind, '_promiseResolved');
  // StartRecording, then the session closed and another opened while the film is being made.
  const ids = await page.evaluate(async (id) => {
    const start = JSON.parse(await qv.call('StartRecording')).jsPromiseId;
    const close = JSON.parse(await qv.call('CloseManuscript')).jsPromiseId;
    const open = JSON.parse(await qv.call('OpenManuscript', id)).jsPromiseId;
    return [start, close, open];
  }, made.data.id);
  const settled = await page.evaluate(async (wanted) => {
    const deadline = Date.now() + 90000;
    const done = () => wanted.filter((id) => window.quorvaneEvents.some((e) =>
      (e.name === '_promiseResolved' || e.name === '_promiseRejected') && JSON.parse(e.args[0]).id === id));
    while (done().length < wanted.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    return done();
  }, ids);
  assert.deepEqual(settled.sort(), [...ids].sort(), 'every promise of the three calls settled');
  await promise('CloseManuscript');
  await page.close();
});
