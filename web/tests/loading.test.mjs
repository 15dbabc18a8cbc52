// How the page loads: its first frame waits for no chain of requests deeper
// than the page and what the page names, nothing moves once drawn, and the
// site's files come compressed (brotli or gzip, whichever the browser takes)
// and its scripts minified, with source maps back to the page's own.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { request } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { first_frame_loads, repository, site_folder, start_browser } from './browser.mjs';

let browser;
before(async () => { browser = await start_browser(); });
after(() => browser.close());

const round_trip_ms = 150;

// Each request answered a round trip late, from before the page is asked for.
const slow_link = async (page) => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: round_trip_ms,
                                                       downloadThroughput: -1, uploadThroughput: -1 });
};

// From the start of loading (before any input), the layout shifts the page
// has seen.
const watch_shifts = (page) => page.addInitScript(() => {
  window.shifts = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.shifts.push({ value: entry.value, at: entry.startTime });
  }).observe({ type: 'layout-shift', buffered: true });
});

// The page's script half a second later than the rest: long enough for a
// browser to draw what it has, were it allowed to, before the script sizes
// the screen.
const late_script = (page) => page.route('**/quarn-page.js', async (route) => {
  await new Promise((resolve) => setTimeout(resolve, 500));
  await route.continue();
});

const phone = { viewport: { width: 390, height: 844 }, context: { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } };
const desktop = { viewport: { width: 1280, height: 800 } };

describe('loading', { concurrency: true }, () => {
  test('each request a round trip late: the first frame after two levels of requests, the wasm among them', async () => {
    const session = await browser.open({ before: slow_link });
    const { depth, levels } = await first_frame_loads(session);
    assert.ok(depth <= 2, levels.join(' '));
    assert.ok(levels.some((level) => level.startsWith('/quarn.wasm:')), levels.join(' '));
    assert.deepEqual(session.problems, []);
  });

  for (const [name, shape] of [['a computer', desktop], ['a phone', phone]]) {
    test(`${name}, the page's script late: nothing drawn moves`, async () => {
      const session = await browser.open({ ...shape, before: async (page) => {
        await watch_shifts(page);
        await late_script(page);
      } });
      assert.deepEqual(await session.page.evaluate(() => window.shifts), []);
      assert.deepEqual(session.problems, []);
    });
  }
});

test('each text file is served compressed as the browser takes it, and is the same file', async () => {
  // Read raw (Node's fetch would decode the body itself).
  const raw = (path, accept) => new Promise((resolve, reject) => {
    request(new URL(path, browser.url), { headers: accept === null ? {} : { 'Accept-Encoding': accept } }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const body = Buffer.concat(chunks);
        const encoding = response.headers['content-encoding'] ?? null;
        resolve({ encoding, vary: response.headers.vary, length: body.length,
                  bytes: encoding === 'br' ? brotliDecompressSync(body) : encoding === 'gzip' ? gunzipSync(body) : body });
      });
    }).on('error', reject).end();
  });
  for (const path of ['index.html', 'quarn-page.js', 'quarn.js', 'quarn.wasm', 'quarn.css', 'quarn.webmanifest']) {
    const plain = await readFile(join(site_folder, path));
    for (const [accept, encoding] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['br;q=0, gzip', 'gzip'],
                                      [null, null], ['identity', null]]) {
      const served = await raw(path, accept);
      assert.equal(served.encoding, encoding, `${path} asked with ${accept}`);
      assert.equal(served.vary, 'Accept-Encoding');
      assert.ok(served.bytes.equals(plain), `${path} asked with ${accept}`);
      if (encoding !== null) assert.ok(served.length < plain.length, `${path} in ${encoding}: ${served.length} of ${plain.length} bytes`);
    }
  }
});

test('the page\'s scripts are minified, each with a source map holding the page\'s own script', async () => {
  const page_folder = join(repository, 'web', 'page');
  for (const name of ['quarn-page.js', 'quarn-run.js', 'quarn-files.js', 'quarn-worker.js', 'quarn-music.js']) {
    const served = (await readFile(join(site_folder, name), 'utf8'));
    const source = await readFile(join(page_folder, name), 'utf8');
    assert.ok(served.length < source.length * 0.75, `${name}: ${served.length} of ${source.length} bytes`);
    assert.doesNotMatch(served, /^\s*\/\/ /m, `${name} keeps no comment lines`);
    assert.match(served, new RegExp(`//# sourceMappingURL=${name.replace('.', '\\.')}\\.map\\n$`));
    const map = JSON.parse(await readFile(join(site_folder, `${name}.map`), 'utf8'));
    assert.equal(map.version, 3);
    assert.equal(map.file, name);
    assert.ok(map.mappings.length > 0);
    // The music's script names its files after their content in the site.
    if (name !== 'quarn-music.js') assert.equal(map.sourcesContent[0], source);
  }
});
