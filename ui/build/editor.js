// The editor: the open manuscript's instructions, the preview with its transport, settings,
// recording and exports.
import { call, send, describe } from './api.js';
import { $, el, run, say, formatSeconds } from './ui.js';
import * as content from './content.js';
import * as forms from './forms.js';
import * as settings from './settings.js';

// playing: the program plays the manuscript; recording: a film is being recorded; filmWaiting: a
// recorded film waits to be saved or discarded (the program refuses playing and recording until
// then); cancelling / leaving: the user cancelled the recording, or left the editor while it ran.
const doc = {
  id: '', name: '', instructions: [], selected: 0, playing: false, recording: false, filmWaiting: false,
  cancelling: false, leaving: false,
};
let onClosed = () => {};
let playClock = null;
let lengthMs = 0;

export function init({ closed }) {
  onClosed = closed;
  $('close-manuscript').addEventListener('click', (event) => close(event.currentTarget));
  $('add-instruction').addEventListener('click', () => openDialog(null, $('add-kind').value));
  $('play').addEventListener('click', (event) => play(event.currentTarget));
  $('stop').addEventListener('click', () => stop());
  $('record-film').addEventListener('click', (event) => recordFilm(event.currentTarget));
  $('cancel-recording').addEventListener('click', (event) => cancelRecording(event.currentTarget));
  $('export-gif').addEventListener('click', async (event) => {
    await run(event.currentTarget, 'export-state', () => call('ExportGIF', doc.selected), { done: 'Animated picture saved in the films folder' });
    updateControls();
  });
  $('export-pdf').addEventListener('click', (event) => exportTo(event.currentTarget, 'export-state', 'ExportPDF', doc.id, 'Script'));
  $('export-package').addEventListener('click', (event) =>
    exportTo(event.currentTarget, 'export-state', 'ExportManuscript', doc.id, 'Package'));
  $('grab-frame').addEventListener('click', (event) => grabFrame(event.currentTarget));
  $('aspect').addEventListener('change', (event) =>
    run(null, 'editor-state', () => call('SetAspectRatio', Number(event.target.value)), { done: 'Aspect ratio set' }));
  $('subtitles').addEventListener('change', (event) => {
    const v = event.target.value;
    settings.set('subtitles', v);
    run(null, 'editor-state', () => applySubtitles(v), { done: v === 'off' ? 'Subtitles off' : 'Subtitles on' });
  });
  $('watermark').addEventListener('change', () => applyWatermark());
  $('resolution').addEventListener('change', (event) => {
    const [w, h] = event.target.value.split('x').map(Number);
    settings.set('filmSize', event.target.value);
    run(null, 'editor-state', () => call('SetRecordingResolution', w, h), { done: `Films are ${w} × ${h}` });
  });
  $('watermark').checked = false;
  $('instruction-dialog').addEventListener('close', () => placePreview());

  qv.on('UpdateManuscriptSelection', (index) => {
    const i = Number(index);
    if (Number.isInteger(i)) select(i, { local: true });
  });
  qv.on('StopManuscriptPlaying', () => {
    if (doc.playing) say('transport-state', 'Stopped');
    playingChanged(false);
  });
  qv.on('RecordingFallback', (reason) => {
    if (!doc.recording) return;
    say('editor-state', `The film is being made in the editor itself, which takes longer: ${reason}`, 'failure');
  });
  qv.on('RenderProgress', (text) => {
    // A late report of a recording that already ended or was left says nothing.
    if (!doc.recording) return;
    let progress = 0;
    try { progress = Number(JSON.parse(text).progress) || 0; } catch { /* keeps 0 */ }
    const bar = $('render-progress');
    bar.hidden = false;
    bar.value = progress;
    const percent = `${Math.round(progress * 100)} %`;
    tell(`Recording… ${percent}`, 'loading', `A film is being recorded in the editor… ${percent}`);
  });

  new ResizeObserver(() => placePreview()).observe($('preview'));
  window.addEventListener('resize', () => placePreview());
  // The preview moves with the page when it scrolls (at phone sizes the page is taller than the window).
  window.addEventListener('scroll', () => placePreview(), { passive: true });
}

