// The content store against a loopback server: the page's store screen lists a product list,
// downloads with progress, installs and uninstalls; every store call answers from the page; and
// page updates replace the live page only when complete, checked and trusted.
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import http from 'node:http';
import { crc32 } from 'node:zlib';
import { openCallingPage, programBinary, root, startProgram, stopProgram, test, useProgram } from './support.mjs';

// A zip archive of stored entries: what a downloaded voice is.
function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const data = Buffer.from(text);
    const nameBytes = Buffer.from(name);
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18); local.writeUInt32LE(data.length, 22); local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc, 16); central.writeUInt32LE(data.length, 20); central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const icon = readFileSync(join(root, 'ui', 'img', 'logo.png'));
const voiceId = 'voice.calyra.en-029';
const voiceMeta = JSON.stringify({ id: voiceId, engine: 'calyra', name: 'Mira', gender: 'female', language: 'en-029',
  icon: 'icon.png', variations: [{ id: 'default', pitch: 200, icon: 'icon.png' }], sounds: [] });
const voice = zip([['mira/mira.voicemeta', voiceMeta], ['mira/icon.png', icon], ['mira/pad.bin', Buffer.alloc(96000, 3)]]);
const big = zip([['slow/slow.voicemeta', voiceMeta.replace(voiceId, 'voice.calyra.en-au')], ['slow/pad.bin', Buffer.alloc(300000, 7)]]);
// Two more voices: one listed with its checksum, one without any.
const voiceMetaOf = (id, name, folder) => [`${folder}/${folder}.voicemeta`, voiceMeta.replace(voiceId, id).replace('"Mira"', `"${name}"`)];
const checkedId = 'voice.calyra.en-gb-scotland';
const uncheckedId = 'voice.calyra.en-gb-x-rp';
const checkedVoice = zip([voiceMetaOf(checkedId, 'Isla', 'isla'), ['isla/icon.png', icon]]);
const uncheckedVoice = zip([voiceMetaOf(uncheckedId, 'Rupert', 'rupert'), ['rupert/icon.png', icon]]);
// The shipped blouse, offered again as a download (without checksum): what a new character wears.
const shippedTops = join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'items', 'top');
const blouseId = 'model.female.top.blouse';
const blouse = readFileSync(join(shippedTops, readdirSync(shippedTops).find((f) => f.startsWith(`${blouseId}.`))));
const oldScript = readFileSync(join(root, 'ui', 'build', 'app.js'));
const newScript = Buffer.concat([oldScript, Buffer.from("\nwindow.quorvaneUpdated = 'yes';\n")]);
const otherScript = Buffer.concat([oldScript, Buffer.from("\nwindow.quorvaneUpdated = 'someone else';\n")]);
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The loopback server of the store: bounded in what it holds and for how long.
const sockets = new Set();
const served = [];
const server = http.createServer((req, res) => {
  served.push(req.url);
  res.setHeader('Access-Control-Allow-Origin', '*');
  const send = (status, body, type = 'application/octet-stream') => {
    res.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
    res.end(body);
  };
  const path = req.url.split('?')[0];
  if (path === '/products.json') {
    send(200, Buffer.from(JSON.stringify(products())), 'application/json');
  } else if (path === '/checked.json') {
    send(200, Buffer.from(JSON.stringify(checkedProducts())), 'application/json');
  } else if (path === '/files/isla.zip') {
    send(200, checkedVoice);
  } else if (path === '/files/rupert.zip') {
    send(200, uncheckedVoice);
  } else if (path === '/files/blouse.qcf') {
    send(200, blouse);
  } else if (path === '/files/mira.zip') {
    trickle(res, voice, 4096, 25);
  } else if (path === '/ui/new.js') {
    send(200, newScript, 'text/javascript');
  } else if (path === '/ui/other.js') {
    send(200, otherScript, 'text/javascript');
  } else if (path === '/ui/truncated.js') {
    res.writeHead(200, { 'Content-Length': newScript.length });
    res.write(newScript.subarray(0, newScript.length >> 1), () => res.destroy());
  } else if (path === '/slow/big.zip') {
    trickle(res, big, 1024, 40);
  } else {
    send(404, Buffer.from('not found'), 'text/plain');
  }
});
// Sends the body in pieces with pauses; never holds a connection for more than a minute.
function trickle(res, body, piece, everyMs) {
  res.writeHead(200, { 'Content-Length': body.length, 'Access-Control-Allow-Origin': '*' });
  let at = 0;
  const timer = setInterval(() => {
    if (res.destroyed || at >= body.length) { clearInterval(timer); res.end(); return; }
    res.write(body.subarray(at, at + piece));
    at += piece;
  }, everyMs);
  res.on('close', () => clearInterval(timer));
  setTimeout(() => { clearInterval(timer); res.destroy(); }, 60000).unref();
}
server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}`;
after(() => { for (const s of sockets) s.destroy(); server.close(); });

function products() {
  return [
    { id: voiceId, name: 'Mira (Caribbean voice)', kind: 'voice', downloadUrl: `${base}/files/mira.zip`, md5: String(crc32(voice)) },
    { id: 'scene.harbour', name: 'Harbour', kind: 'bundle', downloadUrl: `${base}/files/harbour.qcf`, md5: '123' },
    { id: 'voice..escape', name: 'Escape', kind: 'voice', downloadUrl: `${base}/files/mira.zip`, md5: String(crc32(voice)) },
    { id: 'scene.local', name: 'Local', kind: 'bundle', downloadUrl: 'file:///etc/hostname', md5: '1' },
  ];
}

function checkedProducts() {
  return [
    { id: checkedId, name: 'Isla', kind: 'voice', downloadUrl: `${base}/files/isla.zip`, md5: String(crc32(checkedVoice)) },
    { id: uncheckedId, name: 'Rupert', kind: 'voice', downloadUrl: `${base}/files/rupert.zip` },
    { id: 'scene.lost', name: 'Lost', kind: 'bundle', downloadUrl: `${base}/files/lost.qcf`, md5: '9' },
  ];
}

// The program trusts the new page script only.
process.env.QV_TRUSTED_UI_DIGESTS = sha256(newScript);
const session = useProgram('store');

const statusesOf = (page, id) => page.evaluate((pid) => window.quorvaneEvents
  .filter((e) => e.name === 'bundleStatusChanged').map((e) => JSON.parse(e.args[0]))
  .filter((s) => s.productId === pid), id);

function filesUnder(folder) {
  const out = [];
  for (const name of readdirSync(folder)) {
    const full = join(folder, name);
    if (statSync(full).isDirectory()) out.push(...filesUnder(full)); else out.push(full);
  }
  return out;
}

test('the store screen installs a voice from the product list with its progress, and uninstalls it', { timeout: 120000 }, async () => {
  const { page, promise } = await openCallingPage(session.browser, session.program.address);
  await page.click('#nav-store');
  await page.fill('#store-url', `${base}/products.json`);
  await page.click('#store-load');
  const row = `#store-products li[data-id="${voiceId}"]`;
  await page.waitForSelector(`${row}[data-status]`);
  assert.equal(await page.textContent(`${row} .store-status`), 'Not installed');
  assert.equal(await page.textContent('#store-products li[data-id="scene.harbour"] .store-name'), 'Harbour');

  await page.click(`${row} .store-install`);
  // One selector, so the bar and the cancel button are seen in the same moment of a short download.
  await page.waitForSelector(`${row}[data-status="downloading"]:has(progress:not([hidden])):has(.store-cancel:not([hidden]))`,
    { timeout: 30000 });
  await page.waitForSelector(`${row}[data-status="installed"]`, { timeout: 60000 });
  const states = await statusesOf(page, voiceId);
  const folded = states.map((s) => s.status).filter((s, i, all) => s !== 'downloading' || all[i - 1] !== 'downloading');
  assert.deepEqual(folded, ['pending', 'downloading', 'downloaded', 'installed']);
  assert.deepEqual(Object.keys(states[0]), ['productId', 'status', 'progress', 'type', 'contentData']);
  assert.equal(states.at(-1).progress, 1);
  assert.equal(states.at(-1).contentData.id, voiceId);
  assert.ok(states.some((s) => s.status === 'downloading' && s.progress > 0), 'progress reached the page');
  assert.equal(await page.isHidden(`${row} progress`), true, 'the bar goes once installed');

  let listing = await promise('GetContent');
  assert.equal(listing.kind, '_promiseResolved');
  assert.ok(listing.data.voices.some((v) => v.id === voiceId), 'the catalogue lists the voice');
  const installed = `#store-installed li[data-id="${voiceId}"]`;
  await page.waitForSelector(installed);
  const dataFiles = () => filesUnder(join(session.dataDir, 'quorvane', 'Voices')).filter((f) => f.includes('mira'));
  assert.ok(dataFiles().length > 0, 'the voice is on disk');

  await page.click(`${installed} .store-uninstall`);
  await page.waitForFunction((pid) => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
    JSON.parse(e.args[0]).productId === pid && !('progress' in JSON.parse(e.args[0]))), voiceId);
  const removed = (await statusesOf(page, voiceId)).at(-1);
  assert.deepEqual(removed, { productId: voiceId, status: 'not_installed', type: 'ContentDownload' });
  listing = await promise('GetContent');
  assert.ok(!listing.data.voices.some((v) => v.id === voiceId), 'the listing no longer shows it');
  await page.waitForFunction((sel) => !document.querySelector(sel), installed);
  assert.deepEqual(dataFiles(), [], 'its files are gone');
  await page.close();
});

