// FluidSynth, loaded when the synthesizer is first needed rather than linked:
// the library brings some sixty others with it (glib, SDL2, PulseAudio...),
// whose pages a run without music would otherwise carry all along. ALSA is
// loaded with it, only to silence its error reports.
#pragma once

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

// The functions the FluidSynth layer calls, typed from the libraries' own
// prototypes and named as there.
struct synth_functions {
    decltype(&::fluid_set_log_function) fluid_set_log_function;
    decltype(&::new_fluid_settings) new_fluid_settings;
    decltype(&::fluid_settings_setnum) fluid_settings_setnum;
    decltype(&::fluid_settings_setint) fluid_settings_setint;
    decltype(&::fluid_settings_setstr) fluid_settings_setstr;
    decltype(&::new_fluid_synth) new_fluid_synth;
    decltype(&::fluid_synth_sfload) fluid_synth_sfload;
    decltype(&::fluid_synth_sfunload) fluid_synth_sfunload;
    decltype(&::fluid_synth_system_reset) fluid_synth_system_reset;
    decltype(&::fluid_synth_set_gain) fluid_synth_set_gain;
    decltype(&::fluid_synth_write_float) fluid_synth_write_float;
    decltype(&::fluid_synth_process) fluid_synth_process;
    decltype(&::new_fluid_audio_driver2) new_fluid_audio_driver2;
    decltype(&::delete_fluid_audio_driver) delete_fluid_audio_driver;
    decltype(&::new_fluid_player) new_fluid_player;
    decltype(&::fluid_player_set_tick_callback) fluid_player_set_tick_callback;
    decltype(&::fluid_player_add_mem) fluid_player_add_mem;
    decltype(&::fluid_player_play) fluid_player_play;
    decltype(&::fluid_player_stop) fluid_player_stop;
    decltype(&::fluid_player_get_status) fluid_player_get_status;
    decltype(&::delete_fluid_player) delete_fluid_player;
    // Null when ALSA could not be loaded: its reports then need no silencing.
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;
};

// Loads the libraries on the first call and answers their functions from
// then on; null, on this call and every later one, when FluidSynth cannot be
// loaded or lacks one of them. Says nothing either way.
// Before loading it sets OMP_NUM_THREADS=1 and OMP_WAIT_POLICY=passive in the
// program's environment, each only where the user has not set it (or set it empty): FluidSynth's
// OpenMP run-time reads them as it is loaded, and without them it starts one
// spinning thread per core while the sound font loads, keeps them all for the
// whole session, and ends the process from inside the library when it cannot
// create them.
const synth_functions* synth_library();

// Tests: the file loaded instead of FluidSynth's own, when set before the
// first call of synth_library.
void synth_library_path_override(const char* path);
