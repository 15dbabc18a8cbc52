// The page around the program: the screen canvas, the keyboard, the music
// control, the application files and starting again. The program itself is
// quarn.js/quarn.wasm; each run is a fresh instance of it, as each start of
// the terminal edition is a fresh process.
import create_quarn from './quarn.js';

const screen_width = 720;   // the VGA text screen, in pixels
const screen_height = 400;
const working_directory = '/quarn';
const application_file = /^QUARN[A-Z]{3}\.APP$/;
const storage_key = 'quarn-applications';
const stored_limit = 50;     // applications kept in the browser, newest first

// Modifier bits as the program's key table numbers them.
const key_shift = 1, key_alt = 2, key_ctrl = 4, key_meta = 8;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const music_control = document.getElementById('music');
const music_state = document.getElementById('music-state');
const again_button = document.getElementById('again');
const file_list = document.getElementById('files');
const files_state = document.getElementById('files-state');

// What the page measures of itself, for the figures (bench/) and the tests.
const figures = {
  first_frame_ms: null,    // from the start of loading to the first frame drawn
  title_ready_ms: null,    // to the title screen waiting for its key
  pauses: {},              // duration -> { count, late_ms, worst_ms }
  frames: { count: 0, total_ms: 0, worst_ms: 0 },   // frames that changed, drawn on the canvas
};

// ---- the screen: whole multiples of 720 x 400 device pixels --------------

const page_margins = 32;   // CSS pixels around the screen
const aside_room = 400;    // for the controls beside the screen; below it when the window is narrow

function fit_screen() {
  const ratio = window.devicePixelRatio || 1;
  const width = document.documentElement.clientWidth - page_margins;
  const room_width = (width - aside_room >= screen_width / ratio ? width - aside_room : width) * ratio;
  const room_height = (window.innerHeight - page_margins) * ratio;
  const factor = Math.max(1, Math.floor(Math.min(room_width / screen_width, room_height / screen_height)));
  canvas.style.width = `${(screen_width * factor) / ratio}px`;
  canvas.style.height = `${(screen_height * factor) / ratio}px`;
}
window.addEventListener('resize', fit_screen);
fit_screen();

// ---- music ----------------------------------------------------------------

// The music module and its synthesizer are loaded with the first key pressed
// while music is on: that key is the gesture after which a browser plays
// sound. Until then, and when the browser cannot make sound, nothing of them
// is loaded.
const music = {
  engine: null,      // the started synthesizer (quarn-music.js), once it runs
  starting: null,    // the promise of its start
  failed: false,

  start_from_gesture() {
    if (this.engine || this.starting || this.failed) return this.starting;
    let audio;
    try {
      audio = new AudioContext();
    } catch (error) {
      return this.fail('this browser cannot play sound', error);
    }
    music_state.textContent = 'Starting the synthesizer…';
    this.starting = import('./quarn-music.js')
      .then((module) => module.start_music(audio, !music_control.checked))
      .then((engine) => {
        this.engine = engine;
        music_state.textContent = '';
      })
      .catch((error) => this.fail('no sound in this browser', error));
    return this.starting;
  },

  fail(reason, error) {
    this.failed = true;
    this.starting = null;
    music_control.checked = false;
    music_control.disabled = true;
    music_state.textContent = `Music is off: ${reason}.`;
    if (error) console.warn('quarn: music unavailable:', error);
    // A synthesizer that has failed is not used again: its audio goes.
    this.engine?.audio.close().catch(() => {});
    this.engine = null;
    current_run?.set_music(false);
  },

  // The synthesizer operations the program's driver calls.
  async call(name, ...args) {
    if (this.starting) await this.starting;
    if (!this.engine) return false;
    try {
      return await this.engine[name](...args);
    } catch (error) {
      console.warn(`quarn: music ${name} failed:`, error);
      return false;
    }
  },
};

music_control.addEventListener('change', () => {
  current_run?.set_music(music_control.checked);
  music.engine?.mute(!music_control.checked);
  music_state.textContent = music_control.checked && !music.engine
    ? 'Music starts with the next title screen.' : '';
});

// A control clicked with the mouse hands the keys back to the screen, so that
// typing goes on there; one worked from the keyboard keeps the focus.
function back_to_screen(event) {
  if (event.detail > 0) canvas.focus();
}
music_control.addEventListener('click', back_to_screen);

// ---- application files -----------------------------------------------------

function stored_files() {
  try {
    return JSON.parse(localStorage.getItem(storage_key) || '[]');
  } catch {
    return [];
  }
}

// Bytes as a string of char codes 0..255: how they are kept in storage.
const bytes_to_text = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
const text_to_bytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

function keep(name, bytes) {
  const files = stored_files();
  files.unshift({ name, saved: new Date().toISOString(), bytes: bytes_to_text(bytes) });
  try {
    localStorage.setItem(storage_key, JSON.stringify(files.slice(0, stored_limit)));
    files_state.textContent = '';
  } catch (error) {
    files_state.textContent = `${name} was downloaded but could not be kept in this browser (${error.name}).`;
  }
  show_files();
}

function forget(index) {
  const files = stored_files();
  files.splice(index, 1);
  try {
    localStorage.setItem(storage_key, JSON.stringify(files));
  } catch {
    // Storage that cannot be written cannot hold the entry either.
  }
  show_files();
}

