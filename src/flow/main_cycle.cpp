#include "flow/main_cycle.h"

#include <fcntl.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/program_run.h"
#include "flow/role_menu.h"
#include "forms/form_catalogue.h"
#include "forms/roles.h"
#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/music_player.h"
#include "music/recording_guard.h"
#include "music/song_list.h"
#include "platform/system/word_wrap.h"
#include "screen/screen_images.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"


namespace {
constexpr const char song_pattern[] = "QUARN.MUS";

void show_title_screen() {
    clear_screen();
    set_cursor_shape(cursor_shape::hidden);
    draw_screen_image(title_image, title_image_cells);
    glow_text(grey_glow, 34, 23, "Press A Key", 1);
    read_key();
}

[[noreturn]] void silent_cycle(const program_settings& settings) {
    music.music_active = 0;
    for (;;) {
        reset_masked_answers();
        role_menu(settings.applications);
    }
}

// A cause row stops short of column 80, whose cell would carry the cursor on
// to the next row by itself.
constexpr std::size_t cause_row_width = screen_columns - 1;

// The cause on rows of its own below the message, from column 1, broken at
// blanks so that no word is cut at the edge of the screen; a word longer
// than a row (a path, most likely) fills the row and goes on below.
void print_cause(std::string_view cause) {
    bool at_row_start = console.frame.cursor_column == 1;
    for (const std::string& row : wrap_words(cause, cause_row_width)) {
        console_print(at_row_start ? "%s" : "\n%s", row.c_str());
        at_row_start = false;
    }
}

// A failure on the music road has printed its message: a line below it says
// why, when that is known, and the program ends with status 1 and the cursor
// visible, whatever the driver answers on the way out.
int music_failure() {
    print_cause(failure_cause_line());
    set_cursor_shape(cursor_shape::normal);
    return 1;
}

// The application files, which a recording must never be made into.
std::vector<kept_file> application_files_kept(const application_settings& applications) {
    std::vector<kept_file> files;
    const bool held = applications.directory_descriptor >= 0;
    const std::string prefix = applications.directory.empty() ? "" : applications.directory + "/";
    for (int place = 0; place < role_count; ++place) {
        const std::string name = facts_of(role_at(place)).file_name;
        files.push_back({"the application file " + prefix + name, held ? applications.directory_descriptor : AT_FDCWD,
                         held ? name : prefix + name});
    }
    return files;
}

using song_holder = std::unique_ptr<song_block, decltype(&release_song)>;

// Plays the song again and again; the block is released after each play, also
// when a restart unwinds through here.
int play_loop(const program_settings& settings) {
    bool failed = false;
    while (music.song_count != 0) {
        char song_path[150];
        std::snprintf(song_path, sizeof song_path, "%s%s", music.song_dir, music.song_names[music.current_song]);
        song_holder song(load_song(song_path), &release_song);
        if (!song) {
            failed = true;
            break;
        }
        const int result = play_song(song.get(), [&settings] { return menu_while_playing(settings); });
        if (result != 0) {
            // menu_while_playing answers 1 only when the song list is used up;
            // otherwise the driver refused the song and has said so.
            failed = music.current_song < music.song_count;
            break;
        }
    }
    const int terminated = midi_terminate();
    return failed ? music_failure() : terminated;
}
}  // namespace

int main_cycle(const program_settings& settings) {
    show_title_screen();
    if (!settings.music_wanted) silent_cycle(settings);
    music.song_count = static_cast<std::int16_t>(find_songs(song_pattern));
    if (music.song_count == 0) silent_cycle(settings);
    const std::optional<std::string> blaster = settings.sound_card ? settings.sound_card() : std::nullopt;
    if (!blaster) silent_cycle(settings);
    keep_from_recording(application_files_kept(settings.applications));
    if (start_music(blaster->c_str()) != 0) return music_failure();
    clear_failure_cause();
    if (midi_init() != 0) {
        console_print("\nError initialising CTMIDI.DRV driver.");
        return music_failure();
    }
    if (prepare_midi_device() != 0) {
        midi_terminate();
        return music_failure();
    }
    return play_loop(settings);
}

int menu_while_playing(const program_settings& settings) {
    while (music.status.load() != 0) {
        reset_masked_answers();
        role_menu(settings.applications);
    }
    return music.current_song >= music.song_count ? 1 : 0;
}

void restart_from_title() { throw restart_request{}; }
