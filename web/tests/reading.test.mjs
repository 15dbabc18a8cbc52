// The page for a screen reader: the screen's text as an accessible document
// (the menu a list with the marked role selected, a form's title and labels
// with their answers, the field being typed in announced politely, the
// closing screen), buttons named for what they do, and the page's controls
// reached and worked from the keyboard.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ended, faster_clock, press, refuse_songs, settled, start_browser, type } from './browser.mjs';
import { coder_keys } from './answers.mjs';

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

// The accessibility tree as chromium gives it to screen readers: its nodes
// with role, name and properties, and their children.
async function tree(session) {
  const { nodes } = await session.cdp.send('Accessibility.getFullAXTree');
  const by_id = new Map(nodes.map((node) => [node.nodeId, node]));
  const view = (node) => ({
    role: node.role?.value,
    name: node.name?.value ?? '',
    properties: Object.fromEntries((node.properties ?? []).map((property) => [property.name, property.value.value])),
    children: () => (node.childIds ?? []).map((id) => by_id.get(id)).filter(Boolean).map(view),
  });
  return nodes.filter((node) => !node.ignored).map(view);
}
const texts = async (session) => (await tree(session)).filter((node) => node.role === 'StaticText').map((node) => node.name);

const roles = ['Ansi Artist', 'VGA Artist', 'Coder / Demo Maker', 'Courier', 'Musician', 'Distribution Site'];

async function menu_options(session) {
  const list = (await tree(session)).find((node) => node.role === 'listbox');
  assert.equal(list?.name, 'Select Choice');
  return list.children().filter((node) => node.role === 'option')
    .map((node) => [node.name.replace(/\s+/g, ' '), node.properties.selected === true]);
}

