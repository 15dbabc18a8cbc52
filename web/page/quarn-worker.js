// @ts-check
// The page's service worker: it keeps a copy of every file of the site that
// the page has loaded (the program, the page, and the music once it has been
// played), so that the page starts with no network after its first visit.
// The network comes first while there is one, so a new version of the site
// is seen at once; the copy serves when it fails.
/// <reference lib="webworker" />

const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
const copy_name = 'quarn-site';

/** @param {string | URL} url */
const ours = (url) => new URL(url, worker.location.href).origin === worker.location.origin;

worker.addEventListener('install', () => { worker.skipWaiting(); });
worker.addEventListener('activate', (event) => { event.waitUntil(worker.clients.claim()); });

// The page names what it loaded before this worker was there to see it.
worker.addEventListener('message', (event) => {
  const urls = Array.isArray(event.data?.keep) ? event.data.keep.filter((/** @type {unknown} */ url) => typeof url === 'string' && ours(url)) : [];
  event.waitUntil((async () => {
    const copy = await caches.open(copy_name);
    for (const url of urls) {
      if (await copy.match(url)) continue;
      try {
        const response = await fetch(url);
        if (response.ok) await copy.put(url, response);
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
    const copy = await caches.open(copy_name);
    try {
      const response = await fetch(request);
      if (response.ok) await copy.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await copy.match(request, { ignoreVary: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
