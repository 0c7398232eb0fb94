// What the browser tests share: the system's Chromium, a fresh headless profile, raw requests.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import http from 'node:http';
import { chromium } from 'playwright-core';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH');
}

// Every script event the program raises, recorded in arrival order as window.quorvaneEvents
// (name, args) in each page, from before the page's own scripts run.
export const EVENTS = [
  '_promiseResolved', '_promiseRejected', 'applicationEnteredBackground', 'applicationEnteredForeground',
  'BackButtonPressed', 'LockUI', 'UnlockUI', 'OpenDeepLink', 'OnDeviceTokenChanged', 'OrientationChanged',
  'OnKeyboardUp', 'OnKeyboardDown', 'engineStarted', 'appBecameActive', 'appEnteredBackground',
  'appTerminated', 'receivedMemoryWarning', 'SetThumbnail', 'UpdateManuscriptSelection',
  'StopManuscriptPlaying', 'RenderProgress', 'SetCharacterThumbnail', 'availableContentChanged',
  'muxingStarted', 'bundleStatusChanged', 'CheckContentOnStartup', 'giveAdReward',
];

function recordEvents(names) {
  const received = [];
  window.quorvaneEvents = received;
  let kit;
  Object.defineProperty(window, 'qv', {
    configurable: true,
    get() { return kit; },
    set(value) {
      kit = value;
      for (const name of names) value.on(name, (...args) => received.push({ name, args }));
    },
  });
}

// A headless browser on a new empty profile; returns { browser, userDir }.
export async function launchBrowser(prefix) {
  const userDir = mkdtempSync(join(tmpdir(), prefix));
  const browser = await chromium.launchPersistentContext(userDir, {
    executablePath: findChromium(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  await browser.addInitScript(recordEvents, EVENTS);
  return { browser, userDir };
}

// The status code of one request with exactly these headers (a WebSocket upgrade included).
export function rawRequest(url, headers) {
  const u = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname + u.search, headers, setHost: false });
    req.on('response', (res) => { res.resume(); resolve(res.statusCode); });
    req.on('upgrade', (res, socket) => { socket.destroy(); resolve(res.statusCode); });
    req.on('error', reject);
    req.end();
  });
}

export const programBinary = process.env.QV_BINARY || join(root, 'build', 'default', 'app', 'quorvane');

// Starts the program (or another build of it) with its data in dataDir; resolves with
// { child, address, stderr } once it has printed its page address.
export function startProgram(dataDir, args = [], binary = programBinary) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, DISPLAY: '', XDG_DATA_HOME: dataDir, XDG_CACHE_HOME: dataDir };
    const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`no address printed; stderr:\n${err}`)), 20000);
    child.on('error', reject);
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/^UI address: (\S+)$/m);
      if (m) {
        clearTimeout(timer);
        resolve({ child, address: m[1], stderr: () => err, stdout: () => out });
      }
    });
    child.on('exit', (code) => reject(new Error(`the program ended (${code}) before printing an address:\n${err}`)));
  });
}

// Sends SIGTERM and resolves with the exit code.
export function stopProgram(program) {
  const exited = new Promise((r) => program.child.once('exit', (code) => r(code)));
  program.child.kill('SIGTERM');
  return exited;
}

// The page says "UIInitialized" as soon as its script runs, and that ends the splash; on a busy
// machine that can come before the program has drawn its first picture. Holding the page's script
// until a picture is on the canvas makes "the splash comes first" something a test can see.
export async function holdPageScriptUntilFirstFrame(page) {
  await page.route('**/build/app.js', async (route) => {
    await page.waitForFunction(() => window.qv && window.qv.frames.count >= 1, null, { timeout: 15000 }).catch(() => {});
    await route.continue();
  });
}
