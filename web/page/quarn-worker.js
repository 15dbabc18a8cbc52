// @ts-check
// The page's service worker: it keeps a copy of every file of the site that
// the page has loaded (the program, the page, its icons, and the music once
// it has been played), so that the page starts with no network after its
// first visit. The network's answer is always the one given while there is
// one, so a new version of the site is seen at once; keeping a copy is only
// an extra, and a copy that cannot be kept (the storage is full) changes
// nothing. The copy serves when the network fails.
/// <reference lib="webworker" />

const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
const copy_name = 'quarn-site';

/** @param {string | URL} url */
const ours = (url) => new URL(url, worker.location.href).origin === worker.location.origin;

worker.addEventListener('install', () => { worker.skipWaiting(); });
worker.addEventListener('activate', (event) => { event.waitUntil(worker.clients.claim()); });

// Keeps the response as the copy of the request, where the storage takes it.
/** @param {RequestInfo} request @param {Response} response */
async function keep(request, response) {
  try {
    await (await caches.open(copy_name)).put(request, response);
  } catch {
    // Kept the next time the page loads it, if there is room then.
  }
}

/** @param {Request} request */
async function kept_copy(request) {
  try {
    return await caches.match(request, { cacheName: copy_name, ignoreVary: true });
  } catch {
    return undefined;
  }
}

// A manifest's icons are loaded by the browser when it installs the page.
/** @param {string} url @param {Response} response @returns {Promise<string[]>} */
async function icons_named(url, response) {
  if (!/manifest/.test(response.headers.get('content-type') ?? '')) return [];
  try {
    const { icons } = await response.json();
    return Array.isArray(icons) ? icons.map((icon) => new URL(String(icon?.src), url).href) : [];
  } catch {
    return [];
  }
}

// The page names what it loaded before this worker was there to see it,
// and what the browser loads for it without asking the worker (its icons).
worker.addEventListener('message', (event) => {
  const named = Array.isArray(event.data?.keep) ? event.data.keep.filter((/** @type {unknown} */ url) => typeof url === 'string' && ours(url)) : [];
  event.waitUntil((async () => {
    const urls = [...new Set(named)];
    for (let at = 0; at < urls.length; ++at) {
      const url = urls[at];
      if (await kept_copy(new Request(url))) continue;
      try {
        const response = await fetch(url);
        if (!response.ok) continue;
        for (const icon of await icons_named(url, response.clone())) if (ours(icon) && !urls.includes(icon)) urls.push(icon);
        await keep(url, response);
      } catch {
        // Kept the next time the page loads it.
      }
    }
  })());
});

worker.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !ours(request.url) || request.headers.has('range')) return;
  event.respondWith((async () => {
    let response;
    try {
      response = await fetch(request);
    } catch (error) {
      const kept = await kept_copy(request);
      if (kept) return kept;
      throw error;
    }
    if (response.ok) event.waitUntil(keep(request, response.clone()));
    return response;
  })());
});
