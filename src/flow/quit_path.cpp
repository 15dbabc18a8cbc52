/*
 * Glows the credits onto a cleared screen from a table of placed texts, then ends the program by
 * throwing program_end; it leaves the music alone, so role_menu calls stop_music first.
 */
#include "flow/quit_path.h"

#include <string>

#include "flow/main_cycle.h"
#include "flow/program_run.h"
#include "music/music_session.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

// The board that receives the applications: its name and its number.
const char upload_board[30] = "Pixel Graveyard (213)555-0187";

namespace {
struct closing_text {
    int row;
    // Counted from 1: the 27 characters of "Upload Your Application To:" fill columns 1 to 27, so
    // the board at column 29 follows one blank.
    int column;
    const char* text;
    int trim_step;
    band_colours layers;
};

// Must stay above closing_texts, which keeps its c_str() pointer: objects in one file are
// initialised in order.
const std::string rule(79, '\xC4');

// Rules, credits and the board in cyan; the notices to the applicant in grey.
const closing_text closing_texts[] = {
    {1, 1, rule.c_str(), 4, cyan_glow},
    {2, 26, "Quarn Application Generator", 2, cyan_glow},
    {3, 31, "Coded By: Zed Orr", 1, cyan_glow},
    {4, 31, "Ansis By: Quillip", 1, cyan_glow},
    {5, 27, "Special thanks go to Brix", 2, cyan_glow},
    {6, 1, rule.c_str(), 4, cyan_glow},
    {8, 1, "Upload Your Application To:", 1, grey_glow},
    {8, 29, upload_board, 1, cyan_glow},
    {9, 1, "If you applied to be an Artist or Coder also include some of your work.", 4, grey_glow},
    {10, 1, "You will be notified as soon as your application has been reviewed.", 2, grey_glow},
};
}  // namespace

void stop_music() { music_session_stop(); }

void closing_screen() {
    set_text_colour(pc_colour::dark_grey);
    set_background_colour(pc_colour::black);
    set_cursor_shape(cursor_shape::hidden);
    clear_screen();
    for (const closing_text& text : closing_texts)
        glow_text(text.layers, text.column, text.row, text.text, text.trim_step);
    // Nothing after the throw runs here, so the cursor is made visible before it.
    set_cursor_shape(cursor_shape::normal);
    throw program_end{0};
}