// The store screen of a new page, its list loaded from the address given (or the one kept).
async function openStore(address = null) {
  const calling = await openCallingPage(session.browser, session.program.address);
  await calling.page.click('#nav-store');
  if (address) {
    await calling.page.fill('#store-url', address);
    await calling.page.click('#store-load');
  }
  await calling.page.waitForSelector('#store-products li[data-id][data-status]', { timeout: 30000 });
  return calling;
}
const rowText = (page, id) => page.textContent(`#store-products li[data-id="${id}"] .store-status`);

test('the store installs a product without checksum, keeps a voice current across a restart and names why a download failed',
  { timeout: 240000 }, async () => {
    let { page, call } = await openStore(`${base}/checked.json`);
    for (const id of [checkedId, uncheckedId]) {
      await page.click(`#store-products li[data-id="${id}"] .store-install`);
      await page.waitForSelector(`#store-products li[data-id="${id}"][data-status="installed"]`, { timeout: 60000 });
    }
    await page.click('#store-products li[data-id="scene.lost"] .store-install');
    await page.waitForFunction(() => /^Download failed: /.test(document.querySelector(
      '#store-products li[data-id="scene.lost"] .store-status').textContent), null, { timeout: 60000 });
    assert.equal(await rowText(page, 'scene.lost'), 'Download failed: The transfer failed: HTTP 404.');

    const checkForUpdates = async () => {
      const reports = () => page.evaluate(() => window.quorvaneEvents.filter((e) => e.name === 'CheckContentOnStartup').length);
      const before = await reports();
      await page.click('#store-check');
      await page.waitForFunction((n) => window.quorvaneEvents.filter((e) => e.name === 'CheckContentOnStartup').length > n,
        before, { timeout: 30000 });
      await page.waitForFunction(() => document.getElementById('store-state').dataset.kind !== 'loading');
      return page.textContent('#store-state');
    };
    assert.equal(await checkForUpdates(), 'Updates: none. Not installed: scene.lost.');
    assert.equal(await rowText(page, checkedId), 'Installed');
    await page.close();

    // Restarted on the same data: the voice is still current.
    assert.equal(await stopProgram(session.program), 0);
    session.program = await startProgram(session.dataDir);
    ({ page, call } = await openStore());
    await page.waitForSelector(`#store-products li[data-id="${checkedId}"][data-status="installed"]`, { timeout: 30000 });
    assert.equal(await checkForUpdates(), 'Updates: none. Not installed: scene.lost.');
    assert.equal(await rowText(page, checkedId), 'Installed');
    assert.equal(await rowText(page, uncheckedId), 'Installed');

    for (const id of [checkedId, uncheckedId]) await call('Store.uninstallProduct', JSON.stringify({ id }));
    await page.waitForSelector(`#store-products li[data-id="${checkedId}"][data-status="not_installed"]`, { timeout: 30000 });
    await page.close();
  });

