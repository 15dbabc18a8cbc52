// Checks of the door tests' own pieces (the ANSI-BBS screen, the telnet
// caller, the drop files, the board stand-in) against fixed bytes and a
// small stand-in door, so that a failure of a door test can be trusted to
// be the door's.
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbs_screen.h"
#include "board_stand_in.h"
#include "door_call.h"
#include "support/named_case.h"
#include "support/scratch_directory.h"
#include "telnet_caller.h"

namespace {
using namespace std::chrono_literals;

// The screen's answers to the door's queries are gathered in replies. The callback holds this, so
// the object has to stay where it was built, and replies is declared before screen so that it
// exists first and is destroyed last.
struct screen_with_replies {
    std::string replies;
    bbs_screen screen;
    explicit screen_with_replies(bbs_terminal_answers answers = {std::string(cterm_device_attributes), true})
        : screen(80, 25, std::move(answers), [this](std::string_view bytes) { replies += bytes; }) {}
};

TEST(bbs_screen, reads_code_page_437_glyphs_and_bright_colours_as_bold) {
    screen_with_replies terminal;
    bbs_screen& screen = terminal.screen;
    // CUP takes row then column, while the screen's methods take column then row: ESC[3;5H puts
    // the c at (5, 3), so é is at column 8 and the three later glyphs at 9 to 11.
    screen.feed("\x1b[2J\x1b[3;5H\x1b[0;1;36;44mcaf\x82\x1b[0;31m\xDB\xB0\x1b[1m\xFA");
    EXPECT_EQ(screen.text(5, 3, 4), "caf\u00E9");
    // Colours are numbered in the PC's order, not in SGR's: SGR 36 is cyan, 3, and bold adds 8,
    // which makes 11. Likewise SGR 44 gives blue as 1 and SGR 31 gives red as 4.
    EXPECT_EQ(screen.foreground(5, 3), 11) << screen.describe_cell(5, 3);
    EXPECT_EQ(screen.background(5, 3), 1) << screen.describe_cell(5, 3);
    EXPECT_EQ(screen.glyph(9, 3), U'\u2588');
    EXPECT_EQ(screen.foreground(9, 3), 4);
    EXPECT_EQ(screen.background(9, 3), 0) << "SGR 0 gives black";
    EXPECT_EQ(screen.cp437_code(10, 3), 0xB0);
    EXPECT_EQ(screen.foreground(11, 3), 12) << "bold red is light red";
    EXPECT_EQ(screen.cp437_code(11, 3), 0xFA);
    EXPECT_EQ(screen.cursor_column(), 12);
    EXPECT_EQ(screen.cursor_row(), 3);
    // The search runs over glyphs as UTF-8 and takes no notice of colour: this text spans three
    // SGR settings. Bytes 0x82, 0xDB, 0xB0 and 0xFA have become é, the full block, the light shade
    // and the middle dot.
    EXPECT_TRUE(screen.was_shown("caf\u00E9\u2588\u2591\u00B7"));
    EXPECT_FALSE(screen.was_shown("cafe"));
    EXPECT_FALSE(screen.was_shown("\u263A")) << "a glyph of a control code, which is never written";
    EXPECT_FALSE(screen.was_shown("caf\u00E9\u2603")) << "a character code page 437 has no glyph for";
    EXPECT_TRUE(screen.faults().empty()) << screen.screen_dump();
}

TEST(bbs_screen, moves_erases_hides_the_cursor_and_keeps_doorway_mode) {
    screen_with_replies terminal;
    bbs_screen& screen = terminal.screen;
    // The six letters fill columns 70 to 75 and leave the cursor at 76. Three to the left is 73,
    // where the erase to the end of the line takes d, e and f; two to the right is 75, where the X
    // lands.
    screen.feed("\x1b[=255h\x1b[?25l\x1b[10;70Habcdef\x1b[3D\x1b[K\x1b[2CX");
    EXPECT_TRUE(screen.doorway_mode());
    EXPECT_FALSE(screen.cursor_visible());
    EXPECT_EQ(screen.text(70, 10, 8), "abc  X  ");
    EXPECT_TRUE(screen.faults().empty()) << screen.screen_dump();
    // The move is cut to row 25, column 80. Writing Z there wraps and scrolls at once, so Z is
    // then found on row 24 and the earlier text of row 10 on row 9.
    screen.feed("\x1b[99;99HZ");
    EXPECT_EQ(screen.scrolls(), 1) << "a glyph at the bottom right scrolls";
    EXPECT_EQ(screen.text(80, 24, 1), "Z") << "CUP stops at the edge";
    EXPECT_EQ(screen.text(70, 9, 6), "abc  X") << "the screen moved up";
    screen.feed("\x1b[=255l\x1b[?25h");
    EXPECT_FALSE(screen.doorway_mode());
    EXPECT_TRUE(screen.doorway_mode_ever_set());
    EXPECT_TRUE(screen.cursor_visible());
    // The screen keeps what was shown even after it is gone: d, e and f were erased above, yet the
    // whole word is still found. Tests can therefore ask for a text that a later redraw has
    // replaced.
    EXPECT_TRUE(screen.was_shown("abcdef"));
}

TEST(bbs_screen, wraps_the_last_column_at_once_and_scrolls_only_from_the_bottom_row) {
    screen_with_replies terminal;
    bbs_screen& screen = terminal.screen;
    // A glyph in column 80 moves the cursor to the next row immediately, with no wrap held back
    // until the next glyph. From row 24 that leads to row 25, which needs no scroll.
    screen.feed("\x1b[24;80HA");
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.scrolls(), 0);
    // Column 79 of the bottom row is the last cell before the corner: the cursor moves on to
    // column 80 and the screen must stay where it is.
    screen.feed("\x1b[25;79HB");
    EXPECT_EQ(screen.scrolls(), 0);
    EXPECT_TRUE(screen.faults().empty());
}

