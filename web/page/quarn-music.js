// @ts-check
// The page's synthesizer: FluidSynth compiled for the browser (npm
// js-synthesizer's libfluidsynth, as a wasm file) on the audio thread
// (quarn-synth-worklet.js). It serves the operations the program's MIDI
// driver calls (load a sound font, choose the output, set the gain, play a
// song, stop), as the FluidSynth layer does in the terminal edition.
//
// Nothing of it makes sound before the user's first key: while the title
// waits, prefetch_music() only fetches its files, at low priority. The key
// makes the audio context and the engine at once; the engine answers the
// driver's calls at once too, and carries them out in order once FluidSynth
// runs, so the menu never waits for the network.

// The music's files. The build names each after its content (the site's
// copy of this script has those names), so a browser may keep them for good.
const files = {
  processor: 'music/quarn-synth-worklet.js',
  library: 'music/libfluidsynth.js',
  wasm: 'music/libfluidsynth.wasm',
  worklet: 'music/js-synthesizer.worklet.min.js',
  made_font: 'music/QUARN.SF2',
  whole_font: 'music/TimGM6mb.sf2',
};

// The sound fonts by the name the driver asks for: the one made for the
// shipped song, found beside the driver description, and for any other song
// the standard General MIDI font (the driver's empty name).
/** @type {Record<string, string>} */
const sound_fonts = { 'QUARN.SF2': files.made_font, '': files.whole_font };

// What the title's wait fetches: all the shipped song needs.
const prefetched = [files.processor, files.library, files.wasm, files.worklet, files.made_font];

const output_kinds = ['audio', 'silent', 'file'];   // as the driver numbers them
const initial_gain = 0.2;                            // the driver's default, until it sets its own
// While no song plays the audio rests (the terminal edition closes its sound
// output then): nothing is rendered, once what rang on has died.
const rest_after_ms = 2000;

/** @type {Map<string, Promise<ArrayBuffer>>} */
const loads = new Map();

// The file's bytes, fetched once (a failed fetch is tried again when asked
// again).
/** @param {string} url @param {'high' | 'low'} [priority] @param {AbortSignal} [signal] @returns {Promise<ArrayBuffer>} */
function file_bytes(url, priority = 'high', signal = undefined) {
  let load = loads.get(url);
  if (!load) {
    load = fetch(url, { priority, signal }).then((response) => {
      if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    });
    load.catch(() => loads.delete(url));
    loads.set(url, load);
  }
  return load;
}

// Fetches what the shipped song needs, in the background, until the signal
// says that music is no longer wanted.
/** @param {AbortSignal} signal */
export function prefetch_music(signal) {
  for (const url of prefetched) file_bytes(url, 'low', signal).catch(() => {});
}

/** @typedef {{ on_running: () => void, on_failure: (error: unknown) => void }} engine_news */

// The engine on the audio context (made during the user's key press), at
// once. It starts FluidSynth in the background and says on_running once
// FluidSynth has answered, or on_failure if that fails (or a sound font
// cannot be had), after which it answers false.
/** @param {AudioContext} audio @param {boolean} muted @param {engine_news} news */
export function start_music(audio, muted, news) {
  if (!audio.audioWorklet) throw new Error('no AudioWorklet');
  const engine = new music_engine(audio, news);
  engine.mute(muted);
  return engine;
}

class music_engine {
  /** @param {AudioContext} audio @param {engine_news} news */
  constructor(audio, news) {
    this.audio = audio;
    this.output = audio.createGain();   // where the music leaves the synthesizer
    this.output.connect(audio.destination);
    this.news = news;
    this.failed = false;
    this.silent = false;        // the driver asked for no sound
    this.muted = false;         // the page's control is off
    /** @type {string | null} the URL of the font asked for last */
    this.font = null;
    this.song = 0;              // counts songs started and stops; a song's end counts only for the latest
    this.songs_started = 0;
    this.songs_ended = 0;
    this.playing = false;       // a song plays (until its end, a stop or the next)
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    this.rest_timer = undefined;
    this.running = false;       // FluidSynth has answered: a song's refusal is known at once
    /** @type {Map<number, { resolve: (value: unknown) => void, reject: (error: Error) => void }>} */
    this.asked = new Map();
    this.asks = 0;
    /** @type {(() => void) | null} */
    this.on_end = null;
    /** @type {Promise<MessagePort>} */
    this.port = this.start();
    this.port.catch((error) => this.fail(error));
  }

