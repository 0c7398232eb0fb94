// The browser tests' own deadlines: a test whose page never answers fails within its time-out with
// the program's last log lines, and the program it started is gone afterwards.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, test, track, within } from './support.mjs';

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test('a test whose page never answers fails in time with the log and leaves no program running', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'qv-deadline-'));
  const pidFile = join(dir, 'pid');
  try {
    const started = Date.now();
    const child = track(spawn(process.execPath, ['--test-reporter=spec', join(root, 'tests', 'e2e', 'fixtures', 'hanging-page.mjs')], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, QV_E2E_TEST_TIMEOUT: '5000', QV_PID_FILE: pidFile },
    }));
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    const code = await within(new Promise((resolve) => child.once('exit', resolve)), 90000,
      'the hanging test did not end');
    const seconds = (Date.now() - started) / 1000;
    assert.notEqual(code, 0, output);
    assert.match(output, /the test did not end within 5 s/, output);
    assert.match(output, /the program's last log lines/, output);
    assert.match(output, /quorvane starting/, 'the message carries what the program logged');
    assert.doesNotMatch(output, /was killed/, 'SIGTERM during the splash ends the program by itself');
    assert.ok(seconds < 60, `ended after ${seconds} s`);
    const pid = Number(readFileSync(pidFile, 'utf8'));
    assert.ok(pid > 0);
    assert.equal(alive(pid), false, 'the program is not left running');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('every browser test file takes its test() from support.mjs, so every test has its deadline', () => {
  const dir = join(root, 'tests', 'e2e');
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.test.mjs'))) {
    const text = readFileSync(join(dir, file), 'utf8');
    assert.doesNotMatch(text, /import\s*\{[^}]*\btest\b[^}]*\}\s*from\s*'node:test'/, file);
  }
});
