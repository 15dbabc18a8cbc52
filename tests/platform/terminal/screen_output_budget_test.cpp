// What the program's own screens cost on a terminal: the title picture
// drawn whole, and each step of the glowing "Press A Key" line.
#include <gtest/gtest.h>

#include <string>

#include "platform/line/line_policies.h"
#include "screen/screen_images.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"
#include "support/memory_console.h"

namespace {

class screen_output_budget : public ::testing::TestWithParam<colour_mode> {};

TEST_P(screen_output_budget, title_picture_under_ten_kilobytes) {
    memory_console console;
    clear_screen();
    set_cursor_shape(cursor_shape::hidden);
    draw_screen_image(title_image, title_image_cells);
    console_present();
    ASSERT_FALSE(console.display.frames.empty());
    // An empty picture to start from, so the budget is for drawing the whole frame and not a
    // change to an earlier one.
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, console.display.frames.back(), xterm_policy(GetParam()), bytes);
    EXPECT_LT(bytes.size(), 10u * 1024u);
}

TEST_P(screen_output_budget, each_reveal_step_under_forty_bytes) {
    memory_console console;
    clear_screen();
    set_cursor_shape(cursor_shape::hidden);
    draw_screen_image(title_image, title_image_cells);
    glow_text(grey_glow, 34, 23, "Press A Key", 1);
    // Guards the front() below and keeps the loop from passing with hardly a step to measure.
    ASSERT_GT(console.clock.pauses.size(), 10u);
    line_picture picture;
    std::string bytes;
    // Brings the picture up to the first recorded frame; these bytes are not measured. The loop
    // therefore starts at step 1, and each render costs only the difference from the frame before.
    render_terminal_frame(picture, console.clock.pauses.front().frame, xterm_policy(GetParam()), bytes);
    for (std::size_t step = 1; step < console.clock.pauses.size(); ++step) {
        std::string change;
        render_terminal_frame(picture, console.clock.pauses[step].frame, xterm_policy(GetParam()), change);
        EXPECT_LT(change.size(), 40u) << "step " << step << ": " << testing::PrintToString(change);
    }
}

// Runs both budgets once in each colour mode. The name function calls every mode but ansi16
// "truecolor", so a third mode needs a name of its own: GoogleTest requires them to be unique.
INSTANTIATE_TEST_SUITE_P(colours, screen_output_budget, ::testing::Values(colour_mode::ansi16, colour_mode::truecolor),
                         [](const auto& test) { return test.param == colour_mode::ansi16 ? "ansi16" : "truecolor"; });

}  // namespace
