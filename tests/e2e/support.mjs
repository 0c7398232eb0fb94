// What the browser tests share: the system's Chromium, a fresh headless profile, raw requests,
// the program started for a file's tests, and what the page's canvas showed.
import { before, after, test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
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
  'muxingStarted', 'bundleStatusChanged', 'CheckContentOnStartup', 'giveAdReward', 'ManuscriptOpenProgress',
  'OpenFileDialog', 'SaveFileDialog', 'CharacterBakeProgress', 'ManuscriptLoadWarning',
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

// Every program a test started and has not seen end: whatever ends this test process (the runner's
// time-out included) takes them with it.
const running = new Set();
function killRunning() {
  for (const child of running) {
    try { child.kill('SIGKILL'); } catch { /* already gone */ }
  }
}
process.on('exit', killRunning);
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => { killRunning(); process.exit(128 + (signal === 'SIGTERM' ? 15 : 2)); });
}

// A child this process must not leave behind: tracked until it exits.
export function track(child) {
  running.add(child);
  child.once('exit', () => running.delete(child));
  return child;
}

// The loopback avatar platform (dovinapeer) beside the program's build, and a command whose output
// carries its line: resolves with { child, address, out() } once it listens (bounded wait).
export const peerBinary = join(dirname(programBinary), '..', 'tools', 'dovina_peer', 'dovinapeer');
export function startPeer(command = peerBinary, args = ['--parent', String(process.pid)]) {
  return new Promise((resolve, reject) => {
    const child = track(spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] }));
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('the peer printed no address within 10 s')); }, 10000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/^Dovina peer: (http\S+)$/m);
      if (m && timer) { clearTimeout(timer); resolve({ child, address: m[1], out: () => out }); }
    });
    child.on('exit', (code) => { clearTimeout(timer); if (!out.includes('Dovina peer: ')) reject(new Error(`the peer ended (${code})`)); });
  });
}
// The program's five platform hosts pointed at a peer.
export const platformHosts = (address) =>
  Object.fromEntries(['API', 'CDN', 'ASSET', 'WEB', 'CONTENTS'].map((h) => [`QV_DOVINA_${h}_HOST`, address]));

// How long a program may take to quit after SIGTERM before it is killed, and how long one browser
// test may run before it fails with the program's log (QV_E2E_TEST_TIMEOUT, in ms).
export const QUIT_GRACE_MS = 10000;
export const TEST_DEADLINE_MS = Number(process.env.QV_E2E_TEST_TIMEOUT) || 300000;

const programs = new Set();

// The last lines the program wrote to its log (stderr), for a failure's message.
export function lastLogLines(program, count = 80) {
  const lines = program.stderr().split('\n').filter((line) => line.length > 0);
  return lines.slice(-count).join('\n');
}

function describeLogs() {
  if (programs.size === 0) return 'no program was running';
  return [...programs].map((p) => `the program's last log lines (pid ${p.child.pid}):\n${lastLogLines(p)}`).join('\n');
}

// Resolves with the exit code (or the signal's name) once the child has exited, or with null after ms.
function exitWithin(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode ?? child.signalCode);
  return new Promise((resolve) => {
    const timer = setTimeout(() => { child.off('exit', onExit); resolve(null); }, ms);
    const onExit = (code, signal) => { clearTimeout(timer); resolve(code ?? signal); };
    child.once('exit', onExit);
  });
}

// SIGTERM, then SIGKILL after the grace period; resolves with { code, killed }.
async function endChild(child, grace = QUIT_GRACE_MS) {
  if (child.exitCode !== null || child.signalCode !== null) return { code: child.exitCode ?? child.signalCode, killed: false };
  child.kill('SIGTERM');
  const code = await exitWithin(child, grace);
  if (code !== null) return { code, killed: false };
  child.kill('SIGKILL');
  return { code: await exitWithin(child, 5000), killed: true };
}

// The promise's value, or a rejection with the message once ms have passed.
export function within(promise, ms, message) {
  let timer;
  const expired = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(message)), ms); });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

