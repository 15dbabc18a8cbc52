// The line's renderer under each policy, read back by a terminal emulator
// library (libvterm; a code-page-437 line is read as a CP437 terminal reads
// it, each glyph byte as its character): every frame of a sequence must
// show exactly, cell for cell, and the frames that call for an erase must
// get the one the policy takes, and none it does not.
#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/line/line_policies.h"
#include "platform/pc_codes/cp437_glyphs.h"
#include "support/memory_console.h"
#include "support/vga_colours.h"

namespace {

// The ANSI palette index of each PC colour in 16-colour mode.
constexpr int ansi_index[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// A CP437 terminal's reading of the line: control sequences as they are,
// every byte from 0x20 up the glyph of that code.
std::string cp437_as_utf8(const std::string& bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            std::size_t end = at + 2;
            while (end < bytes.size() && (static_cast<std::uint8_t>(bytes[end]) < 0x40 || bytes[end] == 0x7F)) ++end;
            out.append(bytes, at, end - at + 1);
            at = end;
        } else if (byte < 0x20) {
            out += static_cast<char>(byte);
        } else {
            out += cp437_utf8(byte);
        }
    }
    return out;
}

class emulated_line {
public:
    explicit emulated_line(const line_policy& policy)
        : policy_(policy), terminal_(vterm_new(screen_rows, screen_columns)) {
        vterm_set_utf8(terminal_, 1);
        screen_ = vterm_obtain_screen(terminal_);
        callbacks_.sb_pushline = &emulated_line::push_line;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~emulated_line() { vterm_free(terminal_); }
    emulated_line(const emulated_line&) = delete;
    emulated_line& operator=(const emulated_line&) = delete;

    void feed(const std::string& bytes) {
        const std::string read = policy_.encoding == glyph_encoding::cp437 ? cp437_as_utf8(bytes) : bytes;
        vterm_input_write(terminal_, read.data(), read.size());
    }
    VTermScreenCell cell(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    int lines_scrolled_off = 0;

private:
    static int push_line(int, const VTermScreenCell*, void* user) {
        ++static_cast<emulated_line*>(user)->lines_scrolled_off;
        return 1;
    }
    line_policy policy_;
    VTerm* terminal_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

// What a cell of the frame must look like on the line.
char32_t wanted_glyph(const line_policy& policy, std::uint8_t code) {
    const std::uint8_t sent = policy.encoding == glyph_encoding::cp437 ? bbs_glyph(code) : code;
    return sent == 0 || sent == 0x20 ? U' ' : cp437_to_unicode(sent);
}

testing::AssertionResult colour_is(const line_policy& policy, const VTermScreenCell& shown, int pc_colour,
                                   bool background) {
    const VTermColor& colour = background ? shown.bg : shown.fg;
    if (policy.colours == colour_mode::truecolor) {
        if (!VTERM_COLOR_IS_RGB(&colour)) return testing::AssertionFailure() << "not red, green and blue";
        const std::uint32_t rgb = rgb_value(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
        if (rgb != vga_rgb[pc_colour]) return testing::AssertionFailure() << std::hex << rgb;
        return testing::AssertionSuccess();
    }
    // An ANSI-BBS terminal's own colours, after SGR 0, are light grey on black.
    const bool own = background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
    const int index = own && policy.reset_is_grey_on_black ? (background ? 0 : 7) : colour.indexed.idx;
    if (!VTERM_COLOR_IS_INDEXED(&colour) && !(own && policy.reset_is_grey_on_black))
        return testing::AssertionFailure() << "not an indexed colour";
    if (policy.colours == colour_mode::ansi16 || background) {
        if (index != ansi_index[pc_colour]) return testing::AssertionFailure() << index;
        return testing::AssertionSuccess();
    }
    // Bold for bright: the dark colour's index, and bold.
    if (index != ansi_index[pc_colour & 7] || (shown.attrs.bold != 0) != (pc_colour >= 8))
        return testing::AssertionFailure() << index << (shown.attrs.bold ? " bold" : "");
    return testing::AssertionSuccess();
}

// The line shows the frame: every glyph, and each colour its glyph shows;
// the bottom-right cell only where it may be written.
testing::AssertionResult shows(const emulated_line& line, const line_policy& policy, const screen_frame& frame) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            if (!policy.last_cell && row == screen_rows && column == screen_columns) continue;
            const screen_cell wanted = frame.cells[row - 1][column - 1];
            const VTermScreenCell shown = line.cell(column, row);
            const char32_t glyph = shown.chars[0] == 0 ? U' ' : shown.chars[0];
            const std::uint8_t sent = policy.encoding == glyph_encoding::cp437 ? bbs_glyph(wanted.code) : wanted.code;
            auto where = [&] { return " at column " + std::to_string(column) + ", row " + std::to_string(row); };
            if (glyph != wanted_glyph(policy, wanted.code))
                return testing::AssertionFailure() << "glyph U+" << std::hex << int(glyph) << where();
            if (sent != 0 && sent != 0x20 && sent != 0xFF) {
                if (const auto result = colour_is(policy, shown, wanted.attribute & 0x0F, false); !result)
                    return testing::AssertionFailure() << "foreground " << result.message() << where();
            }
            if (sent != 0xDB) {
                if (const auto result = colour_is(policy, shown, (wanted.attribute >> 4) & 7, true); !result)
                    return testing::AssertionFailure() << "background " << result.message() << where();
            }
        }
    }
    return testing::AssertionSuccess();
}

// The final bytes of the erases and repeats the bytes hold.
std::string erases_used(const std::string& bytes) {
    static const std::regex control(R"(\x1b\[[0-9;]*([JKXb]))");
    std::string finals;
    for (std::sregex_iterator at(bytes.begin(), bytes.end(), control), end; at != end; ++at) {
        const char final_byte = (*at)[1].str()[0];
        if (finals.find(final_byte) == std::string::npos) finals += final_byte;
    }
    return finals;
}

struct named_policy {
    const char* name;
    line_policy policy;
};

line_policy with(line_policy policy, void (*change)(line_policy&)) {
    change(policy);
    return policy;
}

const named_policy policies[] = {
    {"xterm_16_colours", xterm_policy()},
    {"xterm_truecolour", xterm_policy(colour_mode::truecolor)},
    {"xterm_no_erases",
     with(xterm_policy(), [](line_policy& p) { p.erase_in_colour = p.erase_characters = p.repeat = false; })},
    {"linux_console", with(xterm_policy(),
                           [](line_policy& p) {
                               p.repeat = false;
                               p.cursor_shape = false;
                           })},
    {"ansi_bbs", ansi_bbs_policy},
    {"cterm", with(ansi_bbs_policy, [](line_policy& p) { p.erase_characters = p.repeat = true; })},
    {"utf8_caller", with(ansi_bbs_policy, [](line_policy& p) { p.encoding = glyph_encoding::utf8; })},
    {"cp437_last_cell", with(ansi_bbs_policy,
                             [](line_policy& p) {
                                 p.last_cell = true;
                                 p.autowrap_control = true;
                             })},
};

screen_frame filled(std::uint8_t code, std::uint8_t attribute) {
    screen_frame frame = blank_frame(attribute);
    for (auto& row : frame.cells) {
        for (screen_cell& cell : row) cell.code = code;
    }
    return frame;
}

void put_text(screen_frame& frame, int column, int row, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        frame.cells[row - 1][column - 1 + static_cast<int>(i)] = {static_cast<std::uint8_t>(text[i]), attribute};
    }
}

