// @ts-check
// Where keys come from. One text box lies under the screen and holds the
// focus whenever the screen has it (as terminals in pages do): its key
// presses, the text an input method, dictation, a password manager or an
// on-screen keyboard puts into it, and pastes all become the keys a PC
// keyboard would give. Besides it: the keyboard while nothing of the page
// has the focus, the key bar of a touch screen, and taps on the screen (the
// key it asks for, a role of the menu).

/** @typedef {{ press: (key: string, code: string, held?: import('./quarn-run.js').modifiers) => boolean,
 *              type_text: (text: string) => void }} key_taker */

// The key bar's buttons: the keys a phone's keyboard lacks.
const bar_keys = { Escape: 'Escape', ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft',
                   ArrowRight: 'ArrowRight', Enter: 'Enter', Backspace: 'Backspace' };

// A long text (a paste) is typed in slices, each once the program has
// taken the one before, with the page's own work (drawing, clicks) in
// between. A slice is as long as the program takes about slice_ms to take
// (some 25 microseconds a key), within these bounds: the program queues
// 8192 key codes, and a character is one or two.
const slice_ms = 10;
const shortest_slice = 64, longest_slice = 4096, first_slice = 256;

/** @param {KeyboardEvent} event */
const held = (event) => ({ shift: event.shiftKey, alt: event.altKey, ctrl: event.ctrlKey, meta: event.metaKey });

// Ctrl+V, Shift+Insert and the Mac's Cmd+V paste: the text comes with the
// paste event.
/** @param {KeyboardEvent} event */
const paste_key = (event) => ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v') ||
                             (event.shiftKey && event.key === 'Insert');

// Which role of the menu a tap is on: the menu's rows, 0 to 5, or -1.
const menu_first_row = 13, menu_last_row = 18;
const menu_first_column = 27, menu_last_column = 50;   // the menu's box, with a column to spare each side

/**
 * @param {{ run: () => key_taker | null, canvas: HTMLCanvasElement, typing: HTMLTextAreaElement,
 *           bar: HTMLElement, tap_is_key: () => boolean, marked_role: () => number }} parts
 */
