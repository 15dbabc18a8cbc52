#include "music/music_player.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "music/driver_loader.h"
#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/substitute_driver.h"
#include "platform/system/environment.h"
#include "screen/text_console.h"

music_state music;

namespace {
constexpr char driver_file_name[] = "QUARN.DAT";
constexpr std::uint16_t lowest_driver_version = 0x0100;  // 1.00

// Only one image is ever held: the one of an earlier start goes first.
void release_driver() {
    std::free(music.driver_block);
    music.driver_block = nullptr;
    music.driver_entry = nullptr;
    music.driver_length = 0;
}
}  // namespace

void reset_music_state() {
    music.driver = substitute_driver;
    midi_stop_output();
    midi_terminate();
    release_driver();
    // The whole state at once, so that no part of it can be left out. Its
    // status word cannot be copied: the state is made anew in its place,
    // where the synthesizer may still hold the word's address.
    std::destroy_at(&music);
    std::construct_at(&music);
}

int start_music(const char* blaster) {
    clear_failure_cause();
    release_driver();
    const loaded_driver driver = load_driver(driver_file_name);
    music.driver_block = driver.block;
    music.driver_entry = driver.image;
    music.driver_length = driver.length;
    if (music.driver_entry == nullptr) return 1;
    if (midi_get_version() < lowest_driver_version) {
        console_print("\nInvalid CTMIDI.DRV - ");
        console_print("I need CTMIDI.DRV version 1.00 or higher.\n");
        note_failure_cause(failure_cause::driver_not_a_description, driver_file_path());
        return 1;
    }
    if (midi_set_blaster_env(blaster) != 0) {
        console_print("\nBLASTER environment is not valid");
        note_failure_cause(failure_cause::blaster_invalid);
        return 1;
    }
    const std::optional<std::string> midi = environment_value("MIDI");
    if (midi) midi_set_midi_env(midi->c_str());  // the driver plays the same whatever it says
    return 0;
}

int prepare_midi_device() {
    clear_failure_cause();
    if (midi_reset() != 0) {
        console_print("\nError resetting MIDI device.");
        return 1;
    }
    if (midi_set_status_address(&music.status) != 0) {  // the driver borrows it
        console_print("\nError setting MIDI status address.");
        return 1;
    }
    return 0;
}

int play_song(song_block* song, const playing_step& while_playing) {
    clear_failure_cause();
    if (midi_reset() != 0) {
        console_print("\nError resetting MIDI driver.");
        return 1;
    }
    if (midi_prepare_output(song) != 0) {
        console_print("\nError preparing MIDI output.");
        return 1;
    }
    if (midi_start_output() != 0) {
        console_print("\nError outputing music.");
        return 1;
    }
    return while_playing();
}
