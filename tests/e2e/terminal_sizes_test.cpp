// Terminals of the sizes people have: 80 x 24, the same inside tmux with its
// status line, and one too small for the screen. At 24 rows the terminal
// shows rows 1-24 of the 80 x 25 screen, and rows 2-25 while row 25 is in
// use; below 80 x 24 the program stands still behind a notice.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"

namespace {
using namespace std::chrono_literals;
using namespace terminal_keys;
using robustness::read_file;

// How every cell of the terminal's rows first..last looks, and the cursor
// (its row counted from `first`).
std::vector<std::string> rows_shown(const terminal_session& session, int first, int last) {
    std::vector<std::string> cells;
    for (int row = first; row <= last; ++row) {
        for (int column = 1; column <= 80; ++column) cells.push_back(cell_look(session, column, row));
    }
    cells.push_back(session.cursor_visible() ? "cursor " + std::to_string(session.cursor_column()) + "," +
                                                   std::to_string(session.cursor_row() - first + 1)
                                             : "cursor hidden");
    return cells;
}

testing::AssertionResult same_cells(const std::vector<std::string>& shown, const std::vector<std::string>& wanted) {
    if (shown.size() != wanted.size()) return testing::AssertionFailure() << "another number of cells";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != wanted[i])
            return testing::AssertionFailure() << "cell " << i % 80 + 1 << " of row " << i / 80 + 1 << ": " << shown[i]
                                               << " instead of " << wanted[i];
    }
    return testing::AssertionSuccess();
}

std::string application_bytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}

// The whole road: title, menu, the distribution site's form filled in, the
// ANSI artist's form left with Esc, the title and menu again, and quit.
// clang-format off
const std::vector<std::string> road_keys = {
    "A", std::string(up), std::string(enter),
    "pixel hut\r", "zed\r", "jos\xC3\xA9 n\xC3\xB1" "ez\r", "springfield\r", "ca\r", "5551234567\r",
    "renegade\r", "2\r", "1.2 gb\r", "quarn\r", "\r", "\r",
    std::string(enter), "bo", std::string(escape),
    "A", "q",
};
// clang-format on

const std::string road_file = application_bytes(
    {"Board Name: Pixel Hut", "Sysop Handle: Zed",
     "Sysop Real Name: Jos\x82 N\xA4"
     "ez",
     "Board City: Springfield", "     State: Ca", "Phone Number: (555)123-4567", "BBS Software: Renegade",
     "Number of Nodes: 2", "Hard Drive Size: 1.2 gb", "Other Affils:", ": quarn", ": ", ": "});

// At 80 x 24 every screen of the road is the 80 x 25 one without its last
// row, and the files are the same bytes.
TEST(terminal_of_24_rows, shows_the_whole_road_as_25_rows_without_the_last) {
    appgen_terminal tall({.columns = 80, .rows = 25});
    appgen_terminal short_one({.columns = 80, .rows = 24});
    std::vector<std::string> keys = {""};
    keys.insert(keys.end(), road_keys.begin(), road_keys.end());
    for (std::size_t step = 0; step < keys.size(); ++step) {
        for (terminal_session* session : {&tall.session, &short_one.session}) {
            if (!keys[step].empty()) session->send(keys[step]);
            if (step + 1 < keys.size()) {
                ASSERT_TRUE(session->wait_for_input_wait(30s)) << "step " << step;
            }
        }
        if (step + 1 == keys.size()) break;
        EXPECT_TRUE(cells_blank(tall.session, 25, 1, 80)) << "step " << step;
        EXPECT_TRUE(same_cells(rows_shown(short_one.session, 1, 24), rows_shown(tall.session, 1, 24)))
            << "after key " << step << " " << testing::PrintToString(keys[step]) << "\n"
            << short_one.session.screen_dump();
    }
    ASSERT_TRUE(tall.session.wait_for_exit());
    ASSERT_TRUE(short_one.session.wait_for_exit());
    EXPECT_EQ(short_one.session.exit_status(), 0);
    // The closing screen stays and the shell's next line comes below it.
    EXPECT_TRUE(closing_screen_shown(tall.session)) << tall.session.screen_dump();
    EXPECT_TRUE(same_cells(rows_shown(short_one.session, 1, 24), rows_shown(tall.session, 1, 24)));
    EXPECT_EQ(short_one.session.cursor_row(), 11);
    EXPECT_EQ(short_one.session.cursor_column(), 1);
    EXPECT_EQ(read_file(short_one.directory.file_path("QUARNDIS.APP")), road_file);
    EXPECT_EQ(read_file(short_one.directory.file_path("QUARNANS.APP")), std::string());
    EXPECT_EQ(read_file(tall.directory.file_path("QUARNDIS.APP")), road_file);
}

