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

// Viewport and device-pixel ratio; the screen's size in CSS pixels, or
// 'rest' where it takes the height that the panel's first row (its text and
// switches) leaves under it; whether the panel is below the screen; whether
// whole device pixels show a pixel (else the picture is smoothed down from a
// whole multiple).
const desktops = [
  [{ width: 1280, height: 900 }, 1, [1248, 1248 * 400 / 720], true, false],
  [{ width: 1280, height: 800 }, 1, 'rest', true, false],
  [{ width: 1366, height: 768 }, 1, 'rest', true, false],
  [{ width: 1160, height: 900 }, 1, [1128, 1128 * 400 / 720], true, false],
  [{ width: 600, height: 400 }, 1, [568, 568 * 400 / 720], true, false],      // smaller than the picture
  [{ width: 1440, height: 900 }, 1, 'rest', true, false],
  [{ width: 1920, height: 1080 }, 1, [1440, 800], false, true],                // two pixels a pixel, the panel beside
  [{ width: 2400, height: 1400 }, 1, [1952, 1952 * 400 / 720], false, false],
  [{ width: 1280, height: 800 }, 2, [1080, 600], true, true],                  // 1.5 times: 3 device pixels a pixel
  [{ width: 1440, height: 900 }, 2, 'rest', true, false],
];

const screen_box = (session) => session.page.evaluate(() => {
  const screen = document.getElementById('screen');
  const box = screen.getBoundingClientRect();
  const panel = document.querySelector('aside').getBoundingClientRect();
  const first_row = Math.max(...[...document.querySelectorAll('.panel-about, .panel-controls')]
    .map((part) => part.getBoundingClientRect().bottom));
  return { size: [box.width, box.height], below: panel.top >= box.bottom, rendering: getComputedStyle(screen).imageRendering,
           window: [innerWidth, innerHeight], ratio: devicePixelRatio, first_row };
});
const near = (shown, expected) => Math.abs(shown[0] - expected[0]) <= 0.5 && Math.abs(shown[1] - expected[1]) <= 0.5;

test('the screen takes the largest size that fits, whole device pixels a pixel where they nearly fill it, the panel beside or below', async () => {
  for (const [viewport, ratio, size, below, whole] of desktops) {
    const session = await browser.open({ viewport, context: { deviceScaleFactor: ratio }, settle: false });
    const shown = await screen_box(session);
    const why = `${viewport.width} x ${viewport.height} at ${ratio}: ${JSON.stringify(shown)}`;
    if (size === 'rest') {
      // The panel's first row ends at the bottom margin, the screen as
      // large as the rest allows.
      assert.ok(Math.abs(shown.first_row - (viewport.height - 16)) <= 1, why);
      assert.ok(Math.abs(shown.size[0] * 400 / 720 - shown.size[1]) <= 0.5, why);
    } else {
      assert.ok(near(shown.size, size), why);
    }
    assert.deepEqual([shown.below, shown.rendering], [below, whole ? 'pixelated' : 'auto'], why);
    if (whole) assert.equal((shown.size[0] * ratio) % 720, 0, why);
    await session.context.close();
  }
});

test('a 1280 x 800 window: the screen uses most of it, the panel\'s switches in view; with whole pixels only, the largest whole multiple, remembered', async () => {
  const session = await browser.open({ viewport: { width: 1280, height: 800 }, settle: false });
  const smooth = await screen_box(session);
  assert.ok(smooth.size[0] >= 0.7 * 1280 || smooth.size[1] >= 0.7 * 800, JSON.stringify(smooth));
  assert.ok(smooth.first_row <= 800, JSON.stringify(smooth));
  await session.page.getByLabel('Whole pixels only').check();
  assert.deepEqual((await screen_box(session)).size, [720, 400]);
  assert.equal(await session.page.evaluate(() => document.activeElement.id), 'typing', 'the keys go back to the screen');
  await session.page.reload();
  assert.deepEqual((await screen_box(session)).size, [720, 400]);
  assert.equal(await session.page.getByLabel('Whole pixels only').isChecked(), true);
  await session.page.getByLabel('Whole pixels only').uncheck();
  assert.deepEqual((await screen_box(session)).size, smooth.size);
  await session.context.close();
});

