// What the caller's terminal reads: a caller on a UTF-8 terminal (telnet
// from a modern terminal emulator) is found at the start and served in
// UTF-8, a CTerm and a plain ANSI-BBS terminal keep code page 437, and the
// sysop's --charset says either whatever the probe would find.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door_setup.h"
#include "support/named_case.h"

namespace {
using namespace std::chrono_literals;

enum class caller_kind { cterm, ansi, utf8 };

struct charset_case : named_case {
    caller_kind caller;
    const char* option;  // --charset's value, or nullptr
    std::string typed;   // the handle as the caller's terminal sends it
    std::string stored;  // ... and as the application holds it
    bool screens_right;  // the caller sees the screens as they are
};

class door_charset : public testing::TestWithParam<charset_case> {};

// The ANSI artist's form (the menu's first role), its handle typed and
// every other field left empty: the application's handle line.
TEST_P(door_charset, serves_the_callers_terminal_and_stores_the_typed_handle) {
    const charset_case& entry = GetParam();
    board_node board;
    door_setup setup;
    setup.terminal = entry.caller == caller_kind::ansi ? caller_terminal::ansi : caller_terminal::cterm;
    door_call_options options = door_options(board, setup);
    options.utf8_terminal = entry.caller == caller_kind::utf8;
    if (entry.option) options.launch.arguments = {"--charset", entry.option};
    options.launch.fields.user_number = 3;
    options.launch.fields.alias = "Umit";
    door_call call(options);
    ASSERT_TRUE(call.wait_for_input_wait());
    if (entry.screens_right) {
        EXPECT_TRUE(title_screen_shown(call)) << call.screen_dump();
    }
    ASSERT_TRUE(door_keys_sent(call, "A"));
    if (entry.screens_right) {
        EXPECT_TRUE(menu_lines_shown(call)) << call.screen_dump();
        EXPECT_TRUE(menu_marks(call, 1)) << call.screen_dump();
    }
    ASSERT_TRUE(door_keys_sent(call, "\r"));
    ASSERT_TRUE(door_keys_sent(call, entry.typed));
    if (entry.screens_right) {
        EXPECT_EQ(call.text(9, 5, 4), "\u00DCmit") << call.screen_dump();
    }
    // Enter through the rest: the file appears once the form is complete.
    const std::string path = board.caller_directory(3, "Umit") + "/QUARNANS.APP";
    for (int field = 0; field < 40 && !std::filesystem::exists(path); ++field) {
        ASSERT_TRUE(door_keys_sent(call, "\r"));
    }
    if (entry.screens_right) {
        EXPECT_TRUE(menu_lines_shown(call)) << call.screen_dump();
    }
    const std::string file = file_bytes(path);
    EXPECT_NE(file.find("Handle: " + entry.stored + "\r\n"), std::string::npos) << file;
    call.send("q");
    ASSERT_TRUE(call.wait_for_exit());
    EXPECT_EQ(call.exit_status(), 0);
    if (entry.screens_right) {
        EXPECT_TRUE(closing_screen_shown(call)) << call.screen_dump();
    }
    if (entry.caller != caller_kind::utf8) {
        EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
    }
    EXPECT_EQ(call.standard_error(), "");
}

const std::string utf8_u_umlaut = "\xC3\xBC";
const std::string cp437_u_umlaut = "\x81";

INSTANTIATE_TEST_SUITE_P(
    callers, door_charset,
    testing::Values(
        charset_case{"utf8_terminal", caller_kind::utf8, nullptr, utf8_u_umlaut + "mit", "\x9Amit", true},
        charset_case{"cterm_keeps_cp437", caller_kind::cterm, nullptr, cp437_u_umlaut + "mit", "\x9Amit", true},
        charset_case{"ansi_keeps_cp437", caller_kind::ansi, nullptr, cp437_u_umlaut + "mit", "\x9Amit", true},
        // The sysop's word over the probe's: a UTF-8 terminal's two bytes
        // are then two code-page-437 letters, and an ANSI-BBS terminal's
        // UTF-8 is read as UTF-8.
        charset_case{"utf8_terminal_told_cp437", caller_kind::utf8, "cp437", utf8_u_umlaut + "mit", "\xC3\xBCMit",
                     false},
        charset_case{"ansi_told_utf8", caller_kind::ansi, "utf8", utf8_u_umlaut + "mit", "\x9Amit", false}),
    case_test_name);

}  // namespace