TEST(bbs_screen, answers_device_attributes_and_cursor_position_as_configured) {
    screen_with_replies cterm;
    // Moving to 255;255 and asking for the position is how a door measures a screen: the move
    // stops at the edge, so the answer is 25;80. The replies must come in the order of the
    // queries.
    cterm.screen.feed("\x1b[c\x1b[255;255H\x1b[6n");
    EXPECT_EQ(cterm.replies, std::string(cterm_device_attributes) + "\x1b[25;80R");
    EXPECT_EQ(cterm.screen.device_attribute_queries(), 1);
    EXPECT_EQ(cterm.screen.cursor_position_queries(), 1);

    screen_with_replies silent({"", false});
    silent.screen.feed("\x1b[c\x1b[6n");
    EXPECT_EQ(silent.replies, "");
    // Queries are counted even when the terminal is set to leave them unanswered, so a test can
    // wait for a door's probe on a silent terminal.
    EXPECT_EQ(silent.screen.device_attribute_queries(), 1);
}

// The case's name belongs to the base and is therefore the first value in the braces. The bytes
// are a C string, so a case cannot contain a zero byte.
struct unknown_bytes : named_case {
    const char* bytes;
    const char* fault;
};

class bbs_screen_faults : public testing::TestWithParam<unknown_bytes> {};

// What an ANSI-BBS terminal does not know shows nothing and is reported.
TEST_P(bbs_screen_faults, reports_what_an_ansi_bbs_terminal_does_not_know) {
    screen_with_replies terminal;
    // The cursor is put at a known cell first, so that a glyph drawn by mistake would land at (5,
    // 5), which the last check expects to be blank.
    terminal.screen.feed("\x1b[5;5H");
    terminal.screen.feed(GetParam().bytes);
    // This has to be an ASSERT: the next line reads the first fault, which does not exist if the
    // list is empty.
    ASSERT_EQ(terminal.screen.faults().size(), 1u) << terminal.screen.screen_dump();
    EXPECT_EQ(terminal.screen.faults()[0], GetParam().fault);
    EXPECT_EQ(terminal.screen.text(5, 5, 1), " ");
}

