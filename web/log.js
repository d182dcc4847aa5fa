// What the stream tells besides pictures: the key events the gauges sent,
// newest first, with the simulator's answer, and modules swapped in or
// refused (panel serve --watch).
import { $, el } from './dom.js';
import { eventNumber, minutes } from './format.js';
import { viewer } from './state.js';

const kEventsKept = 300;
const kReloadedMs = 6000;  // how long a module swapped in is told

const events = viewer.events;  // newest first, read by the browser tests
viewer.notices = [];            // read by the browser tests

export function addEvent(e) {
  events.unshift(e);
  if (events.length > kEventsKept) events.pop();
  $('event-count').textContent = String(events.length);
  const cells = [minutes(e.time), eventNumber(e.id), String(e.value), e.role || 'no role: ignored'];
  const row = el('tr', { className: 'fresh' }, ...cells.map((text) => el('td', { textContent: text })));
  if (!e.role) row.lastChild.className = 'ignored';
  const body = $('events');
  body.prepend(row);
  while (body.children.length > kEventsKept) body.lastChild.remove();
}

function clearEvents() {
  events.length = 0;
  $('events').replaceChildren();
  $('event-count').textContent = '0';
}

// A module swapped in, for a few seconds, or a new file of it refused,
// until closed.
export function showNotice(n) {
  viewer.notices.push(n);
  const text = n.reloaded ? `${n.module} reloaded` : `${n.module}: the new file is refused: ${n.message}`;
  const box = el('div', { className: n.reloaded ? 'notice' : 'notice refused', textContent: text, title: n.message });
  box.dataset.module = n.module;
  if (n.reloaded) setTimeout(() => box.remove(), kReloadedMs);
  else box.prepend(el('button', { className: 'small', textContent: 'Close', onclick: () => box.remove() }));
  $('notices').append(box);
}

export function startLog() {
  $('clear-events').onclick = clearEvents;
}
