// The page's own settings, kept by the program (its local storage calls), so they outlive the
// browser profile.
import { call } from './api.js';

let values = {};

export async function load() {
  try {
    const stored = await call('GetSerializedLocalStorage');
    values = stored && typeof stored === 'object' ? stored : {};
  } catch {
    values = {};
  }
  return values;
}

export function get(key, fallback) {
  return Object.prototype.hasOwnProperty.call(values, key) ? values[key] : fallback;
}

export async function set(key, value) {
  values = { ...values, [key]: value };
  try {
    await call('SetSerializedLocalStorage', JSON.stringify(values));
  } catch (e) {
    console.warn('settings not stored', e);
  }
}
