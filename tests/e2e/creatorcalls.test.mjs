// The creator's 21 page calls through the real program, each with good and bad arguments: the
// answers the page gets, and that a refused call changed nothing.
import assert from 'node:assert/strict';
import { openCallingPage, test, useProgram } from './support.mjs';

let call, promise, page;

const session = useProgram('creatorcalls', async (s) => {
  ({ call, promise, page } = await openCallingPage(s.browser, s.program.address));
});

// A refused call of the bridge (wrong arguments) rejects the page's call itself.
async function refusedByBridge(name, ...args) {
  const outcome = await page.evaluate(async ([n, a]) => {
    try {
      await qv.call(n, ...a);
      return 'answered';
    } catch (e) {
      return 'refused: ' + (e && e.message ? e.message : e);
    }
  }, [name, args]);
  assert.match(outcome, /^refused/, `${name}(${JSON.stringify(args)}) ${outcome}`);
}

async function characters() {
  const listed = await promise('GetCharacters', 0);
  assert.equal(listed.kind, '_promiseResolved', JSON.stringify(listed));
  return listed.data.characters;
}

function refusedWithMessage(answer, what) {
  assert.equal(answer.kind, '_promiseRejected', `${what}: ${JSON.stringify(answer)}`);
  assert.equal(typeof answer.data.message, 'string', `${what} says why: ${JSON.stringify(answer)}`);
  assert.ok(answer.data.message.length > 0);
}

test('the catalogue calls', { timeout: 180000 }, async () => {
  const ready = await promise('ContentReady');
  assert.equal(ready.kind, '_promiseResolved', JSON.stringify(ready));
  assert.deepEqual(ready.data, {});
  await refusedByBridge('ContentReady', 'extra');

  const creatorData = await promise('GetCharacterCreatorData');
  assert.equal(creatorData.kind, '_promiseResolved');
  const viewNames = creatorData.data.views.map((v) => v.name);
  for (const name of ['Head', 'Hair', 'Top', 'Bottom', 'Shoes']) assert.ok(viewNames.includes(name), `${name} in ${viewNames}`);
  assert.ok(Array.isArray(creatorData.data.sets));

  const heads = await promise('GetCharacterCreatorViewData', 'head', 'male');
  assert.equal(heads.kind, '_promiseResolved');
  assert.ok(heads.data.items.length > 0);
  assert.ok(heads.data.items.every((item) => typeof item.id === 'string' && item.icons));
  // An unknown category has no items; a missing argument is refused.
  const none = await promise('GetCharacterCreatorViewData', 'no-such-part', 'male');
  assert.equal(none.kind, '_promiseResolved');
  assert.deepEqual(none.data.items, []);
  await refusedByBridge('GetCharacterCreatorViewData', 'head');

  for (const gender of ['male', 'female', 'random']) {
    const made = await promise('CreateNewCharacter', gender);
    assert.equal(made.kind, '_promiseResolved', `${gender}: ${JSON.stringify(made)}`);
    assert.match(made.data.id, /^[0-9a-f-]{36}$/);
    assert.ok(made.data.definition && made.data.definition.head, JSON.stringify(made.data));
    assert.ok(made.data.backgroundColor, 'the stage colour goes into the template');
  }
  refusedWithMessage(await promise('CreateNewCharacter', 'dragon'), 'an unknown gender');
  await refusedByBridge('CreateNewCharacter', 3);

  // Validation: a template whose items are all there, and one with a missing item.
  const made = (await promise('CreateNewCharacter', 'female')).data;
  const fine = await promise('ValidateCharacterTemplate', JSON.stringify(made));
  assert.equal(fine.kind, '_promiseResolved', JSON.stringify(fine));
  assert.deepEqual(fine.data, { status: 'success', missingItems: [] });
  const broken = structuredClone(made);
  broken.definition.top = { id: 'model.female.top.not-installed' };
  broken.definition.hair = { id: 'model.female.hair.1empty' };
  const lacking = await promise('ValidateCharacterTemplate', JSON.stringify(broken));
  assert.equal(lacking.kind, '_promiseRejected');
  assert.deepEqual(lacking.data, { status: 'failure', missingItems: ['model.female.top.not-installed'] });
  refusedWithMessage(await promise('ValidateCharacterTemplate', 'not json'), 'a template that is not JSON');
  const unknown = await promise('ValidateCharacter', 'no-such-character');
  assert.equal(unknown.kind, '_promiseResolved');
  await refusedByBridge('ValidateCharacter');
});

