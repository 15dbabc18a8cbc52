// The browser edition's figures: the site's bytes by file (gzipped), the
// time from loading the page to the title's first frame, how late the
// program's pauses end, and the processor time while the menu waits for a
// key. Runs the built site (scripts/web-build) in Debian's chromium,
// headless, through the browser tests' helpers:
//   node bench/web_page.mjs [loads]
import { readdir, readFile, stat } from 'node:fs/promises';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { press, settled, site_folder, start_browser } from '../web/tests/browser.mjs';

const loads = Number(process.argv[2] ?? 10);
const idle_ms = 10_000;
const settle_ms = 3_000;
const pause_runs = 3;
const clock_ticks_per_second = 100;   // USER_HZ of /proc/PID/stat

// A MIDI file of one piano note of half a second, for the menu after a
// song's end.
const one_note_song = [
  0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,   // MThd: format 0, one track, 96 ticks a beat
  0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 15,                      // MTrk, 15 bytes
  0x00, 0xc0, 0x00, 0x00, 0x90, 60, 100,                    // piano, middle C on
  0x60, 0x80, 60, 0, 0x00, 0xff, 0x2f, 0x00,                // off 96 ticks later, end of track
];

async function site_files(folder) {
  const files = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) files.push(...await site_files(path));
    else files.push(path);
  }
  return files;
}

// What each file weighs, as served and gzipped (level 9).
async function bytes_by_file() {
  console.log('file | bytes | gzipped');
  console.log('---|---|---');
  for (const path of (await site_files(site_folder)).sort()) {
    const bytes = await readFile(path);
    console.log(`${relative(site_folder, path)} | ${bytes.length} | ${gzipSync(bytes, { level: 9 }).length}`);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)} ms, median ${median(values).toFixed(0)} ms`;

// Processor time of the browser and every process under it, in ticks: all
// the processes this one has started (the site is served from this one).
function browser_ticks() {
  const parent = new Map(), ticks = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const fields = readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ');
      parent.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, own] of ticks) {
    for (let at = parent.get(pid); at > 1; at = parent.get(at) ?? 0) {
      if (at === process.pid) {
        total += own;
        break;
      }
    }
  }
  return total;
}

// The page's own busy time (its main thread's tasks) and the processor time
// of the whole browser over the idle window.
async function idle_cost(session) {
  const metric = async (name) =>
    (await session.cdp.send('Performance.getMetrics')).metrics.find((entry) => entry.name === name).value;
  await session.cdp.send('Performance.enable');
  // What the browser still does after the page has come up (or the last one
  // has gone) is not the page's idling.
  await new Promise((resolve) => setTimeout(resolve, settle_ms));
  const task_before = await metric('TaskDuration');
  const ticks_before = browser_ticks();
  await new Promise((resolve) => setTimeout(resolve, idle_ms));
  const ticks = browser_ticks() - ticks_before;
  const task_ms = (await metric('TaskDuration') - task_before) * 1000;
  return { task_ms, browser_percent: (100 * ticks) / clock_ticks_per_second / (idle_ms / 1000) };
}

async function main() {
  await bytes_by_file();
  const browser = await start_browser();

  const first_frames = [], title_ready = [];
  for (let load = 0; load < loads; load += 1) {
    const session = await browser.open();
    const figures = await session.page.evaluate(() => window.quarn.figures);
    first_frames.push(figures.first_frame_ms);
    title_ready.push(figures.title_ready_ms);
    await session.context.close();
  }
  console.log(`\nload to the title's first frame (${loads} loads, each in a fresh context): ${range(first_frames)}`);
  console.log(`load to the title waiting for its key: ${range(title_ready)}`);

  // The pauses of whole runs without music: the title, the menu's pulses
  // (down through all six roles), the closing screen.
  console.log('\nrun | pause | count | mean lateness | worst');
  console.log('---|---|---|---|---');
  const frame_lines = [];
  for (let number = 1; number <= pause_runs; number += 1) {
    const run = await browser.open();
    await run.page.click('#music');
    await run.page.focus('#screen');
    await press(run, ' ');
    await settled(run);
    for (let role = 0; role < 6; role += 1) {
      await press(run, 'ArrowDown');
      await settled(run);
    }
    await press(run, 'q');
    await run.page.waitForFunction(() => window.quarn.ended === 0, null, { timeout: 60_000 });
    const { pauses, frames } = await run.page.evaluate(() => window.quarn.figures);
    for (const [duration, entry] of Object.entries(pauses)) {
      console.log(`${number} | ${duration} ms | ${entry.count} | ${(entry.late_ms / entry.count).toFixed(2)} ms | ${entry.worst_ms.toFixed(2)} ms`);
    }
    frame_lines.push(`${number} | ${frames.count} | ${(frames.total_ms / frames.count).toFixed(3)} ms | ${frames.worst_ms.toFixed(2)} ms`);
    await run.context.close();
  }

  console.log('\nrun | frames drawn | mean time to draw one | worst');
  console.log('---|---|---|---');
  for (const line of frame_lines) console.log(line);

  // Waiting at the menu, with music off and on, against an empty page.
  const blank = await browser.open({ path: 'notices.html', settle: false });
  const empty = await idle_cost(blank);
  await blank.context.close();
  console.log(`\nidle ${idle_ms / 1000} s | page's main thread busy | whole browser's processor time`);
  console.log('---|---|---');
  console.log(`the licence page (no program) | ${empty.task_ms.toFixed(1)} ms | ${empty.browser_percent.toFixed(2)} % of a core`);
  for (const [music, what] of [['off', 'music off'], ['song', 'music on, the song playing'],
                                ['ended', 'music on, the song over (a song of one note)']]) {
    const session = await browser.open();
    if (music === 'off') await session.page.click('#music');
    if (music === 'ended') {
      await session.page.evaluate((bytes) => {
        window.quarn.run().module.FS.writeFile('/quarn/QUARN.MUS', Uint8Array.from(bytes));
      }, one_note_song);
    }
    await press(session, ' ');
    await settled(session);
    if (music === 'ended') {
      await session.page.waitForFunction(() => window.quarn.music().audio.state === 'suspended', null, { timeout: 20_000 });
    }
    const cost = await idle_cost(session);
    console.log(`the menu, ${what} | ${cost.task_ms.toFixed(1)} ms | ${cost.browser_percent.toFixed(2)} % of a core`);
    await session.context.close();
  }
  await browser.close();
}

await stat(site_folder).catch(() => {
  throw new Error(`no site in ${site_folder}: run scripts/web-build first`);
});
await main();