test('uninstalling the top a character wears in the creator leaves it drawn, without errors', { timeout: 300000 }, async () => {
  const { page, call } = await openCallingPage(session.browser, session.program.address);
  await page.setViewportSize({ width: 1280, height: 720 });
  const statusOf = (id) => page.evaluate((pid) => window.quorvaneEvents.filter((e) => e.name === 'bundleStatusChanged')
    .map((e) => JSON.parse(e.args[0])).filter((e) => e.productId === pid).map((e) => e.status).at(-1), id);
  await call('Store.downloadCCItem', JSON.stringify([{ id: blouseId, downloadUrl: `${base}/files/blouse.qcf` }]), false);
  await page.waitForFunction((pid) => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
    JSON.parse(e.args[0]).productId === pid && ['installed', 'not_installed'].includes(JSON.parse(e.args[0]).status)),
  blouseId, { timeout: 60000 });
  assert.equal(await statusOf(blouseId), 'installed');

  await page.click('#nav-creator');
  await page.waitForFunction(() => /Make a new character|^$/.test(document.getElementById('creator-state').textContent), null,
    { timeout: 120000 });
  await page.click('#new-female');
  await page.waitForSelector('#creator-editor:not([hidden])', { timeout: 180000 });
  const logged = session.program.stderr().length;
  await call('Store.uninstallProduct', JSON.stringify({ id: blouseId }));
  await page.waitForFunction((pid) => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
    JSON.parse(e.args[0]).productId === pid && JSON.parse(e.args[0]).status === 'not_installed'), blouseId, { timeout: 30000 });
  // A camera move draws the stage again: the character is there, and no frame fails.
  const redrawn = async (zoom) => {
    const frames = await page.evaluate(() => qv.frames.count);
    await page.$eval('#creator-zoom', (input, z) => {
      input.value = String(z);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }, zoom);
    await page.waitForFunction((n) => qv.frames.count > n + 3, frames, { timeout: 60000 });
  };
  await redrawn(0.6);
  assert.doesNotMatch(session.program.stderr().slice(logged), /Render callback threw|Frame callback threw|heap-use-after-free/);
  const box = await page.locator('#creator-stage').boundingBox();
  const shot = await page.screenshot({ clip: box });
  await page.screenshot({ path: join(session.dataDir, 'worn.png') });
  assert.ok(shot.length > 2000, 'the stage shows a picture');

  // Another top: the character lets the blouse go.
  await page.click('#creator-views button[data-view="Top"]');
  await page.locator('#creator-items .item[data-item="model.neutral.top.tee"]').click();
  await page.waitForSelector('#creator-items .item[data-item="model.neutral.top.tee"][aria-selected="true"]', { timeout: 60000 });
  await redrawn(1);
  assert.doesNotMatch(session.program.stderr().slice(logged), /Render callback threw|Frame callback threw/);
  await page.click('#creator-save');
  await page.waitForSelector('#creator-editor[hidden]', { state: 'attached', timeout: 180000 });
  await page.click('#nav-library');
  await page.close();
});

