// The live panel page: stacks one picture layer per placed gauge in panel
// order, keeps them current from the server's event stream, and sends the
// mouse to the host (press, hold while the button is down, release); knobs
// turn with the wheel, a touch drag and keys too. Page addresses: / is the
// panel's first window, /window/N window N.
'use strict';

(() => {
  const windowIndex = (() => {
    const match = location.pathname.match(/^\/window\/(\d+)/);
    return match ? Number(match[1]) : 0;
  })();

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const viewport = $('viewport');
  const tooltip = $('tooltip');

  // Cursors of the mouse rectangles: -1 none, 0 normal, 1 up arrow, 2 down arrow, 5 hand.
  const arrow = (points) =>
    `url("data:image/svg+xml,${encodeURIComponent(
      `<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><polygon points='${points}' ` +
        `fill='white' stroke='black' stroke-width='1.5'/></svg>`)}") 12 12, pointer`;
  const cursors = {
    '-1': 'default',
    0: 'default',
    1: arrow('12,2 21,13 15,13 15,22 9,22 9,13 3,13'),
    2: arrow('12,22 21,11 15,11 15,2 9,2 9,11 3,11'),
    5: 'pointer',
  };

  let panel = null;       // /api/panel
  let win = null;         // this page's window
  let layers = [];        // this window's layers, drawing order
  const canvases = new Map();  // layer id -> canvas
  const drawn = new Map();  // layer id -> the promise of its last picture or patch drawn
  let state = null;
  let picking = false;
  let inspected = '';
  let inspectTimer = 0;
  const events = [];
  // scales: by layer id, the scale of the picture each canvas holds; wanted:
  // the scale the page shows the window at.
  const viewer = { frames: 0, layersDrawn: 0, patchesDrawn: 0, ready: false, events, state: null, scales: {} };
  window.viewer = viewer;  // read by the browser tests

  // --- Requests ------------------------------------------------------------------

  // Served beyond loopback, the panel wants the key that panel serve printed
  // in its URL (?key=…): kept for this tab, sent with every request (as a
  // header) and with the event stream (as a parameter, which EventSource
  // allows alone).
  const key = new URLSearchParams(location.search).get('key') || sessionStorage.getItem('panel-key') || '';
  if (key) sessionStorage.setItem('panel-key', key);
  const keyed = (headers = {}) => (key ? { ...headers, 'X-Panel-Key': key } : headers);

  async function post(path, body) {
    try {
      const response = await fetch(path, {
        method: 'POST',
        headers: keyed({ 'Content-Type': 'application/json' }),
        body: JSON.stringify(body),
      });
      return response.ok;
    } catch {
      return false;
    }
  }

  // --- Building the stage ----------------------------------------------------------

  function build() {
    win = panel.windows[windowIndex] || panel.windows[0];
    layers = win.layers;
    document.title = `${win.title} · Amphibian panel`;
    $('title').textContent = win.title;
    const nav = $('windows');
    nav.replaceChildren();
    if (panel.windows.length > 1) {
      $('title').hidden = true;  // the window links name this one
      for (const w of panel.windows) {
        const link = document.createElement('a');
        link.href = w.index === 0 ? '/' : `/window/${w.index}`;
        link.textContent = w.title;
        if (w.index === win.index) link.className = 'current';
        nav.append(link);
      }
    }
    stage.style.width = `${win.width}px`;
    stage.style.height = `${win.height}px`;
    stage.style.background = `rgb(${win.background.join(',')})`;
    for (const layer of layers) {
      if (layer.problem) {
        const box = document.createElement('div');
        box.className = 'missing';
        box.dataset.module = layer.module;
        box.style.left = `${layer.x}px`;
        box.style.top = `${layer.y}px`;
        const name = document.createElement('strong');
        name.textContent = layer.module;
        const why = document.createElement('small');
        why.textContent = layer.problem.includes('not built') ? 'not built yet: its place is empty' : layer.problem;
        box.title = layer.problem;
        box.append(name, why);
        stage.append(box);
        continue;
      }
      const canvas = document.createElement('canvas');
      canvas.className = 'layer';
      place(canvas, { scale: 1, left: layer.x, top: layer.y }, Math.max(1, layer.width), Math.max(1, layer.height));
      canvas.dataset.module = layer.module;
      canvas.dataset.layer = layer.id;
      stage.append(canvas);
      canvases.set(layer.id, canvas);
    }
    $('phase').title = panel.flight.description || panel.flight.name;
    const select = $('inspect-module');
    select.replaceChildren(new Option('Choose a gauge…', ''));
    for (const layer of layers) if (!layer.problem) select.append(new Option(layer.module, layer.module));
    showProblems();
    fit();
  }

  function showProblems() {
    const missing = layers.filter((l) => l.problem);
    const box = $('problems');
    if (!missing.length) return;
    box.replaceChildren();
    const close = document.createElement('button');
    close.className = 'small';
    close.textContent = 'Hide';
    close.onclick = () => (box.hidden = true);
    const names = missing.map((l) => l.module).join(', ');
    box.title = missing.map((l) => `${l.module}: ${l.problem}`).join('\n');
    box.append(close, `${missing.length} of ${layers.length} gauges are not on this panel (places left empty): ${names}`);
    box.hidden = false;
  }

  // The window fits the viewport, keeping its proportions, its corner on a
  // pixel of the screen. The server draws the layers at the scale the page
  // shows them at on the screen's own pixels (the fit times the device's
  // pixel ratio), so that each picture pixel is one pixel of the screen.
  let scale = 1;
  function fit() {
    if (!win) return;
    const w = viewport.clientWidth, h = viewport.clientHeight;
    scale = Math.min(w / win.width, h / win.height);
    const ratio = window.devicePixelRatio || 1;
    const onPixel = (v) => Math.round(Math.max(0, v) * ratio) / ratio;
    const left = onPixel((w - win.width * scale) / 2), top = onPixel((h - win.height * scale) / 2);
    stage.style.transform = `translate(${left}px, ${top}px) scale(${scale})`;
    askScale(scale * ratio);
  }
  window.addEventListener('resize', fit);

  // A canvas shows a picture drawn at `at.scale` with its corner at
  // (`at.left`, `at.top`) of the window drawn at that scale, in window pixels.
  function place(canvas, at, width, height) {
    canvas.width = width;
    canvas.height = height;
    canvas.style.left = `${at.left / at.scale}px`;
    canvas.style.top = `${at.top / at.scale}px`;
    canvas.style.width = `${width / at.scale}px`;
    canvas.style.height = `${height / at.scale}px`;
  }

  // --- Frames --------------------------------------------------------------------------

  function base64Blob(text) {
    const bytes = atob(text);
    const array = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) array[i] = bytes.charCodeAt(i);
    return new Blob([array], { type: 'image/png' });
  }

  // Pictures and patches of one layer are drawn in the order they came: a
  // patch builds on the picture before. Its picture holds the pieces that
  // changed side by side; each piece (x, y, width, height in the layer, then
  // x, y in the patch's picture) replaces the pixels at its place.
  function drawLayer(id, layer) {
    const canvas = canvases.get(id);
    if (!canvas) return;
    const decoding = createImageBitmap(base64Blob(layer.png));
    decoding.catch(() => {});  // a picture that cannot be decoded is skipped below
    const previous = drawn.get(id) || Promise.resolve();
    drawn.set(id, previous.then(() => decoding).then((bitmap) => {
      const pieces = layer.pieces;
      if (!pieces) {
        place(canvas, layer, bitmap.width, bitmap.height);
        viewer.scales[id] = layer.scale;
        refreshOverlay(id);
      }
      const g = canvas.getContext('2d');
      if (pieces) {
        for (let i = 0; i + 5 < pieces.length; i += 6) {
          const [x, y, w, h, fromX, fromY] = pieces.slice(i, i + 6);
          g.clearRect(x, y, w, h);
          g.drawImage(bitmap, fromX, fromY, w, h, x, y, w, h);
        }
        viewer.patchesDrawn++;
      } else {
        g.clearRect(0, 0, canvas.width, canvas.height);
        g.drawImage(bitmap, 0, 0);
      }
      bitmap.close();
      viewer.layersDrawn++;
    }).catch(() => {}));
  }

  let frameTimes = [];
  function onMessage(message) {
    const data = JSON.parse(message.data);
    state = data.state;
    viewer.state = state;
    viewer.frames++;
    for (const layer of data.layers) drawLayer(layer.id, layer);
    for (const e of data.events) addEvent(e);
    for (const n of data.notices || []) showNotice(n);
    if (state.layout !== layoutShown) refreshLayers(state.layout);
    showState();
    const now = performance.now();
    frameTimes.push(now);
    while (frameTimes.length && now - frameTimes[0] > 1000) frameTimes.shift();
  }
  setInterval(() => ($('fps').textContent = `${frameTimes.length} fps`), 500);

  // The stream asks for the window at the scale the page shows it at; when
  // that changes (the page resized, moved to another screen), a new stream
  // asks again, a moment after the last change. A stream refused (all its
  // places taken) or broken is opened again after a while: 0.5 s at first,
  // twice as long each time up to 30 s, a little at random so that many
  // pages do not come back at once; a message resets it.
  let source = null;
  let asked = 0;
  let askTimer = 0;
  let retryDelay = 500;
  let retryTimer = 0;
  function connect() {
    if (source) source.close();
    clearTimeout(retryTimer);
    asked = wanted;
    const keyParameter = key ? `&key=${encodeURIComponent(key)}` : '';
    source = new EventSource(`/api/stream?window=${win.index}&scale=${asked}${keyParameter}`);
    source.onmessage = (message) => {
      $('offline').hidden = true;
      retryDelay = 500;
      onMessage(message);
    };
    source.onerror = () => {
      $('offline').hidden = false;
      source.close();
      clearTimeout(retryTimer);
      retryTimer = setTimeout(connect, retryDelay * (0.8 + 0.4 * Math.random()));
      retryDelay = Math.min(2 * retryDelay, 30000);
    };
  }
  let wanted = 1;
  function askScale(s) {
    wanted = s;
    viewer.wanted = s;
    if (!source || wanted === asked) return;
    clearTimeout(askTimer);
    askTimer = setTimeout(connect, 300);
  }

  const two = (n) => String(Math.floor(n)).padStart(2, '0');
  const minutes = (s) => `${two(s / 60)}:${two(s % 60)}`;

  function showState() {
    $('phase').textContent = state.phase || '—';
    // Fed by a simulator (panel serve --feed): its state in place of the flight's time.
    $('phase').dataset.feed = state.feed || '';
    $('clock').textContent = state.feed ? '' : `${minutes(state.time)} / ${minutes(panel.flight.duration)}`;
    $('progress-fill').style.width = state.feed ? '0' : `${(100 * state.time) / panel.flight.duration}%`;
    const pause = $('pause');
    pause.textContent = state.paused ? '▶ Resume' : '❚❚ Pause';
    pause.classList.toggle('active', state.paused);
    const power = $('power');
    power.classList.toggle('on', state.power);
    power.setAttribute('aria-checked', String(state.power));
    const speed = $('speed');
    if (document.activeElement !== speed && Number(speed.value) !== state.speed) {
      if (![...speed.options].some((o) => Number(o.value) === state.speed))
        speed.append(new Option(`${state.speed}×`, String(state.speed)));
      speed.value = String(state.speed);
    }
  }

  // --- Modules reloaded (panel serve --watch) -------------------------------------------

  // A module swapped in, or a new file of it refused, for a few seconds (a
  // refusal until closed); read by the browser tests in viewer.notices.
  viewer.notices = [];
  function showNotice(n) {
    viewer.notices.push(n);
    const box = document.createElement('div');
    box.className = n.reloaded ? 'notice' : 'notice refused';
    box.dataset.module = n.module;
    box.textContent = n.reloaded ? `${n.module} reloaded` : `${n.module}: the new file is refused: ${n.message}`;
    box.title = n.message;
    if (!n.reloaded) {
      const close = document.createElement('button');
      close.className = 'small';
      close.textContent = 'Close';
      close.onclick = () => box.remove();
      box.prepend(close);
    }
    $('notices').append(box);
    if (n.reloaded) setTimeout(() => box.remove(), 6000);
  }

  // A reloaded module may bring another size, other rectangles or another
  // tooltip: the layers are read again (the pictures come whole with the
  // stream, each placed as it comes).
  let layoutShown = 0;
  async function refreshLayers(layout) {
    layoutShown = layout;  // one request at a time
    try {
      const response = await fetch('/api/panel', { headers: keyed() });
      if (!response.ok) return;
      const fresh = await response.json();
      layoutShown = fresh.layout;
      for (const layer of fresh.windows[win.index].layers) {
        const i = layers.findIndex((l) => l.id === layer.id);
        if (i >= 0) layers[i] = layer;
      }
      viewer.layout = fresh.layout;
    } catch {
      layoutShown = 0;  // read again at the next frame
    }
  }

  // --- Key event log ---------------------------------------------------------------------

  function addEvent(e) {
    events.unshift(e);
    if (events.length > 300) events.pop();
    $('event-count').textContent = String(events.length);
    const row = document.createElement('tr');
    row.className = 'fresh';
    const cells = [
      minutes(e.time),
      `${e.id} (0x${e.id.toString(16).toUpperCase()})`,
      String(e.value),
      e.role || 'no role: ignored',
    ];
    for (const text of cells) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    if (!e.role) row.lastChild.className = 'ignored';
    const body = $('events');
    body.prepend(row);
    while (body.children.length > 300) body.lastChild.remove();
  }
  $('clear-events').onclick = () => {
    events.length = 0;
    $('events').replaceChildren();
    $('event-count').textContent = '0';
  };

  // --- Mouse -----------------------------------------------------------------------------

  // Window pixels of a pointer event.
  function panelPoint(event) {
    const box = stage.getBoundingClientRect();
    return { x: (event.clientX - box.left) / scale, y: (event.clientY - box.top) / scale };
  }

  // The top-most gauge with a rectangle at the point, as the host finds it.
  function rectAt(p) {
    for (let i = layers.length - 1; i >= 0; --i) {
      const layer = layers[i];
      if (layer.problem) continue;
      const rect = layer.rects.find((r) => r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height);
      if (rect) return { layer, rect };
    }
    return null;
  }

  function layerAt(p) {
    for (let i = layers.length - 1; i >= 0; --i) {
      const l = layers[i];
      if (!l.problem && l.x <= p.x && p.x < l.x + l.width && l.y <= p.y && p.y < l.y + l.height) return l;
    }
    return null;
  }

  let hoverTimer = 0;
  let lastMove = null;
  stage.addEventListener('pointermove', (event) => {
    const p = panelPoint(event);
    const hit = rectAt(p);
    stage.style.cursor = picking ? 'crosshair' : hit ? cursors[hit.rect.cursor] || 'default' : 'default';
    lastMove = { p, clientX: event.clientX, clientY: event.clientY };
    tooltip.hidden = true;
    clearTimeout(hoverTimer);
    hoverTimer = setTimeout(showTooltip, 450);
  });
  stage.addEventListener('pointerleave', () => {
    clearTimeout(hoverTimer);
    tooltip.hidden = true;
  });

  function showTooltip() {
    if (!lastMove) return;
    const layer = layerAt(lastMove.p);
    if (!layer || !layer.tooltip) return;
    tooltip.textContent = layer.tooltip;
    tooltip.style.left = `${lastMove.clientX + 14}px`;
    tooltip.style.top = `${lastMove.clientY + 18}px`;
    tooltip.hidden = false;
  }

  const holds = new Map();  // pointer id -> timer of its "hold" messages
  // Pointers are told apart across pages too (two screens holding knobs at
  // once); the last of a page's 64 turns its knobs (below).
  const pageId = Math.floor(Math.random() * 0x1000000);
  const pointerOf = (event) => pageId * 64 + (event.pointerId % 63);
  stage.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const p = panelPoint(event);
    tooltip.hidden = true;
    if (picking) {
      const layer = layerAt(p);
      setPicking(false);
      if (layer) inspect(layer.module);
      return;
    }
    stage.setPointerCapture(event.pointerId);
    if (knobTouchDown(event, p)) return;
    press(p, pointerOf(event));
  });
  // A press at window point `p`, held (the host repeats a repeating
  // rectangle) until its pointer's release.
  function press(p, pointer) {
    post('/api/mouse', { window: win.index, x: p.x, y: p.y, action: 'press', pointer });
    const hit = rectAt(p);
    if (hit && inspected === hit.layer.module) outline(hit.layer);
    const hold = () => post('/api/mouse', { window: win.index, x: p.x, y: p.y, action: 'hold', pointer });
    holds.set(pointer, setInterval(hold, 250));
  }
  const release = (event) => {
    const pointer = pointerOf(event);
    const timer = holds.get(pointer);
    if (timer === undefined) return;
    clearInterval(timer);
    holds.delete(pointer);
    post('/api/mouse', { window: win.index, x: 0, y: 0, action: 'release', pointer });
  };
  stage.addEventListener('pointerup', release);
  stage.addEventListener('pointercancel', release);
  stage.addEventListener('lostpointercapture', release);

  // --- Knobs: wheel, touch and keys ------------------------------------------------------

  // The host tells which pairs of a layer's rectangles make one knob (the
  // layer's "knobs": the numbers, among its "rects", of the half that turns
  // the knob down and the half that turns it up, and the axis they lie
  // along). A knob turns a step at a time by a press and release at the
  // centre of one of its halves, as a click there, so the gauge's own
  // handlers run:
  //   - the mouse wheel over a knob: a step a notch, up turns it up;
  //   - a touch drag starting on a knob: a step every kDragStep pixels of the
  //     screen along the knob's axis, towards its up half turns it up; a tap
  //     is a click and a touch held still a held click, as with the mouse;
  //   - keys while the mouse rests on a knob: Up, Right, + (or =) turn it
  //     up; Down, Left, - turn it down.
  // Steps go to the host one after another in the order they came; those
  // that come while others are on their way (a fast wheel) wait their turn,
  // counted, and are never dropped unsaid.
  const kDragStep = 12;      // screen pixels of drag a step
  const kTouchSlop = 6;      // screen pixels a tap may wander
  const kTouchHoldMs = 400;  // a touch held still this long is a held click
  const knobPointer = pageId * 64 + 63;
  viewer.knobs = { failed: 0 };  // steps lost, read by the browser tests

  const rectCentre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });

  // The knob at window point `p`: the top-most rectangle there is one of its
  // halves, and a press at either half's centre reaches that half (no other
  // gauge lies over it).
  function knobAt(p) {
    const hit = rectAt(p);
    if (!hit || !hit.layer.knobs) return null;
    const number = hit.layer.rects.indexOf(hit.rect) + 1;
    const knob = hit.layer.knobs.find((k) => k.decrease === number || k.increase === number);
    if (!knob) return null;
    for (const half of [knob.decrease, knob.increase]) {
      const rect = hit.layer.rects[half - 1];
      const there = rectAt(rectCentre(rect));
      if (!there || there.rect !== rect) return null;
    }
    return { layer: hit.layer, knob };
  }

  // Queued steps: the layer, the half to press and how many times.
  const knobSteps = [];
  let knobSending = false;

  // Turns `knob` of `layer` by `steps` (up when positive).
  function turnKnob(layer, knob, steps) {
    if (!steps) return;
    const half = steps > 0 ? knob.increase : knob.decrease;
    const last = knobSteps[knobSteps.length - 1];
    if (last && last.layer === layer.id && last.half === half) last.count += Math.abs(steps);
    else knobSteps.push({ layer: layer.id, half, count: Math.abs(steps) });
    if (!knobSending) sendKnobSteps();
  }

  // Each step is a press, answered before its release goes (two requests
  // could overtake one another), so that the host never takes a release for
  // one that came first and repeats the press as held.
  async function sendKnobSteps() {
    knobSending = true;
    while (knobSteps.length) {
      const step = knobSteps[0];
      const layer = layers.find((l) => l.id === step.layer);
      const rect = layer && layer.rects[step.half - 1];
      const at = rect ? rectCentre(rect) : null;
      const click = (action, p) => post('/api/mouse', { window: win.index, ...p, action, pointer: knobPointer });
      const pressed = at && (await click('press', at));
      const released = pressed && (await click('release', { x: 0, y: 0 }));
      if (!released) {
        const lost = knobSteps.reduce((n, s) => n + s.count, 0);
        knobSteps.length = 0;
        viewer.knobs.failed += lost;
        notSent(lost);
        break;
      }
      if (--step.count === 0) knobSteps.shift();
    }
    knobSending = false;
  }

  // Says how many steps were lost while the notice shows.
  let unsent = 0;
  let noticeTimer = 0;
  function notSent(steps) {
    unsent += steps;
    const box = $('knob-notice');
    box.textContent = `${unsent} knob step${unsent === 1 ? '' : 's'} not sent: the panel did not answer`;
    box.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => {
      box.hidden = true;
      unsent = 0;
    }, 4000);
  }

  // Wheels with notches say so in wheelDeltaY, 120 a notch (several when
  // the browser joins fast notches into one event); for touchpads and
  // browsers without it, 100 pixels, 3 lines or a page of scrolling make a
  // step, the rest kept for the next event on the same knob.
  const kWheelStep = [100, 3, 1];  // by deltaMode: pixels, lines, pages
  let wheelRest = { knob: null, steps: 0 };
  function wheelSteps(event, knob) {
    if (event.wheelDeltaY && event.wheelDeltaY % 120 === 0) return event.wheelDeltaY / 120;
    if (wheelRest.knob !== knob) wheelRest = { knob, steps: 0 };
    wheelRest.steps -= event.deltaY / (kWheelStep[event.deltaMode] || 100);
    const steps = Math.trunc(wheelRest.steps);
    wheelRest.steps -= steps;
    return steps;
  }

  function knobWheel(event) {
    const found = knobAt(panelPoint(event));
    if (!found) return;
    event.preventDefault();  // neither scrolls nor zooms (ctrl + wheel) the page
    turnKnob(found.layer, found.knob, wheelSteps(event, found.knob));
  }
  stage.addEventListener('wheel', knobWheel, { passive: false });

  // Touches that began on a knob, by pointer id.
  const knobTouches = new Map();

  // A touch going down on a knob becomes the knob's (true): a drag, a tap
  // or, held still, a held click.
  function knobTouchDown(event, p) {
    if (event.pointerType !== 'touch') return false;
    const found = knobAt(p);
    if (!found) return false;
    const { layer, knob } = found;
    const down = rectCentre(layer.rects[knob.decrease - 1]);
    const up = rectCentre(layer.rects[knob.increase - 1]);
    const axis = knob.axis === 'y' ? 'clientY' : 'clientX';
    const touch = {
      layer, knob, axis, p,
      towardsUp: Math.sign(knob.axis === 'y' ? up.y - down.y : up.x - down.x) || 1,
      startX: event.clientX, startY: event.clientY,
      from: event[axis],  // where the last step was counted from
      dragging: false,
      held: false,
    };
    touch.timer = setTimeout(() => {
      touch.held = true;
      press(p, pointerOf(event));
    }, kTouchHoldMs);
    knobTouches.set(event.pointerId, touch);
    return true;
  }

  function knobTouchMove(event) {
    const touch = knobTouches.get(event.pointerId);
    if (!touch || touch.held) return;
    if (!touch.dragging) {
      if (Math.hypot(event.clientX - touch.startX, event.clientY - touch.startY) < kTouchSlop) return;
      touch.dragging = true;
      clearTimeout(touch.timer);
    }
    const steps = Math.trunc((event[touch.axis] - touch.from) / kDragStep);
    if (!steps) return;
    touch.from += steps * kDragStep;
    turnKnob(touch.layer, touch.knob, steps * touch.towardsUp);
  }

  // A tap is a click on the half it touched; a held touch is released by
  // the mouse's own release.
  function knobTouchUp(event) {
    const touch = knobTouches.get(event.pointerId);
    if (!touch) return;
    knobTouches.delete(event.pointerId);
    clearTimeout(touch.timer);
    if (touch.dragging || touch.held || event.type !== 'pointerup') return;
    const hit = rectAt(touch.p);
    const onUpHalf = hit && hit.rect === touch.layer.rects[touch.knob.increase - 1];
    turnKnob(touch.layer, touch.knob, onUpHalf ? 1 : -1);
  }
  stage.addEventListener('pointermove', knobTouchMove);
  stage.addEventListener('pointerup', knobTouchUp);
  stage.addEventListener('pointercancel', knobTouchUp);

  // While a finger turns a knob the page neither scrolls nor zooms (the
  // pointer events of that touch and of any other keep coming).
  const holdPageStill = (event) => {
    if (knobTouches.size) event.preventDefault();
  };
  stage.addEventListener('touchstart', holdPageStill, { passive: false });
  stage.addEventListener('touchmove', holdPageStill, { passive: false });

  // Keys turn the knob the mouse rests on.
  const kKnobKeys = { ArrowUp: 1, ArrowRight: 1, '+': 1, '=': 1, ArrowDown: -1, ArrowLeft: -1, '-': -1 };
  let mouseOnStage = null;  // window point of the mouse, while it is over the panel
  stage.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') mouseOnStage = panelPoint(event);
  });
  stage.addEventListener('pointerleave', () => (mouseOnStage = null));

  function knobKey(event) {
    const steps = kKnobKeys[event.key];
    if (!steps || !mouseOnStage || event.ctrlKey || event.metaKey || event.altKey) return;
    if (['INPUT', 'SELECT', 'TEXTAREA'].includes(event.target.tagName)) return;
    const found = knobAt(mouseOnStage);
    if (!found) return;
    event.preventDefault();  // the arrows do not scroll the page
    turnKnob(found.layer, found.knob, steps);
  }
  document.addEventListener('keydown', knobKey);

  // --- Controls --------------------------------------------------------------------------

  $('pause').onclick = () => post('/api/control', { action: state && state.paused ? 'resume' : 'pause' });
  $('restart').onclick = () => post('/api/control', { action: 'restart' });
  $('speed').onchange = (e) => post('/api/control', { speed: Number(e.target.value) });
  $('power').onclick = () => post('/api/control', { power: !(state && state.power) });
  document.addEventListener('keydown', (e) => {
    if (e.code === 'Space' && e.target.tagName !== 'SELECT' && e.target.tagName !== 'BUTTON') {
      e.preventDefault();
      $('pause').click();
    }
  });

  // The snapshot: every layer over the window's background, as one PNG file.
  $('snapshot').onclick = () => {
    const picture = document.createElement('canvas');
    picture.width = win.width;
    picture.height = win.height;
    const g = picture.getContext('2d');
    g.fillStyle = `rgb(${win.background.join(',')})`;
    g.fillRect(0, 0, win.width, win.height);
    for (const layer of layers) {
      const canvas = canvases.get(layer.id);
      if (!canvas) continue;
      const at = canvas.style;  // in window pixels, whatever scale the picture is drawn at
      g.drawImage(canvas, parseFloat(at.left), parseFloat(at.top), parseFloat(at.width), parseFloat(at.height));
    }
    picture.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `panel-${win.index}-${minutes(state ? state.time : 0).replace(':', '')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 5000);
    }, 'image/png');
  };

  // --- Drawer: events and inspector --------------------------------------------------------

  function openPane(name) {
    const drawer = $('drawer');
    const pane = $(`${name}-pane`);
    const open = !drawer.hidden && !pane.hidden;
    for (const other of ['events', 'inspector']) {
      $(`${other}-pane`).hidden = true;
      $(`toggle-${other}`).classList.remove('active');
    }
    drawer.hidden = open;
    pane.hidden = open;
    $(`toggle-${name}`).classList.toggle('active', !open);
    if (name === 'inspector' && open) stopInspecting();
    fit();
  }
  $('toggle-events').onclick = () => openPane('events');
  $('toggle-inspector').onclick = () => openPane('inspector');

  function setPicking(on) {
    picking = on;
    $('pick').classList.toggle('active', on);
    stage.style.cursor = on ? 'crosshair' : 'default';
  }
  $('pick').onclick = () => setPicking(!picking);
  $('inspect-module').onchange = (e) => (e.target.value ? inspect(e.target.value) : stopInspecting());

  function outline(layer) {
    for (const old of stage.querySelectorAll('.outline')) old.remove();
    if (!layer) return;
    const box = document.createElement('div');
    box.className = 'outline';
    box.style.left = `${layer.x - 3}px`;
    box.style.top = `${layer.y - 3}px`;
    box.style.width = `${layer.width + 6}px`;
    box.style.height = `${layer.height + 6}px`;
    stage.append(box);
    setTimeout(() => box.remove(), 1500);
  }

  function stopInspecting() {
    inspected = '';
    clearTimeout(inspectTimer);
    $('inspector').replaceChildren();
  }

  function inspect(module) {
    if ($('drawer').hidden || $('inspector-pane').hidden) openPane('inspector');
    inspected = module;
    $('inspect-module').value = module;
    outline(layers.find((l) => l.module === module));
    clearTimeout(inspectTimer);
    poll();
  }

  // The module's inspector report; null when the host does not give one.
  async function fetchReport(module) {
    const response = await fetch(`/api/inspect?module=${encodeURIComponent(module)}`, { headers: keyed() });
    return response.ok ? response.json() : null;
  }

  async function poll() {
    const module = inspected;
    if (!module) return;
    try {
      const report = await fetchReport(module);
      if (report && module === inspected) showReport(report);
    } catch {
      // the next poll tries again
    }
    if (module === inspected) inspectTimer = setTimeout(poll, 250);
  }

  const flag = (on) => `<span class="flag ${on ? 'on' : 'off'}">${on ? '●' : '○'}</span>`;
  const escape = (text) =>
    String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  const number = (v) => (typeof v === 'number' ? (Number.isInteger(v) ? String(v) : v.toFixed(4)) : escape(v));

  function showReport(report) {
    const elementRows = report.elements
      .map((e) => {
        let shown = '';
        if ('text' in e) shown = `<td class="text">${escape(e.text)}</td>`;
        else if ('rot' in e) shown = `<td>x ${number(e.x)} · y ${number(e.y)} · rot ${number(e.rot)}</td>`;
        else if ('x' in e) shown = `<td>x ${number(e.x)} · y ${number(e.y)}</td>`;
        else if ('value' in e) shown = `<td>${number(e.value)}</td>`;
        else shown = '<td></td>';
        return `<tr class="${e.hidden ? 'hidden' : ''}"><td>${e.i}</td><td>${e.kind}</td>` +
          `<td>${flag(e.hidden)}</td><td>${flag(e.bright)}</td>${shown}</tr>`;
      })
      .join('');
    const variableRows = report.variables
      .map((v) => {
        const value = 'hex' in v ? `${v.hex} (${v.integer})` : number(v.value);
        const named = 'named' in v ? ` → ${v.named}` : '';
        return `<tr><td>${v.token || '—'}</td><td>${value}${named}</td></tr>`;
      })
      .join('');
    const eventRows = report.events
      .slice()
      .reverse()
      .map((e) => `<tr><td>${e.id} (0x${e.id.toString(16).toUpperCase()})</td><td>${e.value}</td>` +
        `<td class="${e.role ? '' : 'ignored'}">${escape(e.role || 'no role: ignored')}</td></tr>`)
      .join('');
    const named = Object.entries(report.named)
      .map(([name, value]) => `<tr><td>"${escape(name)}"</td><td>${value}</td></tr>`)
      .join('');
    $('inspector').innerHTML =
      `<h3>Elements</h3><table class="data" id="inspect-elements"><thead><tr><th>#</th><th>Kind</th>` +
      `<th title="hidden flag">Hid.</th><th title="bright flag">Br.</th><th>Value or text</th></tr></thead>` +
      `<tbody>${elementRows}</tbody></table>` +
      `<h3>Module variables (refreshed at update)</h3><table class="data" id="inspect-variables"><thead><tr>` +
      `<th>Token</th><th>Value</th></tr></thead><tbody>${variableRows || '<tr><td colspan=2>none</td></tr>'}</tbody></table>` +
      `<h3>Key events it sent (newest first)</h3><table class="data" id="inspect-events"><thead><tr><th>Event</th>` +
      `<th>Value</th><th>Answer</th></tr></thead><tbody>${eventRows || '<tr><td colspan=3>none yet</td></tr>'}</tbody></table>` +
      (named ? `<h3>Named variables</h3><table class="data"><tbody>${named}</tbody></table>` : '');
  }

  // --- Definition overlay ------------------------------------------------------------------
  //
  // Over every layer, each gauge's definition as the host reads it: element
  // boxes by kind with their chain numbers, needles' pivots, sprites' centres
  // and windows, click rectangles with number, cursor and flags. The host
  // draws one picture per layer at the scale the layer is drawn at
  // (/api/overlay); the page asks again whenever a layer's whole picture
  // comes (the window drawn at another scale, a module swapped in) and keeps
  // what it has while the version is the same. While it shows, the
  // rectangle under the pointer is named: its gauge, number, cursor, flags
  // and the key event it sends.
  const overlay = {on: false, canvases: new Map(), versions: new Map(), hovered: null, reports: new Map()};
  viewer.overlay = overlay;

  function setOverlay(on) {
    overlay.on = on;
    const button = $('toggle-overlay');
    button.classList.toggle('active', on);
    button.setAttribute('aria-pressed', String(on));
    for (const canvas of overlay.canvases.values()) canvas.hidden = !on;
    showLegend(on);
    if (!on) hideRectInfo();
    if (on)
      for (const layer of layers)
        if (!layer.problem) refreshOverlay(layer.id);
  }
  $('toggle-overlay').onclick = () => setOverlay(!overlay.on);
  document.addEventListener('keydown', (e) => {
    if ((e.key === 'o' || e.key === 'O') && !e.ctrlKey && !e.metaKey && !e.altKey &&
        !['INPUT', 'SELECT', 'TEXTAREA'].includes(e.target.tagName)) {
      e.preventDefault();
      setOverlay(!overlay.on);
    }
  });

  async function refreshOverlay(id) {
    if (!overlay.on) return;
    try {
      const response = await fetch(`/api/overlay?layer=${id}`, {headers: keyed()});
      if (!response.ok) return;
      const data = await response.json();
      if (data.version <= (overlay.versions.get(id) || 0)) return;  // the same, or an older one come late
      const bitmap = await createImageBitmap(base64Blob(data.png));
      overlay.versions.set(id, data.version);
      let canvas = overlay.canvases.get(id);
      if (!canvas) {
        canvas = document.createElement('canvas');
        canvas.className = 'overlay';
        canvas.dataset.layer = id;
        stage.append(canvas);
        overlay.canvases.set(id, canvas);
      }
      place(canvas, data, bitmap.width, bitmap.height);
      const g = canvas.getContext('2d');
      g.clearRect(0, 0, canvas.width, canvas.height);
      g.drawImage(bitmap, 0, 0);
      bitmap.close();
      canvas.hidden = !overlay.on;
    } catch {
      // the next whole picture of the layer asks again
    }
  }

  function showLegend(on) {
    const legend = $('overlay-legend');
    legend.hidden = !on;
    if (!on || legend.childElementCount || !panel.overlay_legend) return;
    legend.title = 'The colours of the overlay (click to hide until it is shown again)';
    legend.onclick = () => (legend.hidden = true);
    for (const entry of panel.overlay_legend) {
      const item = document.createElement('span');
      const swatch = document.createElement('i');
      swatch.style.borderColor = entry.colour;
      item.append(swatch, entry.name);
      legend.append(item);
    }
  }

  // What a rectangle sends: the event its definition names, or what its
  // handler sent at its last click, as the host saw it.
  function sendsText(layer, rect) {
    if (rect.event)
      return `sends ${rect.event} (0x${rect.event.toString(16).toUpperCase()})` +
          (rect.event_control ? ` ${rect.event_control}` : '');
    const report = overlay.reports.get(layer.module);
    const sent = report && report.clicks ? report.clicks[String(rect.i)] : undefined;
    let last = report ? 'not clicked yet' : '…';
    if (sent && !sent.length) last = 'it sent nothing at its last click';
    if (sent && sent.length)
      last = 'last sent ' +
          sent.map(
                  (e) => `${e.id} (0x${e.id.toString(16).toUpperCase()})` +
                      `${e.role ? ' ' + e.role : ''}, value ${e.value}`)
              .join('; ');
    return `its click handler decides what it sends: ${last}`;
  }

  function showRectInfo() {
    const hover = overlay.hovered;
    if (!hover) return;
    const {layer, rect} = hover.hit;
    const info = $('rect-info');
    const repeat = rect.repeat ? 'again while held' : 'once per press';
    info.innerHTML = `<strong>${escape(layer.module)}</strong> · rectangle ${rect.i}<br>` +
        `<span class="dim">cursor ${escape(rect.cursor_name)} · flags 0x${
                         rect.flags.toString(16).toUpperCase()} ` +
        `(${escape(rect.flags_name)}: ${repeat})</span><br>${escape(sendsText(layer, rect))}`;
    info.hidden = false;
    // Above the pointer, clear of the gauge's tooltip below it, and inside the window.
    const right = hover.clientX + 14 + info.offsetWidth > window.innerWidth - 4;
    info.style.left = `${Math.max(4, right ? hover.clientX - 14 - info.offsetWidth : hover.clientX + 14)}px`;
    info.style.top = `${Math.max(4, hover.clientY - info.offsetHeight - 12)}px`;
  }

  function hideRectInfo() {
    overlay.hovered = null;
    $('rect-info').hidden = true;
  }

  // The module's last clicks, from its inspector report.
  async function fetchClicks(module) {
    try {
      const report = await fetchReport(module);
      if (report) overlay.reports.set(module, report);
    } catch {
      // shown as not known yet
    }
    if (overlay.hovered && overlay.hovered.hit.layer.module === module) showRectInfo();
  }

  stage.addEventListener('pointermove', (event) => {
    if (!overlay.on) return;
    const hit = rectAt(panelPoint(event));
    if (!hit) return hideRectInfo();
    const same = overlay.hovered && overlay.hovered.hit.rect === hit.rect;
    overlay.hovered = {hit, clientX: event.clientX, clientY: event.clientY};
    showRectInfo();
    if (!same) fetchClicks(hit.layer.module);
  });
  stage.addEventListener('pointerleave', hideRectInfo);
  // After a press the rectangle's handler has sent what it sends.
  stage.addEventListener('pointerdown', () => {
    const hover = overlay.hovered;
    if (overlay.on && hover) setTimeout(() => fetchClicks(hover.hit.layer.module), 300);
  });

  // --- Start -------------------------------------------------------------------------------

  (async () => {
    const response = await fetch('/api/panel', { headers: keyed() });
    if (response.status === 403) {
      // Without the key nothing moves: no stream, no buttons.
      $('locked').hidden = false;
      return;
    }
    panel = await response.json();
    build();
    layoutShown = panel.layout;
    connect();
    viewer.ready = true;
    viewer.panel = panel;
  })();
})();
