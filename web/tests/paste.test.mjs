// A paste becomes keys in order, as the terminal edition takes a paste: the
// letters a field takes, a line end as Enter.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';
import { faster_clock, settled, start_browser, type } from './browser.mjs';
import { to_coder_form } from './answers.mjs';
import { terminal_file } from './terminal_edition.mjs';

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

// The coder's answers as lines of text, Windows line ends among them.
const answers = [
  'night owl', 'jos\u00e9 nu\u00f1ez', '12 harbour lane', 'port elliot', '', '5550142377', '5550199001', '031476',
  'f', '14400', '4', 'assembler, pascal', 'lone wolf of the cellar', 'mira holtz', '', 'The Cellar (555)013-3841',
  '', '', 'I write fast vector routines', '\u00fcber alles', '',
];

test('Ctrl+V of several lines in a form gives the file typing them gives', async () => {
  const expected = terminal_file(`${to_coder_form}${answers.map((line) => `${line}{Enter}`).join('')}q`, 'QUARNCOD.APP');
  const session = await browser.open();
  await session.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await type(session, to_coder_form);
  await settled(session);
  const text = answers.map((line, index) => `${line}${index % 2 ? '\r\n' : '\n'}`).join('');
  await session.page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
  const download = session.page.waitForEvent('download');
  // Ctrl+V as chromium's keyboard gives it: the key, and the paste it makes.
  const key = { modifiers: 2, key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86 };
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key, commands: ['paste'] });
  await session.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  assert.deepEqual(await readFile(await (await download).path()), await expected);
  assert.deepEqual(session.problems, []);
});
