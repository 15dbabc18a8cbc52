// @ts-check
// One run of the program (quarn.js/quarn.wasm): each run is a fresh instance,
// as each start of the terminal edition is a fresh process. The program keeps
// the one queue of key codes; the page hands it key presses and wakes it when
// one has come.
import create_quarn from './quarn.js';

const working_directory = '/quarn';
const application_file = /^QUARN[A-Z]{3}\.APP$/;
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const screen_cells = 80 * 25;   // the text screen's columns by its rows

// The C0 controls and DEL: a paste's control characters type nothing.
/** @param {string} character */
const control_character = (character) => character.length === 1 && (character.charCodeAt(0) < 0x20 || character === '\x7f');

/** @typedef {{ shift?: boolean, alt?: boolean, ctrl?: boolean, meta?: boolean }} modifiers */

/**
 * What a run needs of the page.
 * @typedef {object} run_parts
 * @property {{ show_pixels: (heap: Uint8Array<ArrayBuffer>, rgba: number, x: number, y: number, width: number, height: number) => void }} screen
 * @property {{ keep: (name: string, bytes: Uint8Array) => void }} files
 * @property {(name: string, bytes: Uint8Array) => void} download
 * @property {ReturnType<typeof import('./quarn-music-bridge.js').make_music_bridge>} music
 * @property {(view: screen_view) => void} screen_calm   the program waits for a key with none pending
 * @property {(status: number) => void} ended
 * @property {page_figures} figures
 * @property {{ waiting: boolean } | null} probe   for the tests, when they ask: the program waits for a key with none pending
 */

/** @typedef {{ text: string, colours: Uint8Array, cursor: { column: number, row: number, shown: boolean } }} screen_view */

/**
 * What the page measures of itself, for the figures (bench/) and the tests.
 * @typedef {object} page_figures
 * @property {number | null} first_frame_ms   from the start of loading to the first frame drawn
 * @property {number | null} title_ready_ms   to the title screen waiting for its key
 * @property {Record<number, { count: number, late_ms: number, worst_ms: number }>} pauses
 * @property {{ count: number, total_ms: number, worst_ms: number }} frames   frames that changed, drawn
 */

