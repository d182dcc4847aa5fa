// The definition overlay.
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
import { $, el, typingIn } from './dom.js';
import { eventNumber } from './format.js';
import { rectAt } from './geometry.js';
import { fetchReport, keyed } from './requests.js';
import { base64Blob, panelPoint, place, stage } from './stage.js';
import { layers, panel, viewer } from './state.js';

const kClickAnsweredMs = 300;  // after a press, the wait before asking what it sent

const overlay = { on: false, canvases: new Map(), versions: new Map(), hovered: null, reports: new Map() };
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

// Draws the overlay of layer `id` again if the host has a newer one.
export async function refreshOverlay(id) {
  if (!overlay.on) return;
  try {
    const response = await fetch(`/api/overlay?layer=${id}`, { headers: keyed() });
    if (!response.ok) return;
    const data = await response.json();
    if (data.version <= (overlay.versions.get(id) || 0)) return;  // the same, or an older one come late
    const bitmap = await createImageBitmap(base64Blob(data.png));
    overlay.versions.set(id, data.version);
    let canvas = overlay.canvases.get(id);
    if (!canvas) {
      canvas = el('canvas', { className: 'overlay' });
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
    const swatch = el('i');
    swatch.style.borderColor = entry.colour;
    legend.append(el('span', {}, swatch, entry.name));
  }
}

// What a rectangle sends: the event its definition names, or what its
// handler sent at its last click, as the host saw it.
function sendsText(layer, rect) {
  if (rect.event) return `sends ${eventNumber(rect.event)}` + (rect.event_control ? ` ${rect.event_control}` : '');
  const report = overlay.reports.get(layer.module);
  const sent = report && report.clicks ? report.clicks[String(rect.i)] : undefined;
  let last = report ? 'not clicked yet' : '…';
  if (sent && !sent.length) last = 'it sent nothing at its last click';
  const said = (e) => `${eventNumber(e.id)}${e.role ? ' ' + e.role : ''}, value ${e.value}`;
  if (sent && sent.length) last = 'last sent ' + sent.map(said).join('; ');
  return `its click handler decides what it sends: ${last}`;
}

function showRectInfo() {
  const hover = overlay.hovered;
  if (!hover) return;
  const { layer, rect } = hover.hit;
  const info = $('rect-info');
  const repeat = rect.repeat ? 'again while held' : 'once per press';
  const flags = `flags 0x${rect.flags.toString(16).toUpperCase()} (${rect.flags_name}: ${repeat})`;
  info.replaceChildren(el('strong', {}, layer.module), ` · rectangle ${rect.i}`, el('br'),
    el('span', { className: 'dim' }, `cursor ${rect.cursor_name} · ${flags}`), el('br'), sendsText(layer, rect));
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

function hovered(event) {
  if (!overlay.on) return;
  const hit = rectAt(layers, panelPoint(event));
  if (!hit) return hideRectInfo();
  const same = overlay.hovered && overlay.hovered.hit.rect === hit.rect;
  overlay.hovered = { hit, clientX: event.clientX, clientY: event.clientY };
  showRectInfo();
  if (!same) fetchClicks(hit.layer.module);
}

export function startOverlay() {
  $('toggle-overlay').onclick = () => setOverlay(!overlay.on);
  document.addEventListener('keydown', (e) => {
    if ((e.key === 'o' || e.key === 'O') && !e.ctrlKey && !e.metaKey && !e.altKey && !typingIn(e)) {
      e.preventDefault();
      setOverlay(!overlay.on);
    }
  });
  stage.addEventListener('pointermove', hovered);
  stage.addEventListener('pointerleave', hideRectInfo);
  // After a press the rectangle's handler has sent what it sends.
  stage.addEventListener('pointerdown', () => {
    const hover = overlay.hovered;
    if (overlay.on && hover) setTimeout(() => fetchClicks(hover.hit.layer.module), kClickAnsweredMs);
  });
}
