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

// Viewport and device-pixel ratio; the screen's size in CSS pixels; whether
// the panel is below the screen.
const desktops = [
  [{ width: 1280, height: 900 }, 1, [720, 400], false],
  [{ width: 1440, height: 900 }, 1, [720, 400], false],
  [{ width: 1920, height: 1080 }, 1, [1440, 800], false],
  [{ width: 2400, height: 1400 }, 1, [2160, 1200], true],
  [{ width: 1280, height: 800 }, 2, [1080, 600], true],   // 1.5 times: 3 device pixels a pixel
  [{ width: 1440, height: 900 }, 2, [1080, 600], true],
];

test('the screen takes the largest whole number of device pixels a pixel that fits, the panel beside or below', async () => {
  for (const [viewport, ratio, size, below] of desktops) {
    const session = await browser.open({ viewport, context: { deviceScaleFactor: ratio }, settle: false });
    const shown = await session.page.evaluate(() => {
      const screen = document.getElementById('screen');
      const box = screen.getBoundingClientRect();
      const panel = document.querySelector('aside').getBoundingClientRect();
      return { size: [box.width, box.height], below: panel.top >= box.bottom,
               rendering: getComputedStyle(screen).imageRendering };
    });
    const why = `${viewport.width} x ${viewport.height} at ${ratio}`;
    assert.deepEqual(shown, { size, below, rendering: 'pixelated' }, why);
    assert.equal((size[0] * ratio) % 720, 0, why);
    await session.context.close();
  }
});

test('a window made larger shows the screen larger', async () => {
  const session = await browser.open();
  await session.page.setViewportSize({ width: 1920, height: 1080 });
  await session.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1440,
                                     null, { timeout: 5000 });
});