// Frames one after the other, and the erase the last one calls for (its
// final byte: J, K, X or b; none for a sequence that is about showing right).
struct frame_case {
    const char* name;
    std::vector<screen_frame> frames;
    char erase;
};

std::vector<frame_case> frame_cases() {
    std::vector<frame_case> cases;
    {
        screen_frame menu = filled(' ', 0x1F);
        put_text(menu, 30, 10, "The menu, white on blue", 0x1F);
        screen_frame form = filled(' ', 0x4E);
        put_text(form, 5, 3, "A form in yellow on red", 0x4E);
        cases.push_back({"the_whole_screen_in_another_colour", {menu, form}, 'J'});
    }
    {
        screen_frame before = blank_frame();
        for (int row = 1; row <= screen_rows; ++row) put_text(before, 1, row, std::string(60, 'x'), 0x1F);
        screen_frame after = before;
        for (int column = 11; column <= screen_columns; ++column) after.cells[4][column - 1] = {' ', 0x10};
        cases.push_back({"a_row_shortened", {before, after}, 'K'});
    }
    {
        screen_frame before = filled('y', 0x2F);
        screen_frame after = before;
        for (int column = 11; column <= 60; ++column) after.cells[6][column - 1] = {' ', 0x20};
        cases.push_back({"blanks_in_the_middle_of_a_row", {before, after}, 'X'});
    }
    {
        screen_frame before = blank_frame();
        put_text(before, 1, 12, "some text on the screen", 0x07);
        screen_frame after = before;
        for (int column = 5; column <= 70; ++column) after.cells[2][column - 1] = {0xCD, 0x0B};
        cases.push_back({"a_line_of_one_glyph", {before, after}, 'b'});
    }
    {
        // The bottom-right cell in the erase's colour, and in another.
        screen_frame title = filled(0xB1, 0x1E);
        screen_frame blue = filled(' ', 0x17);
        screen_frame black_corner = blue;
        black_corner.cells[24][79] = {' ', 0x07};
        cases.push_back({"the_bottom_right_cell", {title, blue, black_corner, title}, 0});
    }
    {
        std::mt19937 random(30);
        std::vector<screen_frame> frames;
        screen_frame frame = blank_frame();
        std::uniform_int_distribution<int> column(1, 80), row(1, 25), code(0, 255), attribute(0, 0x7F), length(1, 80);
        for (int step = 0; step < 60; ++step) {
            // Runs of one cell (blanks, glyphs) and single cells, as screens have them.
            const screen_cell cell = {static_cast<std::uint8_t>(step % 3 == 0 ? ' ' : code(random)),
                                      static_cast<std::uint8_t>(attribute(random))};
            const int at_row = row(random), from = column(random);
            for (int c = from; c <= std::min(80, from + length(random)); ++c) frame.cells[at_row - 1][c - 1] = cell;
            for (int i = 0; i < 5; ++i) {
                frame.cells[row(random) - 1][column(random) - 1] = {static_cast<std::uint8_t>(code(random)),
                                                                    static_cast<std::uint8_t>(attribute(random))};
            }
            if (step == 40) frame = filled(' ', static_cast<std::uint8_t>(attribute(random) & 0x70));
            frames.push_back(frame);
        }
        cases.push_back({"runs_and_cells_at_random", frames, 0});
    }
    return cases;
}

