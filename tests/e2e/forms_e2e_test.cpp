// The forms through the real program in a terminal: a typed application and
// its file, Esc in a field, and a file that cannot be created.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "terminal_keys.h"
#include "support/named_case.h"

namespace {
using namespace terminal_keys;

// Reads in binary so that the 0x0D and 0x0A bytes of the line endings are compared as they are. A
// file that cannot be opened reads as an empty string, so a missing application fails against
// expected text instead of raising an error. The name may hold a subdirectory, as in
// "applications/QUARNDIS.APP".
std::string file_bytes(const scratch_directory& directory, const std::string& name) {
    std::ifstream in(directory.file_path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists one level only: a subdirectory counts as a single name and its contents are not seen.
// Hidden files are included, so comparing the whole set also catches a stray file beside the
// application.
std::set<std::string> directory_entries(const scratch_directory& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.insert(entry.path().filename());
    return names;
}

// Every line of an application file ends in 0x0D 0x0A 0x0D.
std::string application_bytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}

// Waiting after the keys means the checks that follow read a finished screen, not one still being
// drawn. The result is returned rather than asserted, so the calling test decides whether to stop
// and can add its own message.
testing::AssertionResult send_keys(terminal_session& session, std::string_view keys) {
    session.send(keys);
    return session.wait_for_input_wait();
}

// From the title screen into the menu, to the role given by its moves, and
// into its form.
testing::AssertionResult open_form(terminal_session& session, const std::vector<std::string_view>& moves) {
    // The program may still be starting, or restarting after Esc, so "A" is held back until it
    // waits for a key.
    if (testing::AssertionResult waited = session.wait_for_input_wait(); !waited) return waited;
    if (testing::AssertionResult waited = send_keys(session, "A"); !waited) return waited;
    // With no moves the first role stays chosen and Enter opens its form.
    for (std::string_view move : moves) {
        if (testing::AssertionResult waited = send_keys(session, move); !waited) return waited;
    }
    return send_keys(session, enter);
}

TEST(forms_e2e, typed_application_writes_its_file_byte_for_byte) {
    appgen_terminal program;
    terminal_session& session = program.session;
    ASSERT_TRUE(open_form(session, {up}));  // up from the first role wraps to the distribution site

    EXPECT_TRUE(glow_shown(session, {1, 22, "Quarn Dist. Site Application Generator.", 39, 3, 8, 7, 15}));
    EXPECT_EQ(session.text(1, 5, 11), "Board Name:");
    EXPECT_EQ(session.text(1, 17, 2), ": ");
    // The brackets in columns 12 and 33 leave 20 cells for the answer, columns 13 to 32. An unused
    // cell shows the filler 0xFA, and the cursor starts on the first of them.
    EXPECT_EQ(session.cp437_code(12, 5), '[');
    EXPECT_EQ(session.cp437_code(13, 5), 0xFA);
    EXPECT_EQ(session.cp437_code(33, 5), ']');
    EXPECT_EQ(session.foreground(13, 5), 8);
    EXPECT_TRUE(session.cursor_visible());
    EXPECT_EQ(session.cursor_column(), 13);
    EXPECT_EQ(session.cursor_row(), 5);

    // UTF-8 letters arrive as code-page-437 codes and are shown as typed.
    ASSERT_TRUE(send_keys(session, "caf\xC3\xA9"));
    // Two UTF-8 bytes make one cell: c, a and f take columns 13 to 15, so the accented letter
    // lands in column 16.
    EXPECT_EQ(session.glyph(16, 5), U'\u00E9');
    EXPECT_EQ(session.text(13, 5, 3), "Caf");

    // One entry for each of the form's twelve answers, each ending in the key that leaves the
    // field. The first continues the "caf\xC3\xA9" typed above, so the board name becomes "Caf\x82
    // Hut". The real name is split into two literals because the "e" after \xB1 is a hex digit and
    // would be read as part of the escape.
    const std::vector<std::string> fields = {
        " hut\r",                                            // Board Name
        std::string("zed") + std::string(left) + "x\x7F\r",  // an arrow is dropped, Backspace removes "x"
        "jos\xC3\xA9 n\xC3\xB1"
        "ez\r",           // SysOp Name
        "springfield\r",  // City
        "ca\r",           // State
        "5551234567\r",   // BBS Phone Number
        "renegade\t\r",   // BBS Software: Tab means nothing
        "2\r",
        "1.2 gb\r",
        "quarn\r",
        "\n",  // Ctrl+J: an empty buffer stays empty
        "\r",
    };
    for (const std::string& keys : fields) ASSERT_TRUE(send_keys(session, keys)) << keys;

    EXPECT_TRUE(menu_lines_shown(session));
    EXPECT_TRUE(menu_marks(session, 1));
    // Twelve answers make thirteen lines, as "Other Affils:" is a heading of its own. Names are
    // capitalised word by word and the ten digits become (555)123-4567, while the drive size and
    // the affiliations keep their small letters.
    EXPECT_EQ(file_bytes(program.directory, "QUARNDIS.APP"),
              application_bytes({"Board Name: Caf\x82 Hut", "Sysop Handle: Zed",
                                 "Sysop Real Name: Jos\x82 N\xA4"
                                 "ez",
                                 "Board City: Springfield", "     State: Ca", "Phone Number: (555)123-4567",
                                 "BBS Software: Renegade", "Number of Nodes: 2", "Hard Drive Size: 1.2 gb",
                                 "Other Affils:", ": quarn", ": ", ": "}));
    EXPECT_EQ(directory_entries(program.directory), std::set<std::string>{"QUARNDIS.APP"});
}

// --app-dir takes the application files; the current directory gets none.
TEST(forms_e2e, the_application_goes_to_the_app_dir) {
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    options.arguments = {"--app-dir", "applications"};
    terminal_session session(options);
    ASSERT_TRUE(open_form(session, {up}));
    // One Enter for each of the twelve fields, leaving every answer empty.
    for (int field = 0; field < 12; ++field) ASSERT_TRUE(send_keys(session, "\r")) << field;
    EXPECT_TRUE(menu_lines_shown(session));
    EXPECT_EQ(directory_entries(directory), std::set<std::string>{"applications"});
    // The size of an application with no answers: its thirteen lines hold 149 characters, counting
    // the "(" that an empty phone number still writes, and 13 line endings of 3 bytes add 39.
    EXPECT_EQ(file_bytes(directory, "applications/QUARNDIS.APP").size(), 188u);
}

// Esc starts over at the title screen with the role's earlier application
// untouched; the answers typed so far are still there in the next form (line
// feed keeps a buffer as it is).
TEST(forms_e2e, escape_in_a_field_restarts_at_the_title_and_keeps_the_answers) {
    appgen_terminal program;
    terminal_session& session = program.session;
    {
        // The block closes the stream, so the earlier application is on disk before the form for
        // the same file is opened.
        std::ofstream earlier(program.directory.file_path("QUARNANS.APP"), std::ios::binary);
        earlier << "an earlier application\r\n\r";
    }
    ASSERT_TRUE(open_form(session, {}));
    ASSERT_TRUE(send_keys(session, "ace\r"));
    // No Enter follows, so Esc arrives while this answer is still being typed; "Bo" in the file
    // below shows that an unfinished answer is kept too.
    ASSERT_TRUE(send_keys(session, "bo"));
    ASSERT_TRUE(send_keys(session, escape));

    EXPECT_TRUE(title_screen_shown(session));
    EXPECT_FALSE(session.ended());
    EXPECT_EQ(file_bytes(program.directory, "QUARNANS.APP"), "an earlier application\r\n\r");

    ASSERT_TRUE(open_form(session, {}));
    ASSERT_TRUE(send_keys(session, ctrl_j));
    ASSERT_TRUE(send_keys(session, ctrl_j));
    // The first two of the 21 fields were passed with Ctrl+J; these are the other 19. The file has
    // 24 lines because three of them are headings without an answer.
    for (int field = 3; field <= 21; ++field) ASSERT_TRUE(send_keys(session, enter)) << field;
    EXPECT_TRUE(menu_lines_shown(session));
    EXPECT_EQ(file_bytes(program.directory, "QUARNANS.APP"), application_bytes({"Handle: Ace",
                                                                                "Real Name: Bo",
                                                                                "Address: ",
                                                                                "Line 2 : ",
                                                                                "Line 3 : ",
                                                                                "Voice Number: (",
                                                                                "Data  Number: (",
                                                                                "Birthday: ",
                                                                                "Sex: ",
                                                                                "Modem Speed: ",
                                                                                "Years Modeming: ",
                                                                                "Can You Do Ansimation: ",
                                                                                "User References",
                                                                                "1: ",
                                                                                "2: ",
                                                                                "3: ",
                                                                                "Board References",
                                                                                "1: ",
                                                                                "2: ",
                                                                                "3: ",
                                                                                "Why Should You Be In QuArN:",
                                                                                "1: ",
                                                                                "2: ",
                                                                                "3: "}));
}

// Typing into a field never hides the cursor: each echo, with the colours
// of the letters before it, reaches the terminal with the cursor shown, and
// the cursor moves on by one.
TEST(forms_e2e, typing_keeps_the_cursor_shown) {
    appgen_terminal program;
    terminal_session& session = program.session;
    ASSERT_TRUE(open_form(session, {}));
    ASSERT_TRUE(session.cursor_visible());
    for (const char key : std::string_view("quarnartists")) {
        SCOPED_TRACE(std::string(1, key));
        // Marks the end of the output so far, so that the search below covers only what this one
        // key caused.
        const std::size_t mark = session.transcript().size();
        const int column = session.cursor_column();
        ASSERT_TRUE(send_keys(session, std::string_view(&key, 1)));
        const std::string echo = session.transcript().substr(mark);
        // Looks for the hide-cursor sequence in the raw output, since a cursor hidden and shown
        // again within one echo would pass the check of the final state.
        EXPECT_EQ(echo.find("\x1b[?25l"), std::string::npos) << testing::PrintToString(echo);
        EXPECT_TRUE(session.cursor_visible());
        EXPECT_EQ(session.cursor_column(), column + 1);
    }
    EXPECT_TRUE(session.was_shown("Quarnartists")) << session.screen_dump();
}

// The two ways a file can be refused: it exists but cannot be written, or it does not exist and
// its directory takes no new entries.
struct refusal {
    const char* name;
    bool read_only_file;  // else the directory cannot be written
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; a failure then prints the case's name instead of its raw bytes.
void PrintTo(const refusal& r, std::ostream* out) { *out << r.name; }

class refused_form : public testing::TestWithParam<refusal> {};

// Run as an unprivileged user, since permission bits stop nothing for root.
TEST_P(refused_form, shows_the_reason_until_a_key_and_returns_to_the_menu) {
    scratch_directory directory;
    // Each branch leaves one obstacle. In the first the user owns the directory, so only the
    // file's mode refuses; in the second the directory stays with the test's own user, and 0755
    // lets others read it but not write to it.
    if (GetParam().read_only_file) {
        directory.give_to_unprivileged_user();
        // The temporary stream closes at the end of the statement, so the text is written before
        // the file is made read-only.
        std::ofstream(directory.file_path("QUARNANS.APP"), std::ios::binary) << "kept";
        ASSERT_EQ(chmod(directory.file_path("QUARNANS.APP").c_str(), 0444), 0);
    } else {
        ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
    }
    session_options options = appgen_options(directory, {});
    options.as_unprivileged_user = true;
    terminal_session session(options);
    ASSERT_TRUE(open_form(session, {}));

    const std::string message = "Cannot create QUARNANS.APP: Permission denied. Press a key.";
    // Centres the message on 80 columns: it is 59 characters long, so (80 - 59) / 2 gives 10 and
    // it starts in column 11.
    const int column = (80 - static_cast<int>(message.size())) / 2 + 1;
    EXPECT_EQ(session.text(column, 25, static_cast<int>(message.size())), message) << session.screen_dump();
    EXPECT_EQ(session.foreground(column, 25), 12);
    // The refusal has to come before any of the form is drawn, so the menu is still there around
    // the message.
    EXPECT_TRUE(menu_lines_shown(session)) << "the form was drawn";

    ASSERT_TRUE(send_keys(session, "x"));
    EXPECT_TRUE(menu_lines_shown(session));
    EXPECT_TRUE(menu_marks(session, 1));
    EXPECT_TRUE(cells_blank(session, 25, 1, 80));
    // The refusal may leave nothing new behind: the directory holds the earlier file alone, or
    // stays empty.
    const std::set<std::string> expected_entries =
        GetParam().read_only_file ? std::set<std::string>{"QUARNANS.APP"} : std::set<std::string>{};
    EXPECT_EQ(directory_entries(directory), expected_entries);
    if (GetParam().read_only_file) {
        // Unchanged contents show that the failed attempt did not truncate the file.
        EXPECT_EQ(file_bytes(directory, "QUARNANS.APP"), "kept");
    }

    // Sent directly, not through send_keys, because the program ends on this key and would not
    // wait for another. Status 0 shows that an earlier refusal does not count as a failed run.
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(files, refused_form,
                         testing::Values(refusal{"read_only_file", true}, refusal{"read_only_directory", false}),
                         case_test_name);

}  // namespace
