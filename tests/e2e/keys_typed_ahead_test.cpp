// Keys as terminals deliver them: typed ahead while an animation runs, and
// an arrow key whose bytes a slow link brings apart. Each keeps its meaning.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"

namespace {
using namespace std::chrono_literals;
using namespace terminal_keys;
using robustness::read_file;

// Longer than the Escape wait (100 ms) and shorter than the slide-in of
// the ANSI artist's labels.
constexpr auto apart = 250ms;

// Opens the ANSI artist's form; returns as soon as its animation runs.
testing::AssertionResult open_ansi_form(terminal_session& session) {
    if (auto waited = session.wait_for_input_wait(); !waited) return waited;
    session.send("A");
    if (auto waited = session.wait_for_input_wait(); !waited) return waited;
    session.send(enter);
    return robustness::until_in_pause(session.pid(), 10s);
}

// Esc and then a letter, both typed while the labels slide in: the Esc
// abandons the form once the animation is over, and the letter is the key
// the title screen waits for, so the menu comes next. The labels take
// seconds to slide in; when a busy machine held the test back for twice
// the time between the keys, so that the animation could be over before
// the test looked, the try proves nothing and the program is started again.
TEST(keys_typed_ahead, escape_and_a_letter_during_a_slide_in_are_both_taken) {
    constexpr int tries = 4;
    for (int attempt = 1;; ++attempt) {
        appgen_terminal program({.clock = program_clock::real});
        terminal_session& session = program.session;
        ASSERT_TRUE(open_ansi_form(session));
        const auto opened = std::chrono::steady_clock::now();
        session.send(escape);
        std::this_thread::sleep_for(apart);
        session.send("m");
        constexpr auto look = 200ms;
        const bool still_sliding = robustness::until_in_pause(session.pid(), look);
        const bool held_back = std::chrono::steady_clock::now() - opened > 2 * apart + look;
        if (!still_sliding && held_back) {
            ASSERT_LT(attempt, tries) << "the machine held the test back between the keys every time";
            continue;
        }
        ASSERT_TRUE(still_sliding) << "the animation was over before both keys came";
        ASSERT_TRUE(session.wait_for_input_wait(30s));
        EXPECT_TRUE(session.was_shown("Press A Key")) << "the title screen was not shown again";
        EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
        EXPECT_TRUE(menu_marks(session, 1)) << session.screen_dump();
        EXPECT_EQ(read_file(program.directory.file_path("QUARNANS.APP")), std::string());
        return;
    }
}

// Over ssh an arrow's ESC can arrive well before its "[D". Within the
// Escape wait it is still the arrow, which means nothing in a field: the
// form goes on. The two parts go 30 ms apart, three times an Escape wait
// that would be too short; should a busy machine hold the test back until
// the program could rightly take the ESC alone, the try proves nothing and
// the program is started again.
TEST(keys_typed_ahead, an_arrow_split_30_ms_apart_in_a_field_is_an_arrow) {
    constexpr auto split = 30ms;
    constexpr auto escape_wait = 100ms;  // the program's
    // What the program's own wake-ups may add to the gap it sees.
    constexpr auto wake_up_allowance = 20ms;
    constexpr int tries = 4;
    for (int attempt = 1;; ++attempt) {
        appgen_terminal program({.clock = program_clock::real});
        terminal_session& session = program.session;
        ASSERT_TRUE(open_ansi_form(session));
        ASSERT_TRUE(session.wait_for_input_wait(30s));  // the Handle field
        session.send("ab");
        ASSERT_TRUE(session.wait_for_input_wait());
        const auto escape_sent = std::chrono::steady_clock::now();
        session.send(escape);
        std::this_thread::sleep_for(split);
        session.send(left.substr(1));
        const auto gap = std::chrono::steady_clock::now() - escape_sent;
        ASSERT_GE(gap, split);
        if (gap > escape_wait - wake_up_allowance) {
            ASSERT_LT(attempt, tries) << "the machine held the rest of the arrow back every time";
            continue;
        }
        ASSERT_TRUE(session.wait_for_input_wait());
        session.send("c");
        ASSERT_TRUE(session.wait_for_input_wait());
        session.send(enter);
        ASSERT_TRUE(session.wait_for_input_wait());
        EXPECT_EQ(session.text(9, 5, 3), "Abc") << session.screen_dump();
        EXPECT_EQ(session.text(1, 6, 10), "Real Name:") << session.screen_dump();
        return;
    }
}
}  // namespace
