// The creator screen: the saved characters with their thumbnails, a new character by gender or at
// random, the item views with their icons and colours, the stage (dragged to turn the character),
// name and voice, and saving on the way out; a character imported from the avatar platform by its
// code. Every refused call shows the program's message.
import { call, describe, send } from './api.js';
import { $, el, run, say, askName } from './ui.js';

let data = null;        // {"views", "sets"} of the catalogue
let characters = [];    // saved templates
let current = null;     // the template open on the stage
let stageShown = false;
let activeView = null;
const itemsCache = new Map();

export function isEditing() {
  return current !== null;
}

export function currentTemplate() {
  return current;
}

export function init() {
  for (const [id, gender] of [['new-female', 'female'], ['new-male', 'male'], ['new-random', 'random']]) {
    $(id).addEventListener('click', (event) => newCharacter(event.currentTarget, gender));
  }
  $('dovina-import').addEventListener('submit', (event) => {
    event.preventDefault();
    importFromPlatform($('dovina-import-button'));
  });
  $('creator-save').addEventListener('click', (event) => saveAndLeave(event.currentTarget));
  $('creator-name').addEventListener('change', () => {
    if (!current) return;
    const name = $('creator-name').value.trim();
    if (!name) return;
    current.name = name;
    apply();
  });
  $('creator-backdrop').addEventListener('input', (event) => setBackdrop(event.currentTarget.value));
  $('creator-zoom').addEventListener('input', (event) => {
    send('ChangeCharacterCreatorCameraPosition', Number(event.currentTarget.value), false);
  });
  new ResizeObserver(() => placeStage()).observe($('creator-stage'));
  window.addEventListener('resize', () => placeStage());
  qv.on('SetCharacterThumbnail', (id, icon) => {
    const img = document.querySelector(`#characters img[data-id="${CSS.escape(String(id))}"]`);
    if (img && icon) img.src = thumbnailAddress(String(icon));
  });
}

// The screen is entered: the stage is shown and the saved characters listed.
export async function enter() {
  say('creator-state', 'Opening the creator…', 'loading');
  try {
    if (!data) data = await call('GetCharacterCreatorData');
    if (!stageShown) {
      await call('ShowCharacterCreatorWindow');
      stageShown = true;
    }
    placeStage();
    await refresh();
    renderViews();
    say('creator-state', current ? '' : 'Make a new character or edit a saved one.');
  } catch (e) {
    say('creator-state', describe(e) || 'The creator is not available', 'failure');
  }
}

// The screen is left without saving: the stage comes down (a character open is saved as it is).
export async function leave() {
  if (!stageShown) return;
  stageShown = false;
  current = null;
  renderEditor();
  try {
    await call('HideCharacterCreatorWindow');
  } catch {
    // "nobake": nothing was open.
  }
}

export async function refresh() {
  const answer = await call('GetCharacters', 0);
  characters = answer && Array.isArray(answer.characters) ? answer.characters : [];
  renderList();
}

export function list() {
  return characters;
}

function thumbnailAddress(icon) {
  // The template names its thumbnail from the page folder's root; the page's own address starts
  // with the run's token, so the address stays relative.
  return icon.replace(/^\/+/, '');
}

function renderList() {
  const host = $('characters');
  host.replaceChildren();
  for (const c of characters) host.append(characterCard(c));
  if (!characters.length) host.append(el('li', { className: 'state' }, 'No characters yet.'));
}

// The program fetches the platform's description for the code, then saves it as a character.
function importFromPlatform(button) {
  const code = $('dovina-code').value.trim();
  if (!code) {
    say('creator-state', 'Give the character\'s code on the avatar platform', 'failure');
    return undefined;
  }
  let name = code;
  return run(button, 'creator-state', async () => {
    const answer = await call('GetDovinaCharacter', code);
    const character = answer && answer.character;
    // The platform's picture of her, beside her description.
    const thumbnail = answer && typeof answer.thumbnail === 'string' ? answer.thumbnail : '';
    const saved = await call('ImportDovinaCharacter', code, JSON.stringify(character), thumbnail);
    if (saved && typeof saved.name === 'string' && saved.name) name = saved.name;
    $('dovina-code').value = '';
    await refresh();
  }).then((result) => {
    if ($('creator-state').dataset.kind !== 'failure') say('creator-state', `Imported ${name} from the avatar platform`, 'success');
    return result;
  });
}

const isPlatformCharacter = (c) => c && c.type === 'Dovina';

