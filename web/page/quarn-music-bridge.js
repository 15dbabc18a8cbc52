// @ts-check
// Between the program's MIDI driver and the page's synthesizer
// (quarn-music.js): the synthesizer is loaded with the first key pressed
// while music is on, since that key is the gesture after which a browser
// plays sound. Until then, and when the browser cannot make sound, nothing of
// it is loaded.

/**
 * @param {{ control: HTMLInputElement, state: HTMLElement, on_started: () => void, on_failed: () => void }} parts
 */
export function make_music_bridge({ control, state, on_started, on_failed }) {
  const music = {
    /** @type {any} the started synthesizer, once it runs */
    engine: null,
    /** @type {Promise<void> | null} its start */
    starting: null,
    failed: false,

    // Whether the program should look for music at its next title screen.
    wanted: () => control.checked && !music.failed,

    /** @returns {Promise<void> | null} */
    start_from_gesture() {
      if (music.engine || music.starting || music.failed || !control.checked) return music.starting;
      let audio;
      try {
        audio = new AudioContext();
      } catch (error) {
        music.fail('this browser cannot play sound', error);
        return null;
      }
      state.textContent = 'Starting the synthesizer\u2026';
      music.starting = import('./quarn-music.js')
        .then((module) => module.start_music(audio, !control.checked))
        .then((engine) => {
          music.engine = engine;
          state.textContent = '';
          on_started();
        })
        .catch((error) => music.fail('no sound in this browser', error));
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

    // The synthesizer operations the program's driver calls.
    /** @param {string} name @param {...unknown} args */
    async call(name, ...args) {
      if (music.starting) await music.starting;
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
    control_changed() {
      music.engine?.mute(!control.checked);
      state.textContent = control.checked && !music.engine ? 'Music starts with the next title screen.' : '';
    },
  };
  return music;
}