// Browser zoom is a larger device-pixel ratio and a window smaller by as
// much in CSS pixels.
test('zoomed in, the screen keeps its device size, less the margins, and fills the window', async () => {
  for (const window_size of [{ width: 1280, height: 800 }, { width: 1920, height: 1080 }]) {
    let at_100 = 0;
    for (const zoom of [1, 1.25, 1.5, 2, 3, 4]) {
      const viewport = { width: Math.round(window_size.width / zoom), height: Math.round(window_size.height / zoom) };
      const session = await browser.open({ viewport, context: { deviceScaleFactor: zoom }, settle: false });
      const shown = await screen_box(session);
      const device = [shown.size[0] * zoom, shown.size[1] * zoom];
      const why = `${window_size.width} x ${window_size.height} at ${zoom * 100}%: ${device.join(' x ')} device pixels`;
      if (zoom === 1) at_100 = device[0];
      // (The margins around the page's parts are CSS pixels: they grow too.)
      assert.ok(device[0] >= at_100 - 2 * 16 * zoom, why);
      assert.ok(device[0] >= 0.7 * window_size.width || device[1] >= 0.7 * window_size.height, why);
      assert.ok(shown.size[0] <= viewport.width && shown.size[1] <= viewport.height, why);
      await session.context.close();
    }
  }
});

test('a window made larger shows the screen larger', async () => {
  const session = await browser.open({ viewport: { width: 1280, height: 800 } });
  await session.page.setViewportSize({ width: 1920, height: 1080 });
  await session.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1440,
                                     null, { timeout: 5000 });
});

// The screen as the window shows it: a screenshot in device pixels, decoded
// in the page (window.shown_screen) for the comparison that follows, with
// the decoder of PNG pictures (window.decode_png).
async function shoot_screen(session) {
  const shot = (await session.page.locator('#screen').screenshot({ scale: 'device' })).toString('base64');
  await session.page.evaluate(async (data) => {
    window.decode_png = async (png) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
      const drawing = canvas.getContext('2d');
      drawing.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: drawing.getImageData(0, 0, image.width, image.height).data };
    };
    window.shown_screen = await window.decode_png(data);
  }, shot);
}

// The screen as the window shows it against the picture scaled by the whole
// factor: how many pixels differ.
async function shown_differences(session, png_path, factor) {
  await shoot_screen(session);
  const picture = (await readFile(png_path)).toString('base64');
  return session.page.evaluate(async ([picture_data, scale]) => {
    const shown = window.shown_screen, expected = await window.decode_png(picture_data);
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
  }, [picture, factor]);
}

test('at the larger scales the window shows the pictures scaled by whole factors', async () => {
  for (const [viewport, ratio, factor, whole_only] of [[{ width: 1280, height: 900 }, 1, 1, true],
                                                       [{ width: 1920, height: 1080 }, 1, 2, false],
                                                       [{ width: 1280, height: 800 }, 2, 3, false]]) {
    const session = await browser.open({ viewport, context: { deviceScaleFactor: ratio },
                                         before: (page) => page.addInitScript((on) => { if (on) localStorage.setItem('quarn-whole-pixels', '1'); }, whole_only) });
    assert.deepEqual(await shown_differences(session, join(pictures, 'title-screen.png'), factor), { count: 0 },
                     `${viewport.width} x ${viewport.height} at ${ratio}`);
    await session.context.close();
  }
});

// Between whole scales the picture is drawn at the next whole multiple and
// smoothed down: a device pixel well inside a picture pixel (a quarter of a
// picture pixel from its edges) shows that pixel's colour. Smoothing the
// picture itself gives that for about 77% of them, here 98%.
test('between whole scales the picture is smoothed from a whole multiple, each pixel sharp inside', async () => {
  const session = await browser.open({ viewport: { width: 1280, height: 900 } });
  await shoot_screen(session);
  const found = await session.page.evaluate(() => {
    const { width, height, data: shown } = window.shown_screen;
    const picture = window.quarn.screen_picture();
    const box = document.getElementById('screen').getBoundingClientRect();
    const scale = box.width / picture.width;
    let inside = 0, same = 0;
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        const u = (x + 0.5) / scale, v = (y + 0.5) / scale;
        if (Math.floor(u - 0.25) !== Math.floor(u + 0.25) || Math.floor(v - 0.25) !== Math.floor(v + 0.25) || v >= picture.height) continue;
        const at = (y * width + x) * 4, from = (Math.floor(v) * picture.width + Math.floor(u)) * 4;
        inside += 1;
        if ([0, 1, 2].every((channel) => Math.abs(shown[at + channel] - picture.data[from + channel]) <= 2)) same += 1;
      }
    }
    return { scale, inside, same };
  });
  assert.ok(found.scale > 1.7 && found.scale < 1.75, JSON.stringify(found));
  assert.ok(found.same >= 0.95 * found.inside, JSON.stringify(found));
});
