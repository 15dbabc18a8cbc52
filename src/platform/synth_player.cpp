#include "platform/synth_player.h"

#include <string>

#include "platform/failure_causes.h"
#include "platform/file_search.h"
#include "platform/library_output.h"
#include "platform/synth_failures.h"
#include "platform/synth_library.h"

namespace {
// General MIDI sound fonts where Debian's packages put them, in order of
// preference.
const char* const standard_sound_fonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",      // timgm6mb-soundfont: small, loads quickly
    "/usr/share/sounds/sf2/default-GM.sf2",    // the system's chosen General MIDI font
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",    // fluid-soundfont-gm
    "/usr/share/sounds/sf3/default-GM.sf3",    // the chosen font, compressed
    "/usr/share/sounds/sf3/MuseScore_General.sf3",  // musescore-general-soundfont
    "/usr/share/soundfonts/default.sf2",       // the shared location other systems use
};

// Audio systems tried for the system's sound, in order.
const char* const audio_systems[] = {
    "pulseaudio",  // the sound server of desktop sessions
    "alsa",        // the card itself, through its "default" device
};

constexpr int sample_rate = 44100;

// The loaded library's functions, once a synthesizer is needed.
const synth_functions* fluid = nullptr;

// One synthesizer for the process: each new one costs memory the library
// never gives back. Kept in statics, so they stay reachable to the end.
fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;
std::string loaded_font;
int loaded_font_id = -1;

fluid_player_t* player = nullptr;
fluid_audio_driver_t* output = nullptr;
synth_output_kind chosen_kind = synth_output_kind::audio;  // what synth_choose_output tried last
std::string chosen_file;

// What the player's tick callback needs: it runs on the output's thread.
struct song_end_watch {
    std::atomic<std::uint16_t>* status;
    int last_tick;
};
song_end_watch watch{nullptr, 0};

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// FluidSynth's errors and warnings are kept as what the library said last
// (they can name why a font or an output failed); the rest is dropped.
void keep_fluid_message(int, const char* message, void*) { library_output_note(message); }

void silence_libraries() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid->fluid_set_log_function(level, level <= FLUID_WARN ? keep_fluid_message : nullptr, nullptr);
    if (fluid->snd_lib_error_set_handler != nullptr) fluid->snd_lib_error_set_handler(ignore_alsa_error);
}

// Loads FluidSynth on the first call; false when it is not installed.
bool create_synth() {
    if (synth != nullptr) return true;
    fluid = synth_library();
    if (fluid == nullptr) {
        note_failure_cause(failure_cause::synthesizer_missing);
        return false;
    }
    silence_libraries();
    settings = fluid->new_fluid_settings();
    if (settings == nullptr) {
        note_failure_cause(failure_cause::synthesizer_not_made);
        return false;
    }
    fluid->fluid_settings_setnum(settings, "synth.gain", default_synth_gain);
    fluid->fluid_settings_setnum(settings, "synth.sample-rate", sample_rate);
    fluid->fluid_settings_setint(settings, "synth.cpu-cores", 1);  // no rendering threads of its own
    synth = fluid->new_fluid_synth(settings);
    if (synth == nullptr) note_failure_cause(failure_cause::synthesizer_not_made);
    return synth != nullptr;
}

bool load_font(const char* path) {
    if (loaded_font == path) return true;
    if (loaded_font_id != -1) {
        fluid->fluid_synth_sfunload(synth, loaded_font_id, 1);
        loaded_font_id = -1;
        loaded_font.clear();
    }
    // FluidSynth opens the font itself, blocking: a FIFO or a terminal would
    // hold the program for ever, so only a regular file is handed over.
    if (!regular_file_readable(path)) return false;
    const int id = fluid->fluid_synth_sfload(synth, path, 1);
    if (id == FLUID_FAILED) return false;
    loaded_font_id = id;
    loaded_font = path;
    return true;
}

// Sets the output up in the settings, for the next audio driver made.
void select_file_output(const char* type, const char* path) {
    fluid->fluid_settings_setstr(settings, "audio.driver", "file");
    fluid->fluid_settings_setstr(settings, "audio.file.type", type);
    fluid->fluid_settings_setstr(settings, "audio.file.format", "s16");
    fluid->fluid_settings_setstr(settings, "audio.file.name", path);
}

bool output_opens() {
    fluid_audio_driver_t* trial = fluid->new_fluid_audio_driver(settings, synth);
    if (trial == nullptr) return false;
    fluid->delete_fluid_audio_driver(trial);
    return true;
}

int watch_song_end(void* data, int tick) {
    const auto* song = static_cast<const song_end_watch*>(data);
    if (tick >= song->last_tick) song->status->store(0);
    return FLUID_OK;
}

void close_player() {
    if (player != nullptr) fluid->fluid_player_stop(player);
    if (output != nullptr) fluid->delete_fluid_audio_driver(output);
    output = nullptr;
    if (player != nullptr) fluid->delete_fluid_player(player);
    player = nullptr;
}
}  // namespace

bool synth_load_sound_font(const char* path) {
    if (!create_synth()) return false;
    if (path[0] != '\0') {
        if (load_font(path)) return true;
        note_sound_font_failure(path);
        return false;
    }
    for (const char* font : standard_sound_fonts)
        if (load_font(font)) return true;
    note_failure_cause(failure_cause::no_standard_sound_font);
    return false;
}

namespace {
// Sets the output up and tries it once.
bool output_reached(synth_output_kind kind, const char* file_path) {
    switch (kind) {
    case synth_output_kind::silent:
        select_file_output("raw", "/dev/null");
        return output_opens();
    case synth_output_kind::file:
        select_file_output("wav", file_path);
        return output_opens();
    case synth_output_kind::audio:
        for (const char* system : audio_systems) {
            fluid->fluid_settings_setstr(settings, "audio.driver", system);
            if (output_opens()) return true;
        }
        return false;
    }
    return false;
}
}  // namespace

bool synth_choose_output(synth_output_kind kind, const char* file_path) {
    if (!create_synth()) return false;
    chosen_kind = kind;
    chosen_file = file_path;
    if (output_reached(kind, file_path)) return true;
    note_output_failure(kind, file_path);
    return false;
}

void synth_set_gain(double gain) {
    if (synth != nullptr) fluid->fluid_synth_set_gain(synth, static_cast<float>(gain));
}

bool synth_play(const std::uint8_t* song, std::size_t length, int last_tick,
                std::atomic<std::uint16_t>* status) {
    if (synth == nullptr) return false;
    close_player();
    fluid->fluid_synth_system_reset(synth);
    watch = song_end_watch{status, last_tick};
    status->store(1);
    player = fluid->new_fluid_player(synth);
    bool started = player != nullptr &&
                   fluid->fluid_player_set_tick_callback(player, watch_song_end, &watch) == FLUID_OK &&
                   fluid->fluid_player_add_mem(player, song, length) == FLUID_OK;
    if (started) {
        output = fluid->new_fluid_audio_driver(settings, synth);
        if (output == nullptr) note_output_failure(chosen_kind, chosen_file.c_str());
    }
    started = started && output != nullptr && fluid->fluid_player_play(player) == FLUID_OK;
    if (!started) {
        close_player();
        status->store(0);
    }
    return started;
}

void synth_stop() {
    close_player();
    if (synth != nullptr) fluid->fluid_synth_system_reset(synth);
}
