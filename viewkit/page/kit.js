// viewkit page script, served by the program at /__qv/kit.js. A page includes it with
//   <script src="/__qv/kit.js"></script>
// and then uses window.qv:
//   qv.call(name, ...args)  -> Promise of the bound call's result (text, number, boolean or null)
//   qv.on(name, fn)         -> subscribes fn(...args) to a script event; returns an unsubscribe function
//   qv.off(name, fn)
//   qv.trigger(name, ...args) raises a script event in the program
//   qv.ready                -> Promise, resolved once the program has bound its calls
//   qv.navigate(url)        asks the program before leaving the page (when it intercepts navigation)
//   qv.drawFrame(image)     draws one frame of the 3D view (ImageBitmap, ImageData, image or canvas)
//   qv.canvas               the 3D view's full-window canvas under the page
//   qv.frames               { count, width, height } of the 3D view's pictures drawn so far; a
//                           "qv-frame" event on window follows each one, the canvas already drawn
//
// The page's address is ORIGIN/TOKEN/HOST/rest?query: the first path segment is the run's access
// token, which the page hands to the program in the socket's first message. The address (and its
// query, exactly as the program wrote it) is left as it is.
//
// Wire protocol: one WebSocket to /__qv/ws, one JSON object per text frame (at most 4 MB).
// Page to program:
//   {"type":"hello","view":ID,"path":"/TOKEN/HOST/rest","token":TOKEN}
//   {"type":"call","id":N,"name":S,"args":[...]}
//   {"type":"event","name":S,"args":[...]}
//   {"type":"pong"}
//   {"type":"touch","touches":[[id,phase,x,y],...]}   phase: 0 began, 1 moved, 3 ended, 4 canceled;
//                                                     device pixels from the top left
//   {"type":"keyboard","visible":B,"area":[x,y,w,h]}
//   {"type":"navigate","id":N,"url":S}
//   {"type":"viewport","width":W,"height":H,"ratio":R,"orientation":S}  the window, CSS pixels (main page only)
//   {"type":"frameShown"}                          the last picture of the 3D view is drawn
// Program to page:
//   {"type":"settings",...}  {"type":"ready","view":ID}
//   {"type":"result","id":N,"value":V} or {"type":"result","id":N,"error":S}
//   {"type":"event","name":S,"args":[...]}  {"type":"ping"}
//   {"type":"navigateAnswer","id":N,"allow":B}
//   {"type":"load","url":S}  {"type":"reload","ignoreCache":B}  {"type":"history","delta":N}
//   {"type":"script","code":S}
//   {"type":"openView","view":ID,"url":S,"x","y","width","height","show","transparent"}  {"type":"closeView","view":ID}
//   {"type":"gone"}  {"type":"replaced","view":ID}  {"type":"error","message":S}
//   binary: one JPEG picture of the 3D view; the next comes after "frameShown"
(function () {
  'use strict';
  if (window.qv) return;

  const MAX_MESSAGE = 4 * 1024 * 1024;
  const viewId = new URLSearchParams(location.search).get('qvview');
  const token = location.pathname.split('/')[1] || '';

  const handlers = new Map();
  const pending = new Map();
  const queued = [];
  const navigations = new Map();
  const children = new Map();
  const down = new Set();
  let settings = { clickThrough: false, interceptNavigation: false, inputState: 2 };
  let socket = null;
  let isReady = false;
  let gone = false;
  let replaced = false;
  let nextId = 1;
  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });

  function tooLarge(text) {
    return text.length * 3 > MAX_MESSAGE && new TextEncoder().encode(text).length > MAX_MESSAGE;
  }

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify(message));
      return true;
    }
    return false;
  }

  // Another tab or window opened this page and has the program now.
  function showElsewhere() {
    replaced = true;
    document.documentElement.dataset.qvState = 'elsewhere';
    if (document.getElementById('qv-elsewhere')) return;
    const note = document.createElement('div');
    note.id = 'qv-elsewhere';
    note.setAttribute('role', 'alert');
    note.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:flex;align-items:center;' +
      'justify-content:center;background:rgba(0,0,0,0.85);color:#fff;font:18px/1.4 sans-serif;text-align:center;padding:24px;';
    note.textContent = 'The program is open in another tab or window. Close this one, or reload it to use it here.';
    (document.body || document.documentElement).appendChild(note);
  }

  function dispatch(name, args) {
    const list = handlers.get(name);
    if (!list) return;
    for (const fn of [...list]) {
      try {
        fn(...args);
      } catch (e) {
        console.error('qv event handler of ' + name + ' failed', e);
      }
    }
  }

  function applySettings() {
    const root = document.documentElement;
    root.style.visibility = settings.show === false ? 'hidden' : '';
    root.style.pointerEvents = settings.inputState === 1 ? 'none' : '';
  }

  function openChild(m) {
    let frame = children.get(m.view);
    if (!frame) {
      frame = document.createElement('iframe');
      frame.id = 'qv-view-' + m.view;
      frame.style.cssText = 'position:fixed;border:0;z-index:2147483647;';
      children.set(m.view, frame);
      document.body.appendChild(frame);
    }
    const dpr = window.devicePixelRatio || 1;
    frame.style.left = m.x / dpr + 'px';
    frame.style.top = m.y / dpr + 'px';
    frame.style.width = m.width / dpr + 'px';
    frame.style.height = m.height / dpr + 'px';
    frame.style.display = m.show === false ? 'none' : '';
    frame.style.background = m.transparent ? 'transparent' : '#fff';
    frame.allowTransparency = m.transparent ? 'true' : 'false';
    if (frame.dataset.url !== m.url) {
      frame.dataset.url = m.url;
      frame.src = m.url;
    }
  }

  function onMessage(m) {
    switch (m.type) {
      case 'ping':
        send({ type: 'pong' });
        break;
      case 'settings':
        settings = m;
        applySettings();
        break;
      case 'ready':
        isReady = true;
        while (queued.length) send(queued.shift());
        resolveReady();
        break;
      case 'result': {
        const p = pending.get(m.id);
        if (!p) break;
        pending.delete(m.id);
        if ('error' in m) p.reject(new Error(m.error));
        else p.resolve(m.value === undefined ? null : m.value);
        break;
      }
      case 'event':
        dispatch(m.name, Array.isArray(m.args) ? m.args : []);
        break;
      case 'navigateAnswer': {
        const url = navigations.get(m.id);
        navigations.delete(m.id);
        if (url !== undefined && m.allow) location.href = url;
        break;
      }
      case 'load':
        location.href = m.url;
        break;
      case 'reload':
        location.reload();
        break;
      case 'history':
        history.go(m.delta);
        break;
      case 'script':
        try {
          (0, eval)(m.code);
        } catch (e) {
          console.error('qv script failed', e);
        }
        break;
      case 'openView':
        openChild(m);
        break;
      case 'closeView': {
        const frame = children.get(m.view);
        if (frame) frame.remove();
        children.delete(m.view);
        break;
      }
      case 'gone':
        gone = true;
        break;
      case 'replaced':
        showElsewhere();
        break;
      case 'error':
        console.warn('qv: the program refused a message: ' + m.message);
        break;
    }
  }

  // The main page's window is the program's screen; frames inside other pages report nothing.
  const isMainPage = window === window.top;
  // The window is the program's screen, so its shape decides portrait or landscape; the device's
  // orientation adds which way round when it agrees with that shape.
  function viewportMessage() {
    const width = Math.max(1, Math.round(window.innerWidth));
    const height = Math.max(1, Math.round(window.innerHeight));
    const shape = width >= height ? 'landscape' : 'portrait';
    const type = screen.orientation && screen.orientation.type;
    const orientation = type && type.startsWith(shape) ? type : shape + '-primary';
    return { type: 'viewport', width, height, ratio: window.devicePixelRatio || 1, orientation };
  }
  function reportViewport() {
    if (isMainPage) send(viewportMessage());
  }

  // One picture at a time: decode, draw, then ask for the next.
  const frames = { count: 0, width: 0, height: 0 };
  async function showFrame(blob) {
    try {
      const bitmap = await createImageBitmap(blob);
      drawFrame(bitmap);
      frames.count += 1;
      frames.width = bitmap.width;
      frames.height = bitmap.height;
      bitmap.close();
      window.dispatchEvent(new CustomEvent('qv-frame', { detail: { ...frames } }));
    } catch (e) {
      console.warn('qv: a frame could not be drawn', e);
    }
    send({ type: 'frameShown' });
  }

  function connect() {
    const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/__qv/ws';
    socket = new WebSocket(url);
    socket.binaryType = 'blob';
    socket.onopen = () => {
      send({ type: 'hello', view: viewId, path: location.pathname, token });
      reportViewport();
    };
    socket.onmessage = (e) => {
      if (typeof e.data !== 'string') {
        showFrame(e.data);
        return;
      }
      let m;
      try {
        m = JSON.parse(e.data);
      } catch (err) {
        return;
      }
      onMessage(m);
    };
    socket.onclose = () => {
      const wasReady = isReady;
      isReady = false;
      for (const p of pending.values()) p.reject(new Error('page connection closed'));
      pending.clear();
      // A lost connection loses the bindings: start the page afresh once the program answers again.
      // A page whose view another tab took over stays as it is: reloading would take it back.
      if (wasReady && !gone && !replaced) setTimeout(() => location.reload(), 1000);
    };
  }

  // The 3D view: a full-window canvas under the page, black until frames arrive.
  const canvas = document.createElement('canvas');
  canvas.id = 'qv-view3d';
  canvas.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;z-index:-2147483647;background:#000;';
  function sizeCanvas() {
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.floor(window.innerWidth * dpr));
    canvas.height = Math.max(1, Math.floor(window.innerHeight * dpr));
  }
  // Pictures can come before the body exists; they are drawn at the window's size all the same.
  sizeCanvas();

  function drawFrame(image) {
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    if (typeof ImageData !== 'undefined' && image instanceof ImageData) ctx.putImageData(image, 0, 0);
    else ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
  }

  // Touches that land on the page's transparent parts belong to the 3D view.
  function isPassThrough(target) {
    return target === canvas || target === document.body || target === document.documentElement;
  }
  function sendTouch(e, phase) {
    const dpr = window.devicePixelRatio || 1;
    send({ type: 'touch', touches: [[e.pointerId, phase, Math.trunc(e.clientX * dpr), Math.trunc(e.clientY * dpr)]] });
  }
  function watchPointers() {
    document.addEventListener('pointerdown', (e) => {
      if (!settings.clickThrough || !isPassThrough(e.target)) return;
      down.add(e.pointerId);
      sendTouch(e, 0);
    });
    document.addEventListener('pointermove', (e) => {
      if (down.has(e.pointerId)) sendTouch(e, 1);
    });
    for (const [type, phase] of [['pointerup', 3], ['pointercancel', 4]]) {
      document.addEventListener(type, (e) => {
        if (!down.delete(e.pointerId)) return;
        sendTouch(e, phase);
      });
    }
  }

  function isTextField(el) {
    return el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable);
  }
  function keyboardArea() {
    const dpr = window.devicePixelRatio || 1;
    const vv = window.visualViewport;
    const h = vv ? Math.max(0, window.innerHeight - vv.height) : 0;
    return [0, Math.trunc((window.innerHeight - h) * dpr), Math.trunc(window.innerWidth * dpr), Math.trunc(h * dpr)];
  }
  function watchKeyboard() {
    document.addEventListener('focusin', (e) => {
      if (isTextField(e.target)) send({ type: 'keyboard', visible: true, area: keyboardArea() });
    });
    document.addEventListener('focusout', (e) => {
      if (isTextField(e.target)) send({ type: 'keyboard', visible: false, area: [0, 0, 0, 0] });
    });
  }

  function askNavigation(url) {
    if (!settings.interceptNavigation) {
      location.href = url;
      return;
    }
    const id = nextId++;
    navigations.set(id, url);
    if (!send({ type: 'navigate', id, url })) navigations.delete(id);
  }
  function watchLinks() {
    document.addEventListener('click', (e) => {
      if (!settings.interceptNavigation || e.defaultPrevented || e.button !== 0) return;
      if (e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
      const a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
      if (!a || (a.target && a.target !== '_self') || a.hasAttribute('download')) return;
      e.preventDefault();
      askNavigation(a.href);
    }, true);
  }

  function start() {
    sizeCanvas();
    document.body.prepend(canvas);
    window.addEventListener('resize', () => {
      sizeCanvas();
      reportViewport();
    });
    if (screen.orientation) screen.orientation.addEventListener('change', reportViewport);
    watchPointers();
    watchKeyboard();
    watchLinks();
  }

  function off(name, fn) {
    const list = handlers.get(name);
    if (list) list.delete(fn);
  }

  window.qv = Object.freeze({
    call(name, ...args) {
      return new Promise((resolve, reject) => {
        // This page no longer has the program: a queued call would never be answered.
        if (replaced || gone) {
          reject(new Error(replaced ? 'qv: the program is open in another tab' : 'qv: this page\'s view is gone'));
          return;
        }
        const id = nextId++;
        pending.set(id, { resolve, reject });
        const message = { type: 'call', id, name: String(name), args };
        // The program closes a socket that sends more; refuse here instead.
        if (tooLarge(JSON.stringify(message))) {
          pending.delete(id);
          reject(new Error('qv message larger than ' + MAX_MESSAGE + ' bytes'));
          return;
        }
        if (isReady) send(message);
        else queued.push(message);
      });
    },
    on(name, fn) {
      if (!handlers.has(name)) handlers.set(name, new Set());
      handlers.get(name).add(fn);
      return () => off(name, fn);
    },
    off,
    trigger(name, ...args) {
      const message = { type: 'event', name: String(name), args };
      if (tooLarge(JSON.stringify(message))) throw new Error('qv message larger than ' + MAX_MESSAGE + ' bytes');
      send(message);
    },
    navigate: askNavigation,
    drawFrame,
    frames,
    ready,
    canvas,
    get connected() { return isReady; },
  });

  if (document.body) start();
  else document.addEventListener('DOMContentLoaded', start);
  connect();
})();
