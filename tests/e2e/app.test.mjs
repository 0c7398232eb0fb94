// The real program in a real browser: it prints its page address, the page starts, calls
// "UIInitialized" and gets the stored deep link, promises come back as script events, and the
// program's server refuses requests without the token, from another origin and outside the page folder.
import assert from 'node:assert/strict';
import { rawRequest, useProgram, test } from './support.mjs';

const session = useProgram('app');

test('the printed address is the page on loopback with its device and build facts', () => {
  const url = new URL(session.program.address);
  assert.equal(url.hostname, '127.0.0.1');
  assert.match(url.pathname, /^\/[0-9a-f]{64}\/UserInterface\/[^/]+\.html$/, 'the access token is the first path segment');
  const keys = [...url.searchParams.keys()].filter((k) => !k.startsWith('qv'));
  assert.deepEqual(keys, ['appVersion', 'buildVersion', 'environment', 'deviceModel', 'deviceOs', 'deviceId',
    'bundleId', 'appName', 'isEditor', 'logging', 'skipTutorial', 'platform', 'isSpecialDevice', 'language',
    'contentQuality', 'loadTimeMS', 'textureFlavor', 'oldTextureFlavor']);
  assert.equal(url.searchParams.get('platform'), 'desktop');
  assert.equal(url.searchParams.get('deviceId'), 'enginePlayerDeviceId');
  assert.match(url.searchParams.get('loadTimeMS'), /^\d+$/);
});

test('the page keeps its address as the program wrote it, escapes included, and no cookie', async () => {
  const page = await session.browser.newPage();
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  assert.equal(await page.evaluate(() => location.href), session.program.address);
  const written = new URL(session.program.address).search;
  assert.ok(!written.includes('+'), 'escaped spaces are written as %20');
  assert.equal(await page.evaluate(() => location.search), written);
  assert.deepEqual(await session.browser.cookies(), []);
  await page.close();
});

test('the page starts, calls "UIInitialized" and receives the deep link event', async () => {
  const page = await session.browser.newPage();
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  await page.waitForFunction(() => window.quorvaneEvents.some((e) => e.name === 'OpenDeepLink'));
  const event = await page.evaluate(() => window.quorvaneEvents.find((e) => e.name === 'OpenDeepLink'));
  assert.deepEqual(event.args, [null], 'no deep link arrived, so the event carries null');
  await page.close();
});

test('the page file, its script and its image come through the resource server', async () => {
  const page = await session.browser.newPage();
  const served = [];
  page.on('response', (r) => served.push({ path: new URL(r.url()).pathname, status: r.status(),
    type: r.headers()['content-type'] }));
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  await page.waitForFunction(() => document.getElementById('logo').complete);
  const size = await page.evaluate(() => document.getElementById('logo').naturalWidth);
  assert.ok(size > 0, 'the image decoded');
  const find = (suffix) => served.find((r) => r.path.endsWith(suffix));
  assert.match(find('.html').type, /^text\/html/);
  assert.equal(find('/build/app.js').status, 200);
  assert.match(find('/build/app.js').type, /javascript/);
  assert.equal(find('/img/logo.png').status, 200);
  assert.equal(find('/img/logo.png').type, 'image/png');
  await page.close();
});

test('a promise-returning call answers with its number and then "_promiseResolved"', async () => {
  const page = await session.browser.newPage();
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  const outcome = await page.evaluate(async () => {
    try {
      return { answer: await qv.call('getNotificationSettings') };
    } catch (e) {
      return { error: String(e) };
    }
  });
  assert.equal(outcome.error, undefined);
  const id = JSON.parse(outcome.answer).jsPromiseId;
  assert.ok(Number.isInteger(id) && id >= 1);
  await page.waitForFunction((n) => window.quorvaneEvents.some((e) => e.name === '_promiseResolved' &&
    JSON.parse(e.args[0]).id === n), id);
  const done = await page.evaluate((n) => window.quorvaneEvents.find((e) => e.name === '_promiseResolved' &&
    JSON.parse(e.args[0]).id === n), id);
  assert.deepEqual(JSON.parse(done.args[0]).data, { UIUserNotificationTypeNone: true,
    UIUserNotificationTypeBadge: true, UIUserNotificationTypeSound: true, UIUserNotificationTypeAlert: true });
  await page.close();
});

test('requests without the token, from another origin or outside the page folder are refused', async () => {
  const url = new URL(session.program.address);
  const token = url.pathname.split('/')[1];
  const origin = url.origin;
  const bare = `${origin}${url.pathname.slice(token.length + 1)}`;
  const hostHeader = url.host;
  assert.equal(await rawRequest(session.program.address, { Host: hostHeader }), 200);
  assert.equal(await rawRequest(bare, { Host: hostHeader }), 403);
  assert.equal(await rawRequest(`${bare}?qvtoken=${token}`, { Host: hostHeader }), 403);
  assert.equal(await rawRequest(bare, { Host: hostHeader, Cookie: `qvtoken_${Number(url.port) + 1}=${token}` }), 403,
    'a cookie of another port opens nothing');
  const ws = { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
    'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' };
  assert.equal(await rawRequest(`${origin}/__qv/ws`, { ...ws, Host: hostHeader, Origin: 'http://evil.example' }), 403);
  // A page of another origin cannot reach the program's socket.
  const page = await session.browser.newPage();
  await page.goto('about:blank');
  const opened = await page.evaluate((u) => new Promise((resolve) => {
    const s = new WebSocket(u);
    s.onopen = () => resolve('open');
    s.onerror = () => resolve('refused');
  }), `ws://${hostHeader}/__qv/ws`);
  assert.equal(opened, 'refused');
  await page.close();
  for (const path of ['/UserInterface/%2e%2e/CMakeLists.txt', '/UserInterface/..%2FCMakeLists.txt',
    '/UserInterface/missing.html']) {
    assert.notEqual(await rawRequest(`${origin}/${token}${path}`, { Host: hostHeader }), 200, path);
  }
});

test('a second tab takes the program over; the first says so and neither reloads the other', async () => {
  const first = await session.browser.newPage();
  await first.goto(session.program.address);
  await first.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  let firstLoads = 0;
  first.on('load', () => { firstLoads += 1; });
  const second = await session.browser.newPage();
  await second.goto(session.program.address);
  await second.waitForFunction(() => document.getElementById('status').textContent === 'initialized');
  await first.waitForFunction(() => document.documentElement.dataset.qvState === 'elsewhere');
  await second.waitForTimeout(2500);
  assert.equal(firstLoads, 0);
  assert.equal(await second.evaluate(() => qv.connected), true);
  assert.equal(await second.evaluate(() => document.documentElement.dataset.qvState), undefined);
  await first.close();
  await second.close();
});
