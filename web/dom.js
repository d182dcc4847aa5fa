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

// Whether a key press is meant for a form field rather than the panel.
export const typingIn = (event) => ['INPUT', 'SELECT', 'TEXTAREA'].includes(event.target.tagName);
