// The page's start: the two screens and the connection to the program.
import { call, describe } from './api.js';
import { $, say } from './ui.js';
import * as library from './library.js';
import * as editor from './editor.js';
import * as content from './content.js';
import * as settings from './settings.js';
import './store.js';

function show(screen) {
  const inEditor = screen === 'editor';
  $('library').hidden = inEditor;
  $('editor').hidden = !inEditor;
  $('nav-library').toggleAttribute('aria-current', !inEditor);
  $('nav-editor').toggleAttribute('aria-current', inEditor);
  if (inEditor) $('nav-library').removeAttribute('aria-current');
  else $('nav-editor').removeAttribute('aria-current');
  $('nav-editor').disabled = !editor.isOpen();
  document.documentElement.dataset.screen = screen;
  if (inEditor) editor.placePreview();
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
window.quorvanePage = { call, library, editor };
