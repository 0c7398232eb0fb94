// The library screen: the user's manuscripts (the built-in templates are copied among them).
import { call } from './api.js';
import { instructionsOf, exportTo } from './editor.js';
import { $, el, run, say, askName, formatSeconds } from './ui.js';

let onOpen = () => {};
let manuscripts = [];

export function init({ open }) {
  onOpen = open;
  $('new-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const name = $('new-name').value.trim();
    if (!name) return;
    run($('new-manuscript'), 'library-state', async () => {
      const doc = await call('AddManuscript', name);
      $('new-name').value = '';
      await refresh();
      if (doc && doc.id) onOpen(doc.id, doc.name);
    }, { done: `Created “${name}”` });
  });
  $('import-package').addEventListener('click', (event) => {
    run(event.currentTarget, 'library-state', async () => {
      await call('ImportManuscript');
      await refresh();
    }, { done: 'Imported' });
  });
}

export async function refresh() {
  say('library-state', 'Loading your manuscripts…', 'loading');
  try {
    const answer = await call('GetManuscripts', 0);
    manuscripts = (answer && Array.isArray(answer.manuscripts)) ? answer.manuscripts : [];
    render();
    say('library-state', manuscripts.length ? '' : 'No manuscripts yet: make one above.');
  } catch (e) {
    say('library-state', 'Could not list the manuscripts: ' + e.message, 'failure');
  }
}

export function list() {
  return manuscripts;
}

function isTemplate(m) {
  return typeof m.id === 'string' && m.id.startsWith('template.');
}

function render() {
  const host = $('manuscripts');
  host.replaceChildren();
  const sorted = [...manuscripts].sort((a, b) => String(b.dateUpdated || '').localeCompare(String(a.dateUpdated || '')));
  for (const m of sorted) host.append(card(m));
}

function thumbnailOf(m) {
  // The header names the thumbnail from the page folder's root; the page's own address starts
  // with the run's token, so the address stays relative.
  if (typeof m.thumbnail === 'string' && m.thumbnail.includes('manuscriptThumb/')) {
    return m.thumbnail.replace(/^\/+/, '');
  }
  return 'manuscriptThumb/' + encodeURIComponent(m.id) + '.png';
}

function card(m) {
  const state = el('p', { className: 'state', 'aria-live': 'polite' });
  const name = m.name || m.id;
  const seconds = Number(m.lengthSeconds) > 1000 ? Number(m.lengthSeconds) / 1000 : Number(m.lengthSeconds);
  const img = el('img', { src: thumbnailOf(m), alt: '', loading: 'lazy' });
  img.addEventListener('error', () => { img.removeAttribute('src'); }, { once: true });
  const actions = [
    el('button', { type: 'button', onclick: () => onOpen(m.id, name) }, 'Open'),
  ];
  if (isTemplate(m)) {
    actions.push(el('button', {
      type: 'button',
      onclick: (event) => fromTemplate(event.currentTarget, state, m),
    }, 'Use as template'));
  }
  actions.push(
    el('button', { type: 'button', onclick: (event) => rename(event.currentTarget, state, m) }, 'Rename'),
    el('button', {
      type: 'button',
      onclick: (event) => run(event.currentTarget, state, async () => {
        await call('DuplicateManuscript', m.id);
        await refresh();
      }, { done: 'Duplicated' }),
    }, 'Duplicate'),
    el('button', {
      type: 'button',
      onclick: (event) => exportTo(event.currentTarget, state, 'ExportManuscript', m.id, 'Package'),
    }, 'Export'),
    el('button', {
      type: 'button',
      onclick: (event) => exportTo(event.currentTarget, state, 'ExportPDF', m.id, 'Script'),
    }, 'PDF'),
    el('button', { type: 'button', onclick: (event) => remove(event.currentTarget, state, m) }, 'Delete'),
  );
  return el('li', { className: 'card', dataset: { id: m.id } },
    img,
    el('div', { className: 'body' },
      el('strong', {}, name),
      isTemplate(m) ? el('span', { className: 'template' }, 'Template') : null,
      el('span', { className: 'meta' }, `${formatSeconds(seconds)} · ${m.dateUpdated || ''}`),
      el('div', { className: 'actions' }, actions),
      state));
}

async function fromTemplate(button, state, m) {
  const name = await askName('Name of the new manuscript', (m.name || '') + ' (mine)');
  if (!name) return;
  await run(button, state, async () => {
    let prepared;
    try {
      prepared = await call('ValidateManuscript', m.id);
    } catch (e) {
      // A template with missing content still gives its instructions.
      prepared = e.data;
      if (!prepared || !prepared.instructions) throw e;
    }
    // The template's id: its recorded and imported sounds and its pictures come along.
    const doc = await call('AddManuscriptFromTemplate', name,
      JSON.stringify(prepared.featureConfig || {}), JSON.stringify(instructionsOf(prepared)), m.id);
    await refresh();
    if (doc && doc.id) onOpen(doc.id, doc.name);
  }, { done: `Created “${name}”` });
}

async function rename(button, state, m) {
  const name = await askName('Rename manuscript', m.name || '');
  if (!name || name === m.name) return;
  await run(button, state, async () => {
    await call('RenameManuscript', m.id, name);
    await refresh();
  }, { done: 'Renamed' });
}

async function remove(button, state, m) {
  if (!window.confirm(`Delete “${m.name || m.id}”? This cannot be undone.`)) return;
  await run(button, state, async () => {
    await call('RemoveManuscript', m.id);
    await refresh();
  });
}
