// Lead's manual check (not committed): start the program, use the page with the mouse, take pictures.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startProgram, stopProgram } from './support.mjs';
const data = mkdtempSync(join(tmpdir(), 'qv-try-'));
const program = await startProgram(data, [], process.env.QV_BINARY, 60000);
const { browser } = await launchBrowser('qv-try-b-');
const page = await browser.newPage();
await page.setViewportSize({ width: 1280, height: 900 });
await page.goto(program.address);
await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 60000 });
await page.waitForTimeout(1500);
await page.screenshot({ path: '/tmp/shots/1-library.png' });
const steps = (process.env.STEPS || '').split(',').filter(Boolean);
for (const s of steps) {
  const [kind, arg] = s.split('=');
  if (kind === 'click') await page.click(arg);
  if (kind === 'text') await page.locator(`button:has-text("${arg}")`).first().click();
  if (kind === 'wait') await page.waitForTimeout(Number(arg));
  if (kind === 'shot') await page.screenshot({ path: `/tmp/shots/${arg}.png` });
}
console.log(program.stderr().split('\n').filter((l) => /error|warn/i.test(l)).slice(-20).join('\n'));
await browser.close();
console.log('exit', await stopProgram(program));
