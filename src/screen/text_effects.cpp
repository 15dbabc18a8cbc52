/*
 * Animates text by redrawing it through the console, with pauses that also present each step.
 * Every effect runs to its end before returning and leaves the cursor and the current text colour
 * changed. glow_text stacks three centre-out reveals, while slide_in_label colours its characters
 * by band_colour.
 */
#include "screen/text_effects.h"

#include <cstring>
#include <string>

#include "screen/text_console.h"

pc_colour band_colour(int i, int n, band_colours bands) {
    // Integer division leaves the remainder to the last band: for n = 7 the bands are characters
    // 0-1, 2-3 and 4-6.
    if (i < n / 3) return bands.first;
    if (i < (2 * n) / 3) return bands.second;
    return bands.third;
}

// Every text the program reveals has an odd length. For an even or empty
// text the index rule would reach the terminating zero and write it as a
// cell; the reveal stops at the text's end instead.
void reveal_centre_out(pc_colour colour, int column, int row, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    const int m = n / 2;
    set_text_colour(colour);
    // For n = 5 the steps write index 2, then 3 and 1, then 4 and 0. The middle character is
    // written twice in the first step.
    for (int i = 0; i <= m; ++i) {
        if (m + i < n) {
            move_cursor(column + m + i, row);
            write_char(static_cast<std::uint8_t>(text[m + i]));
        }
        if (m - i < n) {
            move_cursor(column + m - i, row);
            write_char(static_cast<std::uint8_t>(text[m - i]));
        }
        pause_ms(reveal_step_pause);
    }
}

void glow_text(band_colours layers, int column, int row, const char* text, int trim_step) {
    const std::string whole(text);
    const int n = static_cast<int>(whole.size());
    const pc_colour colours[3] = {layers.first, layers.second, layers.third};
    for (int layer = 0; layer < 3; ++layer) {
        const int trim = layer * trim_step;
        // Trimming both ends keeps the layers centred: with n = 9 and a step of 2 they have 9, 5
        // and 1 characters, starting at column, column + 2 and column + 4.
        const std::string part =
            n > 2 * trim ? whole.substr(static_cast<std::size_t>(trim), static_cast<std::size_t>(n - 2 * trim))
                         : std::string();
        reveal_centre_out(colours[layer], column + trim, row, part.c_str());
    }
}

void slide_in_label(int column, int row, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    // The text's tail appears first at the fixed column and is pushed right as s falls; the first
    // pass writes nothing and just pauses.
    for (int s = n; s >= 0; --s) {
        move_cursor(column, row);
        for (int i = s; i < n; ++i) {
            // The band follows the character's index in the whole text, so its colour moves along
            // with it.
            set_text_colour(band_colour(i, n, label_bands));
            write_char(static_cast<std::uint8_t>(text[i]));
        }
        pause_ms(reveal_step_pause);
    }
}

void pulse_highlight(band_colours steps, int column, int row, const char* text) {
    const pc_colour colours[3] = {steps.first, steps.second, steps.third};
    for (int step = 0; step < 3; ++step) {
        set_text_colour(colours[step]);
        move_cursor(column, row);
        write_text(text);
        // No pause follows the last colour, which stays on the screen.
        if (step < 2) pause_ms(pulse_step_pause);
    }
}
