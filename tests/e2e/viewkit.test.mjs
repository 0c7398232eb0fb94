// The view kit's transport in a real browser: page load through the file handler, bound calls,
// promises, events, touches, navigation interception and the access checks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, rawRequest, root } from './support.mjs';

const hostBinary = process.env.QV_VIEWKIT_HOST || join(root, 'build', 'default', 'viewkit', 'viewkit_e2e_host');

function startHost() {
  return new Promise((resolve, reject) => {
    const child = spawn(hostBinary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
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
    'the style sheet came through the file handler with its cookie');
  assert.ok(!(await page.evaluate(() => location.search)).includes('qvtoken'), 'the token left the address bar');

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

test('requests without the token, from another host or another origin are refused', async () => {
  const url = new URL(host.address);
  const token = url.searchParams.get('qvtoken');
  const origin = url.origin;
  const bare = `${origin}${url.pathname}`;
  const hostHeader = url.host;
  assert.equal(await rawRequest(`${bare}?qvtoken=${token}`, { Host: hostHeader }), 200);
  assert.equal(await rawRequest(bare, { Host: hostHeader }), 403);
  assert.equal(await rawRequest(`${bare}?qvtoken=${token}`, { Host: `evil.example:${url.port}` }), 403);
  const ws = { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' };
  assert.equal(await rawRequest(`${origin}/__qv/ws?qvtoken=${token}`, { ...ws, Host: hostHeader, Origin: origin }), 101);
  assert.equal(await rawRequest(`${origin}/__qv/ws?qvtoken=${token}`, { ...ws, Host: hostHeader, Origin: 'http://evil.example' }), 403);
  assert.equal(await rawRequest(`${origin}/__qv/ws`, { ...ws, Host: hostHeader, Origin: origin }), 403);

  // A browser page of another origin cannot open the page's socket even with the token.
  const page = await browser.newPage();
  await page.goto('about:blank');
  const result = await page.evaluate((u) => new Promise((resolve) => {
    const s = new WebSocket(u);
    s.onopen = () => resolve('open');
    s.onerror = () => resolve('refused');
  }), `ws://${hostHeader}/__qv/ws?qvtoken=${token}`);
  assert.equal(result, 'refused');
  // Without the token (and without its cookie) the page itself is refused.
  await browser.clearCookies();
  const response = await page.goto(bare);
  assert.equal(response.status(), 403);
  await page.close();
});
