// Small DOM helpers shared by the screens.
import { describe } from './api.js';

export const $ = (id) => document.getElementById(id);

// el('button', {type: 'button', onclick}, 'text', child...)
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith('on') && typeof value === 'function') node.addEventListener(key.slice(2), value);
    else if (key === 'dataset') Object.assign(node.dataset, value);
    else if (key in node && key !== 'list') node[key] = value;
    else node.setAttribute(key, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

// Shows a line in a state paragraph: kind "loading", "success", "failure" or "" (neutral).
export function say(target, text, kind = '') {
  const node = typeof target === 'string' ? $(target) : target;
  if (!node) return;
  node.textContent = text;
  if (kind) node.dataset.kind = kind;
  else delete node.dataset.kind;
}

// Runs work for a button: the button shows loading, then success or failure; a failure's
// message goes to the state line. Returns the work's result, or undefined after a failure.
export async function run(button, stateLine, work, { done = '' } = {}) {
  if (button) {
    button.dataset.state = 'loading';
    button.disabled = true;
    button.setAttribute('aria-busy', 'true');
  }
  if (stateLine) say(stateLine, 'Working…', 'loading');
  try {
    const result = await work();
    if (button) button.dataset.state = 'success';
    if (stateLine) say(stateLine, done, done ? 'success' : '');
    return result;
  } catch (e) {
    // A file picker closed without a choice is no failure: nothing is said.
    if (e && e.data && e.data.cancelled === true) {
      if (button) delete button.dataset.state;
      if (stateLine) say(stateLine, '', '');
      return undefined;
    }
    if (button) button.dataset.state = 'failure';
    if (stateLine) say(stateLine, describe(e) || 'Failed', 'failure');
    return undefined;
  } finally {
    if (button) {
      button.disabled = false;
      button.removeAttribute('aria-busy');
      const b = button;
      setTimeout(() => { if (b.dataset.state !== 'loading') delete b.dataset.state; }, 2500);
    }
  }
}

// Asks for a name in the name dialog; resolves with the text, or null when cancelled.
export function askName(title, value = '') {
  const dialog = $('name-dialog');
  const input = $('name-input');
  $('name-title').textContent = title;
  input.value = value;
  return new Promise((resolve) => {
    const finish = (result) => {
      dialog.removeEventListener('close', onClose);
      $('name-cancel').onclick = null;
      $('name-form').onsubmit = null;
      if (dialog.open) dialog.close();
      resolve(result);
    };
    const onClose = () => finish(null);
    dialog.addEventListener('close', onClose);
    $('name-cancel').onclick = () => finish(null);
    $('name-form').onsubmit = (event) => {
      event.preventDefault();
      const text = input.value.trim();
      if (text) finish(text);
    };
    dialog.showModal();
    input.select();
  });
}

export function formatSeconds(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const s = Math.round(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
