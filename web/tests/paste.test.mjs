// A paste becomes keys in order, as the terminal edition takes a paste: the
// letters a field takes, a line end as Enter.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';
import { faster_clock, press, settled, start_browser, type } from './browser.mjs';
import { coder_keys, to_coder_form } from './answers.mjs';
import { terminal_file } from './terminal_edition.mjs';

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

// The coder's answers as lines of text, Windows line ends among them.
const answers = [
  'night owl', 'jos\u00e9 nu\u00f1ez', '12 harbour lane', 'port elliot', '', '5550142377', '5550199001', '031476',
  'f', '14400', '4', 'assembler, pascal', 'lone wolf of the cellar', 'mira holtz', '', 'The Cellar (555)013-3841',
  '', '', 'I write fast vector routines', '\u00fcber alles', '',
];

test('Ctrl+V of several lines in a form gives the file typing them gives', async () => {
  const expected = terminal_file(`${to_coder_form}${answers.map((line) => `${line}{Enter}`).join('')}q`, 'QUARNCOD.APP');
  const session = await browser.open();
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await type(session, to_coder_form);
  await settled(session);
  const text = answers.map((line, index) => `${line}${index % 2 ? '\r\n' : '\n'}`).join('');
  await session.page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
  const download = session.page.waitForEvent('download');
  // Ctrl+V as chromium's keyboard gives it: the key, and the paste it makes.
  const key = { modifiers: 2, key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86 };
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key, commands: ['paste'] });
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  assert.deepEqual(await readFile(await (await download).path()), await expected);
  assert.deepEqual(session.problems, []);
});

// Text that comes without key presses (an input method, dictation, a
// password manager, playwright's keyboard for letters a US keyboard lacks)
// into the box under the screen, which has the focus whenever the screen has.
test('keyboard.type with the focus on the screen gives the file typing the keys gives', async () => {
  const expected = terminal_file(`${coder_keys}q`, 'QUARNCOD.APP');
  const session = await browser.open();
  assert.equal(await session.page.evaluate(() => document.activeElement.id), 'typing');
  const download = session.page.waitForEvent('download');
  for (const part of coder_keys.match(/\{\w+\}|[^{]+/gu)) {
    if (part.startsWith('{')) await session.page.keyboard.press(part.slice(1, -1));
    else await session.page.keyboard.type(part);
  }
  assert.deepEqual(await readFile(await (await download).path()), await expected);
  assert.deepEqual(session.problems, []);
});

test('a pasted megabyte is typed in slices: the page keeps running its timers and answering clicks meanwhile; Esc ends it', async () => {
  const session = await browser.open();
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await type(session, to_coder_form);
  await settled(session);
  const words = 'lorem ipsum dolor sit amet ';
  const text = words.repeat(Math.ceil(2 ** 20 / words.length)).slice(0, 2 ** 20);
  await session.page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
  // A timer every 10 ms, on the real clock: its longest wait while the
  // paste is typed.
  // And when the page's script ran for each click, on the same wall clock
  // as this script's.
  await session.page.evaluate(() => {
    const gaps = { timer: 0, ticks: 0, most_typed: 0, clicks_taken: [] };
    let last_pending = null;
    window.gaps = gaps;
    window.addEventListener('mousedown', () => gaps.clicks_taken.push(Date.now()), true);
    let last_tick = Date.now();
    window.ticking = setInterval(() => {
      const now = Date.now();
      gaps.timer = Math.max(gaps.timer, now - last_tick);
      gaps.ticks += 1;
      // The most of the paste typed between two of the timer's turns.
      const pending = window.quarn.typing_pending();
      if (last_pending !== null) gaps.most_typed = Math.max(gaps.most_typed, last_pending - pending);
      last_pending = pending;
      last_tick = now;
    }, 10);
  });
  const key = { modifiers: 2, key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86 };
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key, commands: ['paste'] });
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  const left = () => session.page.evaluate(() => window.quarn.typing_pending());
  const at_first = await left();
  assert.ok(at_first > 0, 'a megabyte is not typed at once');
  // For two seconds: clicks answered while it is typed, each one's round
  // trip through the page.
  const started = Date.now();
  let slowest_click = 0, clicks = 0;
  const clicks_sent = [];
  while (Date.now() - started < 2000) {
    const sent = Date.now();
    clicks_sent.push(sent);
    await session.cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: 1, y: 1, button: 'left', clickCount: 1 });
    await session.cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: 1, y: 1, button: 'left', clickCount: 1 });
    slowest_click = Math.max(slowest_click, Date.now() - sent);
    clicks += 1;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const at_last = await left();
  const gaps = await session.page.evaluate(() => { clearInterval(window.ticking); return window.gaps; });
  const rate = Math.round((at_first - at_last) / ((Date.now() - started) / 1000));
  assert.ok(at_last < at_first, 'the paste is being typed');
  // Capitals at word starts, up to the field's 23 places.
  assert.equal(await session.page.evaluate(() => document.querySelector('#screen-text [aria-current]').textContent),
               'Handle: Lorem Ipsum Dolor Sit A');
  // Handed to the program at once, the megabyte held the page for 2.9 s:
  // no timer ran and no click was taken meanwhile. Typed in slices, the
  // timer runs all along, between slices of a few thousand characters at
  // the most, and every click is taken. The waits themselves are held only
  // to a loose bound: on 2 busy cores the page's own process has waited
  // close to a second for a core with the paste typed as it should be, and
  // a click's round trip waits for this script's turn too.
  assert.ok(gaps.most_typed <= 16384, `${gaps.most_typed} characters typed between two turns of the timer`);
  assert.equal(gaps.clicks_taken.length, clicks, 'every click reached the page');
  const slowest_taken = Math.max(...gaps.clicks_taken.map((taken, at) => taken - clicks_sent[at]));
  assert.ok(gaps.ticks >= 20, `the page's 10 ms timer ran ${gaps.ticks} times in 2 s`);
  assert.ok(gaps.timer < 2000, `the page's timer waited ${gaps.timer} ms`);
  assert.ok(slowest_taken < 2000, `${clicks} clicks, the page took the slowest after ${slowest_taken} ms`);
  console.log(`1 MB pasted: ${rate} characters a second typed, ${gaps.most_typed} at the most between two turns ` +
              `of the timer, which ran ${gaps.ticks} times, ` +
              `its longest gap ${gaps.timer} ms; ` +
              `${clicks} clicks, taken after ${slowest_taken} ms at the most, answered after ${slowest_click} ms`);
  // Esc ends the paste there, and the form.
  await press(session, 'Escape');
  await settled(session);
  assert.equal(await left(), 0);
  assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Press A Key/);
  assert.deepEqual(session.problems, []);
});
