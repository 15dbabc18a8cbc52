#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flow/quit_path.h"
#include "flow_test_support.h"
#include "forms/form_catalogue.h"
#include "screen/text_console.h"

namespace {
using std::chrono::milliseconds;

TEST(title_screen, waits_for_a_key_with_press_a_key_glowing) {
    silent_program program;
    EXPECT_FALSE(run_until_keys_run_out());
    const screen_frame& shown = program.mc.display.frames.back();
    EXPECT_FALSE(shown.cursor_visible);
    EXPECT_EQ(row_text(shown, 23, 34, 11), "Press A Key");
    // The glow is symmetric: dark grey and grey at both ends, white for the seven letters between.
    const int colours[11] = {8, 7, 15, 15, 15, 15, 15, 15, 15, 7, 8};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(attribute_at(shown, 34 + i, 23), colours[i]) << i;
    EXPECT_EQ(row_text(shown, 20, 11, 7), "A P P L");
    EXPECT_EQ(attribute_at(shown, 11, 20), 0x0F);
    // Rows under the picture keep the start-up attribute.
    EXPECT_EQ(attribute_at(shown, 80, 25), 0x07);
    EXPECT_EQ(program.mc.clock.pauses.size(), 15u);
    // The read that ends the run finds the script empty and is not counted.
    EXPECT_EQ(program.mc.keys.reads, 0);
}

TEST(title_screen, without_a_song_the_search_message_shows_before_the_menu) {
    silent_program program;
    program.mc.keys.add(" ");
    EXPECT_FALSE(run_until_keys_run_out());
    bool message_seen = false;
    // The menu has replaced the message by the end of the run, so the earlier frames are searched.
    // Joining the two rows finds the text on either one.
    for (const screen_frame& frame : program.mc.display.frames) {
        const std::string rows = row_text(frame, 23) + row_text(frame, 24);
        if (rows.find("< QUARN.MUS > - no file found.") != std::string::npos) message_seen = true;
    }
    EXPECT_TRUE(message_seen);
    EXPECT_EQ(music.music_active, 0);
    EXPECT_EQ(row_text(console.frame, 12, 29, 19), "\xC4\xC4 Select Choice \xC4\xC4");
}

TEST(silent_cycle, masked_answers_are_templates_before_the_menu) {
    silent_program program;
    // Filled after silent_program is built, because its constructor resets the answers. The junk
    // runs past the 13 characters of the number template if the field is longer, so the comparison
    // also shows that the template is terminated. The data number is left unfilled and must get
    // the template as well, while the handle must survive.
    std::memset(answers.voice_number, 'x', sizeof answers.voice_number - 1);
    std::memset(answers.birthday, 'y', sizeof answers.birthday - 1);
    std::strcpy(answers.handle, "Ace");
    program.mc.keys.add(" ");
    EXPECT_FALSE(run_until_keys_run_out());
    EXPECT_EQ(std::string(answers.voice_number), "(\xFA\xFA\xFA)\xFA\xFA\xFA-\xFA\xFA\xFA\xFA");
    EXPECT_EQ(std::string(answers.data_number), "(\xFA\xFA\xFA)\xFA\xFA\xFA-\xFA\xFA\xFA\xFA");
    EXPECT_EQ(std::string(answers.birthday), "\xFA\xFA/\xFA\xFA/\xFA\xFA");
    EXPECT_EQ(std::string(answers.handle), "Ace");
}

TEST(closing_screen, quit_draws_the_credits_and_ends_with_status_zero) {
    silent_program program;
    program.mc.keys.add(" q");
    const std::size_t pauses_before_quit = 15 + 2;  // title glow and the first pulse
    EXPECT_EQ(run_until_keys_run_out(), 0);
    const screen_frame& shown = console.frame;
    ASSERT_EQ(program.mc.clock.pauses.size(), pauses_before_quit + 606);
    for (std::size_t i = pauses_before_quit; i < program.mc.clock.pauses.size(); ++i)
        ASSERT_EQ(program.mc.clock.pauses[i].duration, milliseconds{10});
    const std::string rule(79, '\xC4');
    EXPECT_EQ(row_text(shown, 1, 1, 79), rule);
    EXPECT_EQ(row_text(shown, 6, 1, 79), rule);
    EXPECT_EQ(row_text(shown, 2, 26, 27), "Quarn Application Generator");
    EXPECT_EQ(row_text(shown, 3, 31, 17), "Coded By: Zed Orr");
    EXPECT_EQ(row_text(shown, 4, 31, 17), "Ansis By: Quillip");
    EXPECT_EQ(row_text(shown, 5, 27, 25), "Special thanks go to Brix");
    EXPECT_EQ(row_text(shown, 7), std::string(80, ' '));
    // The board fills its place, columns 29 to 57, and nothing follows it.
    EXPECT_EQ(row_text(shown, 8, 1, 28), "Upload Your Application To: ");
    EXPECT_EQ(row_text(shown, 8, 29, 29), upload_board);
    EXPECT_EQ(row_text(shown, 8, 58), std::string(23, ' '));
    EXPECT_EQ(row_text(shown, 9, 1, 71), "If you applied to be an Artist or Coder also include some of your work.");
    EXPECT_EQ(row_text(shown, 10, 1, 67), "You will be notified as soon as your application has been reviewed.");
    // The board stands out in cyan beside its grey label.
    EXPECT_EQ(foreground_at(shown, 1, 8), 8);
    EXPECT_EQ(foreground_at(shown, 2, 8), 7);
    EXPECT_EQ(foreground_at(shown, 10, 8), 15);
    EXPECT_EQ(foreground_at(shown, 29, 8), 8);
    EXPECT_EQ(foreground_at(shown, 30, 8), 3);
    EXPECT_EQ(foreground_at(shown, 43, 8), 11);
    EXPECT_EQ(foreground_at(shown, 40, 3), 11);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(attribute_at(shown, column, row) & 0xF0, 0) << column << "," << row;
    EXPECT_TRUE(shown.cursor_visible);
    EXPECT_EQ(shown.cursor_column, 6);
    EXPECT_EQ(shown.cursor_row, 10);
}

}  // namespace