// The program draws the watermark only while the box is checked.
function applyWatermark() {
  return send('SetWaterMark', $('watermark').checked ? JSON.stringify({ x: 0.02, y: 0.02, size: 0.12 }) : '');
}

// The subtitle mode of the select ("off", or the program's mode number) given to the program.
function applySubtitles(value) {
  return value === 'off' ? call('DisableSubtitles') : call('EnableSubtitles', Number(value));
}

export function isOpen() {
  return Boolean(doc.id);
}

export function isRecording() {
  return doc.recording;
}

// The export line, and the library's while the editor is out of sight: what a recording says
// must reach the user wherever they are.
function tell(text, kind = '', inLibrary = text) {
  say('export-state', text, kind);
  if ($('editor').hidden && isOpen()) say('library-state', inLibrary, kind);
}

// What may be pressed follows what the program is doing: one playback at a time, no playback or
// second recording while a film is recorded or waits, and the film's size and frame stay as the
// recording started.
function updateControls() {
  const busy = doc.playing || doc.recording || doc.filmWaiting;
  $('play').disabled = busy || !doc.instructions.length;
  $('stop').disabled = !doc.playing;
  $('record-film').disabled = busy || !doc.instructions.length;
  $('export-gif').disabled = busy || !doc.instructions.length;
  $('grab-frame').disabled = doc.recording;
  $('resolution').disabled = doc.recording;
  $('aspect').disabled = doc.recording;
  $('cancel-recording').hidden = !doc.recording;
}