// The fault text is compared whole, with the escape byte spelled ESC and control bytes in hex.
// Exactly one fault is allowed for each case, so in ESC[38;5;12m the parameters after 38 must not
// be reported a second time.
INSTANTIATE_TEST_SUITE_P(
    sequences, bbs_screen_faults,
    testing::Values(unknown_bytes{"bright_foreground_by_90s", "\x1b[96m", "SGR parameter 96 in ESC[96m"},
                    unknown_bytes{"indexed_colour", "\x1b[38;5;12m", "SGR parameter 38 in ESC[38;5;12m"},
                    unknown_bytes{"cursor_horizontal_absolute", "\x1b[12G", "control sequence ESC[12G"},
                    unknown_bytes{"cursor_shape", "\x1b[2 q", "control sequence ESC[2 q"},
                    unknown_bytes{"alternate_screen", "\x1b[?1049h", "control sequence ESC[?1049h"},
                    unknown_bytes{"character_set", "\x1b(B", "escape sequence ESC(B"},
                    unknown_bytes{"control_byte", "\x01", "control byte <01>"},
                    unknown_bytes{"delete", "\x7f", "control byte <7F>"}),
    case_test_name);

// What the caller writes towards the door is gathered in sent, while receive() returns the door's
// data with the telnet commands taken out. As the callback holds this, the object must not be
// moved.
struct telnet_line {
    std::string sent;
    telnet_caller caller;
    explicit telnet_line(telnet_caller_options options)
        : caller(std::move(options), [this](std::string_view bytes) { sent += bytes; }) {}
};

// Builds a string from byte values, 0 to 255. Zeros are kept, whereas a string made from a plain
// literal would end at the first one, and telnet window sizes are full of them.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) text += static_cast<char>(value);
    return text;
}

TEST(telnet_caller, answers_the_doors_negotiation_once) {
    telnet_line line({window_size{80, 25}});
    const std::string door_offers =
        telnet::command(telnet::will, telnet::echo) + telnet::command(telnet::will, telnet::suppress_go_ahead) +
        telnet::command(telnet::do_, telnet::window_size) + telnet::command(telnet::will, telnet::binary) +
        telnet::command(telnet::do_, telnet::binary) + telnet::command(telnet::do_, 39);  // NEW-ENVIRON: refused
    EXPECT_EQ(line.caller.receive("A" + door_offers + "B"), "AB");
    // The answers follow the order of the offers. Agreeing to the window size sends the size
    // straight after the WILL: 80 and 25 as two bytes each, high byte first, between IAC SB 31 and
    // IAC SE.
    EXPECT_EQ(line.sent,
              telnet::command(telnet::do_, telnet::echo) + telnet::command(telnet::do_, telnet::suppress_go_ahead) +
                  telnet::command(telnet::will, telnet::window_size) + bytes({255, 250, 31, 0, 80, 0, 25, 255, 240}) +
                  telnet::command(telnet::do_, telnet::binary) + telnet::command(telnet::will, telnet::binary) +
                  telnet::command(telnet::wont, 39));
    EXPECT_TRUE(line.caller.door_will(telnet::echo));
    EXPECT_TRUE(line.caller.door_will(telnet::binary));
    EXPECT_TRUE(line.caller.caller_will(telnet::window_size));
    line.sent.clear();
    // Answering an option that is already settled could make two telnet sides reply to each other
    // without end, so the repeated offers get silence. They are still counted, which is why ECHO
    // stands at 2.
    line.caller.receive(door_offers);
    EXPECT_EQ(line.sent, "") << "nothing changed, so nothing is answered";
    EXPECT_EQ(line.caller.door_offers(telnet::will, telnet::echo), 2);
}