  // Adds the worklet's scripts (from the bytes fetched, so nothing is
  // fetched twice) and makes the synthesizer's node with the wasm's bytes.
  async start() {
    const [processor, library, worklet, wasm] =
      await Promise.all([files.processor, files.library, files.worklet, files.wasm].map((url) => file_bytes(url)));
    for (const script of [processor, library, worklet]) {
      const url = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
      try {
        await this.audio.audioWorklet.addModule(url);
      } finally {
        URL.revokeObjectURL(url);
      }
    }
    const node = new AudioWorkletNode(this.audio, 'quarn-synth', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { wasm, gain: initial_gain },
    });
    node.connect(this.output);
    node.port.onmessage = (event) => this.heard(event.data);
    return node.port;
  }

  /** @param {{ id?: number, result?: unknown, error?: string, ended?: number }} message */
  heard(message) {
    if (message.ended !== undefined) {
      if (message.ended !== this.song || !this.playing) return;
      this.songs_ended += 1;
      this.playing = false;
      this.on_end?.();
      this.rest_soon();
      return;
    }
    const waiting = this.asked.get(message.id ?? -1);
    if (!waiting) return;
    this.asked.delete(message.id ?? -1);
    if (message.error !== undefined) waiting.reject(new Error(message.error));
    else waiting.resolve(message.result);
  }

  // An operation on the audio thread, after those asked before it.
  /** @param {string} op @param {...unknown} args @returns {Promise<unknown>} */
  async ask(op, ...args) {
    const port = await this.port;
    const id = ++this.asks;
    const answer = new Promise((resolve, reject) => this.asked.set(id, { resolve, reject }));
    port.postMessage({ id, op, args });
    const result = await answer;
    if (!this.running) {
      this.running = true;
      this.news.on_running();
    }
    return result;
  }

  /** @param {unknown} error */
  fail(error) {
    if (this.failed) return;
    this.failed = true;
    this.news.on_failure(error);
  }

  // Every call that reaches the synthesizer wakes the audio first: a resting
  // one would not answer.
  async awake() {
    clearTimeout(this.rest_timer);
    if (this.audio.state === 'suspended') await this.audio.resume();
  }

  rest_soon() {
    clearTimeout(this.rest_timer);
    this.rest_timer = setTimeout(() => {
      if (!this.playing) this.audio.suspend().catch(() => {});
    }, rest_after_ms);
  }

  // The font the driver names; loaded in the background, its failure the
  // engine's.
  /** @param {string} name */
  load_sound_font(name) {
    if (this.failed) return false;
    const url = sound_fonts[name] ?? name;
    if (url === this.font) return true;
    this.font = url;
    const loaded = file_bytes(url).then((bytes) => this.ask('load_font', bytes));
    loaded.catch((error) => this.fail(error));
    return true;
  }

  // The loudness the driver description asks for (FluidSynth's gain).
  /** @param {number} gain */
  set_gain(gain) {
    if (this.failed) return false;
    this.ask('set_gain', gain).catch((error) => this.fail(error));
    return true;
  }

  /** @param {number} kind */
  choose_output(kind) {
    if (output_kinds[kind] === 'file') return false;   // the page writes no sound files
    this.silent = output_kinds[kind] === 'silent';
    this.apply_volume();
    return true;
  }

  // Plays the whole MIDI file; on_end is called once its player has played
  // the last event, unless another song or a stop came first. Once
  // FluidSynth runs, a song it refuses is refused here; until then the song
  // starts when it can, and one refused then has ended (the driver hears of
  // the refusal when it plays the song again).
  /** @param {Uint8Array} bytes @param {number} last_tick (the player sees the end itself) @param {() => void} on_end */
  async play(bytes, last_tick, on_end) {
    if (this.failed) return false;
    await this.awake();
    const song = ++this.song;
    this.on_end = on_end;
    this.playing = true;
    this.songs_started += 1;
    const started = this.ask('play', bytes, song);
    if (this.running) return started.then(() => true, () => this.song_over(song) && false);
    started.catch(() => { if (this.song_over(song)) on_end(); });
    return true;
  }

  // The song stops counting as playing; false when another came since.
  /** @param {number} song */
  song_over(song) {
    if (song !== this.song || !this.playing) return false;
    this.playing = false;
    this.rest_soon();
    return true;
  }

  // Stops what plays; done on the audio thread before anything asked later.
  async stop() {
    if (this.failed) return false;
    this.song += 1;
    this.playing = false;
    await this.awake();
    this.ask('stop').catch(() => {});
    this.rest_soon();
    return true;
  }

  /** @param {boolean} on */
  mute(on) {
    this.muted = on;
    this.apply_volume();
  }

  apply_volume() {
    this.output.gain.value = this.silent || this.muted ? 0 : 1;
  }

  // The console's bell: a short beep of the PC speaker's kind.
  async bell() {
    if (this.muted) return;
    await this.awake();
    const tone = this.audio.createOscillator();
    const level = this.audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.value = 0.1;
    tone.connect(level).connect(this.audio.destination);
    tone.onended = () => this.rest_soon();
    tone.start();
    tone.stop(this.audio.currentTime + 0.12);
  }
}
