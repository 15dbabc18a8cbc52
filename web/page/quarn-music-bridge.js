// @ts-check
// Between the program's MIDI driver and the page's synthesizer
// (quarn-music.js): while the title waits for its key with music on, the
// synthesizer's files are fetched in the background; the first key pressed
// while music is on makes the audio (that key is the gesture after which a
// browser plays sound) and the engine, which answers the driver at once and
// plays once FluidSynth runs. With music off, and where the browser cannot
// make sound, nothing of it is loaded.

/**
 * @param {{ control: HTMLInputElement, state: HTMLElement, on_started: () => void, on_failed: () => void }} parts
 */
export function make_music_bridge({ control, state, on_started, on_failed }) {
  /** @type {Promise<typeof import('./quarn-music.js')> | null} */
  let module = null;
  const music_module = () => (module ??= import('./quarn-music.js'));
  /** @type {AbortController | null} the fetches while the title waits */
  let prefetching = null;

  const music = {
    /** @type {any} the synthesizer, from the first key with music on */
    engine: null,
    /** @type {Promise<void> | null} its making (the module's loading) */
    starting: null,
    failed: false,

    // Whether the program should look for music at its next title screen.
    wanted: () => control.checked && !music.failed,

    // The title waits for its key: what the music needs is fetched meanwhile.
    prefetch() {
      if (!music.wanted() || prefetching) return;
      const fetches = (prefetching = new AbortController());
      music_module().then((loaded) => loaded.prefetch_music(fetches.signal), () => {});
    },

    /** @returns {Promise<void> | null} */
    start_from_gesture() {
      if (music.engine || music.starting || music.failed || !control.checked) return music.starting;
      let audio;
      try {
        // Background music needs no low latency: with buffers of 100 ms the
        // audio threads wake a few times less often than with the default
        // (interactive) ones, and the song costs half the processor time.
        audio = new AudioContext({ latencyHint: 0.1 });
      } catch (error) {
        music.fail('this browser cannot play sound', error);
        return null;
      }
      state.textContent = 'Starting the synthesizer\u2026';
      music.starting = music_module()
        .then((loaded) => {
          music.engine = loaded.start_music(audio, !control.checked, {
            on_running: () => {
              state.textContent = '';
              on_started();
            },
            on_failure: (/** @type {unknown} */ error) => music.fail('no sound in this browser', error),
          });
        })
        .catch((error) => {
          audio.close().catch(() => {});
          music.fail('no sound in this browser', error);
        })
        .finally(() => { music.starting = null; });
      return music.starting;
    },

    /** @param {string} reason @param {unknown} [error] */
    fail(reason, error) {
      music.failed = true;
      music.starting = null;
      control.checked = false;
      control.disabled = true;
      state.textContent = `Music is off: ${reason}.`;
      if (error) console.warn('quarn: music unavailable:', error);
      // A synthesizer that has failed is not used again: its audio goes.
      music.engine?.audio.close().catch(() => {});
      music.engine = null;
      on_failed();
    },

    // The synthesizer operations the program's driver calls. Once the music
    // has failed (the page says so beside the screen), the driver is
    // answered as by a synthesizer that plays nothing, so that the run goes
    // on; the next one is silent.
    /** @param {string} name @param {...unknown} args */
    async call(name, ...args) {
      if (music.starting) await music.starting;   // the module, fetched while the title waited
      if (music.failed) return true;
      if (!music.engine) return false;
      try {
        return await music.engine[name](...args);
      } catch (error) {
        console.warn(`quarn: music ${name} failed:`, error);
        return false;
      }
    },

    bell() {
      music.engine?.bell();
    },

    // The page's control: muted at once; the program looks again at its
    // next title screen.
    // Switched off before the music was ever started, nothing more of it is
    // fetched.
    control_changed() {
      music.engine?.mute(!control.checked);
      state.textContent = control.checked && !music.engine ? 'Music starts with the next title screen.' : '';
      if (!control.checked && !music.engine) {
        prefetching?.abort();
        prefetching = null;
      }
      music.prefetch();
    },
  };
  return music;
}