test('the library calls refuse unknown characters and change nothing', { timeout: 180000 }, async () => {
  const before = await characters();
  assert.equal(await call('DeleteCharacter', 'no-such-character'), false);
  assert.equal(await call('DeleteCharacter', ''), false);
  assert.equal(await call('RenameCharacter', 'no-such-character', 'Name'), false);
  refusedWithMessage(await promise('CopyCharacter', 'no-such-character', 'Copy'), 'copying an unknown character');
  await refusedByBridge('DeleteCharacter', 1);
  await refusedByBridge('RenameCharacter', 'id');
  await refusedByBridge('CopyCharacter', 'id');
  assert.deepEqual(await characters(), before);
  // Another store mode has no store.
  refusedWithMessage(await promise('GetCharacters', 7), 'an unknown store mode');
  await refusedByBridge('GetCharacters', 'zero');
  const drive = await promise('GetCharacters', 1);
  assert.equal(drive.kind, '_promiseResolved', 'without the drive the local characters are listed');
  assert.deepEqual(drive.data.characters, before);
});

test('the stage calls and the creator window', { timeout: 180000 }, async () => {
  const prepared = await promise('PrepareCustomCharacter');
  assert.deepEqual(prepared, { kind: '_promiseResolved', data: {} });

  const shown = await promise('ShowCharacterCreatorWindow');
  assert.equal(shown.kind, '_promiseResolved', JSON.stringify(shown));
  assert.deepEqual(shown.data, {});
  refusedWithMessage(await promise('ShowCharacterCreatorWindow'), 'showing twice');

  // The camera and the zoom answer nothing; wrong arguments are refused.
  assert.equal(await call('ChangeCharacterCreatorView', 'Top', true), null);
  assert.equal(await call('ChangeCharacterCreatorView', 'no-such-view', false), null);
  assert.equal(await call('ChangeCharacterCreatorCameraPosition', 0.5, false), null);
  await refusedByBridge('ChangeCharacterCreatorView', 'Top');
  await refusedByBridge('ChangeCharacterCreatorCameraPosition', 'far', true);

  // No character is open: the backdrop takes the colour, the call is refused.
  refusedWithMessage(await promise('SetBackgroundColor', 0.2, 0.4, 0.6, 1), 'a backdrop colour without a character');
  await refusedByBridge('SetBackgroundColor', 0.2, 0.4);
  const made = (await promise('CreateNewCharacter', 'male')).data;
  for (const [key, value] of Object.entries({ r: 0.2, g: 0.4, b: 0.6, a: 1 })) {
    assert.ok(Math.abs(made.backgroundColor[key] - value) < 1e-6, JSON.stringify(made.backgroundColor));
  }

  refusedWithMessage(await promise('UpdateActiveCharacter', JSON.stringify(made)), 'an edit without a character');
  refusedWithMessage(await promise('UpdateActiveCharacter', '{'), 'an edit that is not JSON');
  refusedWithMessage(await promise('LoadCharacter', ''), 'loading nothing');
  refusedWithMessage(await promise('LoadCharacter', '[1]'), 'loading a template that is no object');
  const animation = await promise('SetCharacterAnimation', 'wave');
  assert.equal(animation.kind, '_promiseResolved');
  assert.deepEqual(animation.data, { status: 'failure' }, 'no character to animate');
  await refusedByBridge('SetCharacterAnimation');

  const hidden = await promise('HideCharacterCreatorWindow');
  assert.equal(hidden.kind, '_promiseRejected', JSON.stringify(hidden));
  assert.equal(hidden.data.status, 'nobake');
  const again = await promise('HideCharacterCreatorWindow');
  assert.equal(again.kind, '_promiseRejected');
  // Loading after leaving is refused until the creator is shown again.
  refusedWithMessage(await promise('LoadCharacter', JSON.stringify(made)), 'loading after leaving');
});

test('the avatar platform calls', { timeout: 120000 }, async () => {
  const noAnswer = await promise('CheckDovinaTemplateForUpdates', 'avatar-1', null);
  assert.deepEqual(noAnswer, { kind: '_promiseRejected', data: { hasChanged: false } });
  const unknown = await promise('CheckDovinaTemplateForUpdates', 'avatar-1', JSON.stringify({ character: { modified: 3 } }));
  assert.deepEqual(unknown, { kind: '_promiseRejected', data: { hasChanged: false } });
  await refusedByBridge('CheckDovinaTemplateForUpdates', 'avatar-1', 5);
  refusedWithMessage(await promise('ImportDovinaCharacter', 'key', 'not json', ''), 'an avatar that is not JSON');
  await refusedByBridge('ImportDovinaCharacter', 'key', '{}');
  const before = await characters();
  const imported = await promise('ImportDovinaCharacter', 'key', JSON.stringify({ characterId: 'avatar-2', IsMale: true }), '');
  assert.ok(['_promiseResolved', '_promiseRejected'].includes(imported.kind), JSON.stringify(imported));
  if (imported.kind === '_promiseRejected') {
    assert.equal(typeof imported.data.message, 'string');
    assert.deepEqual(await characters(), before, 'a refused import adds nothing');
  }
});
