// What the editor hears about an instruction from the real program: the transitions offered for
// it, and the filter and transitions that slash commands typed into a dialogue line give it,
// which the line then keeps in the stored document.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { openCallingPage, programBinary as binary, useProgram, test } from './support.mjs';

const plots = join(dirname(binary), '..', 'share', 'quorvane', 'assets', 'Content', 'plots');
const templateFile = join(plots, 'template.welcome.quordoc');

function documentOf(root, id) {
  for (const entry of readdirSync(root, { withFileTypes: true, recursive: true })) {
    if (entry.isFile() && entry.name === `${id}.quordoc`) return JSON.parse(readFileSync(join(entry.parentPath ?? entry.path, entry.name), 'utf8'));
  }
  return null;
}

const session = useProgram('instructions', async (s) => {
  ({ promise } = await openCallingPage(s.browser, s.program.address));
});
let promise;

function assertOffered(options, what) {
  assert.ok(options && Array.isArray(options.transitions), `${what}: ${JSON.stringify(options)}`);
  assert.deepEqual(options.transitions.map((t) => t.name), ['None', 'Black', 'White', 'Pixelated', 'Blur'], what);
}

test('a dialogue line offers its transitions and takes the filter and transitions its slash commands name', { timeout: 180000 }, async () => {
  const template = JSON.parse(readFileSync(templateFile, 'utf8'));
  const instructions = template.contents.instructions;
  const index = instructions.findIndex((i) => i.type === 'dialogue');
  assert.ok(index >= 0);
  const made = await promise('AddManuscriptFromTemplate', 'Slash commands', JSON.stringify(template.featureConfig ?? {}),
    JSON.stringify(instructions));
  assert.equal(made.kind, '_promiseResolved', JSON.stringify(made));
  const id = made.data.id;
  const opened = await promise('OpenManuscript', id);
  assert.equal(opened.kind, '_promiseResolved', JSON.stringify(opened));

  const selected = await promise('UpdateCurrentManuscriptSelection', index);
  assert.equal(selected.kind, '_promiseResolved', JSON.stringify(selected));
  assertOffered(selected.data.inTransition, 'in');
  assertOffered(selected.data.outTransition, 'out');
  assert.equal(selected.data.inTransition.transitions[0].id, 0);

  const line = structuredClone(instructions[index]);
  line.parameters.text = { text: '/fadeinw 2.5 Good morning /old everyone /fadeoutb' };
  const updated = await promise('UpdateInstruction', JSON.stringify(line), index, false);
  assert.equal(updated.kind, '_promiseResolved', JSON.stringify(updated));
  assert.equal(updated.data.index, index);
  assert.deepEqual(updated.data.filter.selectedFilter, { id: 2, name: 'Black and White' });
  assert.deepEqual(updated.data.inTransition.selectedTransition, { id: 4, name: 'White', value: 2.5 });
  assert.deepEqual(updated.data.outTransition.selectedTransition, { id: 1, name: 'Black', value: 1 });

  // Stored as if the page had sent them; the line keeps its words.
  let stored = null;
  for (let i = 0; i < 50; i++) {
    stored = documentOf(session.dataDir, id)?.contents.instructions[index].parameters;
    if (stored?.filter?.id === 2) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(stored.filter, { name: '/old', id: 2 });
  assert.deepEqual(stored.inTransition, { name: '/fadeinw', id: 4, value: 2.5, type: 'in' });
  assert.deepEqual(stored.outTransition, { name: '/fadeoutb', id: 1, value: 1, type: 'out' });
  assert.equal(stored.text.text, line.parameters.text.text);

  assert.equal((await promise('CloseManuscript')).kind, '_promiseResolved');
  assert.doesNotMatch(session.program.stderr(), /No dialogue slash-command handler/);
});
