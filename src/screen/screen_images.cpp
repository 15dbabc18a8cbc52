/*
 * Replays a stored picture's cells through the text console, setting each attribute before its
 * character.
 */
#include "screen/screen_images.h"

#include "screen/text_console.h"

void draw_screen_image(const std::uint8_t* cells, int count) {
    for (int k = 0; k < count; ++k) {
        set_text_attribute(cells[2 * k + 1]);
        write_char(cells[2 * k]);
    }
}
