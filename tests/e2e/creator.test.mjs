// The shipped creator items' icons through the real program: the page fetches an item's main icon
// and a variation's icon as SVG and draws them; an unknown item is not found.
import assert from 'node:assert/strict';
import { showPicture, test, useProgram } from './support.mjs';

let page;

const session = useProgram('creator', async () => {
  page = await session.browser.newPage();
  await page.goto(session.program.address);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'initialized', null, { timeout: 30000 });
});

test('the page gets the shipped items\' icons as SVG pictures', { timeout: 120000 }, async () => {
  const icons = [
    'type=CCMainIcon&item=model.neutral.top.tee&variation=main.svg',
    'type=CCVariationIcon&item=model.male.head.square&variation=skin.gradient.ebony.svg',
    'type=CCVariationIcon&item=model.female.hair.wavy&variation=hair.gradient.blonde.svg',
  ];
  for (const address of icons) {
    const got = await page.evaluate(async (a) => {
      const r = await fetch(a);
      return { status: r.status, type: r.headers.get('content-type'), text: await r.text() };
    }, address);
    assert.equal(got.status, 200, address);
    assert.equal(got.type, 'image/svg+xml', address);
    assert.match(got.text, /^<svg /, address);
    assert.match(got.text, /url\(#[a-z.]+_SVGID_1_\)/, address);
    const picture = await showPicture(page, address);
    assert.ok(picture.lit > 0, `${address} draws something: ${JSON.stringify(picture)}`);
  }
  const unknown = await page.evaluate(async () => (await fetch('type=CCMainIcon&item=model.neutral.top.none&variation=main.svg')).status);
  assert.notEqual(unknown, 200);
});
