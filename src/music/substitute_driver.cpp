#include "music/substitute_driver.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "music/driver_description.h"
#include "music/driver_loader.h"
#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/midi_file_check.h"
#include "music/music_state.h"
#include "music/recording_guard.h"
#include "music/song_font.h"
#include "music/song_list.h"
#include "music/sound_settings.h"
#include "platform/audio/synth_player.h"
#include "platform/system/file_search.h"

namespace {
constexpr std::uint16_t done = 0;
constexpr std::uint16_t failed = 1;

// The driver's state between calls (music/music_state.h).
substitute_driver_state& driver = music.substitute;

// What the user is told when the synthesizer says why it failed.
struct synth_failure_row {
    synth_failure failure;
    failure_cause cause;
};

constexpr synth_failure_row synth_failure_causes[] = {
    {synth_failure::synthesizer_missing, failure_cause::synthesizer_missing},
    {synth_failure::synthesizer_not_made, failure_cause::synthesizer_not_made},
    {synth_failure::sound_font_unopenable, failure_cause::sound_font_unopenable},
    {synth_failure::sound_font_directory, failure_cause::sound_font_directory},
    {synth_failure::sound_font_not_a_sound_font, failure_cause::sound_font_not_a_sound_font},
    {synth_failure::sound_font_refused, failure_cause::sound_font_refused},
    {synth_failure::no_standard_sound_font, failure_cause::no_standard_sound_font},
    {synth_failure::no_audio_output, failure_cause::no_audio_output},
    {synth_failure::output_file_unwritable, failure_cause::output_file_unwritable},
};

// Notes why the synthesizer's last call failed; false when it gave no
// reason of its own.
bool note_synth_failure() {
    const synth_failure_note note = synth_last_failure();
    for (const synth_failure_row& row : synth_failure_causes) {
        if (row.failure != note.failure) continue;
        note_failure_cause(row.cause, note.subject, note.reason);
        return true;
    }
    return false;
}

void mark_ended() {
    if (driver.borrowed_status != nullptr) driver.borrowed_status->store(0);
}

// Looks for the made font in the directory of the driver description; true
// when it is there.
bool made_font_beside_description() {
    const std::string description = driver_file_path();
    driver.made_font_path = description.substr(0, description.rfind('/') + 1) + made_sound_font_name;
    return regular_file_readable(driver.made_font_path.c_str());
}

// Loads the font the song plays with: the made font when it was made for
// this song, the standard fonts for any other, so that no song plays with
// an instrument missing.
bool load_font_for(const song_block& song) {
    if (!driver.font_by_song) return true;
    const bool made_for_it = sound_font_made_for(driver.made_font_path.c_str(), song_hash(song.bytes, song.length));
    return synth_load_sound_font(made_for_it ? driver.made_font_path.c_str() : "");
}

std::uint16_t get_version(std::string_view image, const void*, bool&) { return description_version(image); }

std::uint16_t set_midi_env(std::string_view, const void* argument, bool&) {
    return argument != nullptr && midi_text_valid(static_cast<const char*>(argument)) ? done : failed;
}

std::uint16_t set_blaster_env(std::string_view, const void* argument, bool&) {
    return argument != nullptr && blaster_text_valid(static_cast<const char*>(argument)) ? done : failed;
}

std::uint16_t init(std::string_view image, const void*, bool&) {
    synth_stop();
    driver.initialised = false;
    std::string refused_line;
    const std::optional<driver_description> description = read_description(image, &refused_line);
    if (!description) {
        note_failure_cause(
            refused_line.empty() ? failure_cause::driver_not_a_description : failure_cause::driver_setting_unknown,
            driver_file_path(), refused_line);
        return failed;
    }
    if (description->output == synth_output_kind::file) {
        const std::optional<kept_file> kept =
            recording_target_kept(description->output_file.c_str(), files_kept_from_recording(description->sound_font));
        if (kept) {
            note_failure_cause(failure_cause::output_file_kept, description->output_file, kept->what);
            return failed;
        }
    }
    driver.font_by_song = description->sound_font.empty() && made_font_beside_description();
    // With a font made for the shipped song the whole General MIDI font is
    // loaded only for a song that needs it.
    if ((!driver.font_by_song && !synth_load_sound_font(description->sound_font.c_str())) ||
        !synth_choose_output(description->output, description->output_file.c_str())) {
        note_synth_failure();
        return failed;
    }
    synth_set_gain(description->gain);
    driver.initialised = true;
    return done;
}

std::uint16_t terminate(std::string_view, const void*, bool& carry) {
    if (!driver.initialised) {
        carry = true;
        return failed;
    }
    synth_stop();
    mark_ended();
    driver.initialised = false;
    driver.borrowed_status = nullptr;
    driver.prepared_song = nullptr;
    return done;
}

std::uint16_t reset(std::string_view, const void*, bool&) {
    if (!driver.initialised) return failed;
    synth_stop();
    mark_ended();
    driver.prepared_song = nullptr;
    return done;
}

std::uint16_t set_status_address(std::string_view, const void* argument, bool&) {
    if (!driver.initialised || argument == nullptr) return failed;
    driver.borrowed_status = static_cast<std::atomic<std::uint16_t>*>(const_cast<void*>(argument));
    return done;
}

std::uint16_t prepare_output(std::string_view, const void* argument, bool&) {
    driver.prepared_song = nullptr;
    if (!driver.initialised || argument == nullptr) return failed;
    const auto* song = static_cast<const song_block*>(argument);
    const std::optional<song_facts> facts = check_song(song->bytes, song->length);
    if (!facts) {
        note_failure_cause(failure_cause::song_not_playable, song_file_path());
        return failed;
    }
    driver.prepared_song = song;
    driver.prepared_facts = *facts;
    return done;
}

std::uint16_t start_output(std::string_view, const void*, bool&) {
    if (!driver.initialised || driver.prepared_song == nullptr || driver.borrowed_status == nullptr) return failed;
    const song_block* song = driver.prepared_song;
    driver.prepared_song = nullptr;  // the player keeps its own copy; the block may go once the song has ended
    if (!load_font_for(*song)) {
        note_synth_failure();
        return failed;
    }
    const song_facts& facts = driver.prepared_facts;
    // The synthesizer borrows the status word in turn, to clear it at the song's end.
    if (synth_play(song->bytes, song->length, facts.last_tick, facts.length_microseconds, driver.borrowed_status))
        return done;
    // The synthesizer did not start it: the song is one it cannot play,
    // unless the output said why.
    if (!note_synth_failure() && noted_failure_cause() == failure_cause::none)
        note_failure_cause(failure_cause::song_not_playable, song_file_path());
    return failed;
}

std::uint16_t stop_output(std::string_view, const void*, bool&) {
    synth_stop();
    mark_ended();
    return done;
}

using driver_operation = std::uint16_t (*)(std::string_view image, const void* argument, bool& carry);

// The operations by function number.
const driver_operation operations[] = {
    get_version,         // 0: the version word of the image's first line
    set_midi_env,        // 1: the "MIDI" text, checked and otherwise ignored
    set_blaster_env,     // 2: the "BLASTER" text, which must name a port
    init,                // 3: read the description, load the sound font, try the output
    terminate,           // 4: stop and let go of the output (carry set when not initialised)
    reset,               // 5: stop whatever plays
    nullptr,             // 6: not offered
    set_status_address,  // 7: where to keep the status word
    prepare_output,      // 8: check a song block
    start_output,        // 9: play the checked song
    stop_output,         // 10: stop playing
};
constexpr int operation_count = static_cast<int>(sizeof operations / sizeof operations[0]);
}  // namespace

std::uint16_t substitute_driver(const std::uint8_t* image, std::size_t image_length, int function, const void* argument,
                                bool& carry) {
    carry = false;
    if (function < 0 || function >= operation_count || operations[function] == nullptr) {
        carry = true;
        return failed;
    }
    const std::string_view text(reinterpret_cast<const char*>(image), image_length);
    return operations[function](text, argument, carry);
}

std::string stopped_recording_line() {
    synth_recording_stop stop;
    if (!synth_recording_stopped(stop)) return {};
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", stop.seconds);
    return "The recording " + stop.path + " stopped after " + seconds + " s of music: " + std::strerror(stop.error) +
           ". What it holds until then plays.";
}
