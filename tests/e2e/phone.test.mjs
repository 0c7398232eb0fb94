// The page on a phone-sized window (390 x 844): the library, the editor and the Characters screen
// fit the width with nothing to scroll sideways, and the creator puts its stage above the editor.
// At a desktop and at the phone size the creator's Voice view shows every voice's picture and a
// label that fits, with nothing to scroll sideways.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test, useProgram } from './support.mjs';

const PHONE = { width: 390, height: 844 };
// The screenshots go to QV_E2E_SHOTS when set (and stay), else to a folder removed at the end.
const shots = process.env.QV_E2E_SHOTS || mkdtempSync(join(tmpdir(), 'qv-phone-shots-'));
if (!process.env.QV_E2E_SHOTS) process.on('exit', () => rmSync(shots, { recursive: true, force: true }));
const session = useProgram('phone');

async function openPage(viewport) {
  const page = await session.browser.newPage();
  await page.setViewportSize(viewport);
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.documentElement.dataset.appState === 'ready', null, { timeout: 60000 });
  return page;
}

// The document's width against the window's, and whether a sideways scroll moves anything.
async function sideways(page) {
  return page.evaluate(() => {
    window.scrollTo(10000, window.scrollY);
    const moved = window.scrollX;
    window.scrollTo(0, window.scrollY);
    return { width: document.documentElement.scrollWidth, viewport: window.innerWidth, moved };
  });
}

async function expectNoSidewaysScroll(page, screen) {
  const got = await sideways(page);
  await page.screenshot({ path: join(shots, `${screen}.png`) });
  assert.ok(got.width <= got.viewport, `${screen}: the document is ${got.width} px wide in a ${got.viewport} px window`);
  assert.equal(got.moved, 0, `${screen}: nothing scrolls sideways`);
}

// Out of the Characters screen, so the next page finds the stage down.
async function leave(page) {
  await page.click('#nav-library');
  await page.waitForFunction(() => document.documentElement.dataset.screen !== 'creator');
  await page.close();
}

// A new female character open in the creator; false when the program refused one.
async function openNewCharacter(page) {
  await page.click('#nav-creator');
  await page.waitForFunction(() => /Make a new character|^$/.test(document.getElementById('creator-state').textContent) ||
    document.getElementById('creator-state').dataset.kind === 'failure', null, { timeout: 120000 });
  await page.click('#new-female');
  await page.waitForFunction(() => !document.getElementById('creator-editor').hidden ||
    document.getElementById('creator-state').dataset.kind === 'failure', null, { timeout: 180000 });
  return page.isVisible('#creator-editor');
}

test('at phone size the library, the editor and the Characters screen do not scroll sideways', { timeout: 420000 }, async () => {
  const page = await openPage(PHONE);
  await page.locator('.card[data-id="template.welcome"]').waitFor({ timeout: 30000 });
  await expectNoSidewaysScroll(page, 'library');

  await page.locator('.card[data-id="template.welcome"] button', { hasText: 'Use as template' }).click();
  await page.locator('#name-input').fill('On a phone');
  await page.keyboard.press('Enter');
  await page.locator('#editor').waitFor({ state: 'visible', timeout: 120000 });
  await page.locator('#instructions .instruction').first().waitFor({ timeout: 60000 });
  await expectNoSidewaysScroll(page, 'editor');
  await page.click('#close-manuscript');
  await page.waitForFunction(() => document.getElementById('editor').hidden, null, { timeout: 60000 });

  await page.click('#nav-creator');
  await page.waitForFunction(() => document.documentElement.dataset.screen === 'creator');
  await page.waitForFunction(() => /Make a new character|^$/.test(document.getElementById('creator-state').textContent),
    null, { timeout: 120000 });
  await expectNoSidewaysScroll(page, 'characters');

  assert.ok(await openNewCharacter(page), `a new character opens: ${await page.textContent('#creator-state')}`);
  await page.waitForSelector('#creator-items .item', { timeout: 60000 });
  await expectNoSidewaysScroll(page, 'creator-editor');
  // The stage above the editor, both the window's width, the stage a usable height.
  const boxes = await page.evaluate(() => Object.fromEntries(['creator-stage', 'creator-editor'].map((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return [id, { left: r.left, right: r.right, top: r.top, bottom: r.bottom, height: r.height }];
  })));
  const stage = boxes['creator-stage'];
  const editor = boxes['creator-editor'];
  assert.ok(stage.bottom <= editor.top + 1, `the stage is above the editor: ${JSON.stringify(boxes)}`);
  assert.ok(stage.height >= 300, `the stage is ${stage.height} px high`);
  for (const [id, box] of Object.entries(boxes)) {
    assert.ok(box.left >= 0 && box.right <= PHONE.width + 0.5, `${id} fits the width: ${JSON.stringify(box)}`);
  }
  assert.ok(editor.bottom <= PHONE.height + 0.5, 'the editor ends inside the window (it scrolls within)');
  await page.click('#creator-save');
  await page.waitForFunction(() => document.getElementById('creator-editor').hidden, null, { timeout: 180000 });
  await leave(page);
});

for (const [size, viewport] of [['desktop', { width: 1280, height: 800 }], ['phone', PHONE]]) {
test(`at ${size} size the Voice view shows each voice's picture and a label that fits`, { timeout: 300000 }, async () => {
  const page = await openPage(viewport);
  assert.ok(await openNewCharacter(page), `a new character opens: ${await page.textContent('#creator-state')}`);
  await page.click('#creator-views button[data-view="Voice"]');
  await page.waitForSelector('#creator-items .items[data-category="voice"] .item', { timeout: 60000 });
  await page.waitForFunction(() => [...document.querySelectorAll('#creator-items .items[data-category="voice"] img')]
    .every((img) => img.complete), null, { timeout: 30000 });
  const voices = await page.$$eval('#creator-items .items[data-category="voice"] .item', (items) => items.map((item) => ({
    id: item.dataset.item,
    pictures: [...item.querySelectorAll('img')].map((img) => img.naturalWidth),
    labels: [...item.querySelectorAll('span')].map((s) => ({ text: s.textContent, clipped: s.scrollWidth > s.clientWidth + 1 ||
      s.getBoundingClientRect().right > item.getBoundingClientRect().right + 1 })),
  })));
  await page.locator('#creator-items .items[data-category="voice"] .item').first().scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(shots, `voice-view-${size}.png`) });
  assert.ok(voices.length >= 1, JSON.stringify(voices));
  for (const voice of voices) {
    assert.ok(voice.pictures.length === 1 && voice.pictures[0] > 0, `${voice.id} shows its picture: ${JSON.stringify(voice)}`);
    assert.ok(voice.labels.length >= 1 && voice.labels.every((l) => l.text && !l.clipped), `${voice.id}: ${JSON.stringify(voice.labels)}`);
    assert.notEqual(voice.labels[0].text, voice.id.split('.').at(-1), `${voice.id} is named, not by its id`);
  }
  const swatches = await page.$$eval('#creator-items .colours img', (imgs) => imgs.map((img) => img.complete && img.naturalWidth > 0));
  assert.ok(swatches.every(Boolean), `every voice variation shows its picture: ${swatches}`);
  const got = await sideways(page);
  assert.ok(got.width <= got.viewport && got.moved === 0, `the Voice view does not scroll sideways: ${JSON.stringify(got)}`);
  await page.click('#creator-save');
  await page.waitForFunction(() => document.getElementById('creator-editor').hidden, null, { timeout: 180000 });
  await leave(page);
});
}