test('the store screen without a product list says what to set', { timeout: 60000 }, async () => {
  const { page, call } = await openCallingPage(session.browser, session.program.address);
  await call('SetSerializedLocalStorage', '{}');
  await page.reload();
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  await page.click('#nav-store');
  assert.equal(await page.inputValue('#store-url'), '');
  assert.match(await page.textContent('#store-state'), /address of a product list.*"downloadUrl"/);
  assert.equal(await page.textContent('#store-products'), 'No product list loaded.');
  await page.close();
});

test('a product the program refuses says so on the store screen with its reason, never waiting', { timeout: 120000 }, async () => {
  const { page } = await openCallingPage(session.browser, session.program.address);
  await page.click('#nav-store');
  await page.fill('#store-url', `${base}/products.json`);
  await page.click('#store-load');
  const cases = [['voice..escape', 'the product id holds ".."'], ['scene.local', 'only http and https addresses are downloaded']];
  for (const [id, reason] of cases) {
    const row = `#store-products li[data-id="${id}"]`;
    await page.waitForSelector(`${row}[data-status]`);
    await page.click(`${row} .store-install`);
    await page.waitForSelector(`${row}[data-status="not_installed"]`, { timeout: 30000 });
    const shown = await page.textContent(`${row} .store-status`);
    assert.ok(shown.startsWith(`Refused: ${reason}`), `${id}: ${shown}`);
    assert.equal(await page.isVisible(`${row} .store-install`), true, 'it can be tried again');
    const states = await statusesOf(page, id);
    assert.deepEqual(states.map((s) => s.status), ['not_installed'], id);
  }
  assert.ok(!served.some((u) => u.includes('escape')), 'nothing was fetched for the refused id');
  await page.close();
});

