// What the browser tests share: the site served on 127.0.0.1, Debian's
// chromium driven headless by playwright-core, keys sent as real key events
// through the DevTools protocol, and reads of what the page shows.
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve_site } from '../tools/serve.mjs';

export const repository = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const site_folder = process.env.QUARN_WEB_SITE ?? join(repository, 'build-web', 'site');
// The chromium QUARN_CHROMIUM names, else the first on PATH (Debian's is
// /usr/bin/chromium).
const chromium_path = process.env.QUARN_CHROMIUM ??
  [...(process.env.PATH ?? '').split(':').filter(Boolean).map((folder) => join(folder, 'chromium')), '/usr/bin/chromium']
    .find((path) => existsSync(path)) ?? '/usr/bin/chromium';

// For the tests whose subject is not time: how many times faster than real
// time the page's clock runs, so that the program's animations and pauses
// take a tenth of their time. (Faster still gains nothing: the browser
// holds back timers that follow each other closely.)
export const faster_clock = 10;
export const real_clock = 1;

// Run before the page's scripts: performance.now, which the program's clock
// reads, and setTimeout, which its pauses sleep with, run `factor` times
// faster. The audio thread, which plays the music, keeps real time.
function speed_up_clock(factor) {
  const real_now = performance.now.bind(performance);
  const real_timeout = window.setTimeout.bind(window);
  const start = real_now();
  performance.now = () => start + (real_now() - start) * factor;
  window.setTimeout = (handler, delay = 0, ...args) => real_timeout(handler, Number(delay) / factor, ...args);
}

