/*
 * Checks two pictures stored as pairs of bytes, a glyph code and then its attribute, row after row
 * from the top left. The first tests read the data through cell_at and compare it with tables of
 * codes, colours and regions. The later ones draw through the console, so each builds a
 * memory_console first: that attaches the display, keys and clock which the console calls go to,
 * and the result is read from the global console. Neither picture fills the 25 rows, so the data
 * tests stop at its last cell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "screen/screen_images.h"
#include "screen/text_console.h"
#include "support/memory_console.h"

namespace {

// A half block paints half the cell in the foreground and leaves the other half in the background,
// so both colours of its attribute show; a full block shows only the foreground.
constexpr std::uint8_t full_block = 0xDB;
constexpr std::uint8_t upper_half = 0xDF;
constexpr std::uint8_t lower_half = 0xDC;
constexpr std::uint8_t light_shade = 0xB0;
constexpr std::uint8_t medium_shade = 0xB1;
constexpr std::uint8_t dark_shade = 0xB2;

// The bytes are borrowed, not owned, and number twice the cells; a copy of an image, as the case
// tables hold, points at the same data.
struct image {
    const char* name;
    const std::uint8_t* bytes;
    int cells;
};

const image title{"title", title_image, title_image_cells};
const image backdrop{"backdrop", menu_backdrop, menu_backdrop_cells};

// The cell of an image at a screen position (1-based, column first).
screen_cell cell_at(const image& picture, int column, int row) {
    // Column 4 of row 24 gives k = 23 * 80 + 3 = 1843, the last of the backdrop's 1,844 cells,
    // held in bytes 3686 and 3687. The caller must pass a position the picture has, for the check
    // below reports a failure without leaving the function.
    const int k = (row - 1) * screen_columns + (column - 1);
    EXPECT_LT(k, picture.cells) << picture.name << " has no cell at " << column << "," << row;
    return {picture.bytes[2 * k], picture.bytes[2 * k + 1]};
}

// How much of a cell's glyph is foreground: blank 0, light, medium and dark
// shade 1-3, full block 4.
int glyph_density(std::uint8_t code) {
    // Only the order of the results matters to the callers, which compare neighbours or ask for
    // more than 0. Blanks and both half blocks fall to the default, so neither passes for a shade.
    switch (code) {
    case light_shade:
        return 1;
    case medium_shade:
        return 2;
    case dark_shade:
        return 3;
    case full_block:
        return 4;
    default:
        return 0;
    }
}

struct palette_case {
    image picture;
    std::set<int> attributes;  // those the picture may use
};

TEST(screen_images, only_the_listed_codes_and_attributes) {
    // Blank, three shades, horizontal line, full block and the two half blocks; capital letters
    // are let in separately below, for the title's caption.
    const std::set<int> codes = {0x20, 0xB0, 0xB1, 0xB2, 0xC4, 0xDB, 0xDC, 0xDF};
    const palette_case cases[] = {
        {title, {0x04, 0x07, 0x08, 0x0C, 0x0F, 0x4C, 0x7F}},
        {backdrop, {0x04, 0x07, 0x08, 0x0C, 0x0F, 0x44, 0x4C, 0x78, 0x7F}},
    };
    for (const palette_case& c : cases) {
        for (int k = 0; k < c.picture.cells; ++k) {
            // Held as int so that a failure prints the number; a std::uint8_t would be streamed as
            // a character.
            const int code = c.picture.bytes[2 * k];
            const int attribute = c.picture.bytes[2 * k + 1];
            const bool letter = code >= 'A' && code <= 'Z';
            EXPECT_TRUE(letter || codes.count(code)) << c.picture.name << " cell " << k << " code " << code;
            EXPECT_TRUE(c.attributes.count(attribute)) << c.picture.name << " cell " << k << " attribute " << attribute;
        }
    }
}

// Attributes the pictures use only a set number of times.
struct rare_attribute_case {
    image picture;
    std::uint8_t attribute;
    int count;
};

TEST(screen_images, attributes_used_in_single_cells) {
    const rare_attribute_case cases[] = {
        {title, 0x08, 1},
        {backdrop, 0x0C, 1},
        {backdrop, 0x44, 2},
    };
    for (const rare_attribute_case& c : cases) {
        int found = 0;
        for (int k = 0; k < c.picture.cells; ++k) found += c.picture.bytes[2 * k + 1] == c.attribute;
        EXPECT_EQ(found, c.count) << c.picture.name << " attribute " << int(c.attribute);
    }
}

TEST(screen_images, last_cells_hand_on_a_black_background) {
    // These are the pictures' last cells: (80, 20) is cell 1599 of 1,600 and (4, 24) is cell 1843
    // of 1,844. Drawing leaves the last cell's attribute current, so its zero high half is what
    // puts later text on black.
    EXPECT_EQ(cell_at(title, 80, 20).attribute, 0x0C);
    EXPECT_EQ(cell_at(backdrop, 4, 24).attribute, 0x0F);
}

// A run of cells that must all be one code in one attribute.
struct run_case {
    const char* what;
    image picture;
    int first_column, last_column, first_row, last_row;
    screen_cell cell;
};

// The panel spans columns 24 to 51 and rows 10 to 20, with its shadow in row 21. The gaps left
// here, such as columns 25 to 32 of the edges and 25 to 26 of the walls, may mix shades and are
// held to looser rules in tests of their own.
const run_case fixed_runs[] = {
    {"title rows 1-3 blank", title, 1, 80, 1, 3, {0x20, 0x0F}},
    {"title right of the logo", title, 73, 80, 4, 19, {0x20, 0x0F}},
    {"backdrop sky rows 1-8", backdrop, 1, 80, 1, 8, {0x20, 0x08}},
    {"top edge lit corner", backdrop, 24, 24, 10, 10, {full_block, 0x0F}},
    {"top edge middle", backdrop, 33, 42, 10, 10, {full_block, 0x07}},
    {"top edge dark corner", backdrop, 51, 51, 10, 10, {full_block, 0x08}},
    {"bottom edge lit corner", backdrop, 24, 24, 20, 20, {full_block, 0x0F}},
    {"bottom edge middle", backdrop, 33, 42, 20, 20, {full_block, 0x07}},
    {"bottom edge dark corner", backdrop, 51, 51, 20, 20, {full_block, 0x08}},
    {"left wall outside", backdrop, 24, 24, 11, 19, {full_block, 0x0F}},
    {"left wall inside", backdrop, 27, 27, 11, 19, {full_block, 0x0F}},
    {"right wall inside", backdrop, 48, 48, 11, 19, {full_block, 0x08}},
    {"right wall outside", backdrop, 51, 51, 11, 19, {full_block, 0x08}},
    {"inner top edge", backdrop, 28, 47, 11, 11, {upper_half, 0x0F}},
    {"inner bottom edge", backdrop, 28, 47, 19, 19, {lower_half, 0x08}},
    {"panel interior", backdrop, 28, 47, 12, 18, {0x20, 0x08}},
    {"panel shadow", backdrop, 24, 51, 21, 21, {upper_half, 0x08}},
    {"row 24 start", backdrop, 1, 4, 24, 24, {0x20, 0x0F}},
};

TEST(screen_images, fixed_runs_of_cells) {
    for (const run_case& c : fixed_runs) {
        for (int row = c.first_row; row <= c.last_row; ++row) {
            for (int column = c.first_column; column <= c.last_column; ++column) {
                const screen_cell cell = cell_at(c.picture, column, row);
                EXPECT_EQ(cell.code, c.cell.code) << c.what << " at " << column << "," << row;
                EXPECT_EQ(cell.attribute, c.cell.attribute) << c.what << " at " << column << "," << row;
            }
        }
    }
}

// The background every blank cell of a picture's rows shows.
struct background_case {
    image picture;
    int first_row, last_row;
    std::uint8_t attribute;
};

TEST(screen_images, blank_cells_show_the_background) {
    // The ranges leave out each picture's last row. Blanks in title row 20 may be 0x0F or 0x0C,
    // and backdrop row 24 is only four cells in 0x0F, so one attribute per picture would not hold
    // there.
    const background_case cases[] = {
        {title, 1, 19, 0x0F},     // white on black
        {backdrop, 1, 23, 0x08},  // dark grey on black
    };
    for (const background_case& c : cases) {
        for (int row = c.first_row; row <= c.last_row; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                const screen_cell cell = cell_at(c.picture, column, row);
                if (cell.code == 0x20) {
                    EXPECT_EQ(cell.attribute, c.attribute) << c.picture.name << " " << column << "," << row;
                }
            }
        }
    }
}

TEST(screen_images, caption_row) {
    // A hex escape swallows the hex digits that follow it, so a letter from A to F must never come
    // straight after \xC4; here a space, another escape or the end of the literal does.
    const std::string caption =
        "  \xC4  \xC4 \xC4\xC4 A P P L I C A T I O N "
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
        " G E N E R A T O R \xC4\xC4 \xC4  \xC4      ";
    ASSERT_EQ(caption.size(), 80u);
    // The attribute of every non-blank column.
    struct band {
        std::vector<int> columns;
        std::uint8_t attribute;
    };
    const band bands[] = {
        {{3}, 0x04},
        {{6}, 0x0C},
        {{8, 9}, 0x0F},
        {{11, 13, 15, 17}, 0x0F},
        {{19, 21, 23, 25}, 0x0C},
        {{27, 29, 31}, 0x04},
        {{33, 34, 35, 36, 37}, 0x0F},
        {{38, 39, 40, 41, 42, 43}, 0x0C},
        {{44, 45, 46, 47, 48}, 0x04},
        {{50, 52, 54}, 0x04},
        {{56, 58, 60}, 0x0C},
        {{62, 64, 66}, 0x0F},
        {{68, 69}, 0x0F},
        {{71}, 0x0C},
        {{74}, 0x04},
    };
    // Indexed by the 1-based column, so slot 0 stays unused. 0 can stand for blank because no band
    // has attribute 0.
    int expected[81] = {};  // 0 for a blank column
    for (const band& b : bands)
        for (int column : b.columns) expected[column] = b.attribute;
    for (int column = 1; column <= 80; ++column) {
        const screen_cell cell = cell_at(title, column, 20);
        // The cast makes both sides unsigned: where char is signed, 0xC4 in the string would be
        // -60 and never equal 196.
        EXPECT_EQ(cell.code, static_cast<std::uint8_t>(caption[static_cast<std::size_t>(column - 1)]))
            << "column " << column;
        if (expected[column] != 0) {
            // Ties the two tables together: a column given a colour must hold a glyph, and below,
            // one without must be blank.
            EXPECT_NE(cell.code, 0x20) << "column " << column;
            EXPECT_EQ(cell.attribute, expected[column]) << "column " << column;
        } else {
            EXPECT_EQ(cell.code, 0x20) << "column " << column;
            // A space shows only its background, and both values have black there, so either looks
            // the same.
            EXPECT_TRUE(cell.attribute == 0x0F || cell.attribute == 0x0C) << "column " << column;
        }
    }
}

TEST(screen_images, panel_edges_shade_from_light_to_dark) {
    for (int row : {10, 20}) {
        // White on grey from a full block down to a light shade...
        EXPECT_EQ(cell_at(backdrop, 25, row).code, full_block) << row;
        EXPECT_EQ(cell_at(backdrop, 32, row).code, light_shade) << row;
        for (int column = 25; column <= 32; ++column) {
            EXPECT_EQ(cell_at(backdrop, column, row).attribute, 0x7F) << column << "," << row;
            // Column 25 starts the run and has no neighbour to compare. Equal densities are
            // allowed since eight columns share four levels, for instance 4 4 3 3 2 2 1 1.
            if (column > 25) {
                EXPECT_LE(glyph_density(cell_at(backdrop, column, row).code),
                          glyph_density(cell_at(backdrop, column - 1, row).code))
                    << column << "," << row;
            }
        }
        // ...and dark grey on grey from a light shade up to a full block.
        EXPECT_EQ(cell_at(backdrop, 43, row).code, light_shade) << row;
        EXPECT_EQ(cell_at(backdrop, 50, row).code, full_block) << row;
        for (int column = 43; column <= 50; ++column) {
            EXPECT_EQ(cell_at(backdrop, column, row).attribute, 0x78) << column << "," << row;
            if (column > 43) {
                EXPECT_GE(glyph_density(cell_at(backdrop, column, row).code),
                          glyph_density(cell_at(backdrop, column - 1, row).code))
                    << column << "," << row;
            }
        }
    }
}

TEST(screen_images, panel_walls_are_shaded_grey) {
    struct wall {
        int first_column, last_column;
        std::uint8_t shade_attribute;
    };
    for (const wall w : {wall{25, 26, 0x7F}, wall{49, 50, 0x78}}) {
        for (int row = 11; row <= 19; ++row) {
            for (int column = w.first_column; column <= w.last_column; ++column) {
                const screen_cell cell = cell_at(backdrop, column, row);
                const bool shade = cell.attribute == w.shade_attribute && glyph_density(cell.code) > 0;
                const bool grey_block = cell == screen_cell{full_block, 0x07};
                EXPECT_TRUE(shade || grey_block) << column << "," << row;
            }
        }
    }
}

TEST(screen_images, backdrop_row_9_holds_the_two_peaks) {
    for (int column = 1; column <= 80; ++column) {
        const screen_cell cell = cell_at(backdrop, column, 9);
        if (column == 10 || column == 53)
            EXPECT_EQ(cell, (screen_cell{lower_half, 0x04})) << column;
        else
            EXPECT_EQ(cell, (screen_cell{0x20, 0x08})) << column;
    }
}

TEST(screen_images, hills_fill_the_bottom_rows_but_not_column_80) {
    const std::set<int> hill_attributes = {0x04, 0x0C, 0x44, 0x4C};
    for (int row = 21; row <= 23; ++row) {
        for (int column = 1; column <= 79; ++column) {
            // These cells carry 0x08, which is no hill colour; fixed_runs covers them.
            if (row == 21 && column >= 24 && column <= 51) continue;  // the panel's shadow
            const screen_cell cell = cell_at(backdrop, column, row);
            EXPECT_NE(cell.code, 0x20) << column << "," << row;
            EXPECT_TRUE(hill_attributes.count(cell.attribute)) << column << "," << row;
        }
    }
    for (int row = 20; row <= 23; ++row) EXPECT_EQ(cell_at(backdrop, 80, row).code, 0x20) << row;
}

// Drawing through the console.

struct drawing_case {
    image picture;
    int rows_covered;       // full rows
    int cells_in_last_row;  // cells of the row below them
    int cursor_column, cursor_row;
    std::uint8_t attribute;  // current afterwards
};

// The cursor stops on the cell after the last one: 1,844 = 23 * 80 + 4 puts it at column 5 of row
// 24, and 1,600 = 20 * 80 has wrapped to column 1 of row 21.
const drawing_case drawings[] = {
    {title, 20, 0, 1, 21, 0x0C},     // 1,600 cells
    {backdrop, 23, 4, 5, 24, 0x0F},  // 1,844 cells
};

TEST(draw_screen_image, every_cell_lands_in_place_and_the_rest_keeps_the_cleared_blanks) {
    for (const drawing_case& c : drawings) {
        memory_console mc;
        set_text_attribute(0x1E);  // blue background: no image cell has it
        clear_screen();
        set_cursor_shape(cursor_shape::hidden);
        draw_screen_image(c.picture.bytes, c.picture.cells);
        int written = 0;
        // The walk covers the whole screen, past the picture's end, so a cell drawn too many is
        // caught as well as one missing.
        for (int row = 1; row <= screen_rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                const screen_cell shown = console.frame.cells[row - 1][column - 1];
                const int k = (row - 1) * screen_columns + (column - 1);
                if (k < c.picture.cells) {
                    ++written;
                    EXPECT_EQ(shown, cell_at(c.picture, column, row)) << c.picture.name << " " << column << "," << row;
                } else {
                    EXPECT_EQ(shown, (screen_cell{0x20, 0x1E})) << c.picture.name << " " << column << "," << row;
                }
            }
        }
        EXPECT_EQ(c.picture.cells, c.rows_covered * screen_columns + c.cells_in_last_row) << c.picture.name;
        EXPECT_EQ(written, c.picture.cells) << c.picture.name;
        EXPECT_EQ(console.frame.cursor_column, c.cursor_column) << c.picture.name;
        EXPECT_EQ(console.frame.cursor_row, c.cursor_row) << c.picture.name;
        EXPECT_EQ(console.attribute, c.attribute) << c.picture.name;
    }
}

TEST(draw_screen_image, text_after_the_title_is_on_black) {
    memory_console mc;
    set_text_attribute(0x4C);  // a coloured background left over from before
    clear_screen();
    draw_screen_image(title_image, title_image_cells);
    write_char('Q');
    // The Q takes 0x0C from the title's last cell, not the 0x4C set before the drawing.
    EXPECT_EQ(console.frame.cells[20][0], (screen_cell{'Q', 0x0C}));
    move_cursor(35, 23);
    // Only the foreground changes, 0x0C to 0x0F, so the prompt keeps the black background.
    set_text_colour(pc_colour::white);
    write_text("Press A Key");
    EXPECT_EQ(attribute_at(console.frame, 35, 23), 0x0F);
    EXPECT_EQ(attribute_at(console.frame, 34, 23), 0x4C);  // untouched blanks keep the old background
    EXPECT_EQ(attribute_at(console.frame, 1, 25), 0x4C);
}

TEST(draw_screen_image, menu_text_on_the_backdrop_is_on_black) {
    memory_console mc;
    clear_screen();
    draw_screen_image(menu_backdrop, menu_backdrop_cells);
    set_text_colour(pc_colour::dark_grey);
    move_cursor(29, 12);
    // The 19 characters fill columns 29 to 47 exactly, between the blank in column 28 and the
    // wall's full block in column 48.
    write_text("\xC4\xC4 Select Choice \xC4\xC4");
    EXPECT_EQ(console.attribute, 0x08);
    for (int column = 29; column <= 47; ++column) EXPECT_EQ(attribute_at(console.frame, column, 12), 0x08) << column;
    EXPECT_EQ(code_at(console.frame, 28, 12), 0x20);
    EXPECT_EQ(code_at(console.frame, 48, 12), full_block);
}

}  // namespace
