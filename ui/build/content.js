// The installed content, as the catalogue lists it, loaded once and again after a change.
import { call } from './api.js';

let listing = null;
let loading = null;

export function load(force = false) {
  if (listing && !force) return Promise.resolve(listing);
  if (!loading || force) {
    loading = call('GetContent').then((value) => {
      listing = normalise(value);
      loading = null;
      return listing;
    }, (e) => {
      loading = null;
      throw e;
    });
  }
  return loading;
}

qv.on('availableContentChanged', () => { listing = null; });

function normalise(value) {
  const list = (key) => (value && Array.isArray(value[key]) ? value[key] : []);
  return {
    scenes: list('scenes'),
    characters: list('characters'),
    extras: list('extras'),
    music: list('music'),
    sounds: list('sounds'),
    voices: list('voices'),
    actions: list('actions'),
    expressions: list('expressions'),
  };
}

export function current() {
  return listing || normalise(null);
}

// The display name of a content id, or the id itself.
export function nameOf(id) {
  if (!id || !listing) return id || '';
  for (const key of Object.keys(listing)) {
    const found = listing[key].find((entry) => entry && entry.id === id);
    if (found) return found.text || found.name || found.id;
  }
  return id;
}