// One browser and one server for a test file; a fresh context (own storage,
// own downloads) for each page. Pages run on the real clock unless the file
// (`clock`) or the page (open's `clock`) says faster_clock.
export async function start_browser({ clock = real_clock } = {}) {
  const server = await serve_site(site_folder);
  const browser = await chromium.launch({
    executablePath: chromium_path,
    // As root chromium runs only without its sandbox.
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    async open(options = {}) {
      const context = await browser.newContext({ viewport: options.viewport ?? { width: 1280, height: 900 },
                                                 acceptDownloads: true,
                                                 // Routes see only requests no service worker answers.
                                                 serviceWorkers: 'block', ...options.context });
      // The page gives its test hooks to a window.quarn made before it loads.
      await context.addInitScript(() => { window.quarn = {}; });
      if ((options.clock ?? clock) !== real_clock) await context.addInitScript(speed_up_clock, options.clock ?? clock);
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(String(error)));
      if (options.before) await options.before(page);
      await page.goto((options.base_url ?? url) + (options.path ?? ''));
      const cdp = await context.newCDPSession(page);
      const session = { page, context, cdp, problems };
      if (options.settle ?? true) await settled(session);
      return session;
    },
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// Until the program waits for a key with none pending.
export async function settled(session, timeout = 30_000) {
  await session.page.waitForFunction(() => window.quarn.probe?.waiting === true, null, { timeout, polling: 10 });
}

// DevTools modifier bits.
const cdp_alt = 1, cdp_ctrl = 2, cdp_meta = 4, cdp_shift = 8;

// The keys the tests press that have no character of their own: the
// KeyboardEvent key and code, and the Windows virtual key code chromium wants.
const named_keys = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Escape: { code: 'Escape', keyCode: 27 },
  Backspace: { code: 'Backspace', keyCode: 8 },
  Tab: { code: 'Tab', keyCode: 9 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  PageDown: { code: 'PageDown', keyCode: 34 },
  PageUp: { code: 'PageUp', keyCode: 33 },
  Home: { code: 'Home', keyCode: 36 },
  End: { code: 'End', keyCode: 35 },
  Delete: { code: 'Delete', keyCode: 46 },
  F1: { code: 'F1', keyCode: 112 },
  F5: { code: 'F5', keyCode: 116 },
  F12: { code: 'F12', keyCode: 123 },
};

// A character key as a US keyboard gives it; other characters (é, ñ) come
// with no place of their own, as from a layout or a compose key.
function character_key(character) {
  const upper = character.toUpperCase();
  if (/^[a-zA-Z]$/.test(character)) {
    return { key: character, code: `Key${upper}`, keyCode: upper.charCodeAt(0), text: character,
             shift: character !== character.toLowerCase() };
  }
  if (/^[0-9]$/.test(character)) return { key: character, code: `Digit${character}`, keyCode: character.charCodeAt(0), text: character };
  if (character === ' ') return { key: ' ', code: 'Space', keyCode: 32, text: ' ' };
  return { key: character, code: '', keyCode: 0, text: character };
}

// Presses one key: a name from named_keys or one character, with modifiers
// ("Alt", "Ctrl", "Shift", "Meta").
export async function press(session, name, modifiers = []) {
  const named = named_keys[name];
  const key = named ? { key: name, ...named } : character_key(name);
  const bits = (modifiers.includes('Alt') ? cdp_alt : 0) | (modifiers.includes('Ctrl') ? cdp_ctrl : 0) |
             (modifiers.includes('Meta') ? cdp_meta : 0) | (modifiers.includes('Shift') || key.shift ? cdp_shift : 0);
  const text = bits & (cdp_alt | cdp_ctrl | cdp_meta) ? undefined : key.text;
  const event = { modifiers: bits, key: key.key, code: key.code, windowsVirtualKeyCode: key.keyCode };
  await session.cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', ...event, text, unmodifiedText: text });
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
}

// Types the text, a key per character, "{Name}" standing for a named key.
export async function type(session, text) {
  for (const part of text.match(/\{[A-Za-z0-9]+\}|[\s\S]/gu)) {
    await press(session, part.startsWith('{') && part.length > 1 ? part.slice(1, -1) : part);
  }
}

// How many pixels of the program's picture differ from the PNG picture, and
// the first.
export async function screen_differences(session, png_path) {
  const png = (await readFile(png_path)).toString('base64');
  return session.page.evaluate(async (data) => {
    const picture = new Image();
    picture.src = `data:image/png;base64,${data}`;
    await picture.decode();
    const scratch = document.createElement('canvas');
    scratch.width = picture.width;
    scratch.height = picture.height;
    const drawing = scratch.getContext('2d');
    drawing.drawImage(picture, 0, 0);
    const expected = drawing.getImageData(0, 0, picture.width, picture.height).data;
    // The program's picture, one pixel a pixel, whatever size the canvas
    // shows it at.
    const screen = window.quarn.screen_picture();
    const shown = screen.data;
    if (picture.width !== screen.width || picture.height !== screen.height) return { count: -1, size: [picture.width, picture.height] };
    let count = 0, first = null;
    for (let at = 0; at < expected.length; at += 4) {
      if (expected[at] !== shown[at] || expected[at + 1] !== shown[at + 1] || expected[at + 2] !== shown[at + 2]) {
        count += 1;
        const pixel = at / 4;
        first ??= { x: pixel % screen.width, y: Math.floor(pixel / screen.width),
                    expected: [...expected.slice(at, at + 3)], shown: [...shown.slice(at, at + 3)] };
      }
    }
    return { count, first };
  }, png);
}

// The page's state, as its elements show it.
export const page_state = (session) => session.page.evaluate(() => {
  return {
    waiting: window.quarn.probe?.waiting,
    ended: window.quarn.ended,
    again_shown: !document.getElementById('again').hidden,
    files: [...document.querySelectorAll('#files li button:first-child')].map((button) => button.textContent),
    music_state: document.getElementById('music-state').textContent,
  };
});

// Until the program has ended with the status.
export async function ended(session, status = 0, timeout = 20_000) {
  await session.page.waitForFunction((expected) => window.quarn.ended === expected, status, { timeout });
}

// For open's `before`: the page's synthesizer refuses to play any song, so
// the program's music road ends it with its message.
export const refuse_songs = (page) => page.route('**/quarn-music.js', async (route) => {
  const response = await route.fetch();
  // The site's scripts are minified: the method's head, however it is spaced.
  const script = (await response.text()).replace(/async play\(\s*bytes\s*,\s*last_tick\s*,\s*on_end\s*\)\s*\{/,
                                                 'async play() { return false; }\n  async unused(bytes, last_tick, on_end) {');
  // The body is given decoded, whatever encoding the server chose.
  const headers = response.headers();
  delete headers['content-encoding'];
  delete headers['content-length'];
  await route.fulfill({ response, headers, body: script });
});

// What the page fetched before the title's first frame, by its own resource
// timing: the chain's depth (the page is level 1, and a request is one level
// deeper than the deepest request answered before it was made; the page
// counts from its first bytes, which the browser reads as they come), each
// request with its level, and the bytes fetched (bodies as sent, and
// headers). Not the favicon, which the browser fetches for its tab when it
// likes.
export const first_frame_loads = (session) => session.page.evaluate(() => {
  const first_frame = window.quarn.figures.first_frame_ms;
  const page = performance.getEntriesByType('navigation')[0];
  const requests = performance.getEntriesByType('resource')
    .filter((entry) => entry.startTime < first_frame && !/\/favicon\.ico$/.test(entry.name))
    .sort((a, b) => a.fetchStart - b.fetchStart);
  const levels = [{ ready: page.responseStart, level: 1, name: 'page' }];
  for (const request of requests) {
    const before = levels.filter((known) => known.ready <= request.fetchStart);
    levels.push({ ready: request.responseEnd, level: 1 + Math.max(...before.map((known) => known.level)),
                  name: new URL(request.name).pathname });
  }
  return { first_frame, depth: Math.max(...levels.map((known) => known.level)),
           levels: levels.map(({ name, level }) => `${name}:${level}`),
           bytes: [page, ...requests].reduce((sum, entry) => sum + entry.transferSize, 0) };
});
