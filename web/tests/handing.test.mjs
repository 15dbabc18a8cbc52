// A kept application handed on: copied as UTF-8 text with ordinary line
// ends, and, where the site's site.json names an address, sent by a mailto:
// link carrying the same text; without a usable address there is no link.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';
import { coder_keys } from './answers.mjs';
import { faster_clock, settled, start_browser, type } from './browser.mjs';

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

// The file's text by a conversion of code page 437 that is not the page's
// (Python's codec), its lines ended by 0D 0A 0D.
const text_of = (bytes) => execFileSync('python3', ['-c',
  'import sys; sys.stdout.write(sys.stdin.buffer.read().decode("cp437").replace("\\r\\n\\r", "\\n"))'],
{ input: bytes, encoding: 'utf8' });

// The site's settings as the page is served them: a body, or none (404).
const serving_settings = (body) => (page) => page.route('**/site.json', (route) =>
  (body === null ? route.fulfill({ status: 404, body: 'not found' }) : route.fulfill({ contentType: 'application/json', body })));

// Completes the coder's form; the file's bytes as downloaded.
async function completed_form(session) {
  const download = session.page.waitForEvent('download');
  await type(session, coder_keys);
  const bytes = await readFile(await (await download).path());
  await settled(session);
  return bytes;
}

test('"Copy as text" puts the application on the clipboard as UTF-8 text; "Send by e-mail" mails it to the site\'s address', async () => {
  const session = await browser.open({ context: { permissions: ['clipboard-read', 'clipboard-write'] },
                                       before: serving_settings('{"mail": "apply@group.example"}') });
  const bytes = await completed_form(session);
  const text = text_of(bytes);
  assert.match(text, /José Nuñez/);
  assert.doesNotMatch(text, /\r/);
  await session.page.click('#files li button.copy');
  await session.page.waitForFunction(() => /copied as text/.test(document.getElementById('files-state').textContent));
  assert.equal(await session.page.evaluate(() => navigator.clipboard.readText()), text);
  const link = await session.page.getAttribute('#files li a.mail', 'href');
  const mail = new URL(link);
  assert.equal(mail.protocol, 'mailto:');
  assert.equal(mail.pathname, 'apply@group.example');
  assert.equal(mail.searchParams.get('subject'), 'QUARNCOD.APP');
  assert.equal(mail.searchParams.get('body'), text.replace(/\n/g, '\r\n'));
  assert.equal(await session.page.textContent('#files li a.mail'), 'Send by e-mail');
  // Its name begins with what it shows.
  assert.equal(await session.page.getAttribute('#files li a.mail', 'aria-label'), 'Send by e-mail: QUARNCOD.APP to apply@group.example');
  assert.deepEqual(session.problems, []);
});

// A kept application, and the page loaded again with the site's settings
// served so; once the page has read them.
async function kept_one(settings) {
  const session = await browser.open({ before: serving_settings(settings) });
  await session.page.evaluate(() => localStorage.setItem('quarn-applications', JSON.stringify(
    [{ id: 'one', name: 'QUARNCOD.APP', saved: '2026-12-24T18:00:00.000Z', bytes: 'Handle: Ann\r\n\r' }])));
  await session.page.reload();
  await settled(session);
  await session.page.waitForFunction(() => performance.getEntriesByType('resource')
    .some((entry) => entry.name.endsWith('/site.json') && entry.responseEnd > 0));
  await session.page.waitForTimeout(100);
  return session;
}

for (const [settings, why] of [
  [null, 'no site.json'],
  ['{"mail": ""}', 'no address'],
  ['not json', 'a file that is not JSON'],
  ['{"mail": 5}', 'an address that is not text'],
  ['{"mail": "apply@group.example?cc=other@else.example"}', 'an address that would add to the message'],
  ['["apply@group.example"]', 'a list'],
]) {
  test(`${why}: a copy but no mail link`, async () => {
    const session = await kept_one(settings);
    assert.equal(await session.page.locator('#files li button.copy').count(), 1);
    assert.equal(await session.page.locator('#files li a.mail').count(), 0);
    assert.deepEqual(session.problems, []);
  });
}

test('a kept application found at load has its mail link too', async () => {
  const session = await kept_one('{"mail": "apply@group.example"}');
  const mail = new URL(await session.page.getAttribute('#files li a.mail', 'href'));
  assert.equal(mail.searchParams.get('body'), 'Handle: Ann\r\n');
});
