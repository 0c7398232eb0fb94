// The edit form of each instruction kind: fields from the instruction's parameters and back.
import { el } from './ui.js';
import * as content from './content.js';

export const KINDS = {
  scene: 'Scene',
  dialogue: 'Dialogue',
  action: 'Action',
  music: 'Music',
  sound: 'Sound',
  textPlate: 'Text plate',
  effect: 'Effect',
};

export const CAMERA_TYPES = [
  [0, 'Default'], [1, 'Establishing shot'], [2, 'In dialogue mode'], [3, 'In interaction mode'],
  [4, 'Moving right'], [5, 'Moving left'], [6, 'Moving forward'], [7, 'Moving backward'],
  [8, 'Wide shot'], [9, 'Still'], [10, 'Skipping establishing shot'],
];
const CAMERA_NAMES = ['Default', 'Establishing', 'Dialogue', 'Interaction', 'PanRight', 'PanLeft',
  'MoveForward', 'MoveBack', 'WideShot', 'Still', 'Skip'];

const WITH_CAMERA = new Set(['scene', 'dialogue', 'action', 'textPlate']);

function guid() {
  if (crypto.randomUUID) return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function label(entry) {
  return entry.text || entry.name || entry.id;
}

const idOf = (value) => (value && typeof value === 'object' ? value.id || '' : '');

// The scene in force at an index: the nearest scene instruction at or before it.
// The lines and actions after the scene at index, up to the next scene, that named an actor the
// scene no longer has, changed to the one that took that actor's place: [index, instruction].
export function followCast(instructions, index, before, after) {
  const swaps = new Map();
  for (const slot of ['actor1', 'actor2']) {
    const from = idOf(before[slot]);
    const to = idOf(after[slot]);
    if (from && to && from !== to && ![idOf(after.actor1), idOf(after.actor2)].includes(from)) swaps.set(from, to);
  }
  const changed = [];
  for (let i = index + 1; i < instructions.length && instructions[i].type !== 'scene'; i++) {
    const entry = instructions[i];
    if (entry.type !== 'dialogue' && entry.type !== 'action') continue;
    const p = entry.parameters || {};
    let next = null;
    for (const key of ['character', 'target']) {
      const to = swaps.get(idOf(p[key]));
      if (!to) continue;
      next = next || structuredClone(entry);
      next.parameters[key] = { id: to };
    }
    if (next) changed.push([i, next]);
  }
  return changed;
}

export function sceneAt(instructions, index) {
  for (let i = Math.min(index, instructions.length - 1); i >= 0; --i) {
    if (instructions[i] && instructions[i].type === 'scene') return instructions[i].parameters || {};
  }
  return null;
}

export function summary(instruction) {
  const p = instruction.parameters || {};
  switch (instruction.type) {
    case 'scene': {
      const actors = [idOf(p.actor1), idOf(p.actor2)].filter(Boolean).map(content.nameOf).join(' & ');
      return `${content.nameOf(idOf(p.scene))}${actors ? ' — ' + actors : ''}`;
    }
    case 'dialogue':
      return `${content.nameOf(idOf(p.character))}: “${(p.text && p.text.text) || ''}”`;
    case 'action':
      // A sentence, as the script reads it: "Tomas waves to Mira".
      return `${content.nameOf(idOf(p.character))} ${content.nameOf(idOf(p.action))}${idOf(p.target) ? ' ' + content.nameOf(idOf(p.target)) : ''}`;
    case 'music':
      return content.nameOf(idOf(p.music));
    case 'sound':
      return content.nameOf(idOf(p.sound));
    case 'textPlate':
      return typeof p.text === 'string' ? p.text : (p.text && p.text.text) || '';
    case 'effect':
      return (p.effectsName || []).map((e) => `${e.EffectName} ${e.EffectValue}`).join(', ');
    default:
      return instruction.type;
  }
}

export function blank(kind, instructions, index) {
  const scene = sceneAt(instructions, index) || {};
  const base = { isRecorded: false, playRecording: false, GUID: guid() };
  const camera = { type: { id: 0, name: 'Default' }, position: { id: '' }, target: { id: '' } };
  const list = content.current();
  const first = (items) => (items[0] ? { id: items[0].id } : { id: '' });
  switch (kind) {
    case 'scene': {
      const s = list.scenes[0];
      const locations = (s && s.locations) || [];
      return { type: 'scene', parameters: { scene: first(list.scenes), actor1: first(list.characters),
        actor2: list.characters[1] ? { id: list.characters[1].id } : first(list.characters),
        location1: { id: locations[0] ? locations[0].id : '' }, location2: { id: locations[1] ? locations[1].id : '' },
        extrasEnabled: true, extrasAttentive: true, hasUserTexture: 'false', camera, ...base } };
    }
    case 'dialogue':
      return { type: 'dialogue', parameters: { character: scene.actor1 || first(list.characters),
        expression: first(list.expressions), text: { text: '' }, camera, volume: 1.0, ...base } };
    case 'action':
      return { type: 'action', parameters: { character: scene.actor1 || first(list.characters),
        action: first(list.actions), target: scene.actor2 || { id: '' }, camera, ...base } };
    case 'music':
      return { type: 'music', parameters: { music: first(list.music), volume: 0.5, ...base } };
    case 'sound':
      return { type: 'sound', parameters: { sound: first(list.sounds), volume: 0.8, ...base } };
    case 'textPlate':
      return { type: 'textPlate', parameters: { text: '', camera, ...base } };
    default:
      throw new Error('Unknown instruction kind ' + kind);
  }
}

function select(name, labelText, items, selected, { empty, known = items } = {}) {
  const options = [];
  if (empty) options.push(el('option', { value: '' }, empty));
  for (const item of items) options.push(el('option', { value: item.id, selected: item.id === selected }, label(item)));
  if (selected && !items.some((i) => i.id === selected)) {
    // One of the catalogue that is not offered here (an actor the scene does not have) is named as such.
    const other = known.find((i) => i.id === selected);
    options.push(el('option', { value: selected, selected: true },
      other ? label(other) + ' (not in this scene)' : selected + ' (not installed)'));
  }
  return [el('label', { htmlFor: 'f-' + name }, labelText), el('select', { id: 'f-' + name, name }, options)];
}

function range(name, labelText, value, min, max, step) {
  return [el('label', { htmlFor: 'f-' + name }, labelText),
    el('input', { id: 'f-' + name, name, type: 'range', min, max, step, value: String(value) })];
}

function effectValue(p, id) {
  const found = (p.audioEffects || []).find((e) => e && e.id === id);
  return found ? Number(found.value) || 0 : 0;
}

// The fields of the form for one instruction, and a function that reads them back.
export function fields(instruction, instructions, index) {
  const p = instruction.parameters || {};
  const list = content.current();
  const scene = sceneAt(instructions, index) || {};
  const cast = list.characters.filter((c) => [idOf(scene.actor1), idOf(scene.actor2)].includes(c.id));
  const actors = cast.length ? cast : list.characters;
  const nodes = [];
  switch (instruction.type) {
    case 'scene': {
      const sceneEntry = list.scenes.find((s) => s.id === idOf(p.scene)) || list.scenes[0] || {};
      const locations = sceneEntry.locations || [];
      nodes.push(...select('scene', 'Scene', list.scenes, idOf(p.scene)),
        ...select('actor1', 'First actor', list.characters, idOf(p.actor1)),
        ...select('location1', 'Where', locations, idOf(p.location1)),
        ...select('actor2', 'Second actor', list.characters, idOf(p.actor2), { empty: 'Nobody' }),
        ...select('location2', 'Where', locations, idOf(p.location2), { empty: '—' }),
        el('label', { htmlFor: 'f-extras' }, 'Extras in the background'),
        el('input', { id: 'f-extras', name: 'extras', type: 'checkbox', checked: p.extrasEnabled !== false }));
      break;
    }
    case 'dialogue':
      nodes.push(...select('character', 'Who speaks', actors, idOf(p.character), { known: list.characters }),
        el('label', { htmlFor: 'f-text' }, 'Line'),
        el('textarea', { id: 'f-text', name: 'text', maxLength: 500, required: true }, (p.text && p.text.text) || ''),
        ...select('expression', 'Expression', list.expressions, idOf(p.expression)),
        ...select('voice', 'Voice', list.voices, idOf(p.voice), { empty: "The actor's own voice" }),
        ...range('volume', 'Volume', p.volume ?? 1, 0, 1, 0.05),
        ...range('pitch', 'Pitch', effectValue(p, 'pitch'), -10, 10, 1),
        ...range('bass', 'Bass', effectValue(p, 'bass'), -10, 10, 1),
        ...range('treble', 'Treble', effectValue(p, 'treble'), -10, 10, 1));
      break;
    case 'action':
      nodes.push(...select('character', 'Who', actors, idOf(p.character), { known: list.characters }),
        ...select('action', 'Does', list.actions, idOf(p.action)),
        ...select('target', 'With', actors, idOf(p.target), { empty: 'Nobody', known: list.characters }));
      break;
    case 'music':
      nodes.push(...select('music', 'Music', list.music, idOf(p.music)), ...range('volume', 'Volume', p.volume ?? 0.5, 0, 1, 0.05));
      break;
    case 'sound':
      nodes.push(...select('sound', 'Sound', list.sounds, idOf(p.sound)), ...range('volume', 'Volume', p.volume ?? 0.8, 0, 1, 0.05));
      break;
    case 'textPlate':
      nodes.push(el('label', { htmlFor: 'f-text' }, 'Text'),
        el('textarea', { id: 'f-text', name: 'text', maxLength: 500, required: true }, typeof p.text === 'string' ? p.text : ''),
        el('label', { htmlFor: 'f-animated' }, 'Scrolling'),
        el('input', { id: 'f-animated', name: 'animated', type: 'checkbox', checked: String(p.animated) === 'true' }));
      break;
    default:
      nodes.push(el('p', {}, 'This instruction has no settings here.'));
  }
  if (WITH_CAMERA.has(instruction.type)) {
    const type = p.camera && p.camera.type ? Number(p.camera.type.id) || 0 : 0;
    nodes.push(el('label', { htmlFor: 'f-camera' }, 'Camera'),
      el('select', { id: 'f-camera', name: 'camera' },
        CAMERA_TYPES.map(([id, text]) => el('option', { value: String(id), selected: id === type }, text))));
  }
  return nodes;
}

// The instruction with the form's values; the original is left alone.
export function read(instruction, form) {
  const next = JSON.parse(JSON.stringify(instruction));
  const p = next.parameters || (next.parameters = {});
  const value = (name) => (form.elements[name] ? form.elements[name].value : undefined);
  const ref = (name) => ({ id: value(name) || '' });
  switch (next.type) {
    case 'scene':
      p.scene = ref('scene');
      p.actor1 = ref('actor1');
      p.location1 = ref('location1');
      p.actor2 = ref('actor2');
      p.location2 = ref('location2');
      p.extrasEnabled = form.elements.extras.checked;
      break;
    case 'dialogue': {
      p.character = ref('character');
      p.text = { text: value('text') };
      p.expression = ref('expression');
      if (value('voice')) p.voice = ref('voice');
      else delete p.voice;
      p.volume = Number(value('volume'));
      const effects = ['pitch', 'bass', 'treble'].map((id) => ({ id, value: Number(value(id)) })).filter((e) => e.value !== 0);
      if (effects.length) p.audioEffects = effects;
      else delete p.audioEffects;
      break;
    }
    case 'action':
      p.character = ref('character');
      p.action = ref('action');
      p.target = ref('target');
      break;
    case 'music':
      p.music = ref('music');
      p.volume = Number(value('volume'));
      break;
    case 'sound':
      p.sound = ref('sound');
      p.volume = Number(value('volume'));
      break;
    case 'textPlate':
      p.text = value('text');
      p.animated = form.elements.animated.checked ? 'true' : 'false';
      break;
    default:
      break;
  }
  if (form.elements.camera) {
    const id = Number(form.elements.camera.value) || 0;
    p.camera = { ...(p.camera || {}), type: { id, name: CAMERA_NAMES[id] }, position: (p.camera && p.camera.position) || { id: '' },
      target: (p.camera && p.camera.target) || { id: '' } };
  }
  return next;
}

// True when the two differ only in their camera.
export function onlyCameraChanged(before, after) {
  const strip = (i) => JSON.stringify({ ...i, parameters: { ...(i.parameters || {}), camera: undefined } });
  return strip(before) === strip(after) &&
    JSON.stringify((before.parameters || {}).camera) !== JSON.stringify((after.parameters || {}).camera);
}