TEST(telnet_caller, refuses_naws_and_binary_when_told_to_and_names_its_terminal) {
    telnet_line line({std::nullopt, false, false, "syncterm"});
    // Without a size the caller answers WONT to the window size. The terminal's name is not sent
    // on DO alone: it follows the door's subnegotiation 24 1 (send) and goes back as 24 0 (is) and
    // the name.
    line.caller.receive(telnet::command(telnet::do_, telnet::window_size) +
                        telnet::command(telnet::will, telnet::binary) +
                        telnet::command(telnet::do_, telnet::terminal_type) + bytes({255, 250, 24, 1, 255, 240}));
    EXPECT_EQ(line.sent, telnet::command(telnet::wont, telnet::window_size) +
                             telnet::command(telnet::dont, telnet::binary) +
                             telnet::command(telnet::will, telnet::terminal_type) + bytes({255, 250, 24, 0}) +
                             "syncterm" + bytes({255, 240}));
    EXPECT_FALSE(line.caller.door_will(telnet::binary));
}

TEST(telnet_caller, offers_its_size_first_when_asked_and_tells_a_new_one) {
    telnet_line line({window_size{300, 255}, true, true});
    line.caller.start();
    EXPECT_EQ(line.sent, telnet::command(telnet::will, telnet::window_size) +
                             telnet::command(telnet::do_, telnet::suppress_go_ahead));
    line.sent.clear();
    line.caller.receive(telnet::command(telnet::do_, telnet::window_size));
    // 300 is 1 * 256 + 44, sent as 1, 44. 255 is 0, 255, and its 255 is doubled because a single
    // one would start a telnet command. No second WILL is sent, since start() has already offered
    // the option.
    EXPECT_EQ(line.sent, bytes({255, 250, 31, 1, 44, 0, 255, 255, 255, 240})) << "0xFF doubled in NAWS";
    line.sent.clear();
    // Once the option is agreed, a new size needs only the subnegotiation, with no new offer.
    line.caller.resize({132, 43});
    EXPECT_EQ(line.sent, bytes({255, 250, 31, 0, 132, 0, 43, 255, 240}));
}

TEST(telnet_caller, takes_doubled_0xff_as_data_and_reports_an_undoubled_one) {
    telnet_line line({window_size{80, 25}});
    // The last 255 may be the first half of a pair, so it is held back and not returned. The next
    // read starts with the other half and yields one data byte 255 before the c.
    EXPECT_EQ(line.caller.receive(bytes({'a', 255, 255, 'b', 255})), bytes({'a', 255, 'b'}));
    EXPECT_EQ(line.caller.receive(bytes({255, 'c'})), bytes({255, 'c'})) << "doubled across two reads";
    EXPECT_TRUE(line.caller.faults().empty());
    // 0xDB is no telnet command, so both it and the 255 before it are dropped from the data and
    // one fault is recorded.
    EXPECT_EQ(line.caller.receive(bytes({'d', 255, 0xDB, 'e'})), "de");
    ASSERT_EQ(line.caller.faults().size(), 1u);
    EXPECT_EQ(line.caller.faults()[0], "IAC followed by 0xDB");
    EXPECT_EQ(telnet_caller::encode(bytes({'x', 255, 'y'})), bytes({'x', 255, 255, 'y'}));
}

TEST(telnet_caller, counts_bare_carriage_returns_even_across_reads) {
    telnet_line line({window_size{80, 25}});
    // A CR is bare unless LF or NUL follows it. The one ending this read stays undecided until the
    // next read brings its NUL. The explicit lengths are needed because a literal with a NUL in it
    // would be cut short there.
    line.caller.receive(std::string("a\r\nb\r", 5));
    line.caller.receive(std::string("\0c\r", 3));
    EXPECT_EQ(line.caller.bare_carriage_returns(), 0);
    // The d settles the CR left over from the read before as bare, the x settles the second and
    // ESC the third, which makes 3.
    line.caller.receive("d\rx\r\x1b[H");
    EXPECT_EQ(line.caller.bare_carriage_returns(), 3);
}

// Splits text at each line_end, which must not be empty or the search would never advance. Text
// after the last line end is not returned but fails the check below. That check is an EXPECT
// because gtest's ASSERT cannot be used in a function that returns a value.
std::vector<std::string> lines_of(const std::string& text, const std::string& line_end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(line_end); end != std::string::npos; end = text.find(line_end, start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + line_end.size();
    }
    EXPECT_EQ(start, text.size()) << "the last line has its end";
    return lines;
}

