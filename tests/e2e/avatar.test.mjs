// The program beside the loopback avatar platform (dovinapeer), as scripts/run --avatar-demo starts
// them: with the platform's hosts pointed at the peer the program starts configured and the peer
// answers the character descriptions the client asks for; the peer never outlives the process
// that started it.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after } from 'node:test';
import { launchBrowser, peerBinary, platformHosts, programBinary, startPeer, startProgram, stopProgram, test, within } from './support.mjs';

const NOT_CONFIGURED = 'The avatar platform is not configured';

const work = mkdtempSync(join(tmpdir(), 'qv-avatar-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const answers = async (address) => {
  try {
    return (await fetch(`${address}/user/demo-ruby`, { signal: AbortSignal.timeout(2000) })).status;
  } catch {
    return null;
  }
};

let program;
let browser;
let userDir;
let peer;

after(async () => {
  if (browser) await within(browser.close(), 30000, 'the browser did not close').catch(() => {});
  if (program) await stopProgram(program).catch(() => {});
  if (peer) peer.child.kill('SIGTERM');
  if (userDir) rmSync(userDir, { recursive: true, force: true });
});

test('beside the peer the program starts with the platform configured and the peer describes its characters', { timeout: 120000 },
  async () => {
    peer = await startPeer(peerBinary, ['--parent', String(process.pid)]);
    const env = platformHosts(peer.address);
    const dataDir = mkdtempSync(join(work, 'data-'));
    program = await startProgram(dataDir, [], programBinary, 30000, env);
    ({ browser, userDir } = await launchBrowser('qv-avatar-e2e-'));
    const page = await browser.newPage();
    await page.goto(program.address);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
    const listing = await page.evaluate(async () => (await import('./build/api.js')).call('GetContent'));
    assert.ok(listing.characters.length >= 2, `the built-in characters are listed: ${JSON.stringify(listing.characters)}`);
    assert.ok(!program.stderr().includes(NOT_CONFIGURED) && !program.stdout().includes(NOT_CONFIGURED),
      'the program has its platform hosts');

    for (const [hash, name] of [['demo-ruby', 'Ruby'], ['demo-bo', 'Bo']]) {
      const answer = await (await fetch(`${peer.address}/user/${hash}?platform=p&language=en&version=1&resolve=false`)).json();
      assert.equal(answer.isSuccess, true, hash);
      assert.equal(answer.character.name, name);
      const top = answer.character.Properties.find((p) => p.name === 'ClothesTop');
      assert.ok(top && top.value.endsWith('.prefab') && /^[0-9A-F]{6}$/.test(top.color), JSON.stringify(top));
      const outfit = await fetch(`${peer.address}/assets/${top.value.split('#')[0]}?language=en`);
      assert.equal(outfit.status, 200, 'the outfit is served');
    }
    assert.equal(await answers(peer.address), 200);
  });

test('the peer stops once the process it was started for is gone', { timeout: 60000 }, async () => {
  // A shell starts the peer for itself and leaves after a moment.
  const shell = await startPeer('sh', ['-c', `"${peerBinary}" --parent $$ & sleep 1`]);
  assert.equal(await answers(shell.address), 200);
  await new Promise((resolve) => (shell.child.exitCode !== null ? resolve() : shell.child.once('exit', resolve)));
  const deadline = Date.now() + 5000;
  let status = 200;
  while (Date.now() < deadline && (status = await answers(shell.address)) !== null) await new Promise((r) => setTimeout(r, 100));
  assert.equal(status, null, 'the peer no longer answers');
});