function characterCard(c) {
  const state = el('p', { className: 'state', 'aria-live': 'polite' });
  const platform = isPlatformCharacter(c);
  const img = el('img', { alt: '', dataset: { id: c.id } });
  if (typeof c.icon === 'string' && c.icon) img.src = thumbnailAddress(c.icon);
  img.addEventListener('error', () => img.removeAttribute('src'), { once: true });
  return el('li', { className: 'card character', dataset: { id: c.id } },
    img,
    el('div', { className: 'body' },
      el('strong', { className: 'name' }, c.name || c.id),
      platform && el('span', { className: 'tag' }, 'avatar platform'),
      el('div', { className: 'actions' },
        // The creator's items do not dress a platform avatar: it is edited on the platform.
        !platform && el('button', { type: 'button', onclick: (e) => edit(e.currentTarget, state, c) }, 'Edit'),
        el('button', { type: 'button', onclick: (e) => rename(e.currentTarget, state, c) }, 'Rename'),
        !platform && el('button', { type: 'button', onclick: (e) => copy(e.currentTarget, state, c) }, 'Copy'),
        el('button', { type: 'button', onclick: (e) => remove(e.currentTarget, state, c) }, 'Delete')),
      state));
}

async function ensureStage() {
  if (stageShown) return;
  await call('ShowCharacterCreatorWindow');
  stageShown = true;
  placeStage();
}

async function open(template) {
  await ensureStage();
  const loaded = await call('LoadCharacter', JSON.stringify(template));
  current = loaded && typeof loaded === 'object' ? loaded : template;
  send('ChangeCharacterCreatorView', 'Start', true);
  renderEditor();
  placeStage();
}

function newCharacter(button, gender) {
  return run(button, 'creator-state', async () => {
    // The new template takes the backdrop's colour: the one the colour field shows.
    await setBackdrop($('creator-backdrop').value, { quiet: true });
    const template = await call('CreateNewCharacter', gender);
    await open(template);
  }, { done: 'A new character is on the stage' });
}

function edit(button, state, c) {
  return run(button, state, () => open(c));
}

function rename(button, state, c) {
  return run(button, state, async () => {
    const name = await askName('Rename the character', c.name || '');
    if (!name) return;
    const renamed = await call('RenameCharacter', c.id, name);
    if (renamed !== true) throw new Error('The character could not be renamed');
    await refresh();
    // The open character takes its new name, so that its next edit keeps it.
    const listed = characters.find((other) => other.id === c.id);
    if (current && current.id === c.id && listed) {
      Object.assign(current, { name: listed.name, icon: listed.icon });
      $('creator-name').value = current.name || '';
    }
  });
}

function copy(button, state, c) {
  return run(button, state, async () => {
    const name = await askName('Name of the copy', `${c.name || ''} (copy)`);
    if (!name) return;
    await call('CopyCharacter', c.id, name);
    await refresh();
  });
}

function remove(button, state, c) {
  return run(button, state, async () => {
    const removed = await call('DeleteCharacter', c.id);
    if (removed !== true) throw new Error('The character could not be deleted');
    // The program closed it if it was open.
    if (current && current.id === c.id) {
      current = null;
      renderEditor();
    }
    await refresh();
  });
}

// ---- editing ----

async function apply() {
  if (!current) return;
  say('creator-state', 'Updating…', 'loading');
  try {
    current = await call('UpdateActiveCharacter', JSON.stringify(current));
    say('creator-state', '');
  } catch (e) {
    say('creator-state', describe(e) || 'The character could not be updated', 'failure');
  }
  renderSelection();
}

// Without an open character the backdrop still takes the colour; quiet leaves that refusal unsaid.
async function setBackdrop(hex, { quiet = false } = {}) {
  const n = parseInt(hex.slice(1), 16);
  const [r, g, b] = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((v) => v / 255);
  try {
    const changed = await call('SetBackgroundColor', r, g, b, 1);
    if (changed && typeof changed === 'object') current = changed;
    if (!quiet) say('creator-state', '');
  } catch (e) {
    if (!quiet) say('creator-state', describe(e) || 'The backdrop could not be changed', 'failure');
  }
}

function views() {
  return data && Array.isArray(data.views) ? data.views.filter((v) => v.displaytype !== 'hidden') : [];
}

function renderViews() {
  const tabs = $('creator-views');
  tabs.replaceChildren();
  for (const v of views()) {
    tabs.append(el('button', {
      type: 'button',
      role: 'tab',
      dataset: { view: v.name },
      'aria-selected': v.name === activeView ? 'true' : 'false',
      onclick: () => showView(v.name),
    }, v.name));
  }
}

