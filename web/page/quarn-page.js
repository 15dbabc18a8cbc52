// @ts-check
// The page around the program: the screen and its text for screen readers,
// the keys, the music control, the application files, starting again, and
// the service worker that lets the page start offline.
import { take_keys } from './quarn-keys.js';
import { download, make_files } from './quarn-files.js';
import { make_music_bridge } from './quarn-music-bridge.js';
import { make_reader } from './quarn-reader.js';
import { start_run } from './quarn-run.js';
import { fit_screen, make_screen, remember_whole_pixels, screen_columns, screen_rows, touch_first, whole_pixels_wanted } from './quarn-screen.js';

/** @param {string} id */
const element = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
const canvas = /** @type {HTMLCanvasElement} */ (element('screen'));
const main = element('page');
const key_bar = element('key-bar');
const panel = /** @type {HTMLElement} */ (document.querySelector('aside'));
const typing = /** @type {HTMLTextAreaElement} */ (element('typing'));
const whole_pixels = /** @type {HTMLInputElement} */ (element('whole-pixels'));
const music_control = /** @type {HTMLInputElement} */ (element('music'));
const again_button = element('again');

// The tests (and the benchmarks) look into the page through window.quarn
// where they have made one before the page loads; nothing else does.
/** @type {any} */
const hooks = /** @type {any} */ (window).quarn ?? null;

/** @type {import('./quarn-run.js').page_figures} */
const figures = { first_frame_ms: null, title_ready_ms: null, pauses: {}, frames: { count: 0, total_ms: 0, worst_ms: 0 } };

const screen = make_screen(canvas);
const reader = make_reader(element('screen-text'), element('screen-field'));

// The screen fills its place: the window, less what stands beside it, and
// above an on-screen keyboard; a change of zoom is a change of the window's
// size in CSS pixels and of the device pixels to the CSS pixel.
whole_pixels.checked = whole_pixels_wanted();
const fit = () => {
  fit_screen({ canvas, main, keys: key_bar, panel, screen, whole_only: whole_pixels.checked });
  keep_screen_in_view();
};
/** @type {MediaQueryList | null} */
let zoom_query = null;
const follow_zoom = () => {
  zoom_query?.removeEventListener('change', follow_zoom);
  zoom_query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  zoom_query.addEventListener('change', follow_zoom);
  fit();
};
window.addEventListener('resize', fit);
window.visualViewport?.addEventListener('resize', fit);
whole_pixels.addEventListener('change', () => {
  remember_whole_pixels(whole_pixels.checked);
  fit();
});

// The row of the field being typed, kept in view (above an on-screen
// keyboard), and the box under the screen at the cursor, where an input
// method shows what is being composed.
let cursor = { row: 1, column: 1 };
function keep_screen_in_view() {
  const visual = window.visualViewport;
  const view_top = visual ? visual.offsetTop : 0;
  const view_height = visual ? visual.height : window.innerHeight;
  const box = canvas.getBoundingClientRect();
  const row_height = box.height / screen_rows;
  const row_top = box.top + (cursor.row - 1) * row_height;
  // The screen with the key bar of a touch screen, where they fit in the
  // view together; else the screen; else the cursor's row.
  const bar = key_bar.getBoundingClientRect();
  const top = bar.height > 0 ? Math.min(box.top, bar.top) : box.top;
  const bottom = bar.height > 0 ? Math.max(box.bottom, bar.bottom) : box.bottom;
  let shift = 0;
  if (bottom - top <= view_height) {
    if (top < view_top || bottom > view_top + view_height) shift = top - view_top;
  } else if (box.height <= view_height) {
    if (box.top < view_top || box.bottom > view_top + view_height) shift = box.top - view_top;
  } else if (row_top < view_top || row_top + row_height > view_top + view_height) {
    shift = row_top + row_height - (view_top + view_height) + row_height;
  }
  if (shift !== 0) window.scrollBy(0, shift);
}
reader.follow_cursor((row, column) => {
  cursor = { row, column };
  typing.style.left = `${(column - 1) / screen_columns * 100}%`;
  typing.style.top = `${(row - 1) / screen_rows * 100}%`;
  keep_screen_in_view();
});
follow_zoom();

/** @type {ReturnType<typeof start_run> | null} */
let current_run = null;

const music = make_music_bridge({
  control: music_control,
  state: element('music-state'),
  on_started: () => keep_for_offline(),
  on_failed: () => current_run?.set_music(false),
});