TEST(line_render, each_policy_shows_every_frame_exactly_with_the_erases_it_takes) {
    const std::vector<frame_case> cases = frame_cases();
    for (const named_policy& entry : policies) {
        const line_policy& policy = entry.policy;
        for (const frame_case& sequence : cases) {
            SCOPED_TRACE(std::string(entry.name) + ", " + sequence.name);
            line_picture picture;
            emulated_line line(policy);
            std::string bytes;
            for (std::size_t index = 0; index < sequence.frames.size(); ++index) {
                bytes.clear();
                line_render_frame(picture, sequence.frames[index], policy, whole_console, screen_columns, screen_rows,
                                  bytes);
                line.feed(bytes);
                ASSERT_TRUE(shows(line, policy, sequence.frames[index])) << "frame " << index;
                const std::string used = erases_used(bytes);
                if (!policy.erase_in_colour) {
                    EXPECT_EQ(used.find_first_of("KX"), std::string::npos) << used;
                }
                if (!policy.erase_characters) {
                    EXPECT_EQ(used.find('X'), std::string::npos) << used;
                }
                if (!policy.repeat) {
                    EXPECT_EQ(used.find('b'), std::string::npos) << used;
                }
            }
            EXPECT_EQ(line.lines_scrolled_off, 0);
            const bool taken = sequence.erase == 'b'   ? policy.repeat
                               : sequence.erase == 'X' ? policy.erase_characters && policy.erase_in_colour
                                                       : policy.erase_in_colour;
            if (sequence.erase != 0 && taken) {
                EXPECT_NE(erases_used(bytes).find(sequence.erase), std::string::npos)
                    << "wanted " << sequence.erase << " in " << testing::PrintToString(bytes);
            }
        }
    }
}

// Where most of the screen changes, an erase of it and the few glyphs left
// cost far less than every cell drawn.
TEST(line_render, a_new_screen_costs_its_glyphs_not_its_blanks) {
    screen_frame menu = filled(' ', 0x1F);
    put_text(menu, 30, 10, "The menu", 0x1F);
    screen_frame form = blank_frame();
    put_text(form, 5, 3, "Handle:", 0x0E);
    for (const named_policy& entry : policies) {
        if (!entry.policy.erase_in_colour) continue;
        line_picture picture;
        std::string bytes;
        line_render_frame(picture, menu, entry.policy, whole_console, screen_columns, screen_rows, bytes);
        bytes.clear();
        line_render_frame(picture, form, entry.policy, whole_console, screen_columns, screen_rows, bytes);
        EXPECT_LT(bytes.size(), 60u) << entry.name << ": " << testing::PrintToString(bytes);
    }
}

// A terminal wider than the screen keeps its own colours beyond column 80:
// no erase reaches past the screen's cells there.
TEST(line_render, nothing_is_erased_beyond_the_screen_on_a_wider_terminal) {
    screen_frame before = filled('x', 0x1F);
    screen_frame after = filled(' ', 0x1F);
    for (const named_policy& entry : policies) {
        line_picture picture;
        std::string bytes;
        line_render_frame(picture, before, entry.policy, whole_console, 100, 30, bytes);
        bytes.clear();
        line_render_frame(picture, after, entry.policy, whole_console, 100, 30, bytes);
        EXPECT_EQ(erases_used(bytes).find_first_of("JK"), std::string::npos) << entry.name;
    }
}

}  // namespace
