// The applications kept in the browser: every tab shares the list, a removal
// removes the entry it stands beside, another tab's change shows at once, and
// whatever the storage holds the page starts, keeping what it cannot read.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { faster_clock, settled, start_browser, type } from './browser.mjs';

const storage_key = 'quarn-applications';
const set_aside_key = 'quarn-applications-set-aside';

let browser;
before(async () => { browser = await start_browser({ clock: faster_clock }); });
after(() => browser.close());

// An application kept by an earlier version of the page (no identity).
const kept_before = { name: 'QUARNANS.APP', saved: '2026-12-24T18:00:00.000Z', bytes: 'Handle: Ann\r\n\r' };

const listed = (session) => session.page.evaluate(() =>
  [...document.querySelectorAll('#files li')].map((item) => item.querySelector('button').textContent));
const stored = (session, key) => session.page.evaluate((name) => localStorage.getItem(name), key);

// Loads the page anew with the storage holding the text.
async function reload_with(session, text) {
  await session.page.evaluate(([key, value]) => localStorage.setItem(key, value), [storage_key, text]);
  await session.page.reload();
  await settled(session, 10_000);
}

describe('the kept applications', { concurrency: true }, () => {
  test('a removal in one tab removes the entry beside it, after another tab has added one', async () => {
    const first = await browser.open();
    await reload_with(first, JSON.stringify([kept_before]));
    assert.deepEqual(await listed(first), ['QUARNANS.APP']);
    // A second tab of the same browser completes the distribution site's form.
    const second_page = await first.context.newPage();
    await second_page.goto(first.page.url());
    const second = { ...first, page: second_page, cdp: await first.context.newCDPSession(second_page) };
    await settled(second);
    const download = second_page.waitForEvent('download');
    await type(second, ` {ArrowUp}{Enter}${'{Enter}'.repeat(12)}`);
    await download;
    await settled(second);
    // The first tab shows the other tab's application without a reload.
    await first.page.waitForFunction(() => document.querySelectorAll('#files li').length === 2, null, { timeout: 5000 })
      .catch(() => {});
    assert.deepEqual(await listed(first), ['QUARNDIS.APP', 'QUARNANS.APP']);
    await first.page.click('#files li:has-text("QUARNANS.APP") button.remove, #files li:has-text("QUARNANS.APP") button:last-child');
    const left = JSON.parse(await stored(first, storage_key)).map((file) => file.name);
    assert.deepEqual(left, ['QUARNDIS.APP']);
    await second_page.waitForFunction(() => document.querySelectorAll('#files li').length === 1, null, { timeout: 5000 })
      .catch(() => {});
    assert.deepEqual(await listed(second), ['QUARNDIS.APP']);
    assert.deepEqual(first.problems, []);
  });

  // What the storage holds; what the list shows; what is set aside.
  const readable = { name: 'QUARNVGA.APP', saved: '2026-12-24T19:00:00.000Z', bytes: 'Handle: Vic\r\n\r' };
  for (const [held, shows, set_aside] of [
    ['{}', [], ['{}']],
    ['null', [], ['null']],
    ['5', [], ['5']],
    ['[null]', [], [null]],
    ['not a list at all', [], ['not a list at all']],
    [JSON.stringify([readable, { name: 'QUARNVGA.APP' }, 7]), ['QUARNVGA.APP'], [{ name: 'QUARNVGA.APP' }, 7]],
  ]) {
    test(`storage holding ${held.slice(0, 40)}: the page starts, and what it cannot read is kept aside`, async () => {
      const session = await browser.open();
      await reload_with(session, held);
      assert.deepEqual(await listed(session), shows);
      assert.deepEqual(JSON.parse(await stored(session, set_aside_key)), set_aside);
      assert.match(await session.page.textContent('#files-state'), /could not be read; kept in this browser's storage/);
      // The list goes on working: the readable entries stay, and reading it
      // again sets nothing more aside.
      await session.page.reload();
      await settled(session, 10_000);
      assert.deepEqual(await listed(session), shows);
      assert.deepEqual(JSON.parse(await stored(session, set_aside_key)), set_aside);
      assert.equal(await session.page.textContent('#files-state'), '');
      assert.deepEqual(session.problems, []);
    });
  }
});

// Fills this origin's storage until it takes not one character more; the
// filler's keys are returned, to be removed.
const fill_storage = (session) => session.page.evaluate(() => {
  const keys = [];
  for (let size = 1 << 22; size >= 1; size = Math.floor(size / 2)) {
    for (;;) {
      const key = `filler-${keys.length}`;
      try {
        localStorage.setItem(key, 'x'.repeat(size));
        keys.push(key);
      } catch {
        break;
      }
    }
  }
  return keys;
});

test('with the storage full, an entry that cannot be read or set aside is never written over', async () => {
  const session = await browser.open();
  const readable = { id: 'one', name: 'QUARNVGA.APP', saved: '2026-12-24T19:00:00.000Z', bytes: 'Handle: Vic\r\n\r' };
  const held = JSON.stringify([readable, { name: 'QUARNVGA.APP', bytes: 17 }]);
  await session.page.evaluate(([key, value]) => localStorage.setItem(key, value), [storage_key, held]);
  const filler = await fill_storage(session);
  await session.page.reload();
  await settled(session, 10_000);
  assert.deepEqual(await listed(session), ['QUARNVGA.APP']);
  assert.match(await session.page.textContent('#files-state'), /One stored entry could not be read, and this browser's storage is too full to set it aside: the list is kept as it stands/);
  // Removing the readable entry, or keeping a new one, would write a list
  // without the other: neither happens, and each says so.
  await session.page.click('#files li button.remove');
  assert.match(await session.page.textContent('#files-state'), /QUARNVGA\.APP could not be removed/);
  const download = session.page.waitForEvent('download');
  await type(session, ` {ArrowUp}{Enter}${'{Enter}'.repeat(12)}`);
  await download;
  await settled(session);
  assert.match(await session.page.textContent('#files-state'), /QUARNDIS\.APP was downloaded but could not be kept in this browser/);
  assert.equal(await stored(session, storage_key), held);
  assert.equal(await stored(session, set_aside_key), null);
  assert.deepEqual(await listed(session), ['QUARNVGA.APP']);
  // With room again, the unreadable entry is set aside and the list works.
  await session.page.evaluate((keys) => { for (const key of keys) localStorage.removeItem(key); }, filler);
  await session.page.reload();
  await settled(session, 10_000);
  assert.deepEqual(JSON.parse(await stored(session, set_aside_key)), [{ name: 'QUARNVGA.APP', bytes: 17 }]);
  await session.page.click('#files li button.remove');
  assert.deepEqual(JSON.parse(await stored(session, storage_key)), []);
  assert.deepEqual(session.problems, []);
});
