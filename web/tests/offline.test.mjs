// After a first visit the page starts with no network, its music too once it
// has played, from what its service worker kept; and it can be installed: a
// manifest with icons, and a favicon.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { serve_site } from '../tools/serve.mjs';
import { press, settled, site_folder, start_browser } from './browser.mjs';

let browser;
before(async () => { browser = await start_browser(); });
after(() => browser.close());

test('the second visit with the network off reaches the menu, with music', async () => {
  const session = await browser.open({ context: { serviceWorkers: 'allow' } });
  const load_errors = [];
  session.page.on('console', (message) => { if (message.type() === 'error') load_errors.push(message.text()); });
  await press(session, ' ');
  await settled(session);
  await session.page.waitForFunction(() => window.quarn.music() !== null, null, { timeout: 20_000 });
  // The worker keeps every file the page and the music have loaded, whatever
  // they are called.
  const music_files = await session.page.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name).pathname).filter((path) => path.startsWith('/music/')));
  assert.ok(music_files.length > 0);
  await session.page.waitForFunction(async (music) => {
    const copy = await caches.open('quarn-site');
    const kept = (await copy.keys()).map((request) => new URL(request.url).pathname);
    return ['/', '/quarn.wasm', '/quarn.js', '/quarn-page.js', '/favicon.ico', '/icon-192.png', '/icon-512.png',
            '/quarn.webmanifest', ...music].every((path) => kept.includes(path));
  }, music_files, { timeout: 20_000, polling: 200 });
  await session.context.setOffline(true);
  await session.page.reload();
  await settled(session);
  await press(session, ' ');
  await settled(session);
  assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Select Choice/);
  await session.page.waitForFunction(() => window.quarn.music() !== null, null, { timeout: 20_000 });
  assert.equal(await session.page.textContent('#music-state'), '');
  assert.deepEqual(load_errors, []);
  assert.deepEqual(session.problems, []);
});

// Where the storage takes no copy, the worker still answers with the
// network's response: a new version reaches a returning user, and a first
// visit whose copy is empty loads all the same.
test('with no room to keep a copy, the page loads and a new version is seen', async () => {
  const folder = await mkdtemp(join(tmpdir(), 'quarn-site-'));
  await cp(site_folder, folder, { recursive: true });
  const server = await serve_site(folder);
  const base_url = `http://127.0.0.1:${server.address().port}/`;
  /** Forces this origin's storage quota to one byte: every cache.put fails. */
  const no_room = async (page) => (await page.context().newCDPSession(page))
    .send('Storage.overrideQuotaForOrigin', { origin: new URL(base_url).origin, quotaSize: 1 });
  try {
    const returning = await browser.open({ base_url, context: { serviceWorkers: 'allow' } });
    await returning.page.waitForFunction(async () => (await caches.open('quarn-site')).match('/'), null, { timeout: 20_000, polling: 100 });
    await no_room(returning.page);
    const index = join(folder, 'index.html');
    await writeFile(index, (await readFile(index, 'utf8')).replace('<title>', '<meta name="site-version" content="2">\n<title>'));
    await returning.page.reload();
    await settled(returning);
    assert.ok(await returning.page.evaluate(() => navigator.serviceWorker.controller !== null));
    assert.equal(await returning.page.evaluate(() => document.querySelector('meta[name="site-version"]')?.content), '2');
    assert.deepEqual(returning.problems, []);

    const first = await browser.open({ base_url, context: { serviceWorkers: 'allow' }, before: no_room });
    await first.page.evaluate(() => navigator.serviceWorker.ready);
    await first.page.reload();
    await settled(first);
    assert.ok(await first.page.evaluate(() => navigator.serviceWorker.controller !== null));
    assert.equal(await first.page.evaluate(async () => (await caches.open('quarn-site')).keys().then((keys) => keys.length)), 0);
    assert.deepEqual(first.problems, []);
  } finally {
    await new Promise((resolve) => server.close(resolve));
    await rm(folder, { recursive: true, force: true });
  }
});

test('the manifest names the page, its icons and how it starts; the favicon is there', async () => {
  const session = await browser.open({ settle: false });
  const manifest_url = await session.page.evaluate(() => document.querySelector('link[rel="manifest"]')?.href);
  const manifest = await (await fetch(manifest_url)).json();
  assert.equal(manifest.name, 'Quarn application generator');
  assert.equal(manifest.display, 'standalone');
  const sizes = [];
  for (const icon of manifest.icons) {
    const response = await fetch(new URL(icon.src, manifest_url));
    assert.equal(response.status, 200, icon.src);
    assert.equal(response.headers.get('content-type'), 'image/png');
    sizes.push(icon.sizes);
  }
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), sizes.join(' '));
  const favicon = await fetch(new URL('/favicon.ico', browser.url));
  assert.equal(favicon.status, 200);
  // An icon file: reserved 0, type 1 (icon), one image or more.
  const head = new DataView(await favicon.arrayBuffer());
  assert.deepEqual([head.getUint16(0, true), head.getUint16(2, true)], [0, 1]);
  assert.ok(head.getUint16(4, true) >= 1);
});