// The screen has the focus when the box under it has.
const focus_screen = () => typing.focus({ preventScroll: true });

// A control clicked with the mouse hands the keys back to the screen, so that
// typing goes on there; one worked from the keyboard keeps the focus.
/** @param {MouseEvent} event */
const back_to_screen = (event) => { if (event.detail > 0) focus_screen(); };

music_control.addEventListener('change', () => {
  current_run?.set_music(music_control.checked);
  music.control_changed();
});
music_control.addEventListener('click', back_to_screen);
whole_pixels.addEventListener('click', back_to_screen);

const files = make_files({
  list: element('files'), state: element('files-state'), after_click: back_to_screen,
  kept: (name, problem) => reader.notice(problem ? `${name} downloaded, but ${problem}` : `${name} saved and downloaded`),
});

// What the screen reader is told of the menu: the marked role is the active
// one of its list while the box under the screen has the focus.
/** @param {import('./quarn-run.js').screen_view} view */
function screen_calm(view) {
  reader.refresh(view);
  const marked = reader.marked_role();
  if (marked >= 0) {
    typing.setAttribute('aria-controls', 'screen-menu');
    typing.setAttribute('aria-activedescendant', `screen-role-${marked + 1}`);
  } else {
    typing.removeAttribute('aria-controls');
    typing.removeAttribute('aria-activedescendant');
  }
  keys.program_calm();
}

function begin() {
  /** @type {{ waiting: boolean } | null} */
  const probe = hooks ? { waiting: false } : null;
  again_button.hidden = true;
  keys.forget();
  current_run = start_run({
    screen,
    files,
    download,
    music,
    figures,
    probe,
    screen_calm,
    ended: (status) => {
      // Only the music road ends the program with a failure (its message is
      // on the screen): the next run goes without it.
      if (status !== 0 && music_control.checked) music.fail('the synthesizer failed (the screen says why)');
      again_button.hidden = false;
      // Focused without scrolling: the closing screen stays in view. Where
      // the button is then out of view (a small or zoomed window), a
      // keyboard's user is shown where the focus went, as the browser would
      // (the least scroll that shows it); a touch screen keeps the screen.
      again_button.focus({ preventScroll: true });
      keep_screen_in_view();
      if (!touch_first()) again_button.scrollIntoView({ block: 'nearest' });
      if (hooks) hooks.ended = status;
    },
  });
  if (hooks) {
    hooks.ended = undefined;
    hooks.probe = probe;
  }
}

// Every key given to the program is told to the reader, which then says
// what it changed (or that it was not taken).
/** @type {import('./quarn-keys.js').key_taker} */
const key_taker = {
  press(key, code, held) {
    const taken = current_run?.press(key, code, held) ?? false;
    if (taken) reader.keys_given();
    return taken;
  },
  type_text(text) {
    reader.keys_given();
    current_run?.type_text(text);
  },
};
const keys = take_keys({ run: () => (current_run ? key_taker : null), canvas, typing, bar: key_bar,
                         tap_is_key: () => reader.prompt_waiting(), marked_role: () => reader.marked_role() });

again_button.addEventListener('click', () => {
  begin();
  focus_screen();
});

if (hooks) {
  Object.assign(hooks, {
    figures,
    run: () => current_run,
    music: () => music.engine,
    screen_text: () => reader.text(),
    screen_picture: () => screen.picture(),
    typing_pending: () => keys.typing_pending(),
    key_codes: (/** @type {string} */ key, /** @type {string} */ code, /** @type {import('./quarn-run.js').modifiers} */ held) =>
      current_run?.key_codes(key, code, held) ?? [],
  });
}

// Offline after the first visit, and installable: the worker keeps what the
// page has loaded, whatever the files are called; it is told again once the
// music has loaded, should that have come before the worker was running.
async function keep_for_offline() {
  if (!('serviceWorker' in navigator)) return;
  const worker = (await navigator.serviceWorker.ready).active;
  const loaded = performance.getEntriesByType('resource').map((entry) => entry.name);
  // The icons and the manifest the browser loads itself, unseen by the worker.
  const linked = [...document.querySelectorAll('link[href]')].map((link) => /** @type {HTMLLinkElement} */ (link).href);
  worker?.postMessage({ keep: [location.href, ...loaded, ...linked] });
}
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('quarn-worker.js').then(keep_for_offline)
    .catch((error) => console.warn('quarn: no offline copy:', error));
}

focus_screen();
begin();
