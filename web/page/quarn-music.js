// The page's synthesizer: FluidSynth compiled for the browser (npm
// js-synthesizer) running in an AudioWorklet, with the General MIDI sound
// font the site ships. It serves the operations the program's MIDI driver
// calls (load a sound font, choose the output, play a song, stop), as the
// FluidSynth layer does in the terminal edition. Loaded only when music
// starts, with everything it brings.

const library_url = 'music/libfluidsynth-2.4.6.js';
const worklet_url = 'music/js-synthesizer.worklet.min.js';
const interface_url = 'music/js-synthesizer.min.js';
// The sound font the page's driver description names; loaded with the
// synthesizer, so that a font that cannot be had turns the music off before
// the program goes looking for it.
const default_sound_font = 'music/TimGM6mb.sf2';

// While no song plays the audio rests (the terminal edition closes its sound
// output then): the synthesizer renders nothing, once what rang on has died.
const rest_after_ms = 2000;

function load_script(url) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${url} could not be loaded`));
    document.head.append(script);
  });
}

async function fetch_bytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// Starts the synthesizer on the audio context (made during the user's key
// press); rejects when the browser cannot play through it.
export async function start_music(audio, muted) {
  if (!audio.audioWorklet) throw new Error('no AudioWorklet');
  const font = fetch_bytes(default_sound_font);
  font.catch(() => {});   // its failure is met where it is awaited
  await Promise.all([load_script(interface_url), audio.audioWorklet.addModule(library_url)]);
  await audio.audioWorklet.addModule(worklet_url);
  const synth = new window.JSSynth.AudioWorkletNodeSynthesizer();
  synth.init(audio.sampleRate);
  const node = synth.createAudioNode(audio);
  const volume = audio.createGain();
  node.connect(volume).connect(audio.destination);
  await audio.resume();
  const engine = new music_engine(audio, synth, volume);
  await engine.load_sound_font(default_sound_font, await font);
  engine.mute(muted);
  return engine;
}

class music_engine {
  constructor(audio, synth, volume) {
    this.audio = audio;
    this.synth = synth;
    this.output = volume;       // where the music leaves the synthesizer
    this.font_url = null;
    this.font_id = null;
    this.silent = false;        // the driver asked for no sound
    this.muted = false;         // the page's control is off
    this.song = 0;              // counts songs started; a song's end counts only for the latest
    this.songs_started = 0;
    this.songs_ended = 0;
    this.playing = false;       // a song plays (until its end, a stop or the next)
    this.rest_timer = null;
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

  async load_sound_font(url, bytes) {
    if (url === '' || url === this.font_url) return this.font_url !== null;
    const font = bytes ?? await fetch_bytes(url);
    await this.awake();
    if (this.font_id !== null) await this.synth.unloadSFontAsync(this.font_id);
    this.font_id = null;
    this.font_url = null;
    this.font_id = await this.synth.loadSFont(font);
    this.font_url = url;
    return true;
  }

  // The loudness the driver description asks for (FluidSynth's gain).
  async set_gain(gain) {
    await this.awake();
    this.synth.setGain(gain);
    this.rest_soon();
    return true;
  }

  // The output the driver description asks for: "audio", "silent" or "file".
  choose_output(kind) {
    if (kind === 'file') return false;   // the page writes no sound files
    this.silent = kind === 'silent';
    this.apply_volume();
    return true;
  }

  // Plays the whole MIDI file; on_end is called once its player has played
  // the last event, unless another song or a stop came first.
  async play(bytes, last_tick, on_end) {
    await this.awake();
    await this.halt();
    const song = this.song;
    await this.synth.addSMFDataToPlayer(bytes.buffer);
    await this.synth.playPlayer();
    this.songs_started += 1;
    this.playing = true;
    this.synth.waitForPlayerStopped().then(() => {
      if (song !== this.song) return;
      this.songs_ended += 1;
      this.playing = false;
      on_end();
      this.rest_soon();
    });
    return true;
  }

  async stop() {
    await this.awake();
    await this.halt();
    this.rest_soon();
    return true;
  }

  async halt() {
    this.song += 1;
    this.playing = false;
    this.synth.stopPlayer();
    await this.synth.resetPlayer();
    this.synth.midiSystemReset();
  }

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
