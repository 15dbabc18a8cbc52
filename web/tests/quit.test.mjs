// The keys that end the menu, the closing screen, and starting again.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { page_state, press, repository, screen_differences, settled, start_browser } from './browser.mjs';

let browser;
before(async () => { browser = await start_browser(); });
after(() => browser.close());

// Keys that end the menu: Q itself, and the extended keys whose scan codes
// are the codes of Q and X; Alt+M moves down (its scan code is "2"). The
// program's animations take their real time, so these run side by side.
describe('the quit keys', { concurrency: true }, () => {
  for (const [name, keys, zoom = 1] of [
    ['Q', [['q']]],
    ['PgDn', [['PageDown']]],
    ['Shift+F5', [['F5', ['Shift']]]],
    ['Alt+M, then Esc', [['m', ['Alt']], ['Escape']], 2],
  ]) {
    // A 1280 x 800 window, at 100% or zoomed to `zoom`.
    test(`${name} in the menu ends at the closing screen, which stays with a way to start again`, async () => {
      const session = await browser.open({ viewport: { width: 1280 / zoom, height: 800 / zoom }, context: { deviceScaleFactor: zoom } });
      await press(session, ' ');
      await settled(session);
      for (const [key, modifiers] of keys) await press(session, key, modifiers);
      await session.page.waitForFunction(() => window.quarn.ended === 0,
                                         null, { timeout: 20_000 });
      assert.equal((await page_state(session)).again_shown, true);
      // Its focus is seen, with the whole screen where the window holds both.
      const seen = await session.page.evaluate(() => {
        const again = document.getElementById('again').getBoundingClientRect();
        const screen = document.getElementById('screen').getBoundingClientRect();
        return { focused: document.activeElement.id, again_inside: again.top >= -1 && again.bottom <= innerHeight + 1,
                 screen_inside: screen.top >= 0 && screen.bottom <= innerHeight };
      });
      assert.deepEqual([seen.focused, seen.again_inside], ['again', true], JSON.stringify(seen));
      if (zoom === 1) assert.ok(seen.screen_inside, JSON.stringify(seen));
      // The closing screen is the terminal edition's and stays.
      const closing = join(repository, 'docs', 'images', 'closing-screen.png');
      assert.deepEqual(await screen_differences(session, closing), { count: 0, first: null });
      await session.page.waitForTimeout(100);
      assert.deepEqual(await screen_differences(session, closing), { count: 0, first: null });
      await session.page.click('#again');
      await settled(session);
      assert.equal((await page_state(session)).again_shown, false);
      assert.deepEqual(await screen_differences(session, join(repository, 'docs', 'images', 'title-screen.png')),
                       { count: 0, first: null });
      assert.deepEqual(session.problems, []);
    });
  }
});
