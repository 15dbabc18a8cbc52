// The road of an application in the page: a form typed with masks, capitals,
// Backspace and accented letters, its file downloaded and kept, the same
// bytes as the terminal edition writes; Esc, the quit keys, the closing
// screen and starting again.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { faster_clock, page_state, real_clock, repository, screen_differences, settled, start_browser, type } from './browser.mjs';
import { terminal_file } from './terminal_edition.mjs';
import { coder_keys, to_coder_form } from './answers.mjs';

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

describe('an application', { concurrency: true }, () => {
test('a completed form is downloaded with the terminal edition\'s bytes and kept in the list', async () => {
  const expected = terminal_file(`${coder_keys}q`, 'QUARNCOD.APP');
  const session = await browser.open();
  const download = session.page.waitForEvent('download');
  await type(session, coder_keys);
  const file = await download;
  assert.equal(file.suggestedFilename(), 'QUARNCOD.APP');
  const bytes = await readFile(await file.path());
  assert.deepEqual(bytes, await expected);
  // The accented letters arrived as their code-page-437 codes.
  assert.ok(bytes.includes(Buffer.from('Jos\x82 Nu\xa4ez', 'latin1')));
  assert.ok(bytes.includes(Buffer.from('\x81ber', 'latin1')));
  await settled(session);
  assert.deepEqual((await page_state(session)).files, ['QUARNCOD.APP']);

  // The list gives the same bytes again, also after the page is loaded anew.
  await session.page.reload();
  await settled(session);
  assert.deepEqual((await page_state(session)).files, ['QUARNCOD.APP']);
  const again = session.page.waitForEvent('download');
  await session.page.click('#files li button:first-child');
  assert.deepEqual(await readFile(await (await again).path()), bytes);
  assert.deepEqual(session.problems, []);
});

test('Esc in a field starts over at the title; the abandoned form offers no file', async () => {
  // The title's picture after its animation: on the real clock.
  const session = await browser.open({ clock: real_clock });
  let downloads = 0;
  session.page.on('download', () => { downloads += 1; });
  await type(session, `${to_coder_form}half a na{Escape}`);
  await settled(session);
  assert.deepEqual(await screen_differences(session, join(repository, 'docs', 'images', 'title-screen.png')),
                   { count: 0, first: null });
  // The title is waiting for its key again: a key brings the menu back, and
  // Q there ends at the closing screen.
  await type(session, ' q');
  await session.page.waitForFunction(() => window.quarn.ended === 0);
  assert.equal(downloads, 0);
  assert.deepEqual((await page_state(session)).files, []);
});
});
