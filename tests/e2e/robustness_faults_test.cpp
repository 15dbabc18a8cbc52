// Faults the program meets from outside, run as the unprivileged user so
// that permission bits count: a directory or an application file it cannot
// write, a write that fails, driver and song files it cannot read or that
// are too large, and environment texts that are too long or garbage. Each
// ends with its message (or is survived), and no application file is left
// half written.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"
#include "support/named_case.h"

namespace {
using namespace robustness;

constexpr int role_1_fields = 21;  // the ANSI artist's form

// Fills the ANSI artist's form with Enter in every field.
std::string whole_form() { return std::string(terminal_keys::enter) + std::string(role_1_fields, '\r'); }

struct form_fault {
    const char* name;
    std::function<void(const scratch_directory&, session_options&)> arrange;
    std::string keys;                       // after the title key: into the menu and the form
    std::string message;                    // shown on the bottom row
    std::optional<std::string> file_after;  // QUARNANS.APP afterwards; nothing: no such file
};

void PrintTo(const form_fault& fault, std::ostream* out) { *out << fault.name; }

const std::string earlier_application = "Handle: Earlier\r\n\r";

const form_fault form_faults[] = {
    {"read_only_directory",
     [](const scratch_directory& directory, session_options&) { chmod(directory.path().c_str(), 0555); },
     std::string(terminal_keys::enter), "Cannot create QUARNANS.APP: Permission denied", std::nullopt},
    {"read_only_application_file",
     [](const scratch_directory& directory, session_options&) {
         write_file(directory.file_path("QUARNANS.APP"), earlier_application, 0444);
     },
     std::string(terminal_keys::enter), "Cannot create QUARNANS.APP: Permission denied", earlier_application},
    // A file-size limit of 0 blocks with SIGXFSZ left to the program, which
    // ignores it: the write fails with EFBIG.
    {"write_beyond_the_file_size_limit",
     [](const scratch_directory&, session_options& options) {
         options.arguments = {"-c", "ulimit -f 0 && exec \"$0\"", options.program};
         options.program = "/bin/sh";
     },
     whole_form(), "Cannot write QUARNANS.APP: File too large", std::string()},
};

class application_file_fault : public testing::TestWithParam<form_fault> {};

TEST_P(application_file_fault, shows_its_message_keeps_running_and_leaves_no_partial_file) {
    const form_fault& fault = GetParam();
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    fault.arrange(directory, options);
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(fault.keys);
    ASSERT_TRUE(session.wait_for_input_wait(std::chrono::seconds{30}));
    EXPECT_NE(session.row_text(25).find(fault.message), std::string::npos) << session.screen_dump();
    EXPECT_EQ(read_file(directory.file_path("QUARNANS.APP")), fault.file_after);

    // A key takes the message away; the menu comes back and still quits.
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(menu_lines_shown(session));
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{30}));
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(closing_screen_shown(session));
    EXPECT_EQ(read_file(directory.file_path("QUARNANS.APP")), fault.file_after);
}

INSTANTIATE_TEST_SUITE_P(robustness, application_file_fault, testing::ValuesIn(form_faults), case_test_name);

// The music road: a song and BLASTER make the program try the driver.
struct music_fault {
    const char* name;
    std::function<void(const scratch_directory&, session_options&)> arrange;
    std::string message;             // shown over the title screen
    std::optional<int> exit_status;  // nothing: the program goes on to the menu
};

void PrintTo(const music_fault& fault, std::ostream* out) { *out << fault.name; }

// Song, driver and BLASTER as they should be; each case spoils one thing.
void arrange_music(const scratch_directory& directory, session_options& options) {
    write_file(directory.file_path("QUARN.MUS"), short_song());
    write_file(directory.file_path("QUARN.DAT"), silent_driver);
    options.environment["BLASTER"] = good_blaster;
}

