/*
 * Turns screen cells into console cells. Each frame is compared with the caller's picture, which
 * is updated in the same pass. The returned spans hold only positions, so their contents are read
 * from that picture.
 */
#include "platform/windows/console_cells.h"

#include "platform/pc_codes/cp437_glyphs.h"

namespace {
constexpr std::uint16_t console_colour_bits = 0x7F;  // without the PC's blink bit
}  // namespace

console_cell console_cell_of(screen_cell cell) {
    // Code 0 has no glyph of its own: the PC shows it blank.
    const char32_t character = cell.code == 0 ? U' ' : cp437_to_unicode(cell.code);
    // The mask clears the attribute's bit 7: 0x9F becomes 0x1F.
    return {static_cast<char16_t>(character), static_cast<std::uint16_t>(cell.attribute & console_colour_bits)};
}

std::vector<console_span> console_changes(console_picture& picture, const screen_frame& frame, int first_row,
                                          int row_count) {
    std::vector<console_span> spans;
    for (int row = 0; row < row_count && row < screen_rows; ++row) {
        const int frame_row = first_row - 1 + row;
        if (frame_row < 0 || frame_row >= screen_rows) continue;
        int first = -1;
        int last = -1;
        for (int column = 0; column < screen_columns; ++column) {
            const console_cell cell = console_cell_of(frame.cells[frame_row][column]);
            if (picture.known && picture.cells[row][column] == cell) continue;
            picture.cells[row][column] = cell;
            if (first < 0) first = column;
            last = column;
        }
        // Unchanged cells between the two ends are included: changes at columns 3 and 9 give one
        // span, 3 to 9.
        if (first >= 0) spans.push_back({row, first, last});
    }
    picture.known = true;
    return spans;
}
