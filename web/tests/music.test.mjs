// Music in the page: with the control on, the first key starts the
// synthesizer and the song is heard; Esc in a form stops it and the title
// key starts it anew; a song that has ended starts again from its beginning
// once a form is completed. With the control off, or when the
// browser has no sound, the program takes its silent road.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { page_state, press, refuse_songs, settled, start_browser, type } from './browser.mjs';

let browser;
before(async () => { browser = await start_browser(); });
after(() => browser.close());

// A MIDI file of one piano note of half a second (96 ticks at 120 beats a
// minute, 96 ticks a beat): a song that ends while the menu waits.
const short_song = [
  ...[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 96],   // MThd: format 0, one track
  ...[0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 15],                      // MTrk, 15 bytes
  ...[0x00, 0xc0, 0x00],                                         // piano
  ...[0x00, 0x90, 60, 100],                                      // middle C on
  ...[0x60, 0x80, 60, 0],                                        // off 96 ticks later
  ...[0x00, 0xff, 0x2f, 0x00],                                   // end of track
];

// The loudest sample of the synthesizer's output over the window, or, with
// `until`, as soon as one is above it: a busy machine may be slow to start
// the audio thread, which is not what this looks at.
const output_peak = (session, milliseconds, until = Infinity) => session.page.evaluate(async ([duration, level]) => {
  const engine = window.quarn.music();
  const analyser = engine.audio.createAnalyser();
  analyser.fftSize = 2048;
  engine.output.connect(analyser);
  const samples = new Float32Array(analyser.fftSize);
  let peak = 0;
  const end = performance.now() + duration;
  while (performance.now() < end && peak <= level) {
    analyser.getFloatTimeDomainData(samples);
    for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  engine.output.disconnect(analyser);
  return peak;
}, [milliseconds, until]);

// From now on, the loudest sample of the synthesizer's output and the audio's
// changes of state are noted in the page, for a song too short to be sure to
// catch once it has started: a busy machine may take longer than the song to
// tell the test, and may look at the output too late. So the samples are
// looked at on the audio thread, every one, by a processor that passes
// nothing on.
const start_listening = (session) => session.page.evaluate(async () => {
  const engine = window.quarn.music();
  const meter = `registerProcessor('peak-meter', class extends AudioWorkletProcessor {
    peak = 0;
    process([input]) {
      let peak = this.peak;
      for (const channel of input) for (const sample of channel) peak = Math.max(peak, Math.abs(sample));
      if (peak > this.peak) this.port.postMessage(this.peak = peak);
      return true;
    }
  });`;
  const url = URL.createObjectURL(new Blob([meter], { type: 'text/javascript' }));
  await engine.audio.audioWorklet.addModule(url);
  URL.revokeObjectURL(url);
  const node = new AudioWorkletNode(engine.audio, 'peak-meter', { numberOfOutputs: 1 });
  const nothing = engine.audio.createGain();
  nothing.gain.value = 0;
  engine.output.connect(node).connect(nothing).connect(engine.audio.destination);
  const noted = (window.listened = { peak: 0, states: [] });
  node.port.onmessage = ({ data }) => { noted.peak = data; };
  engine.audio.addEventListener('statechange', () => noted.states.push(engine.audio.state));
});
// What was noted since listening started: once the peak is above `level`, or
// after the milliseconds.
const listened = async (session, milliseconds, level) => {
  await session.page.waitForFunction((above) => window.listened.peak > above, level, { timeout: milliseconds })
    .catch(() => {});
  return session.page.evaluate(() => window.listened);
};

// The program's song rendered offline by the page's own synthesizer (its
// audio-thread processor, FluidSynth's wasm, js-synthesizer), at the gain the
// driver description gives, with the song's own sound font: the peak of each
// second, and a fingerprint of the samples.
const offline_render = (session, seconds) => session.page.evaluate(async (length) => {
  // The music's files, by the names the site's music script gives them.
  const script = await (await fetch('quarn-music.js')).text();
  const bytes = async (key) => (await fetch(script.match(new RegExp(`${key}:\\s*'([^']+)'`))[1])).arrayBuffer();
  const rate = 44100;
  const audio = new OfflineAudioContext(2, rate * length, rate);
  for (const key of ['processor', 'library', 'worklet']) {
    await audio.audioWorklet.addModule(URL.createObjectURL(new Blob([await bytes(key)], { type: 'text/javascript' })));
  }
  const node = new AudioWorkletNode(audio, 'quarn-synth', {
    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
    processorOptions: { wasm: await bytes('wasm'), gain: 0.2 },
  });
  node.connect(audio.destination);
  let asked = 0;
  const ask = (op, ...args) => new Promise((resolve, reject) => {
    const id = ++asked;
    node.port.onmessage = ({ data }) => {
      if (data.id !== id) return;
      if ('error' in data) reject(new Error(data.error));
      else resolve(data.result);
    };
    node.port.postMessage({ id, op, args });
  });
  // The rendering stands still at its start until the song plays.
  const at_start = audio.suspend(0);
  const rendered = audio.startRendering();
  await at_start;
  await ask('load_font', await bytes('made_font'));
  await ask('play', window.quarn.run().module.FS.readFile('/quarn/QUARN.MUS').slice().buffer, 1);
  await audio.resume();
  const buffer = await rendered;
  const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
  const peaks = [];
  let fingerprint = 0;
  for (let second = 0; second < length; second += 1) {
    let peak = 0;
    for (let i = second * rate; i < (second + 1) * rate; i += 1) {
      peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
      fingerprint = (fingerprint * 31 + Math.round(left[i] * 32767)) % 1000000007;
    }
    peaks.push(peak);
  }
  return { peaks, fingerprint };
}, seconds);

const songs = (session) => session.page.evaluate(() => {
  const engine = window.quarn.music();
  return engine && { started: engine.songs_started, ended: engine.songs_ended, playing: engine.playing };
});

describe('music', { concurrency: true }, () => {
  test('the first key starts the song, which is heard', async () => {
    const session = await browser.open();
    assert.equal(await session.page.evaluate(() => window.quarn.music()), null, 'nothing of the music before a key');
    await press(session, ' ');
    await settled(session);
    assert.deepEqual(await songs(session), { started: 1, ended: 0, playing: true });
    assert.ok(await output_peak(session, 30_000, 0.01) > 0.01, 'the song is heard');
    assert.equal((await page_state(session)).music_state, '');
    // Switched off, it is silent.
    await session.page.click('#music');
    assert.equal(await output_peak(session, 300), 0);
    assert.deepEqual(session.problems, []);
  });

  test('while the title waits, the music is fetched, and no audio is made before the key', async () => {
    const requests = [];
    const session = await browser.open({
      before: async (page) => {
        page.on('request', (request) => requests.push(new URL(request.url()).pathname));
        await page.addInitScript(() => {
          window.audio_contexts = 0;
          const made = window.AudioContext;
          window.AudioContext = class extends made {
            constructor(...args) {
              super(...args);
              window.audio_contexts += 1;
            }
          };
        });
      },
    });
    await session.page.waitForFunction(() => window.performance.getEntriesByType('resource')
      .filter((entry) => entry.name.includes('/music/')).length === 5, null, { timeout: 20_000 });
    const music = requests.filter((path) => path.startsWith('/music/')).map((path) => path.replace(/-[0-9a-f]{16}\./, '-HASH.'));
    assert.deepEqual(music.sort(), ['/music/QUARN-HASH.SF2', '/music/js-synthesizer.worklet.min-HASH.js',
                                    '/music/libfluidsynth-HASH.js', '/music/libfluidsynth-HASH.wasm',
                                    '/music/quarn-synth-worklet-HASH.js'], 'the song\'s own font, not the whole one');
    assert.equal(await session.page.evaluate(() => window.audio_contexts), 0);
    assert.equal((await page_state(session)).waiting, true, 'the title still waits');
    await press(session, ' ');
    await settled(session);
    assert.equal(await session.page.evaluate(() => window.audio_contexts), 1);
    assert.deepEqual(session.problems, []);
  });

  test('the key leads to the menu while the music is still on its way; the song starts once it has come', async () => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const session = await browser.open({
      before: (page) => page.route('**/music/**', async (route) => {
        await held;
        await route.continue();
      }),
    });
    await press(session, ' ');
    await settled(session);
    assert.match(await session.page.evaluate(() => window.quarn.screen_text()), /Select Choice/);
    assert.deepEqual(await songs(session), { started: 1, ended: 0, playing: true }, 'the song waits for the synthesizer');
    assert.equal(await session.page.evaluate(() => window.quarn.music().running), false);
    assert.equal((await page_state(session)).music_state, 'Starting the synthesizer\u2026');
    release();
    assert.ok(await output_peak(session, 30_000, 0.01) > 0.01, 'the song is heard');
    assert.equal((await page_state(session)).music_state, '');
    // The menu went on meanwhile.
    await type(session, '{ArrowDown}');
    await settled(session);
    assert.deepEqual(session.problems, []);
  });

  test('a second visit takes the music from the browser\'s cache', async () => {
    const session = await browser.open();
    await press(session, ' ');
    await settled(session);
    assert.ok(await output_peak(session, 30_000, 0.01) > 0.01);
    const fetched = [];
    await session.cdp.send('Network.enable');
    session.cdp.on('Network.responseReceived', ({ response }) => {
      if (new URL(response.url).pathname.startsWith('/music/')) {
        fetched.push({ url: response.url, cached: response.fromDiskCache || response.fromMemoryCache });
      }
    });
    await session.page.reload();
    await settled(session);
    await press(session, ' ');
    await settled(session);
    assert.ok(await output_peak(session, 30_000, 0.01) > 0.01, 'the song is heard again');
    assert.equal(fetched.length, 5);
    assert.deepEqual(fetched.filter((response) => !response.cached), [], 'nothing of the music came over the network');
    assert.deepEqual(session.problems, []);
  });

  test('the song renders to sound, the same every time, below full scale', async () => {
    const session = await browser.open();
    const first = await offline_render(session, 4);
    await session.page.reload();
    const again = await offline_render(session, 4);
    assert.deepEqual(again, first);
    for (const [second, peak] of first.peaks.entries()) {
      assert.ok(peak > 0.01 && peak < 1, `second ${second + 1}: peak ${peak}`);
    }
    assert.deepEqual(session.problems, []);
  });

  test('Esc in a form stops the song; the title key starts it again from its beginning', async () => {
    const session = await browser.open();
    await press(session, ' ');
    await settled(session);
    await type(session, '{Enter}{Escape}');
    await settled(session);
    assert.deepEqual(await songs(session), { started: 1, ended: 0, playing: false });
    await press(session, ' ');
    await settled(session);
    assert.deepEqual(await songs(session), { started: 2, ended: 0, playing: true });
    assert.ok(await output_peak(session, 30_000, 0.01) > 0.01, 'the song is heard again');
    assert.deepEqual(session.problems, []);
  });

  test('a song that has ended starts again from its beginning after a completed form', async () => {
    const session = await browser.open();
    await session.page.evaluate((bytes) => {
      window.quarn.run().module.FS.writeFile('/quarn/QUARN.MUS', Uint8Array.from(bytes));
    }, short_song);
    await press(session, ' ');
    await settled(session);
    await session.page.waitForFunction(() => window.quarn.music().songs_ended === 1, null, { timeout: 30_000 });
    // The end is noticed only when the menu returns: the menu is still there,
    // the song not started again.
    await session.page.waitForTimeout(200);
    assert.deepEqual(await songs(session), { started: 1, ended: 1, playing: false });
    // Once what rang on has died away, the audio rests.
    await session.page.waitForFunction(() => window.quarn.music().audio.state === 'suspended', null, { timeout: 30_000 });
    // The distribution site's form (up from the first role), left empty.
    await start_listening(session);
    const download = session.page.waitForEvent('download');
    await type(session, `{ArrowUp}{Enter}${'{Enter}'.repeat(12)}`);
    await download;
    await settled(session);
    assert.equal((await songs(session)).started, 2);
    const heard = await listened(session, 30_000, 0.01);
    assert.equal(heard.states[0], 'running', 'the resting audio woke for the song');
    assert.ok(heard.peak > 0.01, 'the song is heard again');
    // Quitting once the song has ended and the audio rests stops the driver
    // all the same and ends at the closing screen.
    await session.page.waitForFunction(() => window.quarn.music().audio.state === 'suspended', null, { timeout: 30_000 });
    await press(session, 'q');
    await session.page.waitForFunction(() => window.quarn.ended === 0, null, { timeout: 20_000 });
    assert.deepEqual(session.problems, []);
  });

  test('with music off the program runs silently and loads nothing more of it', async () => {
    const session = await browser.open();
    // Clicked with the mouse, the control hands the keys back to the screen.
    // (While the title waited with music on, its files were being fetched.)
    await session.page.click('#music');
    const requests = [];
    session.page.on('request', (request) => requests.push(new URL(request.url()).pathname));
    assert.equal(await session.page.evaluate(() => document.activeElement.id), 'typing');
    await press(session, ' ');
    await settled(session);
    await type(session, '{ArrowDown}');
    await settled(session);
    assert.equal(await session.page.evaluate(() => window.quarn.music()), null);
    assert.deepEqual(requests.filter((path) => path.startsWith('/music/')), []);
    assert.deepEqual(session.problems, []);
  });

  test('a song the synthesizer refuses ends the run with the message; the next run is silent', async () => {
    const session = await browser.open({ before: refuse_songs });
    await press(session, ' ');
    await session.page.waitForFunction(() => window.quarn.ended === 1, null, { timeout: 30_000 });
    let state = await page_state(session);
    assert.match(state.music_state, /^Music is off: /);
    assert.equal(state.again_shown, true);
    assert.equal(await session.page.evaluate(() => window.quarn.music()), null, 'the failed synthesizer is let go');
    await session.page.click('#again');
    await settled(session);
    await press(session, ' ');
    await settled(session);
    state = await page_state(session);
    assert.equal(state.ended, undefined, 'the menu runs, silently');
    assert.equal(await session.page.evaluate(() => window.quarn.music()), null);
    assert.deepEqual(session.problems, []);
  });

  // What keeps the page from making sound, and how the test brings it about.
  for (const [why, before] of [
    ['a browser without sound', (page) => page.addInitScript(() => { delete window.AudioContext; })],
    ['a sound font that cannot be had', (page) => page.route('**/music/QUARN-*', (route) => route.abort())],
    ['a synthesizer that cannot be had', (page) => page.route('**/music/libfluidsynth-*.wasm', (route) => route.abort())],
  ]) {
    test(`${why}: the silent road, the program running on`, async () => {
      const session = await browser.open({ before });
      await press(session, ' ');
      await settled(session);
      await type(session, '{ArrowDown}');
      await settled(session);
      const state = await page_state(session);
      assert.match(state.music_state, /^Music is off: /);
      assert.equal(await session.page.evaluate(() => document.getElementById('music').checked), false);
      assert.equal(state.ended, undefined, 'the program runs on');
      assert.deepEqual(session.problems, []);
    });
  }
});