/** @param {run_parts} parts */
export function start_run(parts) {
  const { figures, music, probe } = parts;
  /** @type {import('./quarn.js').quarn_instance | null} */
  let module = null;
  /** @type {(() => void) | null} */
  let waiter = null;             // wakes the program's wait for a key
  const seen = new Map();        // application file -> the modification time offered
  let ended = false;

  const set_waiting = (/** @type {boolean} */ on) => { if (probe) probe.waiting = on; };

  const wake = () => {
    if (!waiter) return;
    const resolve = waiter;
    waiter = null;
    set_waiting(false);
    resolve();
  };

  // Offers each application file that a form has written since the last
  // look: the program waits for a key after every completed form.
  const offer_new_files = () => {
    if (module === null) return;
    const fs = module.FS;
    for (const name of fs.readdir(working_directory)) {
      if (!application_file.test(name)) continue;
      const path = `${working_directory}/${name}`;
      const { size, mtime } = fs.stat(path);
      const stamp = mtime.getTime();
      if (size === 0 || seen.get(name) === stamp) continue;
      seen.set(name, stamp);
      const bytes = fs.readFile(path);
      parts.download(name, bytes);
      parts.files.keep(name, bytes);
    }
  };

  /** @param {import('./quarn.js').quarn_instance} program @returns {screen_view} */
  const screen_view = (program) => {
    const start = program._web_screen_text();
    const text = decoder.decode(program.HEAPU8.subarray(start, program.HEAPU8.indexOf(0, start)));
    const at = program._web_screen_colours();
    const colours = program.HEAPU8.slice(at, at + screen_cells);
    const cursor = { column: program._web_screen_cursor_column(), row: program._web_screen_cursor_row(),
                     shown: program._web_screen_cursor_shown() !== 0 };
    return { text, colours, cursor };
  };

  // Writes a text with its terminating zero where the program reads the key
  // press; false when it does not fit (no key the program knows has so long
  // a name).
  /** @param {import('./quarn.js').quarn_instance} program @param {number} which @param {string} text */
  const put_key_text = (program, which, text) => {
    const bytes = encoder.encode(text);
    if (bytes.length >= program._web_key_text_size()) return false;
    const at = program._web_key_text(which);
    program.HEAPU8.set(bytes, at);
    program.HEAPU8[at + bytes.length] = 0;
    return true;
  };

  /** @param {modifiers} held @returns {[number, number, number, number]} */
  const modifier_flags = (held) => [held.shift ? 1 : 0, held.alt ? 1 : 0, held.ctrl ? 1 : 0, held.meta ? 1 : 0];

  /** @type {import('./quarn.js').page_callbacks} */
  const page = {
    show_pixels(heap, rgba, x, y, width, height) {
      parts.screen.show_pixels(heap, rgba, x, y, width, height);
      if (figures.first_frame_ms === null) figures.first_frame_ms = performance.now();
    },
    ring_bell: () => music.bell(),
    wait_for_key(pending, first) {
      if (first) {
        offer_new_files();
        if (figures.title_ready_ms === null) figures.title_ready_ms = performance.now();
        music.prefetch();
      }
      return new Promise((resolve) => {
        waiter = () => resolve(undefined);
        if (pending > 0) {
          wake();
          return;
        }
        set_waiting(true);
        if (module !== null) parts.screen_calm(screen_view(module));
      });
    },
    frame_drawn(milliseconds) {
      figures.frames.count += 1;
      figures.frames.total_ms += milliseconds;
      figures.frames.worst_ms = Math.max(figures.frames.worst_ms, milliseconds);
    },
    pause_ended(duration, late) {
      const entry = figures.pauses[duration] ??= { count: 0, late_ms: 0, worst_ms: 0 };
      entry.count += 1;
      entry.late_ms += late;
      entry.worst_ms = Math.max(entry.worst_ms, late);
    },
    music_wanted: () => music.wanted(),
    music_call: (name, ...args) => music.call(name, ...args),
    program_ended(status) {
      ended = true;
      offer_new_files();
      set_waiting(false);
      if (module !== null) parts.screen_calm(screen_view(module));
      parts.ended(status);
    },
  };

  // The codes are queued in the program; a key taken by the program is the
  // gesture that may start the music, which the program does not wait for.
  const keys_given = () => {
    set_waiting(false);
    music.start_from_gesture();
    wake();
  };

  const run = {
    get module() { return module; },
    get ended() { return ended; },

    /** The codes the program gives a key press, not queued.
     * @param {string} key @param {string} code @param {modifiers} held @returns {number[]} */
    key_codes(key, code, held) {
      if (module === null || !put_key_text(module, 0, key) || !put_key_text(module, 1, code)) return [];
      const count = module._web_key_codes(...modifier_flags(held));
      const program = module;
      return Array.from({ length: count }, (_, which) => program._web_key_code(which));
    },

    /** A key press (KeyboardEvent key and code); false when the program has no code for it.
     * @param {string} key @param {string} code @param {modifiers} [held] */
    press(key, code, held = {}) {
      if (ended || module === null || !put_key_text(module, 0, key) || !put_key_text(module, 1, code)) return false;
      if (module._web_key_press(...modifier_flags(held)) === 0) return false;
      keys_given();
      return true;
    },

    // Text given without key presses (a paste, an input method, dictation):
    // each character as the key that types it, a line end as Enter. What the
    // program has no code for is dropped, as it would be typed.
    /** @param {string} text */
    type_text(text) {
      if (ended || module === null) return;
      let given = 0;
      for (const character of text.replace(/\r\n?/g, '\n')) {
        const [key, code] = character === '\n' ? ['Enter', 'Enter'] : character === '\t' ? ['Tab', 'Tab'] : [character, ''];
        if (control_character(key) || !put_key_text(module, 0, key) || !put_key_text(module, 1, code)) continue;
        given += module._web_key_press(0, 0, 0, 0);
      }
      if (given > 0) keys_given();
    },

    /** @param {boolean} on */
    set_music(on) {
      module?._web_set_music(on ? 1 : 0);
    },
  };

  // The program starts running before the instance is handed back; the
  // page needs the instance from its first frame on.
  create_quarn({ page, print: console.log, printErr: console.warn,
                 preRun: [(instance) => { module = instance; }] });
  return run;
}
