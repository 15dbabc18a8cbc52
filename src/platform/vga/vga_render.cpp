/*
 * Turns screen cells into palette indices, one per pixel; no colours are looked up here. Both
 * entry points draw through draw_cell, which overwrites all 9 x 16 pixels of a cell, and lay the
 * cursor on top afterwards, so redrawing a cell also removes an old cursor. The cursor's position
 * and render_cell's arguments count from 1, the cell array and the pixels from 0.
 */
#include "platform/vga/vga_render.h"

namespace {
constexpr int cursor_first_line = 14;  // the underline cursor's scan lines
constexpr int cursor_last_line = 15;

// The line-drawing codes whose lines run on into the next cell.
bool repeats_last_column(std::uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

void draw_cell(const screen_cell& cell, const vga_font& font, int left, int top, indexed_image& image) {
    // Attribute 0x9E gives foreground 14 and background 1, its bit 7 being masked off.
    const std::uint8_t foreground = cell.attribute & 0x0F;
    // Bit 7 is the blink bit, not part of the background colour.
    const std::uint8_t background = (cell.attribute >> 4) & 0x07;
    for (int line = 0; line < cell_height; ++line) {
        const std::uint8_t bits = font.glyphs[cell.code][line];
        std::uint8_t* pixel =
            &image.pixels[static_cast<std::size_t>(top + line) * image_width + static_cast<std::size_t>(left)];
        for (int x = 0; x < glyph_width; ++x) pixel[x] = (bits & (0x80 >> x)) != 0 ? foreground : background;
        // The font stores eight pixels, so the ninth is made here: without the repeat, horizontal
        // lines would show a gap between neighbouring cells.
        pixel[glyph_width] = repeats_last_column(cell.code) && (bits & 0x01) != 0 ? foreground : background;
    }
}

void draw_cursor(const screen_frame& frame, indexed_image& image) {
    // Indexes without a check, so callers ask cursor_shown first.
    const screen_cell& cell = frame.cells[frame.cursor_row - 1][frame.cursor_column - 1];
    const int left = (frame.cursor_column - 1) * cell_width;
    const int top = (frame.cursor_row - 1) * cell_height;
    for (int line = cursor_first_line; line <= cursor_last_line; ++line) {
        for (int x = 0; x < cell_width; ++x)
            image.pixels[static_cast<std::size_t>(top + line) * image_width + static_cast<std::size_t>(left + x)] =
                cell.attribute & 0x0F;
    }
}

// A position off the screen counts as hidden, which keeps draw_cursor inside the cells and the
// image.
bool cursor_shown(const screen_frame& frame) {
    return frame.cursor_visible && frame.cursor_column >= 1 && frame.cursor_column <= screen_columns &&
           frame.cursor_row >= 1 && frame.cursor_row <= screen_rows;
}
}  // namespace

void render_vga_frame(const screen_frame& frame, const vga_font& font, indexed_image& image) {
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column)
            draw_cell(frame.cells[row][column], font, column * cell_width, row * cell_height, image);
    }
    if (cursor_shown(frame)) draw_cursor(frame, image);
}

void render_cell(const screen_frame& frame, int column, int row, const vga_font& font, indexed_image& image) {
    // Column and row must be in range, as nothing checks them here. Column 80, row 25 starts at
    // pixel 711, 384.
    draw_cell(frame.cells[row - 1][column - 1], font, (column - 1) * cell_width, (row - 1) * cell_height, image);
    if (cursor_shown(frame) && frame.cursor_column == column && frame.cursor_row == row) draw_cursor(frame, image);
}
