// Draws the console's frame as the VGA colour text mode shows it: 720 x 400
// pixels, 80 x 25 cells of 9 x 16 pixels, the 16-colour palette, the ninth
// pixel column repeating the eighth for the line-drawing codes 0xC0-0xDF, and
// the underline cursor on the last two scan lines.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console_io.h"
#include "platform/vga/vga_font.h"

constexpr int cell_width = 9;
constexpr int cell_height = glyph_height;
constexpr int image_width = screen_columns * cell_width;  // 720
constexpr int image_height = screen_rows * cell_height;   // 400
constexpr int palette_size = pc_colour_count;             // the VGA palette of the console's colours

// One palette index per pixel, row by row from the top left.
struct indexed_image {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(image_width * image_height);
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * image_width + static_cast<std::size_t>(x)];
    }
};

void render_vga_frame(const screen_frame& frame, const vga_font& font, indexed_image& image);

// Draws only the cell at column 1..80, row 1..25 (with the cursor, when the
// frame shows it there), for displays that redraw the cells that changed.
void render_cell(const screen_frame& frame, int column, int row, const vga_font& font, indexed_image& image);
