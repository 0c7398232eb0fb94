// The content store: what the product list offers, its downloads with their progress, the
// content check and uninstalling. The list's address is one of the page's settings; its entries
// are {"id", "name", "kind" ("bundle", "voice" or "item"), "downloadUrl", "md5"}.
import { call, describe } from './api.js';
import { $, el, say, run } from './ui.js';
import * as content from './content.js';
import * as settings from './settings.js';

const CALL_OF_KIND = { bundle: 'Store.downloadBundle', voice: 'Store.downloadVoice', item: 'Store.downloadCCItem' };
const STATUS_TEXT = {
  pending: 'Waiting', downloading: 'Downloading', downloaded: 'Installing…', installed: 'Installed',
  not_installed: 'Not installed', cancelled: 'Cancelled', out_of_date: 'Update available', backgrounded: 'Paused',
};
const BUSY = new Set(['pending', 'downloading', 'downloaded']);
const NO_LIST_HINT = 'Enter the address of a product list above and press Load: an http or https address of a JSON ' +
  'list whose entries give "id", "name", "kind" ("bundle", "voice" or "item"), "downloadUrl" and "md5".';
const MAX_PRODUCTS = 500;

let products = [];
// The last content check's line: [text, kind].
let lastReport = null;
const rows = new Map();

function build() {
  const link = el('link', { rel: 'stylesheet', href: 'build/store.css' });
  document.head.append(link);
  const open = el('button', { type: 'button', id: 'nav-store' }, 'Store');
  document.querySelector('#top nav').append(open);
  const dialog = el('dialog', { id: 'store-dialog', 'aria-labelledby': 'store-title' },
    el('div', { className: 'toolbar' },
      el('h2', { id: 'store-title' }, 'Content store'),
      el('button', { type: 'button', id: 'store-close' }, 'Close')),
    el('form', { id: 'store-source', className: 'inline' },
      el('label', { htmlFor: 'store-url' }, 'Product list'),
      el('input', { id: 'store-url', type: 'url', required: true, placeholder: 'https://…/products.json', autocomplete: 'off' }),
      el('button', { type: 'submit', id: 'store-load' }, 'Load')),
    el('p', { id: 'store-state', className: 'state', 'aria-live': 'polite' }),
    el('h3', {}, 'Available'),
    el('ul', { id: 'store-products', className: 'store-list', 'aria-label': 'Available content' }),
    el('div', { className: 'toolbar' },
      el('button', { type: 'button', id: 'store-check' }, 'Check for updates')),
    el('h3', {}, 'Installed'),
    el('ul', { id: 'store-installed', className: 'store-list', 'aria-label': 'Installed content' }));
  document.body.append(dialog);

  open.addEventListener('click', () => {
    $('store-url').value = settings.get('storeListUrl', $('store-url').value);
    dialog.showModal();
    if ($('store-url').value && !products.length) loadProducts();
    else refreshInstalled();
    if (!$('store-url').value) {
      $('store-products').replaceChildren(el('li', { className: 'empty' }, 'No product list loaded.'));
      say('store-state', NO_LIST_HINT);
    }
  });
  $('store-close').addEventListener('click', () => dialog.close());
  $('store-source').addEventListener('submit', (event) => {
    event.preventDefault();
    settings.set('storeListUrl', $('store-url').value.trim());
    loadProducts();
  });
  $('store-check').addEventListener('click', async () => {
    lastReport = null;
    await run($('store-check'), 'store-state', async () => {
      const list = products.map((p) => ({ productId: p.id, md5: String(p.md5 ?? p.checksum ?? '') }));
      await call('Store.downloadUpdatedBundles', JSON.stringify(list), false);
    });
    // The report may come before the call's answer, which clears the line.
    if (lastReport) say('store-state', ...lastReport);
  });
}

function valid(entry) {
  return entry && typeof entry.id === 'string' && entry.id && typeof entry.downloadUrl === 'string' &&
    Object.prototype.hasOwnProperty.call(CALL_OF_KIND, entry.kind || 'bundle');
}

async function loadProducts() {
  const address = $('store-url').value.trim();
  await run($('store-load'), 'store-state', async () => {
    const url = new URL(address);
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('The product list must be an http or https address.');
    const answer = await fetch(url, { cache: 'no-store' });
    if (!answer.ok) throw new Error(`The product list could not be loaded (HTTP ${answer.status}).`);
    const list = await answer.json();
    if (!Array.isArray(list)) throw new Error('The product list is not a list.');
    products = list.filter(valid).slice(0, MAX_PRODUCTS);
    await renderProducts();
    await refreshInstalled();
  }, { done: '' });
}

