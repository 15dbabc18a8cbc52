// The page for a screen reader: the screen's text as an accessible document
// (the menu a list with the marked role selected, a form's title and labels
// with their answers, the field being typed in announced politely, the
// closing screen), buttons named for what they do, and the page's controls
// reached and worked from the keyboard.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ended, faster_clock, press, refuse_songs, settled, start_browser, type } from './browser.mjs';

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
    const announced = () => session.page.evaluate(() => document.getElementById('screen-field').textContent.replace(/\s+/g, ' '));
    assert.equal(await announced(), 'Ansi Artist');
    await type(session, '{ArrowUp}');
    await settled(session);
    assert.deepEqual(await menu_options(session), roles.map((role, index) => [role, index === 5]));
    assert.equal(await announced(), 'Distribution Site');
    assert.deepEqual(session.problems, []);
  });

  test('a form: its title, the labels with their answers, the field being typed in announced politely', async () => {
    const session = await browser.open();
    await type(session, ' {ArrowDown}{ArrowDown}');
    await settled(session);
    // The form's title and labels animate in over hundreds of frames: what is
    // announced changes once, when the first field waits for its text.
    await session.page.evaluate(() => {
      window.announcements = [];
      new MutationObserver(() => window.announcements.push(document.getElementById('screen-field').textContent))
        .observe(document.getElementById('screen-field'), { childList: true, characterData: true, subtree: true });
    });
    await type(session, '{Enter}');
    await settled(session);
    assert.deepEqual(await session.page.evaluate(() => window.announcements), ['Handle:']);
    await type(session, 'night owl{Enter}ada l');
    await settled(session);
    const nodes = await tree(session);
    assert.ok(nodes.some((node) => node.role === 'heading' && /^Quarn Coder\/Demo Application Generator/.test(node.name)));
    const said = nodes.filter((node) => node.role === 'StaticText').map((node) => node.name);
    assert.ok(said.includes('Handle: Night Owl'), said.join(' | '));
    const live = nodes.find((node) => node.properties.live === 'polite' && node.role !== 'StaticText' &&
                                      node.children().some((child) => child.role === 'StaticText'));
    assert.deepEqual(live.children().map((child) => child.name), ['Real Name: Ada L']);
    // Each key changes what is announced, once the program has taken it.
    await type(session, 'i');
    await settled(session);
    assert.equal(await session.page.textContent('#screen-field'), 'Real Name: Ada Li');
    assert.deepEqual(session.problems, []);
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
    assert.deepEqual(buttons, ['Download QUARNCOD.APP', 'Copy QUARNCOD.APP as text', 'Remove QUARNCOD.APP']);
    const focused = () => session.page.evaluate(() => {
      const element = document.activeElement;
      return element.getAttribute('aria-label') || element.id || element.textContent;
    });
    assert.equal(await focused(), 'The application generator\'s screen: type here; its text follows');
    const order = [];
    for (let step = 0; step < 6; step += 1) {
      await press(session, 'Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, ['typing', 'music', 'Download QUARNCOD.APP', 'Copy QUARNCOD.APP as text', 'Remove QUARNCOD.APP', 'Licences']);
    // Worked from the keyboard: Space switches the music off, Enter downloads.
    for (let step = 0; step < 3; step += 1) await press(session, 'Tab', ['Shift']);
    const download = session.page.waitForEvent('download');
    await press(session, 'Enter');
    assert.equal((await download).suggestedFilename(), 'QUARNCOD.APP');
    await press(session, 'Tab', ['Shift']);
    await press(session, ' ');
    assert.equal(await session.page.evaluate(() => document.getElementById('music').checked), false);
    assert.equal(await focused(), 'music');
    assert.deepEqual(session.problems, []);
  });
});
