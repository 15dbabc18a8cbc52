// The browser edition's figures: the site's bytes by file (gzipped), the
// time from loading the page to the title's first frame, how late the
// program's pauses end, the processor time while the menu waits for a key,
// what the first key with music on costs through a slow link, and the
// processor time while the song plays against the terminal edition's in the
// same run. Runs the built site (scripts/web-build) in Debian's chromium,
// headless, through the browser tests' helpers:
//   node bench/web_page.mjs [loads [section...]]
// The sections are files, loads, first, pauses, idle, link and song (all
// by default).
import { spawn } from 'node:child_process';
import { copyFile, mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, relative, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { first_frame_loads, press, repository, settled, site_folder, start_browser } from '../web/tests/browser.mjs';
import { terminal_program } from '../web/tests/terminal_edition.mjs';

const loads = Number(process.argv[2] ?? 10);
const sections = process.argv.length > 3 ? process.argv.slice(3) : ['files', 'loads', 'first', 'pauses', 'idle', 'link', 'song'];
// The slow link: 5 Mbit/s each way, 40 ms there and back.
const link_bytes_per_second = 5_000_000 / 8;
const link_round_trip_ms = 40;
const link_runs = 5;
// The links the first frame is measured through: rate in bytes a second,
// round trip in ms.
const first_frame_links = [{ name: '5 Mbit/s, 40 ms', rate: 5_000_000 / 8, round_trip: 40 },
                           { name: '1.5 Mbit/s, 150 ms', rate: 1_500_000 / 8, round_trip: 150 }];
const first_frame_runs = 5;
const song_runs = 3;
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

// What each file weighs, as it is, gzipped (level 9) and as the site's
// brotli copy beside it (where the build made one).
async function bytes_by_file() {
  console.log('file | bytes | gzipped | the site\'s .br');
  console.log('---|---|---|---');
  for (const path of (await site_files(site_folder)).filter((file) => !/\.(gz|br|map)$/.test(file)).sort()) {
    const bytes = await readFile(path);
    const brotli = existsSync(`${path}.br`) ? (await stat(`${path}.br`)).size : '-';
    console.log(`${relative(site_folder, path)} | ${bytes.length} | ${gzipSync(bytes, { level: 9 }).length} | ${brotli}`);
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

// ---- the slow link ----------------------------------------------------------

const site_types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                     '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
                     '.webmanifest': 'application/manifest+json' };

// The site served compressed through a link of `rate` bytes a second shared
// by every connection, each response starting a round trip after its
// request: a shaping server of the benchmark's own on 127.0.0.1 (Chromium's
// own throttling does not slow a worklet's loads). A file goes as the
// site's own compressed copy the browser takes (name.br, name.gz), as a
// static host sends them, else gzipped (level 9) here. `index` stands in for
// the site's index.html where given. It counts the bytes it sends (headers
// and bodies) in `sent`.
async function shaped_site(folder, { rate = link_bytes_per_second, round_trip = link_round_trip_ms, index = null } = {}) {
  const root = resolve(folder);
  let link_free_at = 0;   // when the link has sent all it was given
  const shaped = { sent: 0, server: null, url: '', encodings: new Set() };
  const chunk = 16 * 1024;
  const send_shaped = async (response, bytes) => {
    for (let at = 0; at < bytes.length; at += chunk) {
      const piece = bytes.subarray(at, at + chunk);
      const now = performance.now();
      link_free_at = Math.max(link_free_at, now) + (1000 * piece.length) / rate;
      await new Promise((done) => setTimeout(done, Math.max(0, link_free_at - now)));
      shaped.sent += piece.length;
      response.write(piece);
    }
    response.end();
  };
  shaped.server = createServer(async (request, response) => {
    await new Promise((done) => setTimeout(done, round_trip));
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      let file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error('outside'), { code: 'ENOENT' });
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const accepted = request.headers['accept-encoding'] ?? '';
      const own = file === join(root, 'index.html') && index !== null ? null
        : /\bbr\b/.test(accepted) && existsSync(`${file}.br`) ? ['br', `${file}.br`]
        : existsSync(`${file}.gz`) ? ['gzip', `${file}.gz`] : null;
      const body = own ? await readFile(own[1])
        : gzipSync(file === join(root, 'index.html') && index !== null ? index : await readFile(file), { level: 9 });
      shaped.encodings.add(own ? `${own[0]} (the site's copies)` : 'gzip (made here)');
      const head = { 'Content-Type': site_types[extname(file)] ?? 'application/octet-stream',
                     'Content-Encoding': own ? own[0] : 'gzip', 'Content-Length': body.length, 'Cache-Control': 'no-store' };
      shaped.sent += JSON.stringify(head).length + 20;   // about what the status line and headers take
      response.writeHead(200, head);
      await send_shaped(response, body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => shaped.server.listen(0, '127.0.0.1', done));
  shaped.url = `http://127.0.0.1:${shaped.server.address().port}/`;
  return shaped;
}

// One load through the slow link, cache empty: the first key as soon as the
// title waits for it, or `wait_ms` later. What the link has carried and when,
// in the page's own time from the key.
async function load_through_link(browser, shaped, wait_ms) {
  const sent_at_start = shaped.sent;
  const session = await browser.open({
    base_url: shaped.url, settle: false,
    before: (page) => page.addInitScript(() => {
      window.addEventListener('keydown', (event) => { window.key_at ??= event.timeStamp; }, true);
    }),
  });
  await session.page.waitForFunction(() => window.quarn.probe?.waiting === true, null, { timeout: 60_000, polling: 5 });
  const title_bytes = shaped.sent - sent_at_start;
  await new Promise((done) => setTimeout(done, wait_ms));
  // Watches, in the page, for the menu waiting for its key after the title's.
  const menu = session.page.evaluate(() => new Promise((done) => {
    const look = () => {
      if (window.key_at !== undefined && window.quarn.probe.waiting) done(performance.now() - window.key_at);
      else setTimeout(look, 2);
    };
    setTimeout(look, 2);
  }));
  await press(session, ' ');
  const menu_ms = await menu;
  const menu_bytes = shaped.sent - sent_at_start;
  await session.page.waitForFunction(() => window.quarn.music()?.running === true, null, { timeout: 120_000, polling: 10 });
  const song_ms = await session.page.evaluate(() => performance.now() - window.key_at);
  const song_bytes = shaped.sent - sent_at_start;
  await session.context.close();
  return { title_bytes, menu_ms, menu_bytes, song_ms, song_bytes };
}

const spread = (values, digits = 0) => {
  const sorted = [...values].sort((a, b) => a - b);
  const show = (value) => value.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  return `${show(sorted[0])} / ${show(sorted[Math.floor(sorted.length / 2)])} / ${show(sorted[sorted.length - 1])}`;
};

async function link_figures(browser) {
  const shaped = await shaped_site(site_folder);
  console.log(`\nthrough ${link_bytes_per_second * 8 / 1e6} Mbit/s and ${link_round_trip_ms} ms, gzipped, cache empty, music on, ${link_runs} loads each (min / median / max)`);
  console.log('first key | bytes to the title waiting | bytes to the menu after the key | key to the menu waiting | key to the synthesizer running | bytes by then');
  console.log('---|---|---|---|---|---');
  for (const [what, wait_ms] of [['as soon as the title waits', 0], ['3 s after the title waits', 3000]]) {
    const runs = [];
    for (let run = 0; run < link_runs; run += 1) runs.push(await load_through_link(browser, shaped, wait_ms));
    const kb = (values) => spread(values.map((value) => value / 1000));
    console.log(`${what} | ${kb(runs.map((run) => run.title_bytes))} KB | ${kb(runs.map((run) => run.menu_bytes))} KB | ` +
                `${spread(runs.map((run) => run.menu_ms))} ms | ${spread(runs.map((run) => run.song_ms))} ms | ` +
                `${kb(runs.map((run) => run.song_bytes))} KB`);
  }
  shaped.server.close();
}

// ---- the first frame through a slow link --------------------------------------

// One load, cache empty: when the title's first frame was drawn, and what
// the page's own resource timing says it had fetched by then and how deep
// its chain of requests was.
async function first_frame_through(browser, shaped) {
  const session = await browser.open({ base_url: shaped.url, settle: false });
  await session.page.waitForFunction(() => window.quarn.figures?.first_frame_ms != null, null, { timeout: 60_000, polling: 5 });
  const figures = await first_frame_loads(session);
  await session.context.close();
  return figures;
}

async function first_frame_figures(browser) {
  const source_index = await readFile(join(repository, 'web', 'page', 'index.html'));
  console.log(`
the title's first frame, cache empty, ${first_frame_runs} loads each (min / median / max); ` +
              'the bound: the bytes it needed ÷ the rate + one round trip');
  console.log('link | page | chain depth | bytes needed | first frame | bound | ratio');
  console.log('---|---|---|---|---|---|---');
  for (const link of first_frame_links) {
    for (const [what, index] of [['as built', null], ['without its preload links', source_index]]) {
      const shaped = await shaped_site(site_folder, { rate: link.rate, round_trip: link.round_trip, index });
      const runs = [];
      for (let run = 0; run < first_frame_runs; run += 1) runs.push(await first_frame_through(browser, shaped));
      shaped.server.close();
      const bounds = runs.map((run) => (1000 * run.bytes) / link.rate + link.round_trip);
      console.log(`${link.name} | ${what} (${[...shaped.encodings].join(', ')}) | ${spread(runs.map((run) => run.depth))} | ` +
                  `${spread(runs.map((run) => run.bytes / 1000), 1)} KB | ${spread(runs.map((run) => run.first_frame))} ms | ` +
                  `${spread(bounds)} ms | ${spread(runs.map((run, at) => run.first_frame / bounds[at]), 2)}`);
    }
  }
}

// ---- the song's processor time, against the terminal edition's ---------------

// Processor ticks of a process and all its threads.
function process_ticks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

const children_of = (pid) => readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).map(Number).filter((child) => {
  try {
    return Number(readFileSync(`/proc/${child}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]) === pid;
  } catch {
    return false;
  }
});

// The terminal edition playing the shipped song with its own font, the
// sound rendered into a WAV file (the real-time render of `output = file`):
// its processor time over idle_ms in the menu, in % of a core.
async function terminal_song_percent() {
  const directory = await mkdtemp(join(tmpdir(), 'quarn-bench-'));
  try {
    await copyFile(join(repository, 'data', 'QUARN.MUS'), join(directory, 'QUARN.MUS'));
    await copyFile(join(repository, 'build', 'QUARN.SF2'), join(directory, 'QUARN.SF2'));
    await writeFile(join(directory, 'QUARN.DAT'), 'QUARN MIDI DRIVER 1.00\noutput = file song.wav\n');
    const script = spawn('script', ['-qfec', `stty cols 80 rows 25; exec '${terminal_program}'`, '/dev/null'], {
      cwd: directory,
      env: { PATH: process.env.PATH, HOME: directory, TERM: 'xterm-256color', LANG: 'C.UTF-8', BLASTER: 'A220 I5 D1 T4' },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    script.stdout.resume();
    await new Promise((done) => script.stdout.once('data', done));
    await new Promise((done) => setTimeout(done, 500));
    script.stdin.write(' ');
    await new Promise((done) => setTimeout(done, settle_ms));
    const [program] = children_of(script.pid);
    const before = process_ticks(program);
    await new Promise((done) => setTimeout(done, idle_ms));
    const percent = (100 * (process_ticks(program) - before)) / clock_ticks_per_second / (idle_ms / 1000);
    script.stdin.write('q');
    await new Promise((done) => script.on('exit', done));
    return percent;
  } finally {
    await rm(directory, { recursive: true, force: true });
  }
}

async function song_figures(browser) {
  console.log(`\nthe song playing, ${idle_ms / 1000} s in the menu, ${song_runs} rounds, each the page then the terminal edition`);
  console.log('round | the page: the whole browser | the terminal edition, its render (output = file) | ratio');
  console.log('---|---|---|---');
  for (let round = 1; round <= song_runs; round += 1) {
    const session = await browser.open();
    await press(session, ' ');
    await settled(session);
    await session.page.waitForFunction(() => window.quarn.music()?.running === true, null, { timeout: 60_000 });
    const page = (await idle_cost(session)).browser_percent;
    await session.context.close();
    const terminal = await terminal_song_percent();
    console.log(`${round} | ${page.toFixed(2)} % of a core | ${terminal.toFixed(2)} % of a core | ${(page / terminal).toFixed(2)}`);
  }
}

async function main() {
  if (sections.includes('files')) await bytes_by_file();
  const browser = await start_browser();
  if (sections.includes('first')) await first_frame_figures(browser);
  if (sections.includes('link')) await link_figures(browser);
  if (sections.includes('song')) await song_figures(browser);

  const first_frames = [], title_ready = [];
  for (let load = 0; load < (sections.includes('loads') ? loads : 0); load += 1) {
    const session = await browser.open();
    const figures = await session.page.evaluate(() => window.quarn.figures);
    first_frames.push(figures.first_frame_ms);
    title_ready.push(figures.title_ready_ms);
    await session.context.close();
  }
  if (sections.includes('loads')) {
    console.log(`\nload to the title's first frame (${loads} loads, each in a fresh context): ${range(first_frames)}`);
    console.log(`load to the title waiting for its key: ${range(title_ready)}`);
  }

  // The pauses of whole runs without music: the title, the menu's pulses
  // (down through all six roles), the closing screen.
  if (sections.includes('pauses')) {
    console.log('\nrun | pause | count | mean lateness | worst');
    console.log('---|---|---|---|---');
  }
  const frame_lines = [];
  for (let number = 1; number <= (sections.includes('pauses') ? pause_runs : 0); number += 1) {
    const run = await browser.open();
    await run.page.click('#music');
    await run.page.focus('#typing');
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

  if (sections.includes('pauses')) {
    console.log('\nrun | frames drawn | mean time to draw one | worst');
    console.log('---|---|---|---');
    for (const line of frame_lines) console.log(line);
  }

  if (sections.includes('idle')) {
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
  }
  await browser.close();
}

await stat(site_folder).catch(() => {
  throw new Error(`no site in ${site_folder}: run scripts/web-build first`);
});
await main();