// A plain file name from the manuscript's name.
function fileNameOf(name) {
  const clean = String(name || '').replace(/[\\/:*?"<>|\u0000-\u001f]+/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 80);
  return clean || 'quorvane';
}

// Exports that write a file say where it went.
export async function exportTo(button, stateLine, name, id, what) {
  const result = await run(button, stateLine, () => call(name, id));
  if (result !== undefined) {
    // A file waiting in the program's cache for the browser's download is named without its folder.
    const path = result && result.path ? String(result.path) : '';
    const shown = path.includes('/FileDialogs/') ? `${path.split('/').pop()}, among your downloads` : path;
    say(stateLine, shown ? `${what} saved as ${shown}` : `${what} saved`, 'success');
  }
  return result;
}

// A validation answer's lines: "instructions" is the manuscript's page form,
// {"selectedIndex", "instructions": [...]}.
export function instructionsOf(prepared) {
  const form = prepared && prepared.instructions;
  if (Array.isArray(form)) return form;
  return form && Array.isArray(form.instructions) ? form.instructions : [];
}

// What the open manuscript could not load (an actor given up, say): said until the next opening.
let loadWarnings = [];
function showLoadWarnings(list) {
  loadWarnings = list;
  const node = $('load-warnings');
  node.hidden = !list.length;
  say(node, list.join(' '), list.length ? 'failure' : '');
}
qv.on('ManuscriptLoadWarning', (message) => {
  const text = String(message || '');
  if (!text || loadWarnings.includes(text)) return;
  showLoadWarnings([...loadWarnings, text]);
  if (!$('library').hidden) say('library-state', text, 'failure');
});

// Checks the manuscript, opens it and shows it.
export async function open(id, name) {
  showLoadWarnings([]);
  say('editor-state', 'Opening…', 'loading');
  let prepared;
  try {
    prepared = await call('ValidateManuscript', id);
  } catch (e) {
    const data = e.data || {};
    const missing = Array.isArray(data.missingContent) && data.missingContent.length
      ? ' Missing: ' + data.missingContent.join(', ') : '';
    throw new Error('This manuscript cannot be opened.' + missing);
  }
  await content.load().catch(() => null);
  try {
    await call('OpenManuscript', id);
  } catch (e) {
    const data = e.data || {};
    throw new Error(data.status === 'invalid' ? 'This manuscript could not be opened.' : e.message);
  }
  doc.id = id;
  Object.assign(doc, { playing: false, recording: false, filmWaiting: false, cancelling: false, leaving: false });
  doc.name = name || id;
  doc.instructions = instructionsOf(prepared);
  doc.selected = 0;
  $('editor-title').textContent = doc.name;
  $('aspect').value = String(prepared.aspectRatio ?? 0);
  await refreshLength();
  const size = settings.get('filmSize', '');
  if (size && size !== $('resolution').value && [...$('resolution').options].some((o) => o.value === size)) {
    $('resolution').value = size;
    const [w, h] = size.split('x').map(Number);
    call('SetRecordingResolution', w, h).catch(() => {});
  }
  const subtitles = settings.get('subtitles', 'off');
  if ([...$('subtitles').options].some((o) => o.value === subtitles)) $('subtitles').value = subtitles;
  await applySubtitles($('subtitles').value).catch(() => {});
  applyWatermark().catch(() => {});
  render();
  say('editor-state', '');
  say('export-state', '');
  say('transport-state', '');
  $('export-result').replaceChildren();
  requestAnimationFrame(() => placePreview());
  if (doc.instructions.length) send('UpdateCurrentManuscriptSelection', 0).catch(() => {});
}

async function close(button) {
  if (doc.recording && !window.confirm('A film is being recorded. Stop the recording and go back to the library?')) return;
  if (!doc.recording && doc.filmWaiting && !window.confirm('The recorded film is not saved. Discard it and go back to the library?')) return;
  if (doc.playing) stop();
  if (doc.recording) {
    doc.leaving = true;
    await call('CancelRecording').catch(() => null);
  }
  const closed = await run(button, 'editor-state', async () => {
    await call('CloseManuscript');
    doc.id = '';
    doc.instructions = [];
    doc.filmWaiting = false;
    await onClosed();
    return true;
  });
  if (closed && doc.leaving) say('library-state', 'The recording was stopped; the manuscript is closed.', 'success');
}

async function refreshLength() {
  try {
    lengthMs = Number(await call('GetManuscriptLength')) || 0;
  } catch {
    lengthMs = 0;
  }
  showPlayhead(0);
}

function showPlayhead(ms) {
  const total = lengthMs > 0 ? lengthMs / 1000 : 0;
  $('playhead').textContent = `${formatSeconds(ms / 1000)} / ${formatSeconds(total)}`;
}

// The preview rectangle follows the area the page leaves for it, in fractions of the window.
export function placePreview() {
  if (!isOpen()) return;
  const r = $('preview').getBoundingClientRect();
  const w = window.innerWidth || 1;
  const h = window.innerHeight || 1;
  if (r.width < 2 || r.height < 2) return;
  send('ResizePreviewWindow', r.left / w, r.top / h, r.width / w, r.height / h);
}

function render() {
  const list = $('instructions');
  list.replaceChildren();
  doc.instructions.forEach((instruction, index) => list.append(item(instruction, index)));
  if (!doc.instructions.length) list.append(el('li', { className: 'state' }, 'Empty: add a scene, then lines.'));
  updateControls();
}

function item(instruction, index) {
  const selected = index === doc.selected;
  const p = instruction.parameters || {};
  const actions = [
    el('button', { type: 'button', onclick: () => openDialog(index) }, 'Edit'),
    el('button', { type: 'button', disabled: index === 0, 'aria-label': 'Move up', onclick: (e) => move(e.currentTarget, index, index - 1) }, '↑'),
    el('button', { type: 'button', disabled: index === doc.instructions.length - 1, 'aria-label': 'Move down',
      onclick: (e) => move(e.currentTarget, index, index + 1) }, '↓'),
  ];
  if (instruction.type === 'dialogue') {
    actions.push(el('button', { type: 'button', onclick: (e) => previewVoice(e.currentTarget, instruction) }, 'Hear'));
    actions.push(el('button', { type: 'button', onclick: (e) => recordVoice(e.currentTarget, index) },
      p.isRecorded === true || String(p.isRecorded) === 'true' ? 'Re-record' : 'Record voice'));
    actions.push(el('button', { type: 'button', onclick: (e) => importAudio(e.currentTarget, index) }, 'Import audio'));
  }
  if (instruction.type === 'music' || instruction.type === 'sound') {
    const kind = instruction.type;
    actions.push(el('button', { type: 'button', onclick: (e) =>
      run(e.currentTarget, 'editor-state', () => call('PreviewSound', kind, (p[kind] && p[kind].id) || '')) }, 'Hear'));
    actions.push(el('button', { type: 'button', onclick: (e) => importAudio(e.currentTarget, index) }, 'Import audio'));
  }
  if (instruction.type === 'scene' && String(p.hasUserTexture) === 'true') {
    actions.push(el('button', { type: 'button', onclick: (e) =>
      run(e.currentTarget, 'editor-state', async () => { await call('SetUserTexture', index); }, { done: 'Picture set' }) }, 'Picture'));
  }
  actions.push(el('button', { type: 'button', onclick: (e) => remove(e.currentTarget, index) }, 'Remove'));
  return el('li', { className: 'instruction', 'aria-current': selected ? 'true' : 'false', dataset: { index: String(index) } },
    el('div', { className: 'head' },
      el('button', { type: 'button', className: 'select', 'aria-label': `Select ${forms.KINDS[instruction.type] || instruction.type} ${index + 1}`,
        onclick: () => select(index) },
      el('span', { className: 'kind' }, forms.KINDS[instruction.type] || instruction.type),
      el('span', { className: 'summary' }, forms.summary(instruction)))),
    el('div', { className: 'actions' }, actions));
}

function select(index, { local = false } = {}) {
  if (index < 0 || index >= doc.instructions.length) return;
  doc.selected = index;
  for (const node of $('instructions').querySelectorAll('.instruction')) {
    node.setAttribute('aria-current', node.dataset.index === String(index) ? 'true' : 'false');
  }
  if (!local && !doc.playing) {
    // A line the speech engine cannot take (one read from a document) is said when selected.
    call('UpdateCurrentManuscriptSelection', index)
      .then((answer) => { if (answer && answer.warning) say('editor-state', answer.warning, 'failure'); })
      .catch((e) => say('editor-state', describe(e), 'failure'));
  }
}

async function move(button, from, to) {
  await run(button, 'editor-state', async () => {
    await call('MoveInstruction', from, to);
    const [moved] = doc.instructions.splice(from, 1);
    doc.instructions.splice(to, 0, moved);
    doc.selected = to;
    render();
    $('instructions').querySelector(`[data-index="${to}"] .select`)?.focus();
  });
}

async function remove(button, index) {
  const instruction = doc.instructions[index];
  await run(button, 'editor-state', async () => {
    await call('RemoveInstruction', index, (instruction.parameters && instruction.parameters.GUID) || '');
    doc.instructions.splice(index, 1);
    doc.selected = Math.max(0, Math.min(doc.selected, doc.instructions.length - 1));
    render();
    await refreshLength();
  }, { done: 'Removed' });
}

// The dialog for a new instruction (index null) or an existing one.
async function openDialog(index, kind) {
  await content.load().catch(() => null);
  const dialog = $('instruction-dialog');
  const form = $('instruction-form');
  const adding = index === null;
  const at = adding ? (doc.instructions.length ? doc.selected + 1 : 0) : index;
  let instruction;
  try {
    instruction = adding ? forms.blank(kind, doc.instructions, at - 1) : doc.instructions[index];
  } catch (e) {
    say('editor-state', e.message, 'failure');
    return;
  }
  $('dialog-title').textContent = `${adding ? 'Add' : 'Edit'} ${(forms.KINDS[instruction.type] || instruction.type).toLowerCase()}`;
  $('instruction-fields').replaceChildren(...forms.fields(instruction, doc.instructions, adding ? at - 1 : at));
  say('dialog-state', '');
  $('dialog-cancel').onclick = () => dialog.close();
  form.onsubmit = async (event) => {
    event.preventDefault();
    const next = forms.read(instruction, form);
    let warning = '';
    const saved = await run($('dialog-save'), 'dialog-state', async () => {
      if (adding) {
        warning = (await call('AddInstruction', JSON.stringify(next), at))?.warning || '';
        doc.instructions.splice(at, 0, next);
        doc.selected = at;
      } else if (forms.onlyCameraChanged(instruction, next)) {
        await call('UpdateCamera', JSON.stringify(next), index);
        doc.instructions[index] = next;
      } else {
        warning = (await call('UpdateInstruction', JSON.stringify(next), index, false))?.warning || '';
        doc.instructions[index] = next;
        // The scene's lines and actions go with its new cast.
        if (next.type === 'scene') {
          for (const [at, entry] of forms.followCast(doc.instructions, index, instruction.parameters || {}, next.parameters || {})) {
            await call('UpdateInstruction', JSON.stringify(entry), at, false);
            doc.instructions[at] = entry;
          }
        }
      }
      return true;
    });
    if (saved) {
      dialog.close();
      render();
      await refreshLength();
      // A line the speech engine cannot take is kept, silent: the page says so.
      if (warning) say('editor-state', warning, 'failure');
      else say('editor-state', adding ? 'Added' : 'Saved', 'success');
    }
  };
  dialog.showModal();
  form.querySelector('select, textarea, input')?.focus();
}

async function play(button) {
  if (doc.playing) return;
  playingChanged(true);
  // The program answers where playback starts (the selected entry) and the film's length.
  const started = await run(button, 'transport-state', () => call('PlayCurrentManuscript'), { done: 'Playing' });
  if (started === undefined) {
    playingChanged(false);
    return;
  }
  if (doc.playing && started && Number.isFinite(Number(started.position))) {
    if (Number(started.length) > 0) lengthMs = Number(started.length);
    playingChanged(true, Number(started.position));
  }
  updateControls();
}

function stop() {
  send('StopCurrentManuscript');
  if (doc.playing) say('transport-state', 'Stopped');
  playingChanged(false);
}

function playingChanged(playing, fromMs = 0) {
  doc.playing = playing;
  updateControls();
  if (playClock) clearInterval(playClock);
  playClock = null;
  if (playing) {
    const start = performance.now();
    showPlayhead(fromMs);
    playClock = setInterval(() => showPlayhead(Math.min(fromMs + performance.now() - start, lengthMs || Infinity)), 250);
  } else {
    showPlayhead(0);
  }
}

async function previewVoice(button, instruction) {
  const p = instruction.parameters || {};
  const voice = (p.voice && p.voice.id) || '';
  await run(button, 'editor-state', () =>
    call('PreviewTTSVoice', voice, (p.text && p.text.text) || '', JSON.stringify(p.audioEffects || []), Number(p.volume ?? 1)));
}

async function recordVoice(button, index) {
  await run(button, 'editor-state', async () => {
    await call('PermissionToUseMic');
    const stopButton = el('button', { type: 'button' }, '■ Stop recording');
    const started = call('RecordVoice', index);
    // The recording's own answer says whether sound was taken; stopping only ends the take.
    const outcome = started.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
    button.after(stopButton);
    say('editor-state', 'Recording your voice… speak now.', 'loading');
    stopButton.focus();
    try {
      await Promise.race([
        outcome,
        new Promise((resolve, reject) => { stopButton.onclick = () => call('StopRecordingVoice').then(resolve, reject); }),
      ]);
      stopButton.disabled = true;
      say('editor-state', 'Finishing the recording…', 'loading');
      const result = await outcome;
      if (!result.ok) throw result.error;
    } finally {
      stopButton.remove();
    }
    const p = doc.instructions[index].parameters;
    p.isRecorded = true;
    p.playRecording = true;
    render();
  }, { done: 'Voice recorded' });
}

async function importAudio(button, index) {
  await run(button, 'editor-state', async () => {
    await call('ImportAudio', index);
    const p = doc.instructions[index].parameters;
    p.isRecorded = true;
    p.playRecording = true;
    render();
  }, { done: 'Audio imported' });
}

async function grabFrame(button) {
  const result = await run(button, 'export-state', () => call('GrabPreviewFrame', 640, 360), { done: 'Picture taken' });
  if (result && result.thumbnail) {
    const picture = el('img', { src: result.thumbnail, alt: 'Still picture of the preview' });
    // A film waiting to be saved keeps its Save and Discard.
    if (doc.filmWaiting) $('export-result').append(picture);
    else $('export-result').replaceChildren(picture);
  }
  updateControls();
}

async function recordFilm(button) {
  if (doc.playing || doc.recording || doc.filmWaiting) return;
  $('export-result').replaceChildren();
  const bar = $('render-progress');
  bar.value = 0;
  bar.hidden = false;
  Object.assign(doc, { recording: true, cancelling: false, leaving: false });
  updateControls();
  tell('Recording…', 'loading', 'A film is being recorded in the editor…');
  let film;
  let failure = null;
  try {
    // The state line is told here: a recording the user left or cancelled says nothing of an error.
    film = await run(button, null, () => call('StartRecording').catch((e) => { failure = e; throw e; }));
  } finally {
    doc.recording = false;
    bar.hidden = true;
  }
  if (doc.leaving) {
    say('export-state', '');
    return;
  }
  if (film && film.id) {
    doc.filmWaiting = true;
    showFilm(film);
    tell('Film recorded: watch it below, then save or discard it.', 'success', 'Film recorded: open the editor to save or discard it.');
  } else if (doc.cancelling) {
    tell('Recording cancelled', 'success');
  } else {
    const why = describe(failure) || 'The film was not recorded.';
    tell(why, 'failure', 'The film was not recorded: ' + why);
  }
  doc.cancelling = false;
  updateControls();
}

async function cancelRecording(button) {
  doc.cancelling = true;
  const done = await run(button, 'export-state', () => call('CancelRecording'), { done: 'Cancelling the recording…' });
  if (done === undefined) doc.cancelling = false;
}

// The finished film plays from the program's capture store until it is saved.
function showFilm(film) {
  const address = 'PreviewCapture/' + encodeURIComponent(film.id) + '.mp4';
  // The recorder names every film alike; the download is named after the manuscript.
  const name = fileNameOf(doc.name) + '.mp4';
  const state = el('p', { className: 'state', 'aria-live': 'polite' });
  const save = el('button', { type: 'button' }, 'Save to the films folder');
  const discard = el('button', { type: 'button' }, 'Discard');
  save.addEventListener('click', async () => {
    const saved = await run(save, state, () => call('SaveRecording', JSON.stringify({ id: film.id, title: doc.name })));
    if (saved !== undefined) {
      const path = saved && (saved.path || saved.filePath || saved.filepath || saved.file);
      say(state, path ? 'Saved as ' + path : 'Saved', 'success');
      save.disabled = true;
      discard.remove();
      doc.filmWaiting = false;
      updateControls();
    }
  });
  discard.addEventListener('click', async () => {
    const dropped = await run(discard, state, () => call('CancelRecording'));
    if (dropped !== undefined) {
      doc.filmWaiting = false;
      $('export-result').replaceChildren();
      say('export-state', 'Film discarded', 'success');
      updateControls();
    }
  });
  $('export-result').replaceChildren(
    el('video', { src: address, controls: true, preload: 'metadata' }),
    el('div', { className: 'toolbar' }, el('a', { href: address, download: name }, 'Download the film'), save, discard),
    state);
}
