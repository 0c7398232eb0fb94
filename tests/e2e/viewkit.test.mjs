// The view kit's transport in a real browser: page load through the file handler, bound calls,
// promises, events, touches, navigation interception and the access checks.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, rawRequest, root, test, track } from './support.mjs';

const hostBinary = process.env.QV_VIEWKIT_HOST || join(root, 'build', 'default', 'viewkit', 'viewkit_e2e_host');

function startHost() {
  return new Promise((resolve, reject) => {
    const child = track(spawn(hostBinary, [], { stdio: ['pipe', 'pipe', 'inherit'] }));
    let out = '';
    const timer = setTimeout(() => reject(new Error('host printed no address')), 10000);
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/UI address: (\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve({ child, address: m[1] });
      }
    });
  });
}

let host, browser, userDir;

before(async () => {
  assert.ok(existsSync(hostBinary), `build ${hostBinary} first`);
  host = await startHost();
  ({ browser, userDir } = await launchBrowser('qv-e2e-'));
});

after(async () => {
  if (browser) await browser.close();
  if (host) {
    host.child.stdin.end();
    await new Promise((r) => host.child.once('exit', r));
  }
  if (userDir) rmSync(userDir, { recursive: true, force: true });
});

async function openPage() {
  const page = await browser.newPage();
  await page.goto(host.address);
  await page.evaluate(() => qv.ready);
  return page;
}

test('the page loads through the file handler, calls bound calls and receives events', async () => {
  const page = await openPage();
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('panel')).position), 'absolute',
    'the style sheet came through the file handler under the token path');
  assert.equal(await page.evaluate(() => location.href), host.address, 'the address, query included, is as the program wrote it');
  assert.equal(await page.evaluate(() => location.search), '?suite=e2e&note=a%20b+c%2Bd&qvview=1');
  const cookies = await browser.cookies();
  assert.deepEqual(cookies, [], 'no cookie carries the token');

  await page.evaluate(() => qv.call('UIInitialized'));
  await page.waitForFunction(() => window.test.events.some((e) => e[0] === 'hostEvent'));
  assert.deepEqual(await page.evaluate(() => window.test.events.find((e) => e[0] === 'hostEvent')), ['hostEvent', 'initialized', '1']);

  assert.equal(await page.evaluate(() => qv.call('Add', 2, 40)), 42);
  assert.deepEqual(JSON.parse(await page.evaluate(() => qv.call('Mix', 'é', 7, 0.5, true))), { s: 'é', i: 7, f: 0.5, b: true });
  await assert.rejects(page.evaluate(() => qv.call('Add', 'x', 1)), /argument 1/);
  await assert.rejects(page.evaluate(() => qv.call('Fail')), /Fail failed/);

  await page.evaluate(() => qv.trigger('pageEvent', 'a', 2));
  await page.waitForFunction(() => window.test.events.some((e) => e[0] === 'pageEventSeen'));
  assert.deepEqual(await page.evaluate(() => window.test.events.find((e) => e[0] === 'pageEventSeen')), ['pageEventSeen', '["a",2]']);
  await page.close();
});

test('promise answers resolve whether they complete before or after the call answers', async () => {
  const page = await openPage();
  assert.deepEqual(await page.evaluate(() => window.test.callPromise('Echo', 'later', false)), { echo: 'later' });
  assert.deepEqual(await page.evaluate(() => window.test.callPromise('Echo', 'early', true)), { echo: 'early' });
  await page.close();
});

test('touches on the transparent part reach the program as records, touches on content do not', async () => {
  const page = await openPage();
  const before = JSON.parse(await page.evaluate(() => qv.call('LastTouch'))).count;
  await page.mouse.move(100, 50);
  await page.mouse.down();
  await page.mouse.up();
  await page.mouse.move(400, 300);
  await page.mouse.down();
  await page.mouse.move(410, 305);
  await page.mouse.up();
  await page.waitForFunction(async (n) => JSON.parse(await qv.call('LastTouch')).count >= n + 3, before);
  const last = JSON.parse(await page.evaluate(() => qv.call('LastTouch')));
  assert.equal(last.count, before + 3, 'began, moved, ended on the transparent part only');
  assert.equal(last.phase, 3);
  assert.deepEqual([last.x, last.y], [410, 305]);
  await page.close();
});

test('navigation is asked for and a denied link stays on the page', async () => {
  const page = await openPage();
  await page.click('#denied');
  await page.waitForTimeout(300);
  assert.ok(page.url().includes('index.html'));
  await Promise.all([page.waitForURL(/second\.html/), page.click('#allowed')]);
  await page.close();
});

