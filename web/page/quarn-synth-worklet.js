// The page's synthesizer on the audio thread: FluidSynth compiled for the
// browser (libfluidsynth of npm js-synthesizer, through its Synthesizer
// class) rendering into an AudioWorkletNode of its own. This module is added
// to the worklet first, then libfluidsynth and js-synthesizer's worklet
// script.
//
// libfluidsynth comes as a wasm file: a worklet cannot fetch, so the page
// fetches it and hands its bytes to the processor when it makes the node;
// until then FluidSynth's start-up waits in instantiateWasm.
//
// The page talks to the processor by messages: { id, op, args } answered
// with { id, result } or { id, error }, and { ended: song } once the song
// numbered `song` has played its last event. Nothing else crosses between
// the threads while a song plays.

/** @type {{ imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void } | null} */
let waiting_start = null;

globalThis.Module = {
  instantiateWasm(imports, receive) {
    waiting_start = { imports, receive };
    return {};
  },
};

// Starts FluidSynth from its wasm's bytes, once.
/** @type {Promise<void> | null} */
let started = null;
const start_fluidsynth = (bytes) => {
  started ??= (async () => {
    if (!waiting_start) throw new Error('libfluidsynth has not been added to the worklet');
    const { instance, module } = await WebAssembly.instantiate(bytes, waiting_start.imports);
    waiting_start.receive(instance, module);
  })();
  return started;
};

class quarn_synth_processor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { wasm, gain } = options.processorOptions;
    this.synth = null;
    this.font_id = null;
    this.song = 0;          // the song playing, counted by the page
    this.playing = false;
    // Messages wait for the synthesizer's start, in order.
    this.ready = start_fluidsynth(wasm).then(() => {
      const synth = new AudioWorkletGlobalScope.JSSynth.Synthesizer();
      synth.init(sampleRate, { initialGain: gain });
      this.synth = synth;
    });
    this.ready.catch(() => {});
    // One message at a time, in the order sent.
    this.queue = this.ready;
    this.port.onmessage = (event) => {
      this.queue = this.queue.catch(() => {}).then(() => this.receive(event.data));
    };
  }

  async receive({ id, op, args }) {
    try {
      await this.ready;
      const result = await this[`do_${op}`](...args);
      this.port.postMessage({ id, result });
    } catch (error) {
      this.port.postMessage({ id, error: String(error?.message ?? error) });
    }
  }

  async do_load_font(bytes) {
    if (this.font_id !== null) this.synth.unloadSFont(this.font_id);
    this.font_id = null;
    this.font_id = await this.synth.loadSFont(bytes);
    return true;
  }

  do_set_gain(gain) {
    this.synth.setGain(gain);
    return true;
  }

  // Plays a whole MIDI file from silence.
  async do_play(bytes, song) {
    this.do_stop();
    await this.synth.addSMFDataToPlayer(bytes);
    await this.synth.playPlayer();
    this.song = song;
    this.playing = true;
    return true;
  }

  do_stop() {
    this.playing = false;
    this.synth.stopPlayer();
    this.synth.resetPlayer();
    this.synth.midiSystemReset();
    return true;
  }

  process(_inputs, outputs) {
    if (this.synth === null) return true;
    this.synth.render(outputs[0]);
    // render() notices the player's end; the page hears of it once.
    if (this.playing && !this.synth.isPlayerPlaying()) {
      this.playing = false;
      this.port.postMessage({ ended: this.song });
    }
    return true;
  }
}

registerProcessor('quarn-synth', quarn_synth_processor);