test('every store call answers from the page, and bad arguments are refused', { timeout: 120000 }, async () => {
  const { page, call, promise } = await openCallingPage(session.browser, session.program.address);
  const list = (items) => JSON.stringify(items);
  assert.equal(await call('Store.statusForThisProduct', 'scene.harbour'), 'not_installed');
  assert.equal(await call('Store.statusForThisProduct', ''), 'not_installed');

  // A missing file, through both bundle calls and the creator item call.
  await call('Store.downloadBundle', list([{ id: 'scene.harbour', downloadUrl: `${base}/files/harbour.qcf`, md5: '5' }]), false);
  await call('Store.downloadMissingBundles', list([{ id: 'scene.lighthouse', downloadUrl: `${base}/files/lighthouse.qcf`, md5: '6' }]), true);
  await call('Store.downloadCCItem', list([{ id: 'cc.female.hair.long', downloadUrl: `${base}/files/hair.qcf`, md5: '7' }]), false);
  for (const id of ['scene.harbour', 'scene.lighthouse', 'cc.female.hair.long']) {
    await page.waitForFunction((pid) => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
      JSON.parse(e.args[0]).productId === pid && JSON.parse(e.args[0]).status === 'not_installed'), id, { timeout: 30000 });
    const statuses = (await statusesOf(page, id)).map((s) => s.status);
    assert.deepEqual(statuses.filter((s, i) => s !== statuses[i - 1]), ['pending', 'downloading', 'not_installed'], id);
  }
  assert.equal((await statusesOf(page, 'cc.female.hair.long'))[0].type, 'CCDownload');

  // A transfer cancelled half-way leaves nothing behind.
  await call('Store.downloadVoice', list([{ id: 'voice.calyra.en-au', downloadUrl: `${base}/slow/big.zip`, md5: String(crc32(big)) }]), true);
  await page.waitForFunction(() => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
    JSON.parse(e.args[0]).productId === 'voice.calyra.en-au' && JSON.parse(e.args[0]).progress > 0), null, { timeout: 30000 });
  assert.equal(await call('Store.statusForThisProduct', 'voice.calyra.en-au'), 'downloading');
  await call('Store.cancelDownload', list([{ id: 'voice.calyra.en-au' }]));
  await page.waitForFunction(() => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
    JSON.parse(e.args[0]).productId === 'voice.calyra.en-au' && JSON.parse(e.args[0]).status === 'cancelled'));
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal((await statusesOf(page, 'voice.calyra.en-au')).at(-1).status, 'cancelled', 'nothing after the cancel');
  assert.deepEqual(filesUnder(join(session.dataDir, 'quorvane')).filter((f) => f.endsWith('.part')), []);

  // Languages are not downloaded here; the content check reports without downloading.
  await call('Store.downloadLanguage', list([{ id: 'language.fr', downloadUrl: `${base}/files/fr.zip`, md5: '1' }]), false);
  await call('Store.downloadUpdatedBundles', list([{ productId: 'scene.harbour', md5: '5' }]), false);
  await page.waitForFunction(() => window.quorvaneEvents.some((e) => e.name === 'CheckContentOnStartup'));
  const report = JSON.parse((await page.evaluate(() => window.quorvaneEvents.find((e) => e.name === 'CheckContentOnStartup'))).args[0]);
  assert.deepEqual(report, { Status: 'OutdatedContentFound', OutdatedProducts: [], MissingProducts: [{ ID: 'scene.harbour' }] });
  await call('Store.uninstallProduct', JSON.stringify({ id: 'scene.never' }));
  await page.waitForFunction(() => window.quorvaneEvents.some((e) => e.name === 'bundleStatusChanged' &&
    JSON.parse(e.args[0]).productId === 'scene.never'));
  assert.equal((await promise('GetContent')).kind, '_promiseResolved');
  assert.ok(!served.some((u) => u.includes('fr.zip')), 'the language was not fetched');

  // Wrong argument kinds and texts that are no list are refused.
  for (const [name, args] of [['Store.downloadBundle', ['not json', false]], ['Store.downloadVoice', [list([]), 'yes']],
    ['Store.cancelDownload', [7]], ['Store.statusForThisProduct', []], ['Store.downloadCCItem', ['{}', true]]]) {
    await assert.rejects(call(name, ...args), undefined, `${name} ${JSON.stringify(args)}`);
  }
  const refused = await promise('InstallUI', '{"not": "a list"}');
  assert.equal(refused.kind, '_promiseRejected');
  await page.close();
});

