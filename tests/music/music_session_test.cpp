// Starting the music as the flow does: when it stays silent without asking
// further, when the driver is started, and what a refusal says.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "music/music_session.h"
#include "music/music_state.h"
#include "music_test_support.h"
#include "support/named_case.h"

namespace {

struct start_case {
    const char* name;
    bool wanted;
    bool song;
    std::optional<std::string> card;
    music_start outcome;
    int card_asked;       // how often the card's settings were asked for
    const char* printed;  // a piece of what the console shows; "" for nothing at all
    const char* cause;    // a piece of the failure line; "" for none
};

void PrintTo(const start_case& c, std::ostream* out) { *out << c.name; }

const start_case start_cases[] = {
    {"not_wanted", false, true, "A220 I5 D1 T4", music_start::silent, 0, "", ""},
    {"no_song", true, false, "A220 I5 D1 T4", music_start::silent, 0, "no file found", ""},
    {"no_card", true, true, std::nullopt, music_start::silent, 1, "", ""},
    {"card_without_a_port", true, true, "I5 D1 T4", music_start::failed, 1, "BLASTER environment is not valid",
     "BLASTER must name the card's port"},
    {"ready", true, true, "A220 I5 D1 T4", music_start::playing, 1, "", ""},
};

class music_session_start_test : public testing::TestWithParam<start_case> {};

TEST_P(music_session_start_test, stays_silent_plays_or_fails_as_the_run_allows) {
    const start_case& c = GetParam();
    music_fixture fixture;
    if (c.song) fixture.directory.write_file("QUARN.MUS", as_text(short_song()));
    fixture.directory.write_file("QUARN.DAT", "QUARN MIDI DRIVER 1.00\noutput = silent\n");
    int asked = 0;
    const sound_card_lookup card = [&] {
        ++asked;
        return c.card;
    };
    EXPECT_EQ(music_session_start(c.wanted, card, {}), c.outcome);
    EXPECT_EQ(asked, c.card_asked);
    if (*c.printed == '\0') {
        EXPECT_EQ(printed_text(), "");
    } else {
        EXPECT_NE(printed_text().find(c.printed), std::string::npos) << printed_text();
    }
    if (*c.cause == '\0') {
        EXPECT_EQ(music_session_failure_line(), "");
    } else {
        EXPECT_NE(music_session_failure_line().find(c.cause), std::string::npos) << music_session_failure_line();
    }
    // Music found unavailable stays so: stopping touches no driver.
    EXPECT_EQ(music.music_active, c.outcome == music_start::silent ? 0 : 1);
    if (c.outcome == music_start::silent) {
        EXPECT_EQ(music.driver_entry, nullptr);
    }
    music_session_stop();
}

INSTANTIATE_TEST_SUITE_P(starts, music_session_start_test, testing::ValuesIn(start_cases), case_test_name);

}  // namespace
