/*
 * Carries the background music through start, play and stop over the one shared music state. A
 * start that answers playing leaves the driver initialised. Play then loads and starts the song
 * anew each time the status word falls to 0, running the menu cycle meanwhile, and terminates the
 * driver once its loop ends.
 */
#include "music/music_session.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/music_player.h"
#include "music/music_state.h"
#include "music/song_list.h"
#include "screen/text_console.h"

namespace {
constexpr const char song_pattern[] = "QUARN.MUS";

music_start silent() {
    music.music_active = 0;
    return music_start::silent;
}

using song_holder = std::unique_ptr<song_block, decltype(&release_song)>;
}  // namespace

music_start music_session_start(bool wanted, const sound_card_lookup& sound_card, std::vector<kept_file> kept) {
    if (!wanted) return silent();
    music.song_count = static_cast<std::int16_t>(find_songs(song_pattern));
    if (music.song_count == 0) return silent();
    const std::optional<std::string> blaster = sound_card ? sound_card() : std::nullopt;
    if (!blaster) return silent();
    keep_from_recording(std::move(kept));
    if (start_music(blaster->c_str()) != 0) return music_start::failed;
    clear_failure_cause();
    if (midi_init() != 0) {
        console_print("\nError initialising CTMIDI.DRV driver.");
        return music_start::failed;
    }
    // The driver is initialised by now, so a failure here has to terminate it; the returns above
    // come before that point.
    if (prepare_midi_device() != 0) {
        midi_terminate();
        return music_start::failed;
    }
    return music_start::playing;
}

music_played music_session_play(const music_cycle& cycle) {
    bool failed = false;
    const playing_step while_playing = [&cycle] {
        while (music.status.load() != 0) cycle();
        // 1 only when the song list is used up, which one song never is.
        return music.current_song >= music.song_count ? 1 : 0;
    };
    while (music.song_count != 0) {
        char song_path[150];
        std::snprintf(song_path, sizeof song_path, "%s%s", music.song_dir, music.song_names[music.current_song]);
        // Released after each play, also when a restart unwinds through here.
        const song_holder song(load_song(song_path), &release_song);
        if (!song) {
            failed = true;
            break;
        }
        // A result of 1 means either a refused start or a used-up list, and the index tells them
        // apart: with one song at index 0, 0 < 1 marks a failure.
        if (play_song(song.get(), while_playing) != 0) {
            // Otherwise the driver refused the song and has said so.
            failed = music.current_song < music.song_count;
            break;
        }
    }
    const int terminated = midi_terminate();
    return {failed, terminated};
}

void music_session_stop() {
    // Only silent() clears the flag here; after a failed start it is still 1, and the driver is
    // stopped and terminated all the same.
    if (music.music_active != 1) return;
    midi_stop_output();
    midi_terminate();
}

std::string music_session_failure_line() { return failure_cause_line(); }