const music_fault music_faults[] = {
    {"unreadable_driver",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         chmod(directory.file_path("QUARN.DAT").c_str(), 0);
     },
     "Open QUARN.DAT error.", 1},
    {"oversized_driver",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         write_file(directory.file_path("QUARN.DAT"), silent_driver + std::string(70000, '#'));
     },
     "Driver file QUARN.DAT is too large.", 1},
    {"unreadable_song",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         chmod(directory.file_path("QUARN.MUS").c_str(), 0);
     },
     "Open QUARN.MUS failed.", 1},
    {"empty_blaster",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         options.environment["BLASTER"] = "";
     },
     "BLASTER environment is not valid", 1},
    {"garbage_blaster",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         options.environment["BLASTER"] = "\xC3\x28 A2G0 ;; I=5 \x1b[2J";
     },
     "BLASTER environment is not valid", 1},
    // A SOUND directory too long for the driver's path is passed by; the
    // driver in the current directory is taken.
    {"very_long_sound_with_the_driver_here",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         options.environment["SOUND"] = "/" + std::string(600, 'S');
     },
     "", std::nullopt},
    {"very_long_sound_and_no_driver",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         unlink(directory.file_path("QUARN.DAT").c_str());
         options.environment["SOUND"] = std::string(600, 'S');
     },
     "Driver file QUARN.DAT does not exist.", 1},
    // The driver checks MIDI and plays the same whatever it says.
    {"garbage_midi",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         options.environment["MIDI"] = "\xFF\xFE::SYNTH=1 %s%s%n";
     },
     "", std::nullopt},
};

class music_road_fault : public testing::TestWithParam<music_fault> {};

TEST_P(music_road_fault, ends_with_its_message_or_is_survived) {
    const music_fault& fault = GetParam();
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    fault.arrange(directory, options);
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    if (fault.exit_status) {
        ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{30}));
        EXPECT_EQ(session.exit_status(), fault.exit_status);
        EXPECT_TRUE(session.was_shown(fault.message)) << session.screen_dump();
        EXPECT_TRUE(session.cursor_visible());
        EXPECT_EQ(session.last_private_mode(7), true) << "autowrap is not turned back on";
    } else {
        ASSERT_TRUE(session.wait_for_input_wait(std::chrono::seconds{30}));
        EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
        EXPECT_TRUE(menu_marks(session, 1));
        session.send("q");
        ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{30}));
        EXPECT_EQ(session.exit_status(), 0);
        EXPECT_TRUE(closing_screen_shown(session));
    }
    for (const char* name :
         {"QUARNANS.APP", "QUARNVGA.APP", "QUARNCOD.APP", "QUARNCUR.APP", "QUARNMUS.APP", "QUARNDIS.APP"})
        EXPECT_EQ(read_file(directory.file_path(name)), std::nullopt) << name;
}

INSTANTIATE_TEST_SUITE_P(robustness, music_road_fault, testing::ValuesIn(music_faults), case_test_name);

// A directory on a file system of its own that is full: no room for the
// file's bytes, or none for the file itself. Needs the right to mount.
class full_file_system {
public:
    full_file_system(const std::string& where, const std::string& options) : directory(where) {
        mounted = mount("quarn-full", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted) return;
        // Fill what room there is; the last write fails with ENOSPC.
        const int filler = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        if (filler >= 0) {
            const std::string block(4096, 'f');
            while (write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
        }
        chown(directory.c_str(), unprivileged_user, unprivileged_group);
    }
    ~full_file_system() {
        if (mounted) umount2(directory.c_str(), MNT_DETACH);
    }
    bool mounted = false;

private:
    std::string directory;
};

struct full_case : named_case {
    const char* mount_options;
    std::string keys;  // into the menu's first role and through its form
    const char* message;
    std::optional<std::string> file_after;
};

class full_directory : public testing::TestWithParam<full_case> {};

TEST_P(full_directory, shows_its_message_and_leaves_no_partial_file) {
    const full_case& entry = GetParam();
    scratch_directory directory;
    const std::string work = directory.file_path("full");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    const full_file_system full(work, entry.mount_options);
    if (!full.mounted) GTEST_SKIP() << "cannot mount a small file system here";
    session_options options = unprivileged_options(directory);
    options.working_directory = work;
    {
        terminal_session session(options);
        ASSERT_TRUE(session.wait_for_input_wait());
        session.send("A");
        ASSERT_TRUE(session.wait_for_input_wait());
        session.send(entry.keys);
        ASSERT_TRUE(session.wait_for_input_wait(std::chrono::seconds{30}));
        EXPECT_NE(session.row_text(25).find(entry.message), std::string::npos) << session.screen_dump();
        session.send(" q");
        ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{30}));
        EXPECT_EQ(session.exit_status(), 0);
    }
    EXPECT_EQ(read_file(work + "/QUARNANS.APP"), entry.file_after);
}

const full_case full_cases[] = {
    {"no_room_for_the_bytes", "size=16k,mode=0755", whole_form(), "Cannot write QUARNANS.APP: No space left on device",
     std::string()},
    {"no_room_for_the_file", "size=16k,nr_inodes=2,mode=0755", std::string(terminal_keys::enter),
     "Cannot create QUARNANS.APP: No space left on device", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(robustness, full_directory, testing::ValuesIn(full_cases), case_test_name);
}  // namespace