test('content that came with the program is refused from uninstall with a message, and stays usable', { timeout: 120000 }, async () => {
  const { page, call, promise } = await openCallingPage(session.browser, session.program.address);
  for (const id of ['actor.mira', 'scene.livingroom']) {
    await assert.rejects(call('Store.uninstallProduct', JSON.stringify({ id })),
      (e) => e.message.includes(`Content that came with the program cannot be uninstalled: ${id}`), id);
    assert.equal(await call('Store.statusForThisProduct', id), 'installed', id);
  }
  assert.deepEqual(await statusesOf(page, 'actor.mira'), [], 'no status says it went');
  const listing = await promise('GetContent');
  assert.ok(listing.data.characters.some((c) => c.id === 'actor.mira'), 'still listed');
  assert.ok(listing.data.scenes.some((c) => c.id === 'scene.livingroom'), 'still listed');
  // The template that casts her still makes a manuscript.
  const template = JSON.parse(readFileSync(join(dirname(programBinary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots',
    'template.welcome.quordoc'), 'utf8'));
  const made = await promise('AddManuscriptFromTemplate', 'After the refused uninstall', '{}',
    JSON.stringify(template.contents.instructions));
  assert.equal(made.kind, '_promiseResolved', JSON.stringify(made.data));
  await page.close();
});

test('a page update replaces the page only when complete, checked and trusted', { timeout: 180000 }, async () => {
  // A page with its calls, whose reloads bypass the browser's cache.
  const opened = async () => {
    const calling = await openCallingPage(session.browser, session.program.address);
    const cdp = await calling.page.context().newCDPSession(calling.page);
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.clearBrowserCache');
    return calling;
  };
  const reloaded = async (page) => {
    await page.reload();
    await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
    return page.evaluate(() => window.quorvaneUpdated ?? null);
  };
  const update = (calling, path, checksum) => calling.promise('InstallUI',
    JSON.stringify([{ id: 'page.main', downloadUrl: `${base}${path}`, checksum: String(checksum) }]));

  let calling = await opened();
  assert.deepEqual(await update(calling, '/ui/new.js', crc32(oldScript)), { kind: '_promiseRejected', data: {} }, 'already up to date');
  for (const [what, path, checksum] of [['a wrong checksum', '/ui/new.js', crc32(newScript) + 1],
    ['a truncated element', '/ui/truncated.js', crc32(newScript)], ['a script that is not trusted', '/ui/other.js', crc32(otherScript)]]) {
    const got = await update(calling, path, checksum);
    assert.equal(got.kind, '_promiseRejected', what);
    assert.ok(got.data && got.data.message, `${what}: says why`);
    assert.equal(await reloaded(calling.page), null, `${what}: the old page still works`);
    await calling.page.close();
    calling = await opened();
  }
  const got = await update(calling, '/ui/new.js', crc32(newScript));
  assert.deepEqual(got, { kind: '_promiseResolved', data: {} });
  const cdp = await calling.page.context().newCDPSession(calling.page);
  await cdp.send('Network.clearBrowserCache');
  await calling.page.close();
  calling = await opened();
  assert.equal(await calling.page.evaluate(() => window.quorvaneUpdated ?? null), 'yes', 'the new page runs');
  assert.equal(await reloaded(calling.page), 'yes', 'and stays after a reload');
  await calling.page.close();
});
