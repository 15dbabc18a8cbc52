// Makes the page's icons from the program's own art: the Q of the title
// picture (docs/images/title-screen.png, drawn by the screenshot tool) on
// black, as the favicon (16, 32 and 48 pixels in one icon file) and the
// installed page's icons (192 and 512 pixels), into web/page/:
//   node web/tools/make_icons.mjs
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { repository } from '../tests/browser.mjs';

// The Q in the title picture, in its pixels: centred on each icon's square.
const crop = { x: 0, y: 44, width: 126, height: 172 };
const favicon_sizes = [16, 32, 48];
const icon_sizes = [192, 512];
const page_folder = join(repository, 'web', 'page');

const picture = (await readFile(join(repository, 'docs', 'images', 'title-screen.png'))).toString('base64');
const browser = await chromium.launch({ executablePath: process.env.QUARN_CHROMIUM ?? '/usr/bin/chromium',
                                        args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
try {
  const page = await browser.newPage();
  // Each size as PNG bytes (base64): scaled smoothly where it shrinks, by
  // whole pixels where it grows.
  const pngs = await page.evaluate(async ([data, square, sizes]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const made = {};
    for (const size of sizes) {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = size;
      const drawing = canvas.getContext('2d');
      drawing.fillStyle = '#000';
      drawing.fillRect(0, 0, size, size);
      const scale = size / Math.max(square.width, square.height);
      drawing.imageSmoothingEnabled = scale < 1;
      drawing.imageSmoothingQuality = 'high';
      const width = square.width * scale, height = square.height * scale;
      drawing.drawImage(image, square.x, square.y, square.width, square.height,
                        (size - width) / 2, (size - height) / 2, width, height);
      made[size] = canvas.toDataURL('image/png').split(',')[1];
    }
    return made;
  }, [picture, crop, [...favicon_sizes, ...icon_sizes]]);
  const bytes = (size) => Buffer.from(pngs[size], 'base64');
  for (const size of icon_sizes) {
    await writeFile(join(page_folder, `icon-${size}.png`), bytes(size));
  }
  // An icon file holding PNG images: its header, a directory entry for each,
  // then the images.
  const images = favicon_sizes.map(bytes);
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach((image, index) => {
    const entry = 6 + 16 * index;
    header.writeUInt8(favicon_sizes[index] % 256, entry);
    header.writeUInt8(favicon_sizes[index] % 256, entry + 1);
    header.writeUInt16LE(1, entry + 4);    // colour planes
    header.writeUInt16LE(32, entry + 6);   // bits a pixel
    header.writeUInt32LE(image.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += image.length;
  });
  await writeFile(join(page_folder, 'favicon.ico'), Buffer.concat([header, ...images]));
  console.log(`wrote favicon.ico and ${icon_sizes.map((size) => `icon-${size}.png`).join(', ')} in ${page_folder}`);
} finally {
  await browser.close();
}
