/*
 * Checks the screenshot tool from the font it reads to the files it leaves behind. The earlier
 * tests call the loader, the renderer, the frame joining and the recorder directly, on hand-made
 * fonts, frames and key scripts whose right results can be worked out. The last ones run the built
 * program through the shell and decode its PNG and GIF files with libpng and giflib. Cursor
 * positions and the text helpers count columns and rows from 1, while the cells array counts from
 * 0, so many expectations convert between the two.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font_file.h"
#include "gif_animation.h"
#include "png_writer.h"
#include "session_recorder.h"
#include "platform/vga/vga_render.h"
#include "support/memory_console.h"
#include "support/scratch_directory.h"
#include "support/vga_colours.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// ---- Font files ---------------------------------------------------------

// A pattern that differs between glyphs and between the rows of a glyph.
std::uint8_t pattern_row(int code, int row) { return static_cast<std::uint8_t>(code * 7 + row * 31 + 1); }

// Appends the value lowest byte first, whatever the byte order of the machine: 256 becomes 0, 1,
// 0, 0.
void append_32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A glyph takes bytes_per_glyph bytes, which is its height only while its rows fit in one byte.
// For wider glyphs the pattern simply runs on, up to row 31 for a glyph of 32 bytes.
void append_glyphs(std::vector<std::uint8_t>& bytes, int count, int bytes_per_glyph) {
    for (int code = 0; code < count; ++code) {
        for (int row = 0; row < bytes_per_glyph; ++row) bytes.push_back(pattern_row(code, row));
    }
}

// The number of glyphs present is not written into the header. The cut-short case can therefore
// pass 200 and get the very header of the full 256-glyph font, with fewer bytes behind it.
std::vector<std::uint8_t> psf1_font(std::uint8_t mode, int height, int glyphs_present) {
    std::vector<std::uint8_t> bytes = {0x36, 0x04, mode, static_cast<std::uint8_t>(height)};
    append_glyphs(bytes, glyphs_present, height);
    return bytes;
}

// Four bytes and seven 32-bit fields make 32 bytes, so header_size must be at least 32: the resize
// would cut fields off below that.
std::vector<std::uint8_t> psf2_font(std::uint32_t header_size, std::uint32_t count, std::uint32_t width,
                                    std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
    // Each row is rounded up to whole bytes: 8 pixels by 16 lines give 1 * 16 = 16 bytes, 9 pixels
    // give 2 * 16 = 32.
    const std::uint32_t bytes_per_glyph = (width + 7) / 8 * height;
    for (std::uint32_t field : {0u, header_size, 0u, count, bytes_per_glyph, height, width}) append_32(bytes, field);
    // With a header size of 40 this puts eight zero bytes between the fields and the glyphs, so a
    // loader that took the glyphs from a fixed offset of 32 would read the wrong rows.
    bytes.resize(header_size, 0);
    append_glyphs(bytes, static_cast<int>(count), static_cast<int>(bytes_per_glyph));
    return bytes;
}

// The assertions need a function that returns void, and a failing one leaves only this helper, not
// the test that called it.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes, bool gzipped) {
    if (gzipped) {
        gzFile file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
        gzclose(file);
    } else {
        // The stream is a temporary: it is closed at the end of this statement, so the bytes are
        // in the file before the loader opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// A case with loads set must carry glyphs made by pattern_row, since the test compares the loaded
// font with that pattern.
struct font_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool gzipped;
    bool loads;
};

// GoogleTest finds this by the argument's type and prints the name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const font_case& c, std::ostream* out) { *out << c.name; }

class font_file_test : public testing::TestWithParam<font_case> {};

TEST_P(font_file_test, reads_the_first_256_glyphs_of_an_8x16_font_and_refuses_others) {
    scratch_directory dir;
    const fs::path path = fs::path(dir.path()) / "font.psf";
    write_file(path, GetParam().bytes, GetParam().gzipped);
    // The font is static and so shared by all the cases. It is cleared each time, or glyphs left
    // by an earlier case could make a loader that stores nothing pass.
    static vga_font font;
    std::memset(&font, 0, sizeof font);
    std::string error;
    ASSERT_EQ(load_vga_font(path.string(), font, error), GetParam().loads) << error;
    if (!GetParam().loads) {
        // A refusal has to name the file, and the glyphs are not looked at after one.
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        return;
    }
    for (int code = 0; code < glyph_count; ++code) {
        for (int row = 0; row < glyph_height; ++row)
            ASSERT_EQ(font.glyphs[code][row], pattern_row(code, row)) << "code " << code << " row " << row;
    }
}

// The file of 5000 equal bytes is longer than a whole font (4 + 256 * 16 = 4100 bytes in the first
// format, 4128 in the second), so its length alone does not give it away. The case names become
// parts of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(font_files, font_file_test,
                         testing::Values(font_case{"psf1", psf1_font(0x00, 16, 256), false, true},
                                         font_case{"psf1_gzip_512_glyphs", psf1_font(0x03, 16, 512), true, true},
                                         font_case{"psf2_gzip", psf2_font(32, 256, 8, 16), true, true},
                                         font_case{"psf2_longer_header", psf2_font(40, 512, 8, 16), false, true},
                                         font_case{"psf1_8_lines", psf1_font(0x00, 8, 256), true, false},
                                         font_case{"psf1_cut_short", psf1_font(0x00, 16, 200), true, false},
                                         font_case{"psf2_9_pixels_wide", psf2_font(32, 256, 9, 16), true, false},
                                         font_case{"psf2_128_glyphs", psf2_font(32, 128, 8, 16), true, false},
                                         font_case{"not_a_font", std::vector<std::uint8_t>(5000, 0x20), true, false}),
                         [](const testing::TestParamInfo<font_case>& test) { return std::string(test.param.name); });

TEST(font_file, missing_file_is_reported) {
    static vga_font font;
    std::string error;
    EXPECT_FALSE(load_vga_font("/nonexistent/default8x16.psf.gz", font, error));
    EXPECT_NE(error.find("/nonexistent/default8x16.psf.gz"), std::string::npos) << error;
}

// The reason for this font: it has the shades and both half blocks.
TEST(font_file, system_font_has_the_block_graphics) {
    static vga_font font;
    std::string error;
    ASSERT_TRUE(load_vga_font(SYSTEM_VGA_FONT, font, error)) << error;
    // Compares whole glyphs: one byte for each of the glyph_height rows.
    const auto same = [](const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, glyph_height) == 0; };
    EXPECT_FALSE(same(font.glyphs[0xB0], font.glyphs[0xB1]));
    EXPECT_FALSE(same(font.glyphs[0xB1], font.glyphs[0xB2]));
    EXPECT_FALSE(same(font.glyphs[0xB0], font.glyphs[0x20]));
    // In every row the two half blocks together must fill the cell and must share no pixel. That
    // alone would also hold if the two were exchanged; the checks of the first and last row after
    // the loop settle which one is the upper half.
    for (int row = 0; row < glyph_height; ++row) {
        EXPECT_EQ(font.glyphs[0xDB][row], 0xFF) << row;
        EXPECT_EQ(font.glyphs[0xDC][row] | font.glyphs[0xDF][row], 0xFF) << row;
        EXPECT_EQ(font.glyphs[0xDC][row] & font.glyphs[0xDF][row], 0x00) << row;
    }
    EXPECT_EQ(font.glyphs[0xDF][0], 0xFF);
    EXPECT_EQ(font.glyphs[0xDC][glyph_height - 1], 0xFF);
}

// ---- Rendering ----------------------------------------------------------

// Glyph 0x20 is empty; every other code's rows are all set except where the
// code's number says otherwise (low bit clear on odd rows of 0xC5).
struct render_fixture : testing::Test {
    // Runs before each test and fills the shared font afresh, so no test depends on what another
    // did to it.
    void SetUp() override {
        for (int code = 0; code < glyph_count; ++code) {
            for (int row = 0; row < glyph_height; ++row) font.glyphs[code][row] = code == 0x20 ? 0x00 : 0xFF;
        }
        for (int row = 1; row < glyph_height; row += 2) font.glyphs[0xC5][row] = 0xFE;
    }
    static inline vga_font font;
    // GoogleTest makes a new fixture object for each test, so the image starts out new every time,
    // unlike the static font.
    indexed_image image;
};

// Foreground from bits 0-3, background from bits 4-6; bit 7 is the blink bit.
TEST_F(render_fixture, cells_take_their_colours_from_the_attribute) {
    screen_frame frame = blank_frame();
    for (int attribute = 0; attribute < 256; ++attribute) {
        // The 256 attributes take rows 0 to 3 (255 falls on row 3, column 15), so the second set,
        // four rows further down, does not overlap the first.
        const int column = attribute % 80, row = attribute / 80;
        frame.cells[row][column] = {0xDB, static_cast<std::uint8_t>(attribute)};
        frame.cells[row + 4][column] = {0x20, static_cast<std::uint8_t>(attribute)};
    }
    render_vga_frame(frame, font, image);
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int left = attribute % 80 * 9, top = attribute / 80 * 16;
        // The full block shows the foreground and the empty glyph the background, read at a pixel
        // well inside the cell. Attribute 0xCE (206) stands in column 46 of row 2 and must give 14
        // and, with its top bit dropped, 4.
        EXPECT_EQ(image.at(left + 3, top + 5), attribute & 0x0F) << attribute;
        EXPECT_EQ(image.at(left + 3, top + 5 + 4 * 16), (attribute >> 4) & 0x07) << attribute;
    }
}

// Cell (column, row) covers pixels 9 (column - 1) .. 9 column - 1 across and
// 16 (row - 1) .. 16 row - 1 down; only the line-drawing codes reach into the
// ninth pixel column, and only where their eighth pixel is set.
TEST_F(render_fixture, ninth_column_repeats_the_eighth_only_for_line_drawing_codes) {
    struct ninth_case {
        std::uint8_t code;
        bool repeated;
    };
    // The pairs 0xBF and 0xC0, 0xDF and 0xE0 lie on either side of the range's two ends. All these
    // glyphs are full, so the code alone decides whether the ninth pixel is set.
    const ninth_case cases[] = {{0x41, false}, {0xB2, false}, {0xBF, false}, {0xC0, true},  {0xC4, true},
                                {0xDB, true},  {0xDC, true},  {0xDF, true},  {0xE0, false}, {0xFA, false}};
    for (const ninth_case& c : cases) {
        screen_frame frame = blank_frame();
        frame.cells[24][79] = {c.code, 0x4E};  // yellow on red, bottom right
        render_vga_frame(frame, font, image);
        for (int y = 384; y < 400; ++y) {
            for (int x = 711; x < 719; ++x) ASSERT_EQ(image.at(x, y), 14) << int(c.code) << " " << x << "," << y;
            EXPECT_EQ(image.at(719, y), c.repeated ? 14 : 4) << "code " << int(c.code) << " line " << y;
            // Pixel 710 is the ninth column of the neighbouring cell; a cell drawn one pixel too
            // far to the left would colour it.
            EXPECT_EQ(image.at(710, y), 0) << "the cell to the left stays black";
        }
    }
    screen_frame frame = blank_frame();
    frame.cells[0][0] = {0xC5, 0x0F};
    render_vga_frame(frame, font, image);
    // Even rows of 0xC5 are 0xFF and odd ones 0xFE, so the ninth pixel must follow the lowest bit
    // row by row, not the code only.
    for (int line = 0; line < 16; ++line) EXPECT_EQ(image.at(8, line), line % 2 == 0 ? 15 : 0) << line;
}

TEST_F(render_fixture, visible_cursor_underlines_its_cell_in_the_foreground) {
    for (const bool visible : {true, false}) {
        screen_frame frame = blank_frame();
        frame.cells[6][39] = {0x20, 0x1B};  // light cyan on blue, empty glyph
        // Column 40 and row 7 name the cell that the array holds at [6][39]; it covers pixels 351
        // to 359 across and 96 to 111 down.
        frame.cursor_column = 40;
        frame.cursor_row = 7;
        frame.cursor_visible = visible;
        render_vga_frame(frame, font, image);
        for (int line = 0; line < 16; ++line) {
            // The cursor is the last two lines of the cell, 110 and 111 in the picture, across all
            // nine pixels. The glyph is empty, so any foreground pixel here comes from the cursor.
            const bool underlined = visible && line >= 14;
            for (int x = 351; x < 360; ++x) ASSERT_EQ(image.at(x, 96 + line), underlined ? 11 : 1) << line;
        }
        EXPECT_EQ(image.at(350, 96 + 15), 0);
        EXPECT_EQ(image.at(360, 96 + 15), 0);
    }
}

// A display that redraws only the cells that changed (the page's) must end
// with the picture a whole render gives, the cursor moving and hiding too.
TEST_F(render_fixture, redrawing_the_changed_cells_gives_the_whole_render) {
    screen_frame frame = blank_frame();
    frame.cursor_visible = true;
    frame.cursor_column = 80;
    frame.cursor_row = 25;
    render_vga_frame(frame, font, image);
    screen_frame next = frame;
    next.cells[0][0] = {0xC5, 0x1E};
    next.cells[24][79] = {0xDB, 0x4C};
    next.cursor_column = 2;
    next.cursor_row = 1;
    // The cells to redraw are those with new contents, the one the cursor enters and the one it
    // leaves. Without (80, 25) the old underline would stay in the picture; without (2, 1) the new
    // one would not appear.
    const struct { int column, row; } changed[] = {{1, 1}, {2, 1}, {80, 25}};
    for (const auto& cell : changed) render_cell(next, cell.column, cell.row, font, image);
    indexed_image whole;
    render_vga_frame(next, font, whole);
    EXPECT_EQ(image.pixels, whole.pixels);

    next.cursor_visible = false;
    // Hiding the cursor changes no cell's contents, yet its cell must be drawn again to remove the
    // underline.
    render_cell(next, 2, 1, font, image);
    render_vga_frame(next, font, whole);
    EXPECT_EQ(image.pixels, whole.pixels);
}

// ---- Animation timing ---------------------------------------------------

screen_frame frame_with(std::uint8_t code) {
    // One differing cell is enough to make two frames different pictures, and its code tells
    // afterwards which frame was kept.
    screen_frame frame = blank_frame();
    frame.cells[0][0].code = code;
    return frame;
}

// The two lists use different units: 200 in the timeline is 20 in the expected frames.
struct timing_case {
    const char* name;
    std::vector<std::pair<char, int>> timeline;  // picture, milliseconds
    std::vector<std::pair<char, int>> expected;  // picture, centiseconds
};

void PrintTo(const timing_case& c, std::ostream* out) { *out << c.name; }

class gif_timing_test : public testing::TestWithParam<timing_case> {};

TEST_P(gif_timing_test, frames_are_joined_and_the_total_is_kept) {
    std::vector<shown_frame> timeline;
    for (const auto& [picture, milliseconds] : GetParam().timeline)
        timeline.push_back({frame_with(static_cast<std::uint8_t>(picture)), std::chrono::milliseconds{milliseconds}});
    const std::vector<gif_frame> frames = gif_frames_of(timeline);
    // The sizes must agree before the loop, which uses the index of one list in the other.
    ASSERT_EQ(frames.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].frame.cells[0][0].code, GetParam().expected[i].first) << "frame " << i;
        EXPECT_EQ(frames[i].delay.count(), GetParam().expected[i].second) << "frame " << i;
    }
}

// In the second case A and B together reach 20 ms and show B for 2; C is still too short alone and
// joins D, 210 ms or 21. In the third the running totals round to 2, 5, 8 and 10, and their
// differences are the delays 2, 3, 3, 2. A short last frame has no next one to join, so it stays
// with 1. In the last case both groups end on B, 2 each, and become one frame of 4.
INSTANTIATE_TEST_SUITE_P(
    timelines, gif_timing_test,
    testing::Values(timing_case{"same_picture_joined", {{'A', 10}, {'A', 200}, {'B', 200}}, {{'A', 21}, {'B', 20}}},
                    timing_case{"short_frames_show_the_last_of_their_group",
                                {{'A', 10}, {'B', 10}, {'C', 10}, {'D', 200}},
                                {{'B', 2}, {'D', 21}}},
                    // Running totals 2.5, 5, 7.5 and 10 hundredths; halves round to even.
                    timing_case{"rounding_keeps_the_sum",
                                {{'A', 25}, {'B', 25}, {'C', 25}, {'D', 25}},
                                {{'A', 2}, {'B', 3}, {'C', 3}, {'D', 2}}},
                    timing_case{"short_last_frame_kept", {{'A', 200}, {'B', 10}}, {{'A', 20}, {'B', 1}}},
                    timing_case{
                        "groups_that_end_alike_joined", {{'A', 10}, {'B', 10}, {'A', 10}, {'B', 10}}, {{'B', 4}}}),
    [](const testing::TestParamInfo<timing_case>& test) { return std::string(test.param.name); });

TEST(gif_timing, cursor_position_counts_only_when_the_cursor_shows) {
    screen_frame a = blank_frame(), b = blank_frame();
    b.cursor_column = 5;
    EXPECT_TRUE(same_picture(a, b));
    // Both cursors are switched on together, so that their position remains the only difference.
    a.cursor_visible = b.cursor_visible = true;
    EXPECT_FALSE(same_picture(a, b));
}

// ---- Recording a session ------------------------------------------------

std::string text_at(const screen_frame& frame, int column, int row, std::size_t length) {
    std::string text;
    // Takes column and row counted from 1, as on the screen, and turns the codes into characters
    // unchanged, which suits the plain ASCII texts compared here.
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>(frame.cells[row - 1][static_cast<std::size_t>(column - 1) + i].code);
    return text;
}

// Counts exact matches only, so a test can tell its key presses apart as long as their holds
// differ from each other and from the program's own pauses.
int count_holds(const session_record& record, std::chrono::milliseconds duration) {
    int count = 0;
    for (const shown_frame& shown : record.timeline) count += shown.shown == duration ? 1 : 0;
    return count;
}

// Title, one Down arrow in the menu, quit: the snapshots are the screens as
// their keys are read, every key press stands for its hold (an extended key's
// two codes once), and the program ends through the closing screen.
TEST(session_recording, takes_snapshots_at_keys_and_records_holds_until_the_program_ends) {
    using namespace std::string_view_literals;
    // The three holds and the pace are all different, so that count_holds can find each one. The
    // arrow needs the sv literal: its first character is zero, and a plain C string would end
    // there and be empty.
    const key_step script[] = {
        {.keys = " ", .hold = 1500ms, .snapshot = "title"},
        {.keys = "\0\x50"sv, .hold = 700ms, .pace = 300ms, .snapshot = "menu"},
        {.keys = "q", .hold = 900ms},
    };
    session_record record;
    std::string error;
    ASSERT_TRUE(record_session(script, record, error)) << error;
    EXPECT_EQ(record.exit_status, 0);
    // The checks below index both snapshots, so the test must stop here when there are fewer.
    ASSERT_EQ(record.snapshots.size(), 2u);
    EXPECT_EQ(record.snapshots[0].name, "title");
    EXPECT_EQ(text_at(record.snapshots[0].frame, 34, 23, 11), "Press A Key");
    EXPECT_EQ(record.snapshots[1].name, "menu");
    EXPECT_EQ(text_at(record.snapshots[1].frame, 32, 13, 12), "Ansi  Artist");
    // Row 13, column 32 is the A of the text above; the low four bits of its attribute are the
    // foreground colour.
    EXPECT_EQ(record.snapshots[1].frame.cells[12][31].attribute & 0x0F, 11) << "the first role is marked";
    EXPECT_EQ(count_holds(record, 1500ms), 1);
    EXPECT_EQ(count_holds(record, 700ms), 1);
    EXPECT_EQ(count_holds(record, 300ms), 0) << "the scan code is not a key press of its own";
    EXPECT_EQ(count_holds(record, 900ms), 1);
    EXPECT_GT(count_holds(record, 10ms), 10) << "the program's own pauses";
    // No step of this script sets animation_ends, so the animation covers the whole timeline.
    EXPECT_EQ(record.animation_length, record.timeline.size());
    EXPECT_EQ(text_at(record.final_frame, 26, 2, 27), "Quarn Application Generator");
    EXPECT_TRUE(record.final_frame.cursor_visible);
}

TEST(session_recording, script_that_ends_before_the_program_is_reported) {
    // The one key leaves the title screen; the program then asks for a key the script does not
    // have, and recording must fail with a reason instead of waiting.
    const key_step script[] = {{.keys = " ", .hold = 100ms}};
    session_record record;
    std::string error;
    EXPECT_FALSE(record_session(script, record, error));
    EXPECT_NE(error.find("more keys"), std::string::npos) << error;
}

// ---- The tool itself ----------------------------------------------------

struct decoded_png {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // The pixels lie row after row, three bytes each, without padding: in a picture 720 wide, (3,
    // 5) starts at byte (5 * 720 + 3) * 3 = 10809. The result is 0xRRGGBB, the form vga_rgb is
    // compared in. There is no range check, so the coordinates must lie within the picture.
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* pixel = &rgb[static_cast<std::size_t>((y * static_cast<int>(width) + x) * 3)];
        return static_cast<std::uint32_t>(pixel[0]) << 16 | static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[2];
    }
};

bool decode_png(const fs::path& path, decoded_png& decoded) {
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    // The format must be chosen before PNG_IMAGE_SIZE is used, as the buffer's size depends on it.
    // Asking for RGB makes libpng turn the palette indices into colours.
    image.format = PNG_FORMAT_RGB;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
}

// The arguments go through the shell, so callers quote their paths. The result is the exit status,
// or -1 when the command did not end by exiting, which no test takes for success.
int run_tool(const std::string& arguments) {
    const std::string command = std::string(SCREENSHOT_PROGRAM) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// These repeat the snapshot names in the script and closing_snapshot; a picture renamed there must
// be renamed here too.
const char* const tool_pictures[] = {"title-screen.png", "role-menu.png", "form.png", "closing-screen.png"};

// Runs the tool once for all the tests of its output.
class screenshot_tool : public testing::Test {
protected:
    // The outcome is only stored here, and each test asserts the status itself before it reads any
    // file.
    static void SetUpTestSuite() {
        output = new scratch_directory;
        status = run_tool("--output '" + output->path() + "'");
        std::string error;
        font_loaded = load_vga_font(SYSTEM_VGA_FONT, font, error);
    }
    static void TearDownTestSuite() { delete output; }
    // A pointer, so that the directory is made just before the run and deleted after the suite's
    // last test, not at the program's start and end.
    static inline scratch_directory* output = nullptr;
    static inline int status = -1;
    static inline vga_font font;
    static inline bool font_loaded = false;
};

// The expected pixels of one cell: the glyph's rows in the foreground over
// the background; the ninth column given as a flag.
void expect_cell(const decoded_png& png, int column, int row, const std::uint8_t* glyph, std::uint32_t foreground,
                 std::uint32_t background, bool ninth_repeated) {
    // Cell (3, 20) starts at pixel (18, 304).
    const int left = (column - 1) * 9, top = (row - 1) * 16;
    for (int line = 0; line < 16; ++line) {
        for (int x = 0; x < 8; ++x) {
            // The highest bit of a glyph row is its leftmost pixel.
            const bool set = (glyph[line] & (0x80 >> x)) != 0;
            ASSERT_EQ(png.at(left + x, top + line), set ? foreground : background)
                << "cell " << column << "," << row << " pixel " << x << "," << line;
        }
        const bool ninth_set = ninth_repeated && (glyph[line] & 0x01) != 0;
        ASSERT_EQ(png.at(left + 8, top + line), ninth_set ? foreground : background)
            << "cell " << column << "," << row << " ninth pixel, line " << line;
    }
}

// Each PC colour comes out of the picture as the VGA shows it.
TEST_F(render_fixture, pictures_show_the_vga_colours) {
    screen_frame frame = blank_frame();
    // Attributes 0 to 15 have a black background, and the fixture's 0xDB is full, so each cell is
    // one plain colour.
    for (int colour = 0; colour < 16; ++colour) frame.cells[0][colour] = {0xDB, static_cast<std::uint8_t>(colour)};
    render_vga_frame(frame, font, image);
    const scratch_directory dir;
    const std::string path = dir.file_path("colours.png");
    std::string error;
    ASSERT_TRUE(write_png(path, image, error)) << error;
    decoded_png png;
    ASSERT_TRUE(decode_png(path, png));
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(png.at(colour * 9 + 3, 5), vga_rgb[colour]) << "colour " << colour;
}

TEST_F(screenshot_tool, writes_every_picture_at_the_size_of_the_text_mode) {
    ASSERT_EQ(status, 0);
    for (const char* name : tool_pictures) {
        decoded_png png;
        ASSERT_TRUE(decode_png(fs::path(output->path()) / name, png)) << name;
        // 80 columns of 9 pixels and 25 rows of 16 lines.
        EXPECT_EQ(png.width, 720u) << name;
        EXPECT_EQ(png.height, 400u) << name;
    }
}

TEST_F(screenshot_tool, title_screen_shows_the_caption_and_the_glowing_prompt) {
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(font_loaded);
    decoded_png png;
    ASSERT_TRUE(decode_png(fs::path(output->path()) / "title-screen.png", png));
    // The size is asserted first because the pixel checks below index the picture without a range
    // check.
    ASSERT_EQ(png.width, 720u);
    ASSERT_EQ(png.height, 400u);
    // 'A' and the horizontal line as the VGA font draws them.
    const std::uint8_t letter_a[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                       0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    const std::uint8_t horizontal_line[16] = {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint32_t black = vga_rgb[0];
    // Returns a reference to the glyph's rows in the static font, which needs no capture. The cast
    // keeps a character above 127 from becoming a negative index.
    const auto glyph = [](char letter) -> const auto& { return font.glyphs[static_cast<unsigned char>(letter)]; };
    // The caption row: a red line, the white A of APPLICATION, a light red I.
    expect_cell(png, 3, 20, horizontal_line, vga_rgb[4], black, true);
    expect_cell(png, 8, 20, horizontal_line, vga_rgb[15], black, true);
    // The letter A is held against the bytes written out above, not against the loaded font, so a
    // fault common to the loader in the tool and in this test would still show.
    expect_cell(png, 11, 20, letter_a, vga_rgb[15], black, false);
    expect_cell(png, 19, 20, glyph('I'), vga_rgb[12], black, false);
    // "Press A Key": the three layers in dark grey, light grey and white.
    expect_cell(png, 34, 23, glyph('P'), vga_rgb[8], black, false);
    expect_cell(png, 35, 23, glyph('r'), vga_rgb[7], black, false);
    expect_cell(png, 36, 23, glyph('e'), vga_rgb[15], black, false);
    expect_cell(png, 40, 23, letter_a, vga_rgb[15], black, false);
    expect_cell(png, 44, 23, glyph('y'), vga_rgb[8], black, false);
    // Rows 1-3 are blank, and the cursor is hidden.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 720; ++x) ASSERT_EQ(png.at(x, y), black) << x << "," << y;
    }
}

// The animation begins with the title screen: its first frame that stands a
// second or more (the wait for a key) is the title screen picture.
TEST_F(screenshot_tool, animation_is_an_endless_loop_starting_at_the_title_screen) {
    ASSERT_EQ(status, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName((fs::path(output->path()) / "animation.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 720);
    EXPECT_EQ(gif->SHeight, 400);
    ASSERT_GT(gif->ImageCount, 20);

    // The repeat is asked for by an application block named NETSCAPE2.0, which giflib keeps with
    // the extensions of the image that follows it, here the first.
    bool loops = false;
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = first.ExtensionBlocks[i];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
            loops = true;
    }
    EXPECT_TRUE(loops);
    EXPECT_EQ(first.ImageDesc.Width, 720);
    EXPECT_EQ(first.ImageDesc.Height, 400);

    decoded_png title;
    ASSERT_TRUE(decode_png(fs::path(output->path()) / "title-screen.png", title));
    // A GIF image may cover only part of the screen, so the images are laid over one another here.
    // The canvas then holds the full picture at each step, also after images that are skipped
    // below.
    std::vector<std::uint8_t> canvas(720 * 400);
    bool compared = false;
    for (int i = 0; i < gif->ImageCount && !compared; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& area = image.ImageDesc;
        // The area must lie inside the canvas, or the row copies below would write past it.
        ASSERT_LE(area.Left + area.Width, 720);
        ASSERT_LE(area.Top + area.Height, 400);
        for (int y = 0; y < area.Height; ++y) {
            std::memcpy(&canvas[static_cast<std::size_t>((area.Top + y) * 720 + area.Left)],
                        &image.RasterBits[static_cast<std::size_t>(y * area.Width)],
                        static_cast<std::size_t>(area.Width));
        }
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_GE(control.DelayTime, 1);
        // Delays are in hundredths of a second, so 100 is one second. Shorter images have already
        // been drawn on the canvas and need no comparison.
        if (control.DelayTime < 100) continue;
        const ColorMapObject* map = gif->SColorMap;
        ASSERT_NE(map, nullptr);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 720; ++x) {
                const GifColorType& colour = map->Colors[canvas[static_cast<std::size_t>(y * 720 + x)]];
                const std::uint32_t rgb = static_cast<std::uint32_t>(colour.Red) << 16 |
                                          static_cast<std::uint32_t>(colour.Green) << 8 | colour.Blue;
                // Colours are compared, not palette indices, as the PNG was decoded to RGB.
                ASSERT_EQ(rgb, title.at(x, y)) << "frame " << i << " pixel " << x << "," << y;
            }
        }
        compared = true;
    }
    // Without this a GIF in which no image stands for a second would pass with nothing compared.
    EXPECT_TRUE(compared);
    DGifCloseFile(gif, &error);
}

TEST(screenshot_tool_font, missing_font_stops_the_tool_before_anything_is_written) {
    scratch_directory dir;
    // Status 1 is the failed font; wrong options would give 2. The tool loads the font before it
    // records the session or writes a picture, so the directory must still be empty.
    EXPECT_EQ(run_tool("--font /nonexistent/font.psf.gz --output '" + dir.path() + "'"), 1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
}  // namespace
