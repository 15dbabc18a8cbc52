// The page on a phone and a tablet: a tap starts, the key bar gives the keys
// a phone's keyboard lacks, text comes as an on-screen keyboard gives it
// (input events, composition for accented letters), and the file is the
// terminal edition's for the same answers; the screen as large as the window
// lets it be.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { ended, faster_clock, settled, start_browser } from './browser.mjs';
import { coder_fields, coder_keys } from './answers.mjs';
import { terminal_file } from './terminal_edition.mjs';

const phone = { viewport: { width: 390, height: 844 }, context: { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } };
const landscape_phone = { viewport: { width: 844, height: 390 }, context: { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } };
const tablet = { viewport: { width: 820, height: 1180 }, context: { isMobile: true, hasTouch: true, deviceScaleFactor: 2 } };

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

const bar_names = { Backspace: 'Backspace', ArrowLeft: 'Left', Enter: 'Enter', Escape: 'Esc', ArrowDown: 'Down', ArrowUp: 'Up' };
const tap_bar = (session, name) => session.page.getByRole('button', { name, exact: true }).tap();

// What an on-screen keyboard gives: text inserted into the focused box, an
// accented letter composed and then committed.
const insert = (session, text) => session.cdp.send('Input.insertText', { text });
async function compose(session, text) {
  await session.cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await session.cdp.send('Input.insertText', { text });
}

// Types a field as a phone user does: letters from the keyboard (accented
// ones composed), named keys from the key bar.
async function type_on_phone(session, field) {
  for (const part of field.match(/\{[A-Za-z]+\}|[^{\u00c0-\u00ff]+|[\u00c0-\u00ff]/gu) ?? []) {
    if (part.startsWith('{')) await tap_bar(session, bar_names[part.slice(1, -1)]);
    else if (/^[\u00c0-\u00ff]$/u.test(part)) await compose(session, part);
    else await insert(session, part);
  }
}

// The screen's size in CSS pixels, to within the half pixel a canvas's box
// is rounded to at two device pixels a CSS pixel.
async function assert_screen_size(session, expected) {
  const size = await session.page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return [box.width, box.height];
  });
  assert.ok(Math.abs(size[0] - expected[0]) <= 0.5 && Math.abs(size[1] - expected[1]) <= 0.5,
            `the screen is ${size.join(' x ')}, not ${expected.join(' x ')}`);
}
const shown = (session, selector) => session.page.evaluate((css) => getComputedStyle(document.querySelector(css)).display !== 'none', selector);

