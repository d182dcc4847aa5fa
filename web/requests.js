// Requests to the panel's server. Served beyond loopback, the panel wants
// the key that panel serve printed in its URL (?key=…): kept for this tab,
// sent with every request (as a header) and with the event stream (as a
// parameter, which EventSource allows alone).

const key = new URLSearchParams(location.search).get('key') || sessionStorage.getItem('panel-key') || '';
if (key) sessionStorage.setItem('panel-key', key);

export const keyed = (headers = {}) => (key ? { ...headers, 'X-Panel-Key': key } : headers);

// The event stream of window `index` drawn at `scale`.
export function streamUrl(index, scale) {
  const keyParameter = key ? `&key=${encodeURIComponent(key)}` : '';
  return `/api/stream?window=${index}&scale=${scale}${keyParameter}`;
}

// Posts `body` as JSON; resolves to whether the server took it.
export async function post(path, body) {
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

// The module's inspector report; null when the host does not give one.
export async function fetchReport(module) {
  const response = await fetch(`/api/inspect?module=${encodeURIComponent(module)}`, { headers: keyed() });
  return response.ok ? response.json() : null;
}