test('a second tab on the same address takes the view over and the first shows where the program is', async () => {
  const first = await openPage();
  let firstLoads = 0;
  first.on('load', () => { firstLoads += 1; });
  const second = await openPage();
  await first.waitForFunction(() => document.documentElement.dataset.qvState === 'elsewhere');
  assert.match(await first.evaluate(() => document.getElementById('qv-elsewhere').textContent), /open in another tab/);
  assert.equal(await second.evaluate(() => qv.call('Add', 1, 2)), 3, 'the newer tab has the program');
  await assert.rejects(first.evaluate(() => qv.call('Add', 1, 2)), /another tab/);
  // Neither tab reloads the other: after a while both are as they were.
  await first.waitForTimeout(2500);
  assert.equal(firstLoads, 0, 'the older tab did not reload');
  assert.equal(await second.evaluate(() => qv.connected), true);
  assert.equal(await second.evaluate(() => document.documentElement.dataset.qvState), undefined);
  // Reloading the older tab by hand takes the view back, once.
  await first.reload();
  await first.evaluate(() => qv.ready);
  await second.waitForFunction(() => document.documentElement.dataset.qvState === 'elsewhere');
  await first.waitForTimeout(1500);
  assert.equal(await first.evaluate(() => qv.call('Add', 2, 2)), 4);
  await first.close();
  await second.close();
});

test('hostile messages from the page are refused and the page goes on', async () => {
  const page = await openPage();
  const answers = await page.evaluate(async () => {
    const url = 'ws://' + location.host + '/__qv/ws';
    const token = location.pathname.split('/')[1];
    const s = new WebSocket(url);
    const got = [];
    await new Promise((r) => { s.onopen = r; });
    s.onmessage = (e) => got.push(JSON.parse(e.data));
    s.send(JSON.stringify({ type: 'hello', view: new URLSearchParams(location.search).get('qvview'), path: location.pathname, token }));
    const deep = '['.repeat(100000) + ']'.repeat(100000);
    for (const text of [deep, '{"type":"call","id":1,"name":5}', '{"type":"keyboard","visible":"yes"}',
      '{"type":"call","id":2,"name":"Add","args":[1e300,1]}', '{"type":"call","id":3,"name":"Add","args":[20,22]}']) s.send(text);
    const until = Date.now() + 5000;
    while (Date.now() < until && !got.some((m) => m.type === 'result' && m.id === 3)) await new Promise((r) => setTimeout(r, 20));
    s.close();
    return got.filter((m) => m.type === 'result' || m.type === 'error');
  });
  assert.equal(answers.filter((m) => m.type === 'error').length, 2, JSON.stringify(answers));
  assert.match(answers.find((m) => m.id === 1).error, /name/);
  assert.match(answers.find((m) => m.id === 2).error, /in range/);
  assert.equal(answers.find((m) => m.id === 3).value, 42);
  await page.close();
});

test('requests without the token, from another host or another origin are refused', async () => {
  const url = new URL(host.address);
  const token = url.pathname.split('/')[1];
  assert.match(token, /^[0-9a-f]{64}$/);
  const origin = url.origin;
  const bare = `${origin}${url.pathname.slice(token.length + 1)}`;
  const hostHeader = url.host;
  assert.equal(await rawRequest(host.address, { Host: hostHeader }), 200);
  assert.equal(await rawRequest(bare, { Host: hostHeader }), 403);
  assert.equal(await rawRequest(`${bare}?qvtoken=${token}`, { Host: hostHeader }), 403);
  // Cookies reach every port of 127.0.0.1: one set by another local server opens nothing here.
  const otherPort = Number(url.port) + 1;
  assert.equal(await rawRequest(bare, { Host: hostHeader, Cookie: `qvtoken_${otherPort}=${token}; qvtoken=${token}` }), 403);
  assert.equal(await rawRequest(host.address, { Host: `evil.example:${url.port}` }), 403);
  const ws = { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' };
  assert.equal(await rawRequest(`${origin}/__qv/ws`, { ...ws, Host: hostHeader, Origin: origin }), 101);
  assert.equal(await rawRequest(`${origin}/__qv/ws`, { ...ws, Host: hostHeader, Origin: 'http://evil.example' }), 403);
  assert.equal(await rawRequest(`${origin}/__qv/ws`, { ...ws, Host: hostHeader }), 403);
  const big = await rawRequest(host.address, { Host: hostHeader, 'X-Filler': 'x'.repeat(20000) }).catch((e) => String(e));
  assert.equal(big, 431);

  // A browser page of another origin cannot open the page's socket.
  const page = await browser.newPage();
  await page.goto('about:blank');
  const result = await page.evaluate((u) => new Promise((resolve) => {
    const s = new WebSocket(u);
    s.onopen = () => resolve('open');
    s.onerror = () => resolve('refused');
  }), `ws://${hostHeader}/__qv/ws`);
  assert.equal(result, 'refused');
  // Without the token segment the page itself is refused.
  const response = await page.goto(bare);
  assert.equal(response.status(), 403);
  await page.close();
});