// Starts the program (or another build of it) with its data in dataDir; resolves with
// { child, address, stderr } once it has printed its page address. A program that prints none in
// time is ended and the error carries its last log lines.
export function startProgram(dataDir, args = [], binary = programBinary, timeout = 20000, extraEnv = {}) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, DISPLAY: '', XDG_DATA_HOME: dataDir, XDG_CACHE_HOME: dataDir, ...extraEnv };
    const child = track(spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'], env }));
    let out = '';
    let err = '';
    const program = { child, address: null, stderr: () => err, stdout: () => out };
    const timer = setTimeout(async () => {
      await endChild(child);
      reject(new Error(`no address printed within ${timeout / 1000} s; the program's last log lines:\n${lastLogLines(program)}`));
    }, timeout);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/^UI address: (\S+)$/m);
      if (m && !program.address) {
        clearTimeout(timer);
        program.address = m[1];
        programs.add(program);
        child.once('exit', () => programs.delete(program));
        resolve(program);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the program ended (${code}) before printing an address:\n${err}`));
    });
  });
}

// Sends SIGTERM and resolves with the exit code. A program still running after the grace period is
// killed and the promise rejects with its last log lines.
export async function stopProgram(program, grace = QUIT_GRACE_MS) {
  const { code, killed } = await endChild(program.child, grace);
  if (killed) {
    throw new Error(`the program did not quit within ${grace / 1000} s of SIGTERM and was killed; its last log lines:\n` +
      lastLogLines(program));
  }
  return code;
}

// node:test's test() with a deadline: a test still running after it fails with the last log lines
// of every program it left running (the runner's own time-out stays as a backstop).
export function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  const deadline = options.timeout ?? TEST_DEADLINE_MS;
  return nodeTest(name, { ...options, timeout: deadline + 30000 }, async (t) => {
    let timer;
    const expired = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the test did not end within ${deadline / 1000} s; ${describeLogs()}`)),
        deadline);
    });
    try {
      return await Promise.race([fn(t), expired]);
    } finally {
      clearTimeout(timer);
    }
  });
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

// Before the file's tests the program starts on a data folder of its own, with a headless
// browser; after them the browser closes, the program must quit cleanly on SIGTERM and both
// folders go. The returned object has { program, browser, userDir, dataDir } once `before` ran;
// `ready(session)`, when given, runs in the same hook once both are there (a file's own hook may
// run before this one).
export function useProgram(name, ready = null) {
  const session = {};
  before(async () => {
    assert.ok(existsSync(programBinary), `build ${programBinary} first`);
    session.dataDir = mkdtempSync(join(tmpdir(), `qv-${name}-data-`));
    session.program = await startProgram(session.dataDir);
    Object.assign(session, await launchBrowser(`qv-${name}-e2e-`));
    if (ready) await ready(session);
  }, { timeout: 120000 });
  after(async () => {
    try {
      if (session.browser) await within(session.browser.close(), 30000, 'the browser did not close');
      if (session.program) assert.equal(await stopProgram(session.program), 0, 'the program quits cleanly on SIGTERM');
    } finally {
      if (session.program) await endChild(session.program.child);
      if (session.userDir) rmSync(session.userDir, { recursive: true, force: true });
      if (session.dataDir) rmSync(session.dataDir, { recursive: true, force: true });
    }
  }, { timeout: 120000 });
  return session;
}

// The splash's two colours (Color01 at the bottom, Color02 at the top) as the shipped
// configuration gives them.
export const splash = JSON.parse(readFileSync(join(root, 'resources', 'ImageResources', 'Consumer', 'SplashConfiguration.json'),
  'utf8')).Desktop;

// An init script: window.__frames gets, for every picture drawn, its size, the colour at the top
// and bottom edge, and a summary of a horizontal line through the preview's part of the canvas
// (how far it is from black, how many colours it has), at the moment it was drawn.
export function recordFrames() {
  window.__frames = [];
  window.addEventListener('qv-frame', (e) => {
    const canvas = qv.canvas;
    const ctx = canvas.getContext('2d');
    const at = (y) => Array.from(ctx.getImageData(Math.floor(canvas.width / 2), y, 1, 1).data.slice(0, 3));
    const y = Math.floor(canvas.height * 0.7);
    const line = ctx.getImageData(0, y, canvas.width, 1).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < line.length; i += 4) {
      if (line[i] + line[i + 1] + line[i + 2] > 60) lit += 1;
      colours.add(`${line[i] >> 4},${line[i + 1] >> 4},${line[i + 2] >> 4}`);
    }
    window.__frames.push({ ...e.detail, canvas: [canvas.width, canvas.height], top: at(4), bottom: at(canvas.height - 5),
      lit: lit / canvas.width, colours: colours.size,
      initialized: document.getElementById('status').textContent === 'initialized' });
  });
}

