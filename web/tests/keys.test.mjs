// The codes the program reads for browser key presses, as a PC keyboard
// gives them; the keys the program takes are kept from the browser.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { press, start_browser } from './browser.mjs';

let browser;
before(async () => { browser = await start_browser(); });
after(() => browser.close());

// The modifiers held, as bits of this table.
const shift = 1, alt = 2, ctrl = 4, meta = 8;

// KeyboardEvent key, code, modifiers; the codes; why.
const cases = [
  ['a', 'KeyA', 0, [97], 'a letter'],
  ['A', 'KeyA', shift, [65], 'with Shift'],
  ['\u00e9', 'Quote', 0, [0x82], 'é of a French or Canadian layout'],
  ['\u00fc', 'BracketLeft', 0, [0x81], 'ü of a German layout'],
  ['\u00f1', 'Semicolon', 0, [0xa4], 'ñ of a Spanish layout'],
  ['@', 'KeyQ', ctrl | alt, [64], 'AltGr reported as Ctrl+Alt still types its character'],
  ['\u20ac', 'KeyE', 0, [], 'the euro sign is not in code page 437'],
  ['Enter', 'Enter', 0, [13], 'Enter'],
  ['Enter', 'NumpadEnter', ctrl, [10], 'Ctrl+Enter is a line feed'],
  ['Escape', 'Escape', 0, [27], 'Esc'],
  ['Backspace', 'Backspace', 0, [8], 'Backspace'],
  ['Tab', 'Tab', 0, [9], 'Tab'],
  ['Tab', 'Tab', shift, [0, 15], 'Shift+Tab'],
  ['c', 'KeyC', ctrl, [3], 'Ctrl+C is an ordinary key'],
  ['ArrowUp', 'ArrowUp', 0, [0, 72], 'Up'],
  ['ArrowDown', 'Numpad2', 0, [0, 80], 'Down on the keypad with Num Lock off'],
  ['2', 'Numpad2', 0, [50], 'the keypad with Num Lock on gives digits'],
  ['PageDown', 'PageDown', 0, [0, 81], 'PgDn: its scan code is the code of Q'],
  ['F5', 'F5', shift, [0, 88], 'Shift+F5: its scan code is the code of X'],
  ['F12', 'F12', 0, [0, 134], 'F12'],
  ['m', 'KeyM', alt, [0, 50], 'Alt+M: its scan code is the code of 2'],
  ['\u00b5', 'KeyM', alt, [0, 50], 'Alt+M on a layout where Alt changes the character'],
  ['ArrowLeft', 'ArrowLeft', ctrl, [0, 115], 'Ctrl+Left'],
  ['Shift', 'ShiftLeft', shift, [], 'a modifier alone'],
  ['Dead', 'BracketLeft', 0, [], 'a dead key waits for the next'],
  ['a', 'KeyA', meta, [], 'the system key with a letter is the system\'s'],
];

test('browser key presses give the PC keyboard\'s codes', async () => {
  const session = await browser.open();
  for (const [key, code, modifiers, expected, why] of cases) {
    const held = { shift: (modifiers & shift) !== 0, alt: (modifiers & alt) !== 0,
                   ctrl: (modifiers & ctrl) !== 0, meta: (modifiers & meta) !== 0 };
    const codes = await session.page.evaluate(([k, c, h]) => window.quarn.key_codes(k, c, h), [key, code, held]);
    assert.deepEqual(codes, expected, why);
  }
});

test('the keys the program takes are kept from the browser; others, and Tab that moves the focus, are not', async () => {
  const session = await browser.open();
  await session.page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', (event) => window.prevented.push([event.key, event.defaultPrevented]));
  });
  await press(session, 'F5');
  await press(session, 'a', ['Meta']);
  await press(session, 'F1');
  await press(session, 'Tab');
  assert.deepEqual(await session.page.evaluate(() => window.prevented),
                   [['F5', true], ['a', false], ['F1', true], ['Tab', false]]);
  assert.deepEqual(session.problems, []);
});
