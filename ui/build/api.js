// The program's bound calls as promises. A call that answers {"jsPromiseId": N} settles later
// through "_promiseResolved" / "_promiseRejected"; those can arrive before the answer itself
// (a promise resolved inside the call), so early completions are kept until their id is known.
const waiting = new Map();
const early = new Map();
const PROMISE_TIMEOUT_MS = 10 * 60 * 1000;

function complete(kind, text) {
  let message;
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  const entry = { kind, data: message.data };
  const pending = waiting.get(message.id);
  if (pending) {
    waiting.delete(message.id);
    pending(entry);
  } else {
    early.set(message.id, entry);
  }
}

qv.on('_promiseResolved', (text) => complete('resolve', text));
qv.on('_promiseRejected', (text) => complete('reject', text));

export class CallError extends Error {
  constructor(name, data) {
    super(describe(data) || `${name} failed`);
    this.call = name;
    this.data = data;
  }
}

// A readable line for what a rejected call carried.
export function describe(data) {
  if (data == null) return '';
  if (typeof data === 'string') return data;
  if (data instanceof Error) return data.message;
  if (typeof data === 'object') {
    if (typeof data.message === 'string' && data.message) return data.message;
    if (typeof data.error === 'string') {
      return data.error === 'invalid_transition'
        ? `Not possible now (${data.action || 'action'}${data.state ? ' while ' + data.state : ''})`
        : data.error;
    }
    if (data.status === 'failure') {
      if (Array.isArray(data.missingContent) && data.missingContent.length) {
        return 'Missing content: ' + data.missingContent.join(', ');
      }
      return 'Failed';
    }
    const text = JSON.stringify(data);
    return text === '{}' ? '' : text;
  }
  return String(data);
}

function promiseOf(name, id) {
  return new Promise((resolve, reject) => {
    const settle = (entry) => {
      clearTimeout(timer);
      if (entry.kind === 'resolve') resolve(entry.data);
      else reject(new CallError(name, entry.data));
    };
    const timer = setTimeout(() => {
      waiting.delete(id);
      reject(new CallError(name, `${name} got no answer`));
    }, PROMISE_TIMEOUT_MS);
    const known = early.get(id);
    if (known) {
      early.delete(id);
      settle(known);
    } else {
      waiting.set(id, settle);
    }
  });
}

// Calls a bound call and waits for its promise when it answers with one; other answers are
// returned as they are (JSON text parsed).
export async function call(name, ...args) {
  let answer;
  try {
    answer = await qv.call(name, ...args);
  } catch (e) {
    throw new CallError(name, String(e && e.message ? e.message : e));
  }
  if (typeof answer === 'string' && answer.startsWith('{')) {
    let parsed;
    try {
      parsed = JSON.parse(answer);
    } catch {
      return answer;
    }
    if (parsed && Number.isInteger(parsed.jsPromiseId)) return promiseOf(name, parsed.jsPromiseId);
    return parsed;
  }
  return answer;
}

// Fire and forget: calls without an answer.
export function send(name, ...args) {
  return qv.call(name, ...args).catch((e) => console.warn(name, e));
}
