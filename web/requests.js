// Requests to the panel's server. Served beyond loopback, the panel wants
// the key that panel serve printed in its URL (?key=…): kept for this tab,
// sent with every request, the picture stream's included, as a header (kept
// out of the addresses, which browsers and proxies write down).

const key = new URLSearchParams(location.search).get('key') || sessionStorage.getItem('panel-key') || '';
if (key) sessionStorage.setItem('panel-key', key);

export const keyed = (headers = {}) => (key ? { ...headers, 'X-Panel-Key': key } : headers);

// The picture stream of window `index` drawn at `scale` (sent with `keyed()`);
// `since`: the newest key event the page has, when it opens the stream again.
export function streamUrl(index, scale, since = 0) {
  return `/api/stream?window=${index}&scale=${scale}` + (since > 0 ? `&since=${since}` : '');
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
