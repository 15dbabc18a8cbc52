#include "flow/main_cycle.h"

#include <fcntl.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "flow/program_run.h"
#include "flow/role_menu.h"
#include "forms/form_catalogue.h"
#include "forms/roles.h"
#include "music/music_session.h"
#include "music/recording_guard.h"
#include "platform/system/word_wrap.h"
#include "screen/screen_images.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {
void show_title_screen() {
    clear_screen();
    set_cursor_shape(cursor_shape::hidden);
    draw_screen_image(title_image, title_image_cells);
    glow_text(grey_glow, 34, 23, "Press A Key", 1);
    read_key();
}

// One cycle of menu and form, the masked answers bare again for it.
void menu_cycle(const program_settings& settings) {
    reset_masked_answers();
    role_menu(settings.applications);
}

[[noreturn]] void silent_cycle(const program_settings& settings) {
    for (;;) menu_cycle(settings);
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
    print_cause(music_session_failure_line());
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

}  // namespace

int main_cycle(const program_settings& settings) {
    show_title_screen();
    switch (music_session_start(settings.music_wanted, settings.sound_card,
                                application_files_kept(settings.applications))) {
    case music_start::silent:
        silent_cycle(settings);
    case music_start::failed:
        return music_failure();
    case music_start::playing:
        break;
    }
    const music_played played = music_session_play([&settings] { menu_cycle(settings); });
    return played.failed ? music_failure() : played.terminated;
}

void restart_from_title() { throw restart_request{}; }