// A message on row 25 moves the view down a row for as long as it stands.
TEST(terminal_of_24_rows, shows_rows_2_to_25_while_a_file_error_stands_on_row_25) {
    scratch_directory directory;
    directory.give_to_unprivileged_user();
    std::ofstream(directory.file_path("QUARNANS.APP"), std::ios::binary) << "kept";
    ASSERT_EQ(chmod(directory.file_path("QUARNANS.APP").c_str(), 0444), 0);
    session_options options = appgen_options(directory, {.columns = 80, .rows = 24});
    options.as_unprivileged_user = true;
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());
    const std::vector<std::string> menu = rows_shown(session, 1, 24);
    session.send(enter);
    ASSERT_TRUE(session.wait_for_input_wait(30s));

    const std::string message = "Cannot create QUARNANS.APP: Permission denied. Press a key.";
    const int column = (80 - static_cast<int>(message.size())) / 2 + 1;
    EXPECT_EQ(session.text(column, 24, static_cast<int>(message.size())), message) << session.screen_dump();
    EXPECT_EQ(session.foreground(column, 24), 12);
    // The menu one row higher: its heading from row 12 on row 11.
    EXPECT_EQ(session.text(29, 11, 19), "\xE2\x94\x80\xE2\x94\x80 Select Choice \xE2\x94\x80\xE2\x94\x80");

    session.send("x");
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(same_cells(rows_shown(session, 1, 24), menu)) << session.screen_dump();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_EQ(read_file(directory.file_path("QUARNANS.APP")), "kept");
}

// tmux takes the last row of an 80 x 25 window for its status line, leaving
// the program 80 x 24. The program is followed by what the terminal shows.
class tmux_window {
public:
    explicit tmux_window(const scratch_directory& directory) : directory_(directory) {
        // tmux draws what it has when it gets round to it: at the slower speed
        // the closing screen stands long enough to be drawn on a loaded machine.
        session_options options = appgen_options(directory, {.columns = 80, .rows = 25, .speed = catchable_speed});
        // The clock's speed is given in the command itself, so that it holds
        // whatever environment the tmux server hands its windows.
        const std::string command = "QUARN_TEST_SPEED=" + options.environment.at("QUARN_TEST_SPEED") + " '" +
                                    options.program + "'; echo $? > status";
        options.program = tmux;
        options.arguments = {"-S", socket(), "-f", "/dev/null", "new-session", command};
        session_.emplace(options);
    }
    // The tmux server outlives its client: a test that fails midway must
    // not leave it running.
    ~tmux_window() {
        session_.reset();
        const std::string kill = std::string(tmux) + " -S '" + socket() + "' kill-server 2>/dev/null";
        (void)std::system(kill.c_str());
    }
    tmux_window(const tmux_window&) = delete;
    tmux_window& operator=(const tmux_window&) = delete;

    terminal_session& session() { return *session_; }