function show_files() {
  const items = stored_files().map((file, index) => {
    const item = document.createElement('li');
    const get = document.createElement('button');
    get.textContent = file.name;
    get.title = `Download ${file.name} again`;
    get.addEventListener('click', (event) => {
      download(file.name, text_to_bytes(file.bytes));
      back_to_screen(event);
    });
    const when = document.createElement('span');
    when.className = 'when';
    when.textContent = new Date(file.saved).toLocaleString();
    const remove = document.createElement('button');
    remove.textContent = '×';
    remove.title = `Remove this ${file.name} from the list`;
    remove.addEventListener('click', (event) => {
      forget(index);
      back_to_screen(event);
    });
    item.append(get, when, remove);
    return item;
  });
  file_list.replaceChildren(...items);
}
show_files();

// Writes a text with its terminating zero where the program reads the key
// press; false when it does not fit (no key the program knows has so long a
// name).
const key_text_size = 64;
const encoder = new TextEncoder();
function put_key_text(module, which, text) {
  const bytes = encoder.encode(text);
  if (bytes.length >= key_text_size) return false;
  const at = module._web_key_text(which);
  module.HEAPU8.set(bytes, at);
  module.HEAPU8[at + bytes.length] = 0;
  return true;
}

// The codes of a key press, from the program's key table. The program is
// asleep in a wait, so its export is called directly (ccall would wait for
// it to wake).
function key_codes(module, key, code, modifiers) {
  if (!put_key_text(module, 0, key) || !put_key_text(module, 1, code)) return [];
  const packed = module._web_key_codes(modifiers);
  return [packed & 0xFF, (packed >> 8) & 0xFF].slice(0, packed >> 16);
}

// ---- one run of the program -------------------------------------------------

let current_run = null;

// For a look from the browser's console, the figures (bench/) and the tests.
window.quarn = {
  figures,
  run: () => current_run,
  music: () => music.engine,
  // The codes the program is given for a key press.
  key_codes: (key, code, modifiers) => (current_run?.module ? key_codes(current_run.module, key, code, modifiers) : []),
};

function start_run() {
  const run = {
    module: null,
    queue: [],          // key codes pressed and not yet read
    waiter: null,       // resolves the program's wait for a key
    holding: null,      // the first key waits for the music to start
    seen: new Map(),    // application file -> the modification time offered
    ended: false,
  };
  current_run = run;
  canvas.dataset.keyWaits = '0';
  canvas.dataset.waiting = 'no';
  delete canvas.dataset.ended;
  again_button.hidden = true;

  const hand_over = () => {
    if (!run.waiter || run.holding || run.queue.length === 0) return;
    const resolve = run.waiter;
    run.waiter = null;
    canvas.dataset.waiting = 'no';
    resolve(run.queue.shift());
  };

  // Offers each application file that a form has written since the last
  // look: the program waits for a key after every completed form.
  const offer_new_files = () => {
    const fs = run.module.FS;
    for (const name of fs.readdir(working_directory)) {
      if (!application_file.test(name)) continue;
      const path = `${working_directory}/${name}`;
      const { size, mtime } = fs.stat(path);
      const stamp = mtime.getTime();
      if (size === 0 || run.seen.get(name) === stamp) continue;
      run.seen.set(name, stamp);
      const bytes = fs.readFile(path);
      download(name, bytes);
      keep(name, bytes);
    }
  };

  let image = null;
  const page = {
    show_pixels(heap, rgba, x, y, width, height) {
      if (image === null || image.data.buffer !== heap.buffer) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, screen_width * screen_height * 4),
                              screen_width, screen_height);
      }
      context.putImageData(image, 0, 0, x, y, width, height);
      if (figures.first_frame_ms === null) figures.first_frame_ms = performance.now();
    },
    ring_bell() {
      music.engine?.bell();
    },
    next_key_code() {
      offer_new_files();
      if (figures.title_ready_ms === null) figures.title_ready_ms = performance.now();
      return new Promise((resolve) => {
        run.waiter = resolve;
        if (run.queue.length === 0) {
          canvas.dataset.keyWaits = String(Number(canvas.dataset.keyWaits) + 1);
          canvas.dataset.waiting = 'yes';
        }
        hand_over();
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
    music_wanted: () => music_control.checked && !music.failed,
    music_call: (name, ...args) => music.call(name, ...args),
    program_ended(status) {
      run.ended = true;
      offer_new_files();
      // Only the music road ends the program with a failure (its message is
      // on the screen): the next run goes without it.
      if (status !== 0 && music_control.checked) music.fail('the synthesizer failed (the screen says why)');
      canvas.dataset.ended = String(status);
      again_button.hidden = false;
      again_button.focus();
    },
  };

  run.set_music = (on) => run.module?._web_set_music(on ? 1 : 0);

  run.press = (event) => {
    if (run.ended || run.module === null) return false;
    const modifiers = (event.shiftKey ? key_shift : 0) | (event.altKey ? key_alt : 0) |
                      (event.ctrlKey ? key_ctrl : 0) | (event.metaKey ? key_meta : 0);
    const codes = key_codes(run.module, event.key, event.code, modifiers);
    if (codes.length === 0) return false;
    run.queue.push(...codes);
    canvas.dataset.waiting = 'no';
    if (music_control.checked && !music.engine && !music.failed) {
      const started = music.start_from_gesture();
      if (started && !run.holding) {
        run.holding = started.finally(() => {
          run.holding = null;
          hand_over();
        });
      }
    }
    hand_over();
    return true;
  };

  // The program starts running before the instance is handed back; the
  // page needs the instance from its first frame on.
  create_quarn({ page, print: console.log, printErr: console.warn, preRun: [(module) => { run.module = module; }] });
  return run;
}

// Keys go to the program unless a control of the page has the focus.
window.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLElement && event.target.closest('button, input, a, label')) return;
  if (event.isComposing || current_run === null) return;
  if (current_run.press(event)) event.preventDefault();
});

again_button.addEventListener('click', () => {
  start_run();
  canvas.focus();
});

canvas.focus();
start_run();
