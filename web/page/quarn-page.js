// @ts-check
// The page around the program: the screen and its text for screen readers,
// the keys, the music control, the application files, starting again, and
// the service worker that lets the page start offline.
import { take_keys } from './quarn-keys.js';
import { download, make_files } from './quarn-files.js';
import { make_music_bridge } from './quarn-music-bridge.js';
import { make_reader } from './quarn-reader.js';
import { start_run } from './quarn-run.js';
import { fit_screen, make_screen } from './quarn-screen.js';

/** @param {string} id */
const element = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
const canvas = /** @type {HTMLCanvasElement} */ (element('screen'));
const main = element('page');
const touch_keys = element('touch');
const typing = /** @type {HTMLTextAreaElement} */ (element('typing'));
const music_control = /** @type {HTMLInputElement} */ (element('music'));
const again_button = element('again');

// The tests (and the benchmarks) look into the page through window.quarn
// where they have made one before the page loads; nothing else does.
/** @type {any} */
const hooks = /** @type {any} */ (window).quarn ?? null;

/** @type {import('./quarn-run.js').page_figures} */
const figures = { first_frame_ms: null, title_ready_ms: null, pauses: {}, frames: { count: 0, total_ms: 0, worst_ms: 0 } };

const fit = () => fit_screen(canvas, main, touch_keys);
window.addEventListener('resize', fit);
fit();

const screen = make_screen(canvas);
const reader = make_reader(element('screen-text'), element('screen-field'));

/** @type {ReturnType<typeof start_run> | null} */
let current_run = null;

const music = make_music_bridge({
  control: music_control,
  state: element('music-state'),
  on_started: () => keep_for_offline(),
  on_failed: () => current_run?.set_music(false),
});

// A control clicked with the mouse hands the keys back to the screen, so that
// typing goes on there; one worked from the keyboard keeps the focus.
/** @param {MouseEvent} event */
const back_to_screen = (event) => { if (event.detail > 0) canvas.focus(); };

music_control.addEventListener('change', () => {
  current_run?.set_music(music_control.checked);
  music.control_changed();
});
music_control.addEventListener('click', back_to_screen);

const files = make_files({ list: element('files'), state: element('files-state'), after_click: back_to_screen });

function begin() {
  /** @type {{ waiting: boolean } | null} */
  const probe = hooks ? { waiting: false } : null;
  again_button.hidden = true;
  current_run = start_run({
    screen,
    files,
    download,
    music,
    figures,
    probe,
    screen_calm: (view) => reader.refresh(view),
    ended: (status) => {
      // Only the music road ends the program with a failure (its message is
      // on the screen): the next run goes without it.
      if (status !== 0 && music_control.checked) music.fail('the synthesizer failed (the screen says why)');
      again_button.hidden = false;
      again_button.focus();
      if (hooks) hooks.ended = status;
    },
  });
  if (hooks) {
    hooks.ended = undefined;
    hooks.probe = probe;
  }
}

take_keys({ run: () => current_run, canvas, typing, bar: element('key-bar'), tap_is_key: () => reader.prompt_waiting() });

again_button.addEventListener('click', () => {
  begin();
  canvas.focus();
});

if (hooks) {
  Object.assign(hooks, {
    figures,
    run: () => current_run,
    music: () => music.engine,
    screen_text: () => reader.text(),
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

canvas.focus();
begin();