// Each channel of the colour within the tolerance of the expected one.
export function near(actual, expected, tolerance = 14) {
  return actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
}

// The picture at src, loaded and shown in the page: its size, a summary of its middle line (the
// share far from black, how many colours) and the picture as a PNG data URL.
export function showPicture(page, src) {
  return page.evaluate(async (source) => {
    const img = new Image();
    document.body.appendChild(img);
    await new Promise((resolve, reject) => { img.onload = resolve; img.onerror = () => reject(new Error('not loaded')); img.src = source; });
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const d = ctx.getImageData(0, Math.floor(c.height / 2), c.width, 1).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] + d[i + 1] + d[i + 2] > 60) lit += 1;
      colours.add(`${d[i] >> 4},${d[i + 1] >> 4},${d[i + 2] >> 4}`);
    }
    return { width: img.naturalWidth, height: img.naturalHeight, lit: lit / c.width, colours: colours.size, png: c.toDataURL('image/png') };
  }, src);
}

// A page on the program's address, started, with `call(name, ...args)` (a bound call's answer) and
// `promise(name, ...args)` (its promise settled: { kind: '_promiseResolved' | '_promiseRejected' |
// 'pending', data }, given up after 60 s) run inside it. Given a page, it reloads that one instead.
export async function openCallingPage(browser, address, reloaded = null) {
  const page = reloaded ?? await browser.newPage();
  if (reloaded) await page.reload();
  else await page.goto(address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
  await page.evaluate(() => {
    window.calls = {
      call: (name, ...args) => qv.call(name, ...args),
      async promise(name, ...args) {
        const id = JSON.parse(await qv.call(name, ...args)).jsPromiseId;
        const settled = () => window.quorvaneEvents.find((e) =>
          (e.name === '_promiseResolved' || e.name === '_promiseRejected') && JSON.parse(e.args[0]).id === id);
        const deadline = Date.now() + 60000;
        while (!settled() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
        const e = settled();
        return { kind: e ? e.name : 'pending', data: e ? JSON.parse(e.args[0]).data : null };
      },
    };
  });
  return {
    page,
    call: (name, ...args) => page.evaluate(([n, a]) => window.calls.call(n, ...a), [name, args]),
    promise: (name, ...args) => page.evaluate(([n, a]) => window.calls.promise(n, ...a), [name, args]),
  };
}

// A bound call made by the page itself: { ok, data } (data of the answer or of the refusal).
export const pageCallResult = (page, name, ...args) => page.evaluate(async ([n, a]) => {
  try {
    return { ok: true, data: await window.quorvanePage.call(n, ...a) };
  } catch (e) {
    return { ok: false, data: e.data ?? e.message };
  }
}, [name, args]);

// A state line of the page once it no longer says it is working: { text, kind }.
export async function settledLine(page, id, timeout = 60000) {
  await page.waitForFunction((el) => {
    const node = document.getElementById(el);
    return node && node.dataset.kind !== 'loading' && node.textContent !== 'Working…';
  }, id, { timeout });
  return page.evaluate((el) => ({ text: document.getElementById(el).textContent, kind: document.getElementById(el).dataset.kind || '' }), id);
}

// Clicks what asks the program for a file and answers the page's picker with the file.
export async function pickFile(page, trigger, file) {
  const chooser = page.waitForEvent('filechooser', { timeout: 60000 });
  await trigger.click();
  const dialog = page.locator('dialog.file-dialog[open]');
  await dialog.waitFor({ timeout: 30000 });
  // The picker opens at once while the click still counts; otherwise by the dialog's button.
  let fileChooser = await Promise.race([chooser, new Promise((r) => setTimeout(() => r(null), 2000))]);
  if (!fileChooser) {
    await dialog.locator('.file-dialog-choose').click();
    fileChooser = await chooser;
  }
  await fileChooser.setFiles(file);
  await page.locator('dialog.file-dialog').waitFor({ state: 'detached', timeout: 60000 });
}