describe('reading the screen', { concurrency: true }, () => {
  test('the menu is a list of the six roles with the marked one selected', async () => {
    const session = await browser.open();
    assert.ok((await texts(session)).includes('Press A Key'));
    await press(session, ' ');
    await settled(session);
    assert.deepEqual(await menu_options(session), roles.map((role, index) => [role, index === 0]));
    const announced = () => session.page.evaluate(() => document.getElementById('screen-field').textContent.trim());
    // The active descendant of the list, and of the box under the screen
    // that has the focus, is the marked role.
    const active = () => session.page.evaluate(() => {
      const list = document.querySelector('[role=listbox]');
      const focused = document.activeElement;
      return [document.getElementById(list.getAttribute('aria-activedescendant'))?.textContent,
              focused.id, document.getElementById(focused.getAttribute('aria-activedescendant') ?? '')?.textContent];
    });
    assert.equal(await announced(), 'Select Choice, Ansi Artist, 1 of 6');
    assert.deepEqual(await active(), ['Ansi Artist', 'typing', 'Ansi Artist']);
    await type(session, '{ArrowUp}');
    await settled(session);
    assert.deepEqual(await menu_options(session), roles.map((role, index) => [role, index === 5]));
    assert.equal(await announced(), 'Distribution Site, 6 of 6');
    assert.deepEqual(await active(), ['Distribution Site', 'typing', 'Distribution Site']);
    // A key the menu does nothing with: a short cue.
    await type(session, 'z');
    await settled(session);
    assert.equal(await announced(), 'not taken');
    assert.deepEqual(session.problems, []);
  });

  test('a form: its title and first field once, then only what the typing changes; masks as digits; refused keys', async () => {
    const session = await browser.open();
    await type(session, ' {ArrowDown}{ArrowDown}');
    await settled(session);
    await session.page.evaluate(() => {
      window.announcements = [];
      new MutationObserver(() => window.announcements.push(document.getElementById('screen-field').textContent.trim()))
        .observe(document.getElementById('screen-field'), { childList: true, characterData: true, subtree: true });
    });
    // The form's title and labels animate in over hundreds of frames: what is
    // announced changes once, when the first field waits for its text.
    await type(session, '{Enter}');
    await settled(session);
    assert.deepEqual(await session.page.evaluate(() => window.announcements), ['Quarn Coder/Demo Application Generator. Handle']);
    for (const key of 'nix{Backspace}{Enter}a{ArrowLeft}'.match(/\{\w+\}|./g)) {
      await type(session, key);
      await settled(session);
    }
    assert.deepEqual(await session.page.evaluate(() => window.announcements.slice(1)),
                     ['N', 'i', 'x', 'x deleted', 'Real Name', 'A', 'not taken']);
    const nodes = await tree(session);
    assert.ok(nodes.some((node) => node.role === 'heading' && /^Quarn Coder\/Demo Application Generator/.test(node.name)));
    const said = nodes.filter((node) => node.role === 'StaticText').map((node) => node.name);
    assert.ok(said.includes('Handle: Ni'), said.join(' | '));
    // The field being typed is the current one.
    assert.deepEqual(await session.page.evaluate(() => [...document.querySelectorAll('#screen-text [aria-current]')]
      .map((line) => [line.textContent, line.getAttribute('aria-current')])), [['Real Name: A', 'true']]);
    // A mask: the digits typed, never its free places; a letter is refused.
    await type(session, '{Enter}{Enter}{Enter}{Enter}');
    await settled(session);
    await session.page.evaluate(() => { window.announcements = []; });
    for (const key of '55x') {
      await type(session, key);
      await settled(session);
    }
    assert.deepEqual(await session.page.evaluate(() => window.announcements), ['5', '5', 'not taken']);
    assert.deepEqual(await session.page.evaluate(() => document.querySelector('#screen-text [aria-current]').textContent),
                     'Voice Number: 5 5');
    assert.deepEqual(session.problems, []);
  });

  test('a row with two questions says each on its own, the answer of the one before kept apart', async () => {
    const session = await browser.open();
    await session.page.evaluate(() => {
      window.announcements = [];
      new MutationObserver(() => window.announcements.push(document.getElementById('screen-field').textContent.trim()))
        .observe(document.getElementById('screen-field'), { childList: true, characterData: true, subtree: true });
    });
    // The courier's form up to its last question on row 12, beside the
    // weekly uploads answered.
    await type(session, ` {ArrowDown}{ArrowDown}{ArrowDown}{Enter}${'b{Enter}'.repeat(11)}25{Enter}`);
    await settled(session);
    // The form's title goes with the first field that waits for a key: this
    // one where every key came before the form was in (as it mostly does),
    // an earlier one on a busy machine. Either way it is said once.
    const title = 'Quarn Curier Application Generator.';
    const announced = await session.page.evaluate(() => window.announcements);
    const with_title = announced.filter((text) => text.startsWith(title));
    assert.equal(with_title.length, 1, announced.join(' | '));
    const field = 'Can You Call LD Boards';
    assert.equal(await session.page.textContent('#screen-field'),
                 announced.at(-1) === with_title[0] ? `${title} ${field}` : field);
    const said = await texts(session);
    assert.ok(said.includes('How Many U/Ls Can You Make A Week: 25'), said.join(' | '));
    assert.equal(await session.page.textContent('#screen-text [aria-current]'), 'Can You Call LD Boards:');
  });

  test('the closing screen\'s credits and upload text', async () => {
    const session = await browser.open();
    await type(session, ' q');
    await ended(session);
    const said = await texts(session);
    for (const text of ['Quarn Application Generator', 'Coded By: Zed Orr', 'You will be notified as soon as your application has been reviewed.']) {
      assert.ok(said.includes(text), `${text} in ${said.join(' | ')}`);
    }
    assert.ok(said.some((text) => text.startsWith('Upload Your Application To:')), said.join(' | '));
    // A screen that is neither the menu nor a form is announced whole, once.
    assert.match(await session.page.textContent('#screen-field'), /^Quarn Application Generator Coded By: Zed Orr .* reviewed\.$/);
    assert.deepEqual(session.problems, []);
  });

  test('a failure\'s message', async () => {
    // A synthesizer that refuses the song: the music road ends the program.
    const session = await browser.open({ before: refuse_songs });
    await press(session, ' ');
    await ended(session, 1, 30_000);
    const said = await texts(session);
    assert.ok(said.includes('Error outputing music.'), said.join(' | '));
    assert.ok(said.some((text) => text.startsWith('Song QUARN.MUS: ')), said.join(' | '));
  });

  test('the kept files\' buttons say what they do, and the page\'s controls follow the screen in the focus order', async () => {
    const session = await browser.open();
    await session.page.evaluate(() => localStorage.setItem('quarn-applications', JSON.stringify(
      [{ name: 'QUARNCOD.APP', saved: '2026-12-24T18:00:00.000Z', bytes: 'Handle: Ann\r\n\r' }])));
    await session.page.reload();
    await settled(session);
    const buttons = (await tree(session)).filter((node) => node.role === 'button').map((node) => node.name);
    assert.deepEqual(buttons, ['Download QUARNCOD.APP', 'Copy as text: QUARNCOD.APP', 'Remove QUARNCOD.APP']);
    const focused = () => session.page.evaluate(() => {
      const element = document.activeElement;
      return element.getAttribute('aria-label') || element.id || element.textContent;
    });
    assert.equal(await focused(), 'The application generator\'s screen: type here; its text follows');
    // The screen's focus ring against the black around it: at least 3:1.
    const ring = await session.page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('screen'));
      return { style: style.outlineStyle, width: parseFloat(style.outlineWidth), colour: style.outlineColor };
    });
    const luminance = (colour) => colour.match(/\d+/g).slice(0, 3).map(Number).map((value) => value / 255)
      .map((value) => (value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4))
      .reduce((sum, value, index) => sum + value * [0.2126, 0.7152, 0.0722][index], 0);
    assert.ok(ring.style === 'solid' && ring.width >= 2, JSON.stringify(ring));
    assert.ok((luminance(ring.colour) + 0.05) / 0.05 >= 3, JSON.stringify(ring));
    const order = [];
    for (let step = 0; step < 6; step += 1) {
      await press(session, 'Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, ['music', 'whole-pixels', 'Download QUARNCOD.APP', 'Copy as text: QUARNCOD.APP', 'Remove QUARNCOD.APP', 'Licences']);
    // Worked from the keyboard: Space switches the music off, Enter downloads.
    for (let step = 0; step < 3; step += 1) await press(session, 'Tab', ['Shift']);
    const download = session.page.waitForEvent('download');
    await press(session, 'Enter');
    assert.equal((await download).suggestedFilename(), 'QUARNCOD.APP');
    await press(session, 'Tab', ['Shift']);
    await press(session, 'Tab', ['Shift']);
    await press(session, ' ');
    assert.equal(await session.page.evaluate(() => document.getElementById('music').checked), false);
    assert.equal(await focused(), 'music');
    assert.deepEqual(session.problems, []);
  });

  test('over a whole road: each field announced once with its section, masks without free places, the saved file', async () => {
    const session = await browser.open({ before: (page) => page.addInitScript(() => {
      window.announcements = [];
      addEventListener('DOMContentLoaded', () => new MutationObserver(() =>
        window.announcements.push(document.getElementById('screen-field').textContent.trim()))
        .observe(document.getElementById('screen-field'), { childList: true, characterData: true, subtree: true }));
    }) });
    // Key by key, each taken before the next, as a person types.
    const download = session.page.waitForEvent('download');
    for (const key of coder_keys.match(/\{\w+\}|./gu)) {
      await type(session, key);
      await settled(session);
    }
    await download;
    const log = await session.page.evaluate(() => window.announcements);
    const fields = ['Handle', 'Real Name', 'Address', 'Line 2', 'Line 3', 'Voice Number', 'Data Number', 'Birthday', 'Sex',
                    'Modem Speed', 'Years Modeming', 'What Language Do You Use',
                    ...['User References', 'Board References (Include Phone Numbers)', 'Why Should You Be In QuArN']
                      .flatMap((section) => [1, 2, 3].map((line) => `${section}, ${line}`))];
    const title = 'Quarn Coder/Demo Application Generator. ';
    assert.deepEqual(log.filter((said) => fields.includes(said.replace(title, ''))).map((said) => said.replace(title, '')), fields,
                     log.join(' | '));
    for (const field of fields) {
      assert.equal(log.filter((said) => said.includes(field)).length, 1, `${field} once in ${log.join(' | ')}`);
    }
    assert.equal(log.filter((said) => said.startsWith(title)).length, 1);
    assert.deepEqual(log.filter((said) => /[\u00b7\u2022\u2219]/u.test(said)), []);
    assert.ok(log.includes('QUARNCOD.APP saved and downloaded. Select Choice, Ansi Artist, 1 of 6'), log.join(' | '));
    assert.deepEqual(session.problems, []);
  });
});