    // Until a row of the terminal shows the text, or has shown it since the
    // last look: a screen that stands only for a while may be gone by the
    // time a loaded machine lets the test read what tmux drew.
    testing::AssertionResult until_shown(const std::string& text, std::chrono::seconds limit = 30s) {
        const auto start = std::chrono::steady_clock::now();
        for (int row = 1; row <= 25; ++row) {
            if (session_->row_text(row).find(text) != std::string::npos) return testing::AssertionSuccess();
        }
        while (std::chrono::steady_clock::now() - start < limit) {
            const std::size_t looked = session_->shown_so_far();
            (void)session_->wait_for_input_wait(50ms);  // reads what tmux drew meanwhile
            if (session_->was_shown_since(looked, text)) return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "never shown: " << text << "\n" << session_->screen_dump();
    }

    std::optional<std::string> status() const { return read_file(directory_.file_path("status")); }

private:
    static constexpr const char* tmux = "/usr/bin/tmux";
    std::string socket() const { return directory_.path() + "/tmux-socket"; }

    const scratch_directory& directory_;
    std::optional<terminal_session> session_;
};

TEST(terminal_in_tmux, runs_the_whole_road_above_the_status_line) {
    scratch_directory directory;
    tmux_window window(directory);
    ASSERT_TRUE(window.until_shown("Press A Key"));
    EXPECT_NE(window.session().row_text(25).find("0:"), std::string::npos) << "no status line on row 25";
    window.session().send("A");
    ASSERT_TRUE(window.until_shown("Select Choice"));
    window.session().send(up);
    window.session().send(enter);
    ASSERT_TRUE(window.until_shown("Board Name:"));
    constexpr std::size_t first_field_key = 3;
    constexpr std::size_t fields = 12;
    for (std::size_t key = first_field_key; key < first_field_key + fields; ++key) {
        window.session().send(road_keys[key]);
    }
    ASSERT_TRUE(window.until_shown("Select Choice"));
    EXPECT_EQ(read_file(directory.file_path("QUARNDIS.APP")), road_file);

    window.session().send(enter);
    ASSERT_TRUE(window.until_shown("Handle:"));
    window.session().send("bo");
    std::this_thread::sleep_for(300ms);
    window.session().send(escape);  // tmux passes it on after its own wait
    ASSERT_TRUE(window.until_shown("Press A Key"));
    EXPECT_EQ(read_file(directory.file_path("QUARNANS.APP")), std::string());
    window.session().send("A");
    ASSERT_TRUE(window.until_shown("Select Choice"));
    window.session().send("q");
    ASSERT_TRUE(window.until_shown("Quarn Application Generator"));
    ASSERT_TRUE(window.session().wait_for_exit(30s));
    EXPECT_EQ(window.status(), "0\n");
}

// Below 80 x 24 nothing goes on: the notice says what is needed, keys are
// dropped, and the program goes on where it stood once the window is big
// enough. Ctrl+C ends it there with status 130.
TEST(terminal_too_small, stands_still_drops_keys_and_quits_on_ctrl_c) {
    appgen_terminal program;
    terminal_session& session = program.session;
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());
    const std::vector<std::string> menu = rows_shown(session, 1, 25);

    session.resize(60, 20);
    ASSERT_TRUE(session.wait_for_input_wait());
    std::string notice;
    for (int row = 1; row <= 20; ++row) notice += session.row_text(row) + " ";
    EXPECT_NE(notice.find("at least 80 x 24"), std::string::npos) << session.screen_dump();
    EXPECT_NE(notice.find("60 x 20"), std::string::npos) << session.screen_dump();
    EXPECT_NE(notice.find("Ctrl+C quits"), std::string::npos) << session.screen_dump();
    // "q" would quit the menu and Enter open a form: nobody sees them, so they are dropped.
    session.send("q");
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(enter);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_FALSE(session.ended());

    session.resize(80, 25);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(same_cells(rows_shown(session, 1, 25), menu)) << session.screen_dump();
    EXPECT_EQ(read_file(program.directory.file_path("QUARNANS.APP")), std::nullopt);

    // Ctrl+C is an ordinary key while the screen is seen...
    session.send("\x03");
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_FALSE(session.ended());
    // ...and quits behind the notice: the terminal handed back, the shell below the notice.
    session.resize(60, 20);
    ASSERT_TRUE(session.wait_for_input_wait());
    int notice_last_row = 0;
    for (int row = 1; row <= 20; ++row) {
        if (session.row_text(row).find_first_not_of(' ') != std::string::npos) notice_last_row = row;
    }
    session.send("\x03");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 130);
    EXPECT_TRUE(session.cursor_visible());
    EXPECT_EQ(session.last_private_mode(7), true);
    EXPECT_EQ(session.cursor_row(), notice_last_row + 1);
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_TRUE(robustness::modes_handed_back(robustness::session_terminal_modes()));
}
}  // namespace
