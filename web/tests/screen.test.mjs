// The page's screen is the terminal edition's VGA picture, pixel for pixel.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { join } from 'node:path';
import { readFile } from 'node:fs/promises';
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
  [{ width: 1160, height: 900 }, 1, [720, 400], true],    // no room beside
  [{ width: 600, height: 400 }, 1, [720, 400], true],     // too small: one pixel a pixel, scrolled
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

// The screen as the window shows it (a screenshot in device pixels) against
// the picture scaled by the whole factor: how many pixels differ.
async function shown_differences(session, png_path, factor) {
  const shot = (await session.page.locator('#screen').screenshot({ scale: 'device' })).toString('base64');
  const picture = (await readFile(png_path)).toString('base64');
  return session.page.evaluate(async ([shot_data, picture_data, scale]) => {
    const pixels = async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
      const drawing = canvas.getContext('2d');
      drawing.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: drawing.getImageData(0, 0, image.width, image.height).data };
    };
    const shown = await pixels(shot_data), expected = await pixels(picture_data);
    if (shown.width !== expected.width * scale || shown.height !== expected.height * scale) return { size: [shown.width, shown.height] };
    let count = 0;
    for (let y = 0; y < shown.height; y += 1) {
      for (let x = 0; x < shown.width; x += 1) {
        const at = (y * shown.width + x) * 4, from = (Math.floor(y / scale) * expected.width + Math.floor(x / scale)) * 4;
        if (shown.data[at] !== expected.data[from] || shown.data[at + 1] !== expected.data[from + 1] ||
            shown.data[at + 2] !== expected.data[from + 2]) count += 1;
      }
    }
    return { count };
  }, [shot, picture, factor]);
}

test('at the larger scales the window shows the pictures scaled by whole factors', async () => {
  for (const [viewport, ratio, factor] of [[{ width: 1280, height: 900 }, 1, 1], [{ width: 1920, height: 1080 }, 1, 2],
                                            [{ width: 1280, height: 800 }, 2, 3]]) {
    const session = await browser.open({ viewport, context: { deviceScaleFactor: ratio } });
    assert.deepEqual(await shown_differences(session, join(pictures, 'title-screen.png'), factor), { count: 0 },
                     `${viewport.width} x ${viewport.height} at ${ratio}`);
    await session.context.close();
  }
});