export function take_keys({ run, canvas, typing, bar, tap_is_key, marked_role }) {
  // Text waiting to be typed, and whether the program has taken what was
  // given last (it waits for a key with none pending).
  let waiting_text = '';
  let program_calm = true;
  let slice_due = false;
  let slice_length = first_slice;
  let slice_given = 0;     // when the last slice was given (Date.now)

  const give_slice = () => {
    slice_due = false;
    if (waiting_text === '') return;
    // A slice ends after a whole character, never inside a surrogate pair.
    let end = Math.min(slice_length, waiting_text.length);
    if (end < waiting_text.length && /[\ud800-\udbff]/.test(waiting_text[end - 1])) end -= 1;
    const slice = waiting_text.slice(0, end);
    waiting_text = waiting_text.slice(end);
    program_calm = false;
    slice_given = Date.now();
    run()?.type_text(slice);
  };
  const schedule_slice = () => {
    if (slice_due || waiting_text === '' || !program_calm) return;
    slice_due = true;
    setTimeout(give_slice, 0);
  };

  /** @param {string} text */
  const type_text = (text) => {
    if (text === '') return;
    if (waiting_text === '' && text.length <= first_slice) {
      run()?.type_text(text);
      return;
    }
    waiting_text += text;
    schedule_slice();
  };

  /** @param {string} key @param {string} code @param {import('./quarn-run.js').modifiers} [modifiers] */
  const press = (key, code, modifiers) => {
    // A key the program takes while a paste is being typed ends the paste
    // there (Esc stops a long one); a modifier alone does not.
    const taken = run()?.press(key, code, modifiers) ?? false;
    if (taken) waiting_text = '';
    return taken;
  };

  // Keys go to the program unless another control of the page has the focus.
  // Tab and Shift+Tab move the focus through the page (the program gives them
  // no meaning), so that the page's controls are reached from the keyboard.
  window.addEventListener('keydown', (event) => {
    const target = event.target;
    if (target === typing || event.key === 'Tab') return;
    if (target instanceof HTMLElement && target.closest('button, input, textarea, select, a, label')) return;
    if (event.isComposing || paste_key(event)) return;
    if (press(event.key, event.code, held(event))) event.preventDefault();
  });

  window.addEventListener('paste', (event) => {
    const target = event.target;
    if (target !== typing && target instanceof HTMLElement && target.closest('input, textarea, select')) return;
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (text === '') return;
    event.preventDefault();
    type_text(text);
  });

  // The box under the screen. Its keys without text (Enter, Backspace, the
  // arrows, Esc, and anything with Ctrl or Alt) are pressed as they come;
  // text comes through its input events, composed text when the
  // composition ends. The box stays empty.
  let composing = false;
  let taken_before_input = false;
  typing.addEventListener('keydown', (event) => {
    if (event.isComposing || composing || paste_key(event) || event.key === 'Tab') return;
    const text_key = [...event.key].length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
    // Android's keyboards often say only "Unidentified" (or "Process"): the
    // input events tell what it was.
    if (text_key || event.key === 'Unidentified' || event.key === 'Process') return;
    if (press(event.key, event.code, held(event))) event.preventDefault();
  });
  typing.addEventListener('compositionstart', () => { composing = true; });
  typing.addEventListener('compositionend', (event) => {
    composing = false;
    if (event.data) type_text(event.data);
    typing.value = '';
  });
  typing.addEventListener('beforeinput', (event) => {
    if (event.isComposing || composing) return;
    const given = {
      insertText: event.data,
      insertReplacementText: event.data ?? event.dataTransfer?.getData('text/plain'),
      insertFromDrop: event.dataTransfer?.getData('text/plain'),
      insertFromPaste: event.dataTransfer?.getData('text/plain'),
      insertLineBreak: '\n',
      insertParagraph: '\n',
    }[event.inputType];
    if (given !== undefined && given !== null) type_text(given);
    else if (event.inputType.startsWith('deleteContentBackward') || event.inputType === 'deleteWordBackward') press('Backspace', 'Backspace');
    else return;
    taken_before_input = true;
    event.preventDefault();
  });
  // Where the text went in all the same (an input event that could not be
  // stopped, or text put in without any before it, as some password managers
  // and dictation do), the box's text is the text given.
  typing.addEventListener('input', () => {
    if (composing) return;
    if (!taken_before_input && typing.value !== '') type_text(typing.value);
    taken_before_input = false;
    typing.value = '';
  });

  // The key bar presses without taking the focus from the box, so an
  // on-screen keyboard stays up.
  for (const button of bar.querySelectorAll('button')) {
    const key = /** @type {keyof typeof bar_keys} */ (button.dataset.key);
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => { press(key, bar_keys[key]); });
  }

  // A tap (or click) on the screen: the key it asks for, or in the menu the
  // role under it (a role not marked is marked, the marked one opened); the
  // keys go to the box under the screen (on a touch screen that brings up
  // the keyboard).
  canvas.addEventListener('click', (event) => {
    typing.focus({ preventScroll: true });
    if (tap_is_key()) {
      press(' ', 'Space');
      return;
    }
    const marked = marked_role();
    if (marked < 0) return;
    const box = canvas.getBoundingClientRect();
    const column = Math.floor((event.clientX - box.left) / box.width * 80) + 1;
    const row = Math.floor((event.clientY - box.top) / box.height * 25) + 1;
    if (row < menu_first_row || row > menu_last_row || column < menu_first_column || column > menu_last_column) return;
    const role = row - menu_first_row;
    if (role === marked) {
      press('Enter', 'Enter');
      return;
    }
    const key = role > marked ? 'ArrowDown' : 'ArrowUp';
    for (let step = 0; step < Math.abs(role - marked); step += 1) press(key, key);
  });

  return {
    // The program waits for a key with none pending: the next slice of a
    // paste may go.
    program_calm() {
      if (!program_calm && slice_given > 0) {
        const took = Math.max(1, Date.now() - slice_given);
        slice_length = Math.round(Math.min(longest_slice, Math.max(shortest_slice, slice_length * slice_ms / took)));
        slice_given = 0;
      }
      program_calm = true;
      schedule_slice();
    },
    // A new run: what was still to be typed was for the one before.
    forget() {
      waiting_text = '';
      program_calm = true;
    },
    // How many characters of a paste are still to be typed.
    typing_pending: () => waiting_text.length,
  };
}