describe('touch screens', { concurrency: true }, () => {
  test('a phone: tap to start, the key bar and the keyboard\'s input give the terminal edition\'s file', async () => {
    const expected = terminal_file(`${coder_keys}q`, 'QUARNCOD.APP');
    const session = await browser.open(phone);
    // Portrait: the screen as wide as the phone, and the hint to turn it.
    await assert_screen_size(session, [390, 390 * 400 / 720]);
    assert.equal(await shown(session, '.turn-hint'), true);
    assert.equal(await shown(session, '#key-bar'), true);
    await session.page.getByLabel('Music').tap();
    await session.page.tap('#screen');
    await settled(session);
    assert.equal(await session.page.evaluate(() => document.activeElement.id), 'typing', 'the keyboard comes up');
    await tap_bar(session, 'Down');
    await tap_bar(session, 'Down');
    await tap_bar(session, 'Enter');
    const download = session.page.waitForEvent('download');
    for (const field of coder_fields) {
      await type_on_phone(session, field);
      await tap_bar(session, 'Enter');
    }
    assert.deepEqual(await readFile(await (await download).path()), await expected);
    // Landscape: the screen fills the height, the key bar beside it.
    await session.page.setViewportSize({ width: 844, height: 390 });
    await session.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().height === 390,
                                       null, { timeout: 5000 });
    await assert_screen_size(session, [390 * 720 / 400, 390]);
    assert.equal(await shown(session, '.turn-hint'), false);
    assert.deepEqual(session.problems, []);
  });

  test('a tablet: tap to start, a form opened from the key bar, Backspace, and Esc back to the title', async () => {
    const session = await browser.open(tablet);
    // Two device pixels a pixel: as good as filling it, and sharper.
    await assert_screen_size(session, [720, 400]);
    await session.page.getByLabel('Music').tap();
    await session.page.tap('#screen');
    await settled(session);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Ansi Artist \(selected\)/);
    await tap_bar(session, 'Down');
    await settled(session);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /VGA Artist \(selected\)/);
    await tap_bar(session, 'Enter');
    await insert(session, 'pixel pushet');
    await tap_bar(session, 'Backspace');
    await insert(session, 'r');
    await settled(session);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /^Handle: Pixel Pusher$/m);
    await tap_bar(session, 'Esc');
    await settled(session);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Press A Key/);
    assert.deepEqual(session.problems, []);
  });

  test('a landscape phone: a tap marks a role and opens it, the field typed stays above the keyboard, the closing screen in view', async () => {
    const session = await browser.open(landscape_phone);
    const heights = await session.page.evaluate(() => [...document.querySelectorAll('#key-bar button')]
      .map((button) => button.getBoundingClientRect().height));
    assert.ok(heights.every((height) => height >= 44), `the key bar's buttons are ${heights.join(', ')} px tall`);
    await session.page.getByLabel('Music').tap();
    await session.page.tap('#screen');
    await settled(session);
    // A role (1 to 6) of the menu: its row (13 to 18 of 25), in the menu's box.
    const tap_role = async (role) => {
      const box = await session.page.locator('#screen').boundingBox();
      await session.page.touchscreen.tap(box.x + box.width * 38.5 / 80, box.y + box.height * (11.5 + role) / 25);
      await settled(session);
    };
    // Pinched to twice the size, the visual viewport half the window: the
    // reader's own enlargement, which leaves the screen as large as it was.
    await session.cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 2 });
    await session.page.waitForFunction(() => window.visualViewport.scale === 2);
    await session.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await assert_screen_size(session, [390 * 720 / 400, 390]);
    await session.cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
    await session.page.waitForFunction(() => window.visualViewport.scale === 1);
    await tap_role(3);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Coder \/ Demo Maker \(selected\)/);
    await tap_role(3);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /^Quarn Coder\/Demo Application Generator\./m);

    // The on-screen keyboard takes the lower half: the visual viewport is
    // what is left above it.
    await session.page.setViewportSize({ width: 844, height: 180 });
    await insert(session, '\n'.repeat(18));
    await settled(session);
    const seen = await session.page.evaluate(() => {
      const view = window.visualViewport;
      const bottom = view.offsetTop + view.height;
      const screen = document.getElementById('screen').getBoundingClientRect();
      const field = document.querySelector('#screen-text [aria-current]')?.textContent;
      // The box that takes the typing stands at the cursor, in the field.
      const row_top = document.getElementById('typing').getBoundingClientRect().top;
      const buttons = [...document.querySelectorAll('#key-bar button')].map((button) => button.getBoundingClientRect());
      return { field, row_top, row_bottom: row_top + screen.height / 25, top: view.offsetTop, bottom,
               cursor_row: Math.round((row_top - screen.top) / (screen.height / 25)) + 1,
               buttons_inside: buttons.every((button) => button.top >= view.offsetTop && button.bottom <= bottom) };
    });
    // The first reason line, row 22 of 25.
    assert.deepEqual([seen.field, seen.cursor_row], ['1:', 22], JSON.stringify(seen));
    assert.ok(seen.row_top >= seen.top && seen.row_bottom <= seen.bottom, JSON.stringify(seen));
    assert.ok(seen.buttons_inside, JSON.stringify(seen));

    // The form done, the keyboard down, Q: the closing screen stays in view.
    await insert(session, '\n\n\n');
    await settled(session);
    await session.page.setViewportSize(landscape_phone.viewport);
    await insert(session, 'q');
    await ended(session);
    const closing = await session.page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, height: innerHeight, focused: document.activeElement.id };
    });
    assert.ok(closing.top >= 0 && closing.bottom <= closing.height, JSON.stringify(closing));
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Upload Your Application To:/);
    assert.deepEqual(session.problems, []);
  });
});
