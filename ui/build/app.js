// The page's start: the two screens and the connection to the program.
import { call, describe } from './api.js';
import { $, say } from './ui.js';
import * as library from './library.js';
import * as editor from './editor.js';
import * as content from './content.js';
import * as creator from './creator.js';
import * as settings from './settings.js';
import './store.js';

function show(screen) {
  const inEditor = screen === 'editor';
  const inCreator = screen === 'creator';
  const wasCreator = document.documentElement.dataset.screen === 'creator';
  $('library').hidden = screen !== 'library';
  $('editor').hidden = !inEditor;
  $('creator').hidden = !inCreator;
  for (const [id, name] of [['nav-library', 'library'], ['nav-editor', 'editor'], ['nav-creator', 'creator']]) {
    if (name === screen) $(id).setAttribute('aria-current', 'page');
    else $(id).removeAttribute('aria-current');
  }
  $('nav-editor').disabled = !editor.isOpen();
  // The creator takes the stage: a manuscript open in the editor keeps it until then.
  $('nav-creator').disabled = editor.isOpen();
  document.documentElement.dataset.screen = screen;
  if (inEditor) editor.placePreview();
  if (inCreator && !wasCreator) creator.enter();
  if (!inCreator && wasCreator) creator.leave();
}

async function openManuscript(id, name) {
  say('library-state', `Opening “${name || id}”…`, 'loading');
  try {
    await editor.open(id, name);
    show('editor');
    say('library-state', '');
  } catch (e) {
    say('library-state', describe(e) || 'Could not open the manuscript', 'failure');
  }
}

// A long manuscript takes a while to open: the library's state line counts it up.
qv.on('ManuscriptOpenProgress', (done, total) => {
  if (Number(total) > 0 && !$('library').hidden) {
    say('library-state', `Opening… ${Math.floor((Number(done) * 100) / Number(total))} %`, 'loading');
  }
});

// A character edited in the creator and not yet baked is baked before the manuscript opens.
qv.on('CharacterBakeProgress', (name, state) => {
  const line = $('library').hidden ? 'editor-state' : 'library-state';
  if (state === 'baking') say(line, `Baking the character ${name} for the film…`, 'loading');
  else if (state === 'baked') say(line, `The character ${name} is baked; opening…`, 'loading');
});

library.init({ open: openManuscript });
editor.init({
  closed: () => {
    show('library');
    return library.refresh();
  },
});
$('nav-library').addEventListener('click', () => {
  show('library');
  // The recording goes on in the background; the library line says how far it is.
  if (editor.isRecording()) say('library-state', 'A film is being recorded in the editor; it goes on while you are here.', 'loading');
});
$('nav-editor').addEventListener('click', () => show('editor'));
$('nav-creator').addEventListener('click', () => show('creator'));
creator.init();
window.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && !document.querySelector('dialog[open]') && editor.isOpen() && !$('editor').hidden) {
    $('stop').disabled || $('stop').click();
  }
});

show('library');
qv.ready.then(() => qv.call('UIInitialized')).then(() => {
  $('status').textContent = 'initialized';
  document.documentElement.dataset.appState = 'ready';
  settings.load();
  library.refresh();
  content.load().catch((e) => say('library-state', 'The content catalogue is not available: ' + describe(e), 'failure'));
}, (error) => {
  $('status').textContent = 'failed: ' + error;
  document.documentElement.dataset.appState = 'failed';
});

// For the program's browser tests and for debugging from the console.
window.quorvanePage = { call, library, editor, creator };
