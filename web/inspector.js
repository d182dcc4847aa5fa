// The drawer (the key event log and the inspector) and the inspector: a
// gauge's elements, variables and events while it runs, read from the host
// four times a second; a gauge is chosen from the list or picked on the
// panel.
import { $, el } from './dom.js';
import { eventNumber } from './format.js';
import { layerAt } from './geometry.js';
import { fetchReport } from './requests.js';
import { fit, stage } from './stage.js';
import { layers } from './state.js';

const kPollMs = 250;     // how often the report is read again
const kOutlineMs = 1500;  // how long a gauge's outline shows

export let picking = false;  // the next press on the panel chooses a gauge
let inspected = '';           // the gauge shown
let pollTimer = 0;

// Opens pane `name` of the drawer, or closes the drawer when that pane
// shows.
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

function setPicking(on) {
  picking = on;
  $('pick').classList.toggle('active', on);
  stage.style.cursor = on ? 'crosshair' : 'default';
}

// Inspects the gauge at window point `p`, picked on the panel.
export function pick(p) {
  const layer = layerAt(layers, p);
  setPicking(false);
  if (layer) inspect(layer.module);
}

// A press on `hit` (a rectangle, or null): the inspected gauge shows where it is.
export function pressedOn(hit) {
  if (hit && inspected === hit.layer.module) outline(hit.layer);
}

function outline(layer) {
  for (const old of stage.querySelectorAll('.outline')) old.remove();
  if (!layer) return;
  const box = el('div', { className: 'outline' });
  box.style.left = `${layer.x - 3}px`;
  box.style.top = `${layer.y - 3}px`;
  box.style.width = `${layer.width + 6}px`;
  box.style.height = `${layer.height + 6}px`;
  stage.append(box);
  setTimeout(() => box.remove(), kOutlineMs);
}

function stopInspecting() {
  inspected = '';
  clearTimeout(pollTimer);
  $('inspector').replaceChildren();
}

function inspect(module) {
  if ($('drawer').hidden || $('inspector-pane').hidden) openPane('inspector');
  inspected = module;
  $('inspect-module').value = module;
  outline(layers.find((l) => l.module === module));
  clearTimeout(pollTimer);
  poll();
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
  if (module === inspected) pollTimer = setTimeout(poll, kPollMs);
}

// --- The report -----------------------------------------------------------------

const flag = (on) => el('span', { className: `flag ${on ? 'on' : 'off'}` }, on ? '●' : '○');
const number = (v) => (typeof v === 'number' ? (Number.isInteger(v) ? String(v) : v.toFixed(4)) : String(v));
const row = (cells, className = '') => el('tr', className ? { className } : {}, ...cells);
const cell = (...children) => el('td', {}, ...children);

// A table of `rows` under `headings` ([text, title] each), or of one row
// saying `none` across its columns when there are no rows.
function table(props, headings, rows, none) {
  const parts = [];
  const heading = ([text, title]) => el('th', title ? { title } : {}, text);
  if (headings.length) parts.push(el('thead', {}, el('tr', {}, ...headings.map(heading))));
  if (!rows.length && none) rows = [row([el('td', { colSpan: headings.length }, none)])];
  parts.push(el('tbody', {}, ...rows));
  return el('table', { className: 'data', ...props }, ...parts);
}

function elementValue(e) {
  if ('text' in e) return el('td', { className: 'text' }, String(e.text));
  if ('rot' in e) return cell(`x ${number(e.x)} · y ${number(e.y)} · rot ${number(e.rot)}`);
  if ('x' in e) return cell(`x ${number(e.x)} · y ${number(e.y)}`);
  if ('value' in e) return cell(number(e.value));
  return cell();
}

function showReport(report) {
  const elements = report.elements.map((e) =>
    row([cell(String(e.i)), cell(String(e.kind)), cell(flag(e.hidden)), cell(flag(e.bright)), elementValue(e)],
      e.hidden ? 'hidden' : ''));
  const variables = report.variables.map((v) => {
    const value = 'hex' in v ? `${v.hex} (${v.integer})` : number(v.value);
    const named = 'named' in v ? ` → ${v.named}` : '';
    // A token the simulator has no counterpart for reads a healthy default.
    const defaulted = v.defaulted ?
      [' ', el('span', { className: 'ignored', title: 'the simulator has no counterpart: a healthy reading' },
        'default')] :
      [];
    return row([cell(v.token || '—'), el('td', {}, value + named, ...defaulted)]);
  });
  const events = report.events.slice().reverse().map((e) =>
    row([cell(eventNumber(e.id)), cell(String(e.value)),
      el('td', e.role ? {} : { className: 'ignored' }, e.role || 'no role: ignored')]));
  const named = Object.entries(report.named).map(([name, value]) => row([cell(`"${name}"`), cell(String(value))]));
  $('inspector').replaceChildren(
    el('h3', {}, 'Elements'),
    table({ id: 'inspect-elements' },
      [['#'], ['Kind'], ['Hid.', 'hidden flag'], ['Br.', 'bright flag'], ['Value or text']], elements),
    el('h3', {}, 'Module variables (refreshed at update)'),
    table({ id: 'inspect-variables' }, [['Token'], ['Value']], variables, 'none'),
    el('h3', {}, 'Key events it sent (newest first)'),
    table({ id: 'inspect-events' }, [['Event'], ['Value'], ['Answer']], events, 'none yet'),
    ...(named.length ? [el('h3', {}, 'Named variables'), table({}, [], named)] : []));
}

// --- Start ------------------------------------------------------------------------

// The gauges to choose from: every placed one.
export function listGauges() {
  const select = $('inspect-module');
  select.replaceChildren(new Option('Choose a gauge…', ''));
  for (const layer of layers) if (!layer.problem) select.append(new Option(layer.module, layer.module));
}

export function startInspector() {
  $('toggle-events').onclick = () => openPane('events');
  $('toggle-inspector').onclick = () => openPane('inspector');
  $('pick').onclick = () => setPicking(!picking);
  $('inspect-module').onchange = (e) => (e.target.value ? inspect(e.target.value) : stopInspecting());
}
