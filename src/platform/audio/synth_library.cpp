#include "platform/audio/synth_library.h"

#include <dlfcn.h>

#include <cstdlib>

#include <type_traits>

#include "platform/audio/library_output.h"

namespace {
// FluidSynth's file names, in order: the run-time library of Debian 12's
// libfluidsynth3, then the development link, which names whatever version
// is installed.
const char* const fluidsynth_names[] = {
    "libfluidsynth.so.3",  // libfluidsynth3
    "libfluidsynth.so",    // libfluidsynth-dev
};
const char* const alsa_name = "libasound.so.2";  // libasound2

// The libraries, loaded once for the process. The handles stay open to its
// end, as a linked library's would.
struct library_state {
    const char* path_override = nullptr;  // FluidSynth's file, for tests
    void* fluidsynth_handle = nullptr;
    void* alsa_handle = nullptr;
    synth_functions functions{};
    bool tried = false;
    bool loaded = false;
};
library_state library;

template <auto member>
void store(synth_functions& into, void* symbol) {
    using pointer = std::remove_reference_t<decltype(into.*member)>;
    into.*member = reinterpret_cast<pointer>(symbol);
}

struct symbol_entry {
    const char* name;
    void (*store)(synth_functions&, void*);
};

// Keeps each entry's name and its member the same word.
#define SYNTH_FUNCTION(name) \
    symbol_entry { #name, store < &synth_functions::name> }

// Every FluidSynth function the layer calls; all must be there.
const symbol_entry fluidsynth_symbols[] = {
    SYNTH_FUNCTION(fluid_set_log_function),          // silences the library's log, before any other call
    SYNTH_FUNCTION(new_fluid_settings),              // the settings the synthesizer and outputs are made from
    SYNTH_FUNCTION(fluid_settings_setnum),           // gain and sample rate
    SYNTH_FUNCTION(fluid_settings_setint),           // the synthesizer's one core
    SYNTH_FUNCTION(fluid_settings_setstr),           // audio system, output file name and format
    SYNTH_FUNCTION(new_fluid_synth),                 // the one synthesizer of the process
    SYNTH_FUNCTION(fluid_synth_sfload),              // loads the sound font
    SYNTH_FUNCTION(fluid_synth_sfunload),            // lets go of a font replaced by another
    SYNTH_FUNCTION(fluid_synth_system_reset),        // silences every voice between songs
    SYNTH_FUNCTION(fluid_synth_set_gain),            // the gain QUARN.DAT asks for, and the fade at a stop
    SYNTH_FUNCTION(fluid_synth_write_float),         // renders a recording, a start, and the tail of effects
    SYNTH_FUNCTION(fluid_synth_process),             // renders the system's sound, on its driver's thread
    SYNTH_FUNCTION(new_fluid_audio_driver2),         // the system's sound: sound server or card
    SYNTH_FUNCTION(delete_fluid_audio_driver),       // lets it rest between songs
    SYNTH_FUNCTION(new_fluid_player),                // a MIDI file player for each song
    SYNTH_FUNCTION(fluid_player_set_tick_callback),  // watches for the song's last event
    SYNTH_FUNCTION(fluid_player_add_mem),            // hands the player its copy of the song
    SYNTH_FUNCTION(fluid_player_play),               // starts the song
    SYNTH_FUNCTION(fluid_player_stop),               // stops it
    SYNTH_FUNCTION(fluid_player_get_status),         // a song it could not load is done at once
    SYNTH_FUNCTION(delete_fluid_player),             // lets go of the player
};

// ALSA's one function, optional.
const symbol_entry alsa_symbol = SYNTH_FUNCTION(snd_lib_error_set_handler);  // silences its error reports

#undef SYNTH_FUNCTION

void* open_fluidsynth() {
    if (library.path_override != nullptr) return dlopen(library.path_override, RTLD_NOW | RTLD_LOCAL);
    for (const char* name : fluidsynth_names)
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    return nullptr;
}

bool resolve(void* handle, const symbol_entry& entry) {
    void* symbol = dlsym(handle, entry.name);
    if (symbol == nullptr) return false;
    entry.store(library.functions, symbol);
    return true;
}

// A value the user has set stays. An empty one counts as not set: the
// run-time would only print a complaint about it over the screen.
void set_unless_given(const char* name, const char* value) {
    const char* given = std::getenv(name);
    if (given == nullptr || *given == '\0') setenv(name, value, 1);
}

// One synthesizer thread, which sleeps when it waits.
void limit_threads() {
    set_unless_given("OMP_NUM_THREADS", "1");
    set_unless_given("OMP_WAIT_POLICY", "passive");
}

// ALSA first, so that its handler is ours before FluidSynth can open a card.
void load() {
    limit_threads();
    library.alsa_handle = dlopen(alsa_name, RTLD_NOW | RTLD_LOCAL);
    if (library.alsa_handle != nullptr) resolve(library.alsa_handle, alsa_symbol);
    library.fluidsynth_handle = open_fluidsynth();
    if (library.fluidsynth_handle == nullptr) return;
    library_output_take_glib_log(library.fluidsynth_handle);  // before FluidSynth can log through GLib
    for (const symbol_entry& entry : fluidsynth_symbols)
        if (!resolve(library.fluidsynth_handle, entry)) return;
    library.loaded = true;
}
}  // namespace

const synth_functions* synth_library() {
    if (!library.tried) {
        library.tried = true;
        load();
    }
    return library.loaded ? &library.functions : nullptr;
}

void synth_library_path_override(const char* path) { library.path_override = path; }
