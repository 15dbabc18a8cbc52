/*
 * Checks the animated text effects step by step. Each effect test attaches a memory_console, whose
 * clock does not sleep but stores, for each pause, its length and the frame shown, so pauses[k] is
 * the picture after step k + 1. The final state is read from console.frame, which also holds
 * anything drawn after the last pause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/text_console.h"
#include "screen/text_effects.h"
#include "support/memory_console.h"

namespace {
using std::chrono::milliseconds;

// The bands of a text of length n as 1, 2, 3 per character.
std::string band_pattern(int n) {
    std::string pattern;
    // Blue, green and cyan have the values 1, 2 and 3, so each character's colour becomes one
    // digit.
    for (int i = 0; i < n; ++i)
        pattern +=
            std::to_string(static_cast<int>(band_colour(i, n, {pc_colour::blue, pc_colour::green, pc_colour::cyan})));
    return pattern;
}

TEST(band_colour, patterns_for_small_lengths) {
    // Each band gets a third of the length. One character left over goes to the last band, two go
    // to the last and the middle: 7 gives 2, 2, 3 and 8 gives 2, 3, 3.
    const std::pair<int, const char*> cases[] = {
        {1, "3"},     {2, "23"},      {3, "123"},      {4, "1233"},
        {5, "12233"}, {7, "1122333"}, {8, "11222333"}, {13, "1111222233333"},
        {0, ""},
    };
    for (const auto& [n, pattern] : cases) EXPECT_EQ(band_pattern(n), pattern) << n;
}

TEST(reveal_centre_out, grows_from_the_middle_one_cell_each_side_per_pause) {
    memory_console mc;
    set_text_attribute(0x07);
    clear_screen();
    reveal_centre_out(pc_colour::light_red, 10, 4, "ABCDE");
    ASSERT_EQ(mc.clock.pauses.size(), 3u);
    const char* expected[] = {"  C  ", " BCD ", "ABCDE"};
    for (std::size_t step = 0; step < 3; ++step) {
        EXPECT_EQ(mc.clock.pauses[step].duration, milliseconds{10});
        EXPECT_EQ(row_text(mc.clock.pauses[step].frame, 4, 10, 5), expected[step]) << step;
    }
    for (int column = 10; column < 15; ++column) EXPECT_EQ(foreground_at(console.frame, column, 4), 12);
    // The cursor stays after the leftmost character, column 10, not after the whole text.
    EXPECT_EQ(console.frame.cursor_column, 11);
    EXPECT_EQ(console.frame.cursor_row, 4);
}

TEST(reveal_centre_out, one_character_takes_one_step) {
    memory_console mc;
    clear_screen();
    reveal_centre_out(pc_colour::light_grey, 40, 1, "X");
    ASSERT_EQ(mc.clock.pauses.size(), 1u);
    EXPECT_EQ(code_at(mc.clock.pauses[0].frame, 40, 1), 'X');
    EXPECT_EQ(code_at(console.frame, 41, 1), ' ');
}

TEST(glow_text, press_a_key_layers_and_timing) {
    memory_console mc;
    set_text_attribute(0x0C);
    clear_screen();
    glow_text(grey_glow, 34, 23, "Press A Key", 1);
    // Each layer is one character shorter at both ends than the one before: 11, 9 and 7
    // characters. Growing from the centre, an odd length n takes (n + 1) / 2 steps, hence 6, 5 and
    // 4, and the fifteen pauses add up to 150 ms.
    EXPECT_EQ(mc.clock.pauses.size(), 6u + 5u + 4u);
    EXPECT_EQ(mc.clock.total(), milliseconds{150});
    EXPECT_EQ(row_text(console.frame, 23, 34, 11), "Press A Key");
    const int colours[11] = {8, 7, 15, 15, 15, 15, 15, 15, 15, 7, 8};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(foreground_at(console.frame, 34 + i, 23), colours[i]) << i;
        EXPECT_EQ(attribute_at(console.frame, 34 + i, 23) & 0xF0, 0x00) << "background stays black";
    }
    // The dark layer is complete before the middle one starts.
    EXPECT_EQ(row_text(mc.clock.pauses[5].frame, 23, 34, 11), "Press A Key");
    EXPECT_EQ(foreground_at(mc.clock.pauses[5].frame, 36, 23), 8);
    // Step 7 is the first of the middle layer and colours only the centre, 34 + 5 = 39.
    EXPECT_EQ(foreground_at(mc.clock.pauses[6].frame, 39, 23), 7);
}

TEST(glow_text, rule_with_trim_four_leaves_column_80_alone) {
    memory_console mc;
    clear_screen();
    const std::string rule(79, '\xC4');
    glow_text(cyan_glow, 1, 1, rule.c_str(), 4);
    // The trim of 4 gives layers of 79, 71 and 63 characters, hence 40, 36 and 32 steps.
    EXPECT_EQ(mc.clock.pauses.size(), 40u + 36u + 32u);
    for (int column = 1; column <= 79; ++column) {
        EXPECT_EQ(code_at(console.frame, column, 1), 0xC4);
        const int expected = column < 5 || column > 75 ? 8 : (column < 9 || column > 71 ? 3 : 11);
        EXPECT_EQ(foreground_at(console.frame, column, 1), expected) << column;
    }
    EXPECT_EQ(code_at(console.frame, 80, 1), ' ');
}

TEST(slide_in_label, handle_slides_in_with_label_bands) {
    memory_console mc;
    clear_screen();
    slide_in_label(1, 5, "Handle:");
    // Seven characters take eight steps, for the first shows nothing; pauses[k] holds the last k
    // characters at the left edge.
    ASSERT_EQ(mc.clock.pauses.size(), 8u);
    EXPECT_EQ(row_text(mc.clock.pauses[0].frame, 5, 1, 7), "       ");
    EXPECT_EQ(row_text(mc.clock.pauses[1].frame, 5, 1, 7), ":      ");
    EXPECT_EQ(row_text(mc.clock.pauses[3].frame, 5, 1, 7), "le:    ");
    EXPECT_EQ(row_text(mc.clock.pauses[7].frame, 5, 1, 7), "Handle:");
    const int colours[7] = {15, 15, 11, 11, 3, 3, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(foreground_at(console.frame, 1 + i, 5), colours[i]) << i;
    // A character keeps its colour while it moves.
    EXPECT_EQ(foreground_at(mc.clock.pauses[1].frame, 1, 5), 3);
    EXPECT_EQ(foreground_at(mc.clock.pauses[5].frame, 1, 5), 11);  // "ndle:"
    EXPECT_EQ(console.frame.cursor_column, 8);
    EXPECT_EQ(console.attribute & 0x0F, 3);
}

TEST(slide_in_label, two_characters_take_three_steps) {
    memory_console mc;
    clear_screen();
    slide_in_label(1, 14, "1:");
    // Two characters leave the first band empty, so they are light cyan and cyan and no white
    // appears.
    ASSERT_EQ(mc.clock.pauses.size(), 3u);
    EXPECT_EQ(row_text(mc.clock.pauses[1].frame, 14, 1, 2), ": ");
    EXPECT_EQ(foreground_at(mc.clock.pauses[1].frame, 1, 14), 3);
    EXPECT_EQ(row_text(mc.clock.pauses[2].frame, 14, 1, 2), "1:");
    EXPECT_EQ(foreground_at(mc.clock.pauses[2].frame, 1, 14), 11);
    EXPECT_EQ(foreground_at(mc.clock.pauses[2].frame, 2, 14), 3);
}

TEST(pulse_highlight, three_colours_two_pauses_ends_light_cyan) {
    memory_console mc;
    set_text_attribute(0x0F);
    clear_screen();
    pulse_highlight(cyan_glow, 32, 13, "Ansi  Artist");
    // Three drawings with a pause between them: the last has none after it, so light cyan is found
    // only in console.frame.
    ASSERT_EQ(mc.clock.pauses.size(), 2u);
    EXPECT_EQ(mc.clock.total(), milliseconds{400});
    EXPECT_EQ(foreground_at(mc.clock.pauses[0].frame, 32, 13), 8);
    EXPECT_EQ(foreground_at(mc.clock.pauses[1].frame, 43, 13), 3);
    EXPECT_EQ(foreground_at(console.frame, 32, 13), 11);
    EXPECT_EQ(row_text(console.frame, 13, 32, 12), "Ansi  Artist");
    EXPECT_EQ(console.frame.cursor_column, 44);
}

}  // namespace