async function renderProducts() {
  const list = $('store-products');
  list.replaceChildren();
  rows.clear();
  if (!products.length) list.append(el('li', { className: 'empty' }, 'Nothing to install.'));
  for (const product of products) {
    const status = el('span', { className: 'store-status' });
    const bar = el('progress', { max: 1, value: 0, 'aria-label': `Download of ${product.name || product.id}` });
    const install = el('button', { type: 'button', className: 'store-install' }, 'Install');
    const cancel = el('button', { type: 'button', className: 'store-cancel', hidden: true }, 'Cancel');
    const li = el('li', { dataset: { id: product.id } },
      el('span', { className: 'store-name' }, product.name || product.id), status, bar, install, cancel);
    install.addEventListener('click', () => download(product));
    cancel.addEventListener('click', () => run(cancel, 'store-state',
      () => call('Store.cancelDownload', JSON.stringify([{ id: product.id }]))));
    list.append(li);
    rows.set(product.id, { li, status, bar, install, cancel });
    let known = 'not_installed';
    try {
      known = await call('Store.statusForThisProduct', product.id);
    } catch { /* shown as not installed */ }
    show(product.id, known, known === 'installed' ? 1 : 0);
  }
}

async function download(product) {
  const row = rows.get(product.id);
  const element = { id: product.id, downloadUrl: product.downloadUrl, md5: String(product.md5 ?? product.checksum ?? '') };
  show(product.id, 'pending', 0);
  await run(row && row.install, 'store-state', () => call(CALL_OF_KIND[product.kind || 'bundle'], JSON.stringify([element]), true));
}

function show(id, status, progress, reason = '') {
  const row = rows.get(id);
  if (!row) return;
  const failed = status === 'not_installed' && (BUSY.has(row.li.dataset.status) || reason);
  row.li.dataset.status = status;
  row.status.textContent = failed ? (reason ? `Download failed: ${reason}` : 'Download failed') : STATUS_TEXT[status] || status;
  if (Number.isFinite(progress)) row.bar.value = Math.max(0, Math.min(1, progress));
  row.bar.hidden = !BUSY.has(status);
  row.install.hidden = BUSY.has(status) || status === 'installed';
  row.install.textContent = status === 'out_of_date' ? 'Update' : 'Install';
  row.cancel.hidden = !BUSY.has(status) || status === 'downloaded';
}

// The catalogue's entries of the products the list offers, each with its uninstall.
async function refreshInstalled() {
  const target = $('store-installed');
  let listing;
  try {
    listing = await content.load(true);
  } catch (e) {
    say('store-state', 'The content catalogue is not available: ' + describe(e), 'failure');
    return;
  }
  const offered = new Set(products.map((p) => p.id));
  const entries = [];
  for (const key of Object.keys(listing)) {
    // Shipped content stays: only what was downloaded can be uninstalled.
    for (const entry of listing[key]) if (entry && offered.has(entry.id) && entry.preInstalled !== true) entries.push(entry);
  }
  target.replaceChildren();
  if (!entries.length) target.append(el('li', { className: 'empty' }, 'Nothing of this list is installed.'));
  for (const entry of entries) {
    const remove = el('button', { type: 'button', className: 'store-uninstall' }, 'Uninstall');
    remove.addEventListener('click', () => run(remove, 'store-state',
      () => call('Store.uninstallProduct', JSON.stringify({ id: entry.id }))));
    target.append(el('li', { dataset: { id: entry.id } },
      el('span', { className: 'store-name' }, entry.text || entry.name || entry.id), remove));
  }
}

qv.on('bundleStatusChanged', (text) => {
  let state;
  try {
    state = JSON.parse(text);
  } catch {
    return;
  }
  if (!state || typeof state.productId !== 'string') return;
  show(state.productId, state.status, state.progress, typeof state.reason === 'string' ? state.reason : '');
  // A product the program refused before any transfer says so.
  const row = rows.get(state.productId);
  if (row && state.refused === true && typeof state.reason === 'string' && state.reason) row.status.textContent = `Refused: ${state.reason}`;
  if (state.status === 'installed' || state.status === 'not_installed') refreshInstalled();
});

qv.on('CheckContentOnStartup', (text) => {
  let report;
  try {
    report = JSON.parse(text);
  } catch {
    return;
  }
  const outdated = (report.OutdatedProducts || []).map((p) => p.ID);
  const missing = (report.MissingProducts || []).map((p) => p.ID);
  for (const id of outdated) show(id, 'out_of_date', 0);
  lastReport = [report.Status === 'Success' ? 'Everything is up to date.'
    : `Updates: ${outdated.join(', ') || 'none'}. Not installed: ${missing.join(', ') || 'none'}.`,
  report.Status === 'Success' ? 'success' : ''];
  say('store-state', ...lastReport);
});

build();
