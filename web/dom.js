// Small helpers for building the page's elements.

export const $ = (id) => document.getElementById(id);

// A new `tag` element with `props` assigned to it (className, title,
// colSpan…) and `children` (elements or text, never markup) appended.
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  Object.assign(node, props);
  node.append(...children);
  return node;
}

// A text, an attribute or a style property set only where it changes: the
// bar is told the state at every frame, and a change, even to the same
// value, costs the page a layout and a paint.
export function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}
export function setAttr(node, name, value) {
  if (node.getAttribute(name) !== value) node.setAttribute(name, value);
}
export function setStyle(node, name, value) {
  if (node.style[name] !== value) node.style[name] = value;
}

// Whether a key press is meant for a form field rather than the panel.
export const typingIn = (event) => ['INPUT', 'SELECT', 'TEXTAREA'].includes(event.target.tagName);
