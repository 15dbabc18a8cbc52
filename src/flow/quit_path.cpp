#include "flow/quit_path.h"

#include <string>

#include "flow/main_cycle.h"
#include "flow/program_run.h"
#include "music/midi_driver.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

// The board that receives the applications: its name and its number.
const char upload_board[30] = "Pixel Graveyard (213)555-0187";

namespace {
struct closing_text {
    int row;
    int column;
    const char* text;
    int trim_step;
    int dark, middle, bright;
};

const std::string rule(79, '\xC4');

// Rules, credits and the board in cyan; the notices to the applicant in grey.
const closing_text closing_texts[] = {
    {1, 1, rule.c_str(), 4, 8, 3, 11},
    {2, 26, "Quarn Application Generator", 2, 8, 3, 11},
    {3, 31, "Coded By: Zed Orr", 1, 8, 3, 11},
    {4, 31, "Ansis By: Quillip", 1, 8, 3, 11},
    {5, 27, "Special thanks go to Brix", 2, 8, 3, 11},
    {6, 1, rule.c_str(), 4, 8, 3, 11},
    {8, 1, "Upload Your Application To:", 1, 8, 7, 15},
    {8, 29, upload_board, 1, 8, 3, 11},
    {9, 1, "If you applied to be an Artist or Coder also include some of your work.", 4, 8, 7, 15},
    {10, 1, "You will be notified as soon as your application has been reviewed.", 2, 8, 7, 15},
};
}  // namespace

void stop_music() {
    if (music_active != 1) return;
    midi_stop_output();
    midi_terminate();
}

void closing_screen() {
    set_text_colour(8);
    set_background_colour(0);
    set_cursor_shape(0);
    clear_screen();
    for (const closing_text& text : closing_texts)
        glow_text(text.dark, text.middle, text.bright, text.column, text.row, text.text, text.trim_step);
    set_cursor_shape(2);
    throw program_end{0};
}
