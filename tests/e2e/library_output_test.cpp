// What the libraries behind the music print never reaches the terminal while
// the program holds it, also when standard error is the terminal under the
// name /dev/tty; their words can name the cause of a failure; a library that
// ends the program with exit() leaves the terminal handed back, with what it
// said written after the program's last screen; and a program started with
// standard error closed keeps its own pipes apart from it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"

namespace {
using namespace robustness;
using namespace std::chrono_literals;

struct failed_start {
    session_options options;
    scratch_directory directory;
};

// The title key, then the program ends on a music failure.
testing::AssertionResult run_to_the_end(terminal_session& session) {
    if (auto waited = session.wait_for_input_wait(); !waited) return waited;
    session.send(" ");
    return session.wait_for_exit(30s);
}

int row_holding(const terminal_session& session, const std::string& text) {
    for (int row = 1; row <= session.rows(); ++row)
        if (session.row_text(row).find(text) != std::string::npos) return row;
    return 0;
}

session_options music_options(scratch_directory& directory, const std::string& driver_text) {
    write_file(directory.file_path("QUARN.MUS"), short_song(), 0644, false);
    write_file(directory.file_path("QUARN.DAT"), driver_text, 0644, false);
    session_options options = appgen_options(directory, {});
    options.environment["BLASTER"] = good_blaster;
    return options;
}

// A font with a SoundFont's header and nothing after it: FluidSynth and
// libinstpatch (through GLib) both complain about it.
TEST(library_output, a_broken_sound_font_shows_only_the_programs_lines) {
    scratch_directory directory;
    write_file(directory.file_path("broken.sf2"), std::string("RIFF\x04\x00\x00\x00sfbk", 12), 0644, false);
    terminal_session session(
        music_options(directory, "QUARN MIDI DRIVER 1.00\nsoundfont = broken.sf2\noutput = silent\n"));
    ASSERT_TRUE(run_to_the_end(session));
    EXPECT_EQ(session.exit_status(), 1);
    const int message_row = row_holding(session, "Error initialising CTMIDI.DRV driver.");
    ASSERT_NE(message_row, 0) << session.screen_dump();
    EXPECT_EQ(session.row_text(message_row + 1).rfind("Sound font broken.sf2: FluidSynth could not load it: ", 0), 0u)
        << session.screen_dump();
    // Nothing but the program's own output: no GLib report, and the screen
    // scrolled only by the program's own lines (the message and its two-row
    // cause moved the caption up from row 20 to row 18).
    for (const char* said : {"CRITICAL", "ipatch", "**"})
        EXPECT_EQ(session.transcript().find(said), std::string::npos) << said << "\n" << session.screen_dump();
    EXPECT_EQ(message_row, 22) << session.screen_dump();
    EXPECT_EQ(row_holding(session, "A P P L I C A T I O N"), 18) << session.screen_dump();
    EXPECT_EQ(session.cursor_row(), 25) << session.screen_dump();
}

// Neither a sound server nor an ALSA device to be had.
TEST(library_output, no_audio_output_says_how_to_go_on_without_one) {
    scratch_directory directory;
    session_options options = music_options(directory, "QUARN MIDI DRIVER 1.00\noutput = audio\n");
    options.environment["PULSE_SERVER"] = "unix:" + directory.file_path("no-server");
    options.environment["ALSA_CONFIG_PATH"] = directory.file_path("QUARN.MUS");  // no device defined
    terminal_session session(options);
    ASSERT_TRUE(run_to_the_end(session));
    EXPECT_EQ(session.exit_status(), 1);
    const int message_row = row_holding(session, "Error initialising CTMIDI.DRV driver.");
    ASSERT_NE(message_row, 0) << session.screen_dump();
    EXPECT_EQ(session.row_text(message_row + 1).rfind("No audio output could be opened (PulseAudio, ALSA). Set ", 0),
              0u)
        << session.screen_dump();
    // The cause names the driver description the program read, by its whole
    // path, over the rows below the message.
    std::string cause;
    for (int row = message_row + 1; row <= 25; ++row) cause += session.row_text(row) + " ";
    EXPECT_NE(cause.find("output = file PATH in " + directory.file_path("QUARN.DAT") + "."), std::string::npos)
        << session.screen_dump();
    EXPECT_EQ(session.transcript().find("ALSA lib"), std::string::npos) << session.screen_dump();
}

TEST(library_output, a_library_that_calls_exit_leaves_the_terminal_handed_back) {
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    options.program = QUARN_APPGEN_CRASH_PATH;
    options.environment["QUARN_TEST_CRASH"] = "exit";
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("\x1b[24~");  // F12: the library gives up
    ASSERT_TRUE(session.wait_for_exit(10s));
    EXPECT_EQ(session.exit_status(), 3);
    EXPECT_TRUE(session.cursor_visible()) << session.screen_dump();
    EXPECT_EQ(session.last_private_mode(7), true) << "autowrap is not turned back on";
    EXPECT_TRUE(modes_handed_back(session_terminal_modes()));
    // Its words come after the hand-back: below the menu, not over it.
    const std::size_t said = session.transcript().find("libtest: giving up");
    ASSERT_NE(said, std::string::npos) << session.screen_dump();
    EXPECT_GT(said, session.transcript().rfind("\x1b[?7h")) << "written before the terminal was handed back";
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
}

// Standard error on /dev/tty, the controlling terminal by its other name:
// a library's line must not land on the screen.
TEST(library_output, standard_error_on_dev_tty_counts_as_the_terminal) {
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    options.program = QUARN_APPGEN_CRASH_PATH;
    options.environment["QUARN_TEST_CRASH"] = "note";  // F12: a library's line goes out
    options.in_child = [] {
        const int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY);
        if (terminal < 0) _exit(126);
        dup2(terminal, STDERR_FILENO);
        close(terminal);
    };
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("\x1b[24~");
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_EQ(session.transcript().find("libtest"), std::string::npos) << session.screen_dump();
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(10s));
    EXPECT_EQ(session.exit_status(), 0);
}

// Bytes waiting unread in the pipes the process holds.
long unread_pipe_bytes(pid_t pid) {
    long unread = 0;
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = opendir(descriptors.c_str());
    if (listing == nullptr) return -1;
    while (const dirent* entry = readdir(listing)) {
        const std::string path = descriptors + "/" + entry->d_name;
        char target[64] = {};
        if (readlink(path.c_str(), target, sizeof target - 1) <= 0 || std::string(target).rfind("pipe:", 0) != 0)
            continue;
        const int pipe_end = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int waiting = 0;
        if (pipe_end >= 0 && ioctl(pipe_end, FIONREAD, &waiting) == 0) unread += waiting;
        if (pipe_end >= 0) close(pipe_end);
    }
    closedir(listing);
    return unread;
}

// Started with standard error closed (`2>&-`): descriptor 2 is filled before
// anything is opened, so the signal handlers' wake-up pipe stays their own
// and every wake-up is taken.
TEST(library_output, closed_standard_error_leaves_the_wake_up_pipe_its_own) {
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    options.in_child = [] { close(STDERR_FILENO); };
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    for (int signal = 0; signal < 50; ++signal) {
        ASSERT_EQ(kill(session.pid(), SIGWINCH), 0);
        ASSERT_TRUE(session.wait_for_input_wait());
    }
    EXPECT_EQ(unread_pipe_bytes(session.pid()), 0);
    EXPECT_TRUE(title_screen_shown(session)) << session.screen_dump();
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(10s));
    EXPECT_EQ(session.exit_status(), 0);
}

}  // namespace
