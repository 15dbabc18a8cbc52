// Makes the README's picture of the page (docs/images/web-page.png, or the
// path given): the built site in Debian's chromium, headless, after one
// application has been completed (the distribution site's form, every
// field left as it is), back at the menu with the file in the list.
//   node web/tools/page_picture.mjs [output.png]
import { join } from 'node:path';
import { repository, settled, start_browser, type } from '../tests/browser.mjs';

const output = process.argv[2] ?? join(repository, 'docs', 'images', 'web-page.png');
const browser = await start_browser();
try {
  const session = await browser.open({ viewport: { width: 1180, height: 490 } });
  const download = session.page.waitForEvent('download');
  await type(session, ` {ArrowUp}{Enter}${'{Enter}'.repeat(12)}`);
  await download;
  await settled(session);
  await session.page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
}
