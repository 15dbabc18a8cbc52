// The page's screen is the terminal edition's VGA picture, pixel for pixel.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { join } from 'node:path';
import { press, repository, screen_differences, settled, start_browser } from './browser.mjs';

const pictures = join(repository, 'docs', 'images');
let browser;
before(async () => { browser = await start_browser(); });
after(() => browser.close());

test('the title and the menu are the screenshot tool\'s pictures to the pixel', async () => {
  const session = await browser.open();
  assert.deepEqual(await screen_differences(session, join(pictures, 'title-screen.png')), { count: 0, first: null });
  // The pictures' road: a key at the title, down twice to "Coder / Demo Maker".
  await press(session, ' ');
  await settled(session);
  await press(session, 'ArrowDown');
  await settled(session);
  await press(session, 'ArrowDown');
  await settled(session);
  assert.deepEqual(await screen_differences(session, join(pictures, 'role-menu.png')), { count: 0, first: null });
  assert.deepEqual(session.problems, []);
});

test('the screen is scaled by a whole factor with sharp pixels', async () => {
  const session = await browser.open();
  const shown = await session.page.evaluate(() => {
    const screen = document.getElementById('screen');
    const box = screen.getBoundingClientRect();
    return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio,
             rendering: getComputedStyle(screen).imageRendering };
  });
  assert.equal(shown.width % 720, 0);
  assert.equal(shown.height / shown.width, 400 / 720);
  assert.equal(shown.rendering, 'pixelated');
  await session.page.setViewportSize({ width: 2400, height: 1400 });
  // A window with room for twice the screen shows it twice as large.
  await session.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1440,
                                     null, { timeout: 5000 });
});
