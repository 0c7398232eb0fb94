// The program's file dialogs on this page. "OpenFileDialog" asks for a file: the page shows its
// picker and sends the chosen file to the program in base64 pieces ("FileDialogAnswer"); the
// program closes the dialog when it has its answer. "SaveFileDialog" hands over a saved file,
// which goes to the browser's downloads.
import { describe } from './api.js';
import { el, say } from './ui.js';

const PIECE_BYTES = 1024 * 1024;
const open = new Map();

// Rejects with the program's reason when it refuses the answer.
async function answer(message) {
  const reply = JSON.parse(await qv.call('FileDialogAnswer', JSON.stringify(message)));
  if (reply && typeof reply.error === 'string') throw new Error(reply.error);
  return reply;
}

function base64Of(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function describeKinds(extensions) {
  return extensions.length ? `a ${extensions.map((e) => '.' + e).join(', ')} file` : 'a file';
}

async function upload(entry, file) {
  const { id, dialog, state, choose } = entry;
  choose.disabled = true;
  entry.uploading = true;
  try {
    await answer({ id, state: 'begin', name: file.name, size: file.size });
    for (let offset = 0; offset < file.size; offset += PIECE_BYTES) {
      const piece = new Uint8Array(await file.slice(offset, offset + PIECE_BYTES).arrayBuffer());
      await answer({ id, state: 'chunk', offset, data: base64Of(piece) });
      say(state, `Sending “${file.name}”… ${Math.min(100, Math.round(((offset + piece.length) / Math.max(1, file.size)) * 100))} %`, 'loading');
    }
    await answer({ id, state: 'end' });
    say(state, `Sent “${file.name}”`, 'success');
  } catch (e) {
    entry.failed = true;
    say(state, describe(e) || 'The file could not be sent', 'failure');
  } finally {
    entry.uploading = false;
    if (dialog.open) choose.disabled = false;
  }
}

function showPicker(question) {
  const extensions = Array.isArray(question.extensions) ? question.extensions.filter((e) => typeof e === 'string') : [];
  const input = el('input', { type: 'file', className: 'file-dialog-input', hidden: true });
  if (extensions.length) input.accept = extensions.map((e) => '.' + e).join(',');
  const state = el('p', { className: 'state', 'aria-live': 'polite' });
  const choose = el('button', { type: 'button', className: 'file-dialog-choose', onclick: () => input.click() }, 'Choose a file…');
  const cancel = el('button', { type: 'button', className: 'file-dialog-cancel' }, 'Cancel');
  const titleId = `file-dialog-title-${question.id}`;
  const dialog = el('dialog', { className: 'file-dialog', 'aria-labelledby': titleId, dataset: { dialogId: String(question.id) } },
    el('h2', { id: titleId }, question.title || 'Open a file'),
    el('p', {}, `Choose ${describeKinds(extensions)} to send to Quorvane.`),
    input, state,
    el('div', { className: 'toolbar end' }, cancel, choose));
  const entry = { id: question.id, dialog, state, choose, cancel, uploading: false, failed: false };
  const giveUp = () => {
    if (!open.has(entry.id)) {
      remove(entry);
      return;
    }
    answer({ id: entry.id, state: 'cancel' }).catch(() => {});
  };
  cancel.addEventListener('click', giveUp);
  // Escape on the dialog gives up; the picker's own cancel (it bubbles from the input) does not.
  dialog.addEventListener('cancel', (event) => {
    if (event.target !== dialog) return;
    event.preventDefault();
    giveUp();
  });
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    if (file && !entry.uploading) upload(entry, file);
  });
  open.set(entry.id, entry);
  document.body.append(dialog);
  dialog.showModal();
  choose.focus();
  // Straight to the picker while the click that asked for it still counts.
  if (navigator.userActivation && navigator.userActivation.isActive) {
    try {
      input.showPicker();
    } catch {
      // The button is there.
    }
  }
}

function remove(entry) {
  if (entry.dialog.open) entry.dialog.close();
  entry.dialog.remove();
}

// The program has its answer. A failed upload stays on screen with its reason until dismissed.
function close(id) {
  const entry = open.get(id);
  if (!entry) return;
  open.delete(id);
  if (!entry.failed) {
    remove(entry);
    return;
  }
  entry.choose.hidden = true;
  entry.cancel.textContent = 'Close';
  entry.cancel.focus();
}

qv.on('OpenFileDialog', (text) => {
  let question;
  try {
    question = JSON.parse(text);
  } catch {
    return;
  }
  if (!question || !Number.isInteger(question.id)) return;
  if (question.state === 'closed') close(question.id);
  else if (!open.has(question.id)) showPicker(question);
});

qv.on('SaveFileDialog', (text) => {
  let saved;
  try {
    saved = JSON.parse(text);
  } catch {
    return;
  }
  if (!saved || typeof saved.url !== 'string' || typeof saved.name !== 'string') return;
  const link = el('a', { href: saved.url, download: saved.name, hidden: true }, saved.name);
  document.body.append(link);
  link.click();
  link.remove();
});