TEST(drop_files, door32_sys_has_its_eleven_lines_in_order) {
    drop_file_fields fields;
    fields.handle = 9;
    fields.user_number = 42;
    fields.alias = "Zed";
    fields.minutes_left = 17;
    const std::vector<std::string> expected = {"2",  "9", "115200", "Stand-in BBS 1.0", "42", "Jo Tester", "Zed", "10",
                                               "17", "1", "1"};
    EXPECT_EQ(lines_of(door32_sys_text(fields, "\r\n"), "\r\n"), expected);
    EXPECT_EQ(lines_of(door32_sys_text(fields, "\n"), "\n"), expected);
}

TEST(drop_files, door_sys_has_52_lines_with_the_callers_values_where_boards_put_them) {
    drop_file_fields fields;
    fields.node = 3;
    fields.real_name = "Jo Tester";
    fields.minutes_left = 17;
    fields.screen_rows = 24;
    fields.user_number = 42;
    fields.alias = "Zed";
    const std::vector<std::string> lines = lines_of(door_sys_text(fields), "\r\n");
    ASSERT_EQ(lines.size(), 52u);
    // Indexes are written as the file's line number less 1, so that they can be compared with a
    // description of DOOR.SYS.
    EXPECT_EQ(lines[4 - 1], "3");
    EXPECT_EQ(lines[10 - 1], "Jo Tester");
    EXPECT_EQ(lines[18 - 1], "1020");
    EXPECT_EQ(lines[19 - 1], "17");
    EXPECT_EQ(lines[21 - 1], "24");
    EXPECT_EQ(lines[26 - 1], "42");
    EXPECT_EQ(lines[36 - 1], "Zed");
}

// The drop file kind is left at its default, with which door32.sys is written; tests wanting
// another set it afterwards. Each test declares the directory before its call, so that it outlives
// the door working in it.
door_call_options stand_in_call(const scratch_directory& directory, door_connection connection) {
    door_call_options options;
    options.launch.program = QUARN_E2E_DOOR_STAND_IN;
    options.launch.environment = board_environment(directory.path());
    options.launch.working_directory = directory.path();
    options.launch.connection = connection;
    return options;
}

// Each report of the stand-in door is a line of the caller's screen.
bool screen_shows(const door_call& call, const std::string& text) { return call.was_shown(text); }

TEST(board_stand_in, hands_the_door_its_socket_by_door32_sys_and_the_caller_speaks_telnet) {
    scratch_directory directory;
    door_call_options options = stand_in_call(directory, door_connection::door32_socket);
    options.launch.fields.handle = 9;
    door_call call(options);
    // The door has drawn all it will once it waits for input, so the screen is checked only after
    // this, here and after each key.
    ASSERT_TRUE(call.wait_for_input_wait());
    EXPECT_EQ(call.text(1, 1, 6), "caf\u00E9 \u00A0");
    EXPECT_EQ(call.foreground(1, 1), 11) << call.describe_cell(1, 1);
    EXPECT_TRUE(call.telnet().door_will(telnet::echo));
    EXPECT_TRUE(call.telnet().door_will(telnet::binary));
    EXPECT_TRUE(call.telnet().caller_will(telnet::window_size));
    EXPECT_TRUE(call.telnet().faults().empty());
    EXPECT_TRUE(screen_shows(call, "size 80x25")) << call.screen_dump();
    EXPECT_TRUE(screen_shows(call, "reply [=67;84;101;114;109;1;316c")) << call.screen_dump();
    EXPECT_NE(call.line_bytes().find("\xFF\xFF|"), std::string::npos) << "the door doubled its 0xFF";

    call.send("a\xFF");
    ASSERT_TRUE(call.wait_for_input_wait());
    EXPECT_TRUE(screen_shows(call, "key 61"));
    EXPECT_TRUE(screen_shows(call, "key FF")) << "the caller doubled it, the door took it as one byte";
    call.send("q");
    ASSERT_TRUE(call.wait_for_exit());
    EXPECT_EQ(call.exit_status(), 3);
    EXPECT_FALSE(call.session_left());
    EXPECT_EQ(directory.read_file("door32.sys"), door32_sys_text(options.launch.fields));
}

