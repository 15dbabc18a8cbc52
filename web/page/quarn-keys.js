// @ts-check
// Where keys come from: the keyboard while the screen (or nothing of the
// page's controls) has the focus; pastes; the typing box, whose text from an
// on-screen keyboard, an input method or dictation becomes the keys a PC
// keyboard would give; the key bar of a touch screen; and a tap on the
// screen where it asks for any key.

/** @typedef {{ press: (key: string, code: string, held?: import('./quarn-run.js').modifiers) => boolean,
 *              type_text: (text: string) => void }} key_taker */

// The key bar's buttons: the keys a phone's keyboard lacks.
const bar_keys = { Escape: 'Escape', ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft',
                   ArrowRight: 'ArrowRight', Enter: 'Enter', Backspace: 'Backspace' };

/** @param {KeyboardEvent} event */
const held = (event) => ({ shift: event.shiftKey, alt: event.altKey, ctrl: event.ctrlKey, meta: event.metaKey });

// Ctrl+V, Shift+Insert and the Mac's Cmd+V paste: the text comes with the
// paste event.
/** @param {KeyboardEvent} event */
const paste_key = (event) => ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v') ||
                             (event.shiftKey && event.key === 'Insert');

/**
 * @param {{ run: () => key_taker | null, canvas: HTMLCanvasElement, typing: HTMLTextAreaElement,
 *           bar: HTMLElement, tap_is_key: () => boolean }} parts
 */
export function take_keys({ run, canvas, typing, bar, tap_is_key }) {
  // Keys go to the program unless another control of the page has the focus.
  // Tab and Shift+Tab move the focus through the page (the program gives them
  // no meaning), so that the page's controls are reached from the keyboard.
  window.addEventListener('keydown', (event) => {
    const target = event.target;
    if (target === typing || event.key === 'Tab') return;
    if (target instanceof HTMLElement && target.closest('button, input, textarea, select, a, label')) return;
    if (event.isComposing || paste_key(event)) return;
    if (run()?.press(event.key, event.code, held(event))) event.preventDefault();
  });

  window.addEventListener('paste', (event) => {
    const target = event.target;
    if (target !== typing && target instanceof HTMLElement && target.closest('input, textarea, select')) return;
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (text === '') return;
    event.preventDefault();
    run()?.type_text(text);
  });

  // The typing box. Its keys without text (Enter, Backspace, the arrows,
  // Esc, and anything with Ctrl or Alt) are pressed as they come; text comes
  // through its input events, composed text when the composition ends. The
  // box stays empty.
  let composing = false;
  let taken_before_input = false;
  typing.addEventListener('keydown', (event) => {
    if (event.isComposing || composing || paste_key(event) || event.key === 'Tab') return;
    const text_key = [...event.key].length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
    // Android's keyboards often say only "Unidentified" (or "Process"): the
    // input events tell what it was.
    if (text_key || event.key === 'Unidentified' || event.key === 'Process') return;
    if (run()?.press(event.key, event.code, held(event))) event.preventDefault();
  });
  typing.addEventListener('compositionstart', () => { composing = true; });
  typing.addEventListener('compositionend', (event) => {
    composing = false;
    if (event.data) run()?.type_text(event.data);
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
    const taker = run();
    if (given !== undefined && given !== null) taker?.type_text(given);
    else if (event.inputType.startsWith('deleteContentBackward') || event.inputType === 'deleteWordBackward') taker?.press('Backspace', 'Backspace');
    else return;
    taken_before_input = true;
    event.preventDefault();
  });
  // Where the text went in all the same (an input event that could not be
  // stopped, or text put in without any before it, as some password managers
  // and dictation do), the box's text is the text given.
  typing.addEventListener('input', () => {
    if (composing) return;
    if (!taken_before_input && typing.value !== '') run()?.type_text(typing.value);
    taken_before_input = false;
    typing.value = '';
  });

  // The key bar presses without taking the focus from the typing box, so an
  // on-screen keyboard stays up.
  for (const button of bar.querySelectorAll('button')) {
    const key = /** @type {keyof typeof bar_keys} */ (button.dataset.key);
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => { run()?.press(key, bar_keys[key]); });
  }

  // A tap (or click) on the screen: the key it asks for, else the keys go
  // there (on a touch screen, to the typing box, to bring up the keyboard).
  canvas.addEventListener('click', () => {
    if (tap_is_key()) run()?.press(' ', 'Space');
    if (window.matchMedia('(pointer: coarse)').matches) typing.focus();
  });
}
