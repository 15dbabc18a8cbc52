// Keys typed faster than the program takes them: a burst longer than the
// program reads at once, so that an arrow key's bytes are split between two
// reads while the program is busy for longer than the Escape wait. The key
// is still one arrow key, not Escape and two letters.
#include <string>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"

namespace {
using namespace robustness;

constexpr int distribution_fields = 12;
constexpr std::size_t read_size = 256;  // the most the program takes from the terminal at once

TEST(key_burst, an_arrow_split_between_two_reads_is_still_an_arrow) {
    appgen_terminal program({.clock = program_clock::real});
    terminal_session& session = program.session;
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(terminal_keys::up);  // from the first role to the last, the distribution site
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(terminal_keys::enter);
    ASSERT_TRUE(session.wait_for_input_wait(std::chrono::seconds{30}));

    // In one write: Enter in all but the last field, a run of letters in the
    // last, Enter (the form is written and the menu drawn and pulsed, which
    // takes longer than the Escape wait), and Down, whose ESC and "[" end
    // the first read while its "B" waits in the terminal.
    std::string burst(distribution_fields - 1, '\r');
    const std::size_t letters = read_size - burst.size() - 1 - 2;
    burst += std::string(letters, 'x') + "\r";
    burst += terminal_keys::down;
    ASSERT_EQ(burst.size(), read_size + 1);
    session.send(burst);
    ASSERT_TRUE(session.wait_for_input_wait(std::chrono::seconds{30}));
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    EXPECT_TRUE(menu_marks(session, 2)) << session.screen_dump();
    const std::optional<std::string> file = read_file(program.directory.file_path("QUARNDIS.APP"));
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->find(": " + std::string(49, 'x') + "\r\n\r"), std::string::npos);
}
}  // namespace