struct plain_line {
    const char* name;
    door_connection connection;
};

// gtest finds this by the argument's type, so it must stay in the same namespace as plain_line;
// with it a failing case is printed by name and not as raw bytes.
void PrintTo(const plain_line& line, std::ostream* out) { *out << line.name; }

class board_stand_in_plain : public testing::TestWithParam<plain_line> {};

// Where the board has done telnet (or SSH), the line carries plain bytes:
// a 0xFF is one byte, and there is no negotiation.
TEST_P(board_stand_in_plain, hands_the_door_a_plain_line_on_standard_input_and_output) {
    scratch_directory directory;
    door_call_options options = stand_in_call(directory, GetParam().connection);
    options.launch.drop = drop_file_kind::door_sys;
    door_call call(options);
    ASSERT_TRUE(call.wait_for_input_wait());
    EXPECT_EQ(call.text(1, 1, 6), "caf\u00E9 \u00A0");
    EXPECT_EQ(call.line_bytes().find("\xFF\xFF"), std::string::npos);
    EXPECT_EQ(call.telnet().door_offers(telnet::will, telnet::echo), 0);
    call.send("\xFF");
    ASSERT_TRUE(call.wait_for_input_wait());
    EXPECT_TRUE(screen_shows(call, "key FF")) << call.screen_dump();
    // The first and last finds agree when there is a single report. They would also agree if there
    // were none, both being npos, which is why the screen is checked for the report first.
    EXPECT_EQ(call.data_bytes().find("key FF"), call.data_bytes().rfind("key FF")) << "one key";
    EXPECT_EQ(call.board_side().door_arguments(),
              (std::vector<std::string>{"--door", directory.path() + "/DOOR.SYS", "--stdio"}));
    call.hang_up();
    ASSERT_TRUE(call.wait_for_exit());
    EXPECT_EQ(call.exit_status(), 4) << "the door saw the line close";
    // The time from hang-up to exit is an optional value, so this checks that it was measured at
    // all.
    ASSERT_TRUE(call.end_after_hang_up());
}

// The names become part of the gtest test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(lines, board_stand_in_plain,
                         testing::Values(plain_line{"socket", door_connection::stdio_socket},
                                         plain_line{"terminal", door_connection::stdio_terminal}),
                         case_test_name);

TEST(board_stand_in, runs_a_stand_alone_telnet_line_and_hands_over_a_handle_to_nothing) {
    scratch_directory directory;
    door_call_options options = stand_in_call(directory, door_connection::telnet_stdio);
    options.launch.drop = drop_file_kind::none;
    {
        // The inner block ends this call, its door and line included, before the second one starts
        // in the same directory.
        door_call call(options);
        ASSERT_TRUE(call.wait_for_input_wait());
        EXPECT_TRUE(call.telnet().door_will(telnet::echo));
        EXPECT_EQ(call.board_side().door_arguments(), std::vector<std::string>{"--telnet"});
        call.hang_up();
        ASSERT_TRUE(call.wait_for_exit());
        EXPECT_EQ(call.exit_status(), 4);
    }
    options = stand_in_call(directory, door_connection::door32_socket);
    options.launch.fields.comm_type = 0;  // the stand-in wants a socket
    door_call refused(options);
    // This door refuses to start, so the test waits for its exit and not for a wait for input,
    // which would never come. Nobody hangs up here: the line must be closed from the door's side.
    ASSERT_TRUE(refused.wait_for_exit());
    EXPECT_EQ(refused.exit_status(), 1);
    EXPECT_EQ(refused.standard_error(), "no socket in the drop file\n");
    EXPECT_TRUE(refused.line_closed_by_door());
}
}  // namespace