async function itemsOf(category) {
  const gender = current && current.gender === 'female' ? 'female' : 'male';
  const key = `${category}/${gender}`;
  if (!itemsCache.has(key)) {
    const answer = await call('GetCharacterCreatorViewData', category, gender);
    itemsCache.set(key, answer && Array.isArray(answer.items) ? answer.items : []);
  }
  return itemsCache.get(key);
}

async function showView(name) {
  activeView = name;
  renderViews();
  send('ChangeCharacterCreatorView', name, false);
  const view = views().find((v) => v.name === name);
  const host = $('creator-items');
  host.replaceChildren();
  if (!view) return;
  try {
    for (const category of view.categories || []) {
      const items = await itemsOf(category);
      host.append(el('h3', {}, category), itemGrid(category, items));
    }
    renderSelection();
  } catch (e) {
    say('creator-state', describe(e) || 'The items could not be listed', 'failure');
  }
}

function firstIcon(icons) {
  if (!icons || typeof icons !== 'object') return '';
  const values = Object.values(icons);
  return typeof values[0] === 'string' ? values[0] : '';
}

function itemGrid(category, items) {
  const grid = el('div', { className: 'items', role: 'listbox', 'aria-label': category, dataset: { category } });
  for (const item of items) {
    const icon = firstIcon(item.icons);
    // A voice is named by its title and language; other items by the last part of their id.
    const label = typeof item.title === 'string' && item.title ? item.title : item.id.split('.').slice(-1)[0];
    const language = typeof item.language === 'string' ? item.language : '';
    const button = el('button', {
      type: 'button',
      className: 'item',
      role: 'option',
      title: item.id,
      dataset: { item: item.id, category },
      onclick: () => choose(category, item, null),
    }, icon ? el('img', { src: icon, alt: '' }) : null, el('span', {}, label),
    language ? el('span', { className: 'language' }, language) : null);
    grid.append(button);
    const colours = (item.variations || []).filter((v) => v && v.id);
    if (colours.length) {
      const row = el('div', { className: 'colours', role: 'group', 'aria-label': `${label} colours`, dataset: { item: item.id } });
      for (const v of colours) {
        const swatch = firstIcon(v.icon);
        row.append(el('button', {
          type: 'button',
          className: 'colour',
          title: v.id,
          dataset: { variation: v.id, item: item.id, category },
          onclick: () => choose(category, item, v.id),
        }, swatch ? el('img', { src: swatch, alt: v.id }) : v.id));
      }
      grid.append(row);
    }
  }
  return grid;
}

function choose(category, item, variation) {
  if (!current) {
    say('creator-state', 'Make or open a character first.', 'failure');
    return;
  }
  const definition = current.definition && typeof current.definition === 'object' ? current.definition : {};
  const entry = { ...(definition[category] || {}), id: item.id };
  if (variation) entry.variation = variation;
  else if (!entry.variation || definition[category]?.id !== item.id) {
    const first = (item.variations || [])[0];
    if (first && first.id) entry.variation = first.id;
    else delete entry.variation;
  }
  current.definition = { ...definition, [category]: entry };
  apply();
}

function renderSelection() {
  const definition = current && current.definition ? current.definition : {};
  for (const button of document.querySelectorAll('#creator-items .item')) {
    const chosen = definition[button.dataset.category];
    button.setAttribute('aria-selected', chosen && chosen.id === button.dataset.item ? 'true' : 'false');
  }
  for (const button of document.querySelectorAll('#creator-items .colour')) {
    const chosen = definition[button.dataset.category];
    button.setAttribute('aria-pressed', chosen && chosen.id === button.dataset.item && chosen.variation === button.dataset.variation ? 'true' : 'false');
  }
}

function renderEditor() {
  $('creator-editor').hidden = !current;
  if (!current) return;
  $('creator-name').value = current.name || '';
  if (!activeView && views().length) showView(views()[0].name);
  else renderSelection();
}

function saveAndLeave(button) {
  return run(button, 'creator-state', async () => {
    if (!current) throw new Error('No character is open');
    const name = $('creator-name').value.trim();
    if (name && name !== current.name) {
      current.name = name;
      current = await call('UpdateActiveCharacter', JSON.stringify(current));
    }
    current = null;
    renderEditor();
    stageShown = false;
    await call('HideCharacterCreatorWindow');
    await refresh();
    await ensureStage();
  }, { done: 'Saved' });
}

// The stage follows the area the screen leaves for it, in fractions of the window.
export function placeStage() {
  if ($('creator').hidden || !stageShown) return;
  const r = $('creator-stage').getBoundingClientRect();
  const w = window.innerWidth || 1;
  const h = window.innerHeight || 1;
  if (r.width < 2 || r.height < 2) return;
  send('ResizePreviewWindow', r.left / w, r.top / h, r.width / w, r.height / h);
}
