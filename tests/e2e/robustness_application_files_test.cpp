// Application files against other programs, hostile names and directories
// where nothing can be saved, as the unprivileged user: two copies of the
// program finishing the same form in one directory, a name that is a
// symbolic link or a FIFO, an earlier application opened again, a
// read-only directory and a file system without a free inode.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"
#include "support/named_case.h"

namespace {
using namespace robustness;
using namespace std::chrono_literals;

constexpr int coder_fields = 21;
const std::string coder_file = "QUARNCOD.APP";

// From the title screen into the coder's form, the menu's third role.
testing::AssertionResult open_coder_form(terminal_session& session, bool from_title) {
    if (from_title) {
        if (auto waited = session.wait_for_input_wait(); !waited) return waited;
        session.send("A");
    }
    for (std::string_view key : {terminal_keys::down, terminal_keys::down}) {
        if (auto waited = session.wait_for_input_wait(); !waited) return waited;
        session.send(key);
    }
    if (auto waited = session.wait_for_input_wait(); !waited) return waited;
    session.send(terminal_keys::enter);
    return session.wait_for_input_wait();
}

// Every field but the last, each long answer cut by its field's width.
std::string long_answers() {
    std::string keys;
    for (int field = 0; field < coder_fields - 1; ++field) keys += std::string(60, 'w') + "1234567890\r";
    return keys + std::string(60, 'w');
}
std::string short_answers() { return std::string(coder_fields - 1, '\r'); }

// Typed ahead at once, as a paste gives them: the program takes every key in
// its turn, whatever it is doing when the key comes.
testing::AssertionResult fill(terminal_session& session, const std::string& keys) {
    session.send(keys);
    return session.wait_for_input_wait();
}

// The application one copy writes alone, for comparison.
std::string application_alone(const std::string& answers) {
    scratch_directory directory;
    terminal_session session(unprivileged_options(directory));
    EXPECT_TRUE(open_coder_form(session, true));
    EXPECT_TRUE(fill(session, answers));
    session.send(terminal_keys::enter);
    EXPECT_TRUE(session.wait_for_input_wait(30s));
    return read_file(directory.file_path(coder_file)).value_or("none");
}

std::set<std::string> entries(const scratch_directory& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.insert(entry.path().filename());
    return names;
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> contents(const std::string& path) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        const std::string name = entry.path().filename();
        files[name] = entry.is_regular_file() ? read_file(entry.path()).value_or("unreadable") : "not a file";
    }
    return files;
}

TEST(two_copies, finishing_one_form_leave_one_whole_application) {
    const std::string long_application = application_alone(long_answers());
    const std::string short_application = application_alone(short_answers());
    ASSERT_GT(long_application.size(), short_application.size() + 200);

    scratch_directory directory;
    terminal_session first(unprivileged_options(directory));
    terminal_session second(unprivileged_options(directory));
    // Both forms are open on the file before either finishes: the long one
    // ends first, the short one after it, then both at once.
    ASSERT_TRUE(open_coder_form(first, true));
    ASSERT_TRUE(open_coder_form(second, true));
    ASSERT_TRUE(fill(first, long_answers()));
    ASSERT_TRUE(fill(second, short_answers()));
    first.send(terminal_keys::enter);
    ASSERT_TRUE(first.wait_for_input_wait(30s));
    EXPECT_EQ(read_file(directory.file_path(coder_file)), long_application);
    second.send(terminal_keys::enter);
    ASSERT_TRUE(second.wait_for_input_wait(30s));
    EXPECT_EQ(read_file(directory.file_path(coder_file)), short_application);

    ASSERT_TRUE(open_coder_form(first, false));
    ASSERT_TRUE(open_coder_form(second, false));
    ASSERT_TRUE(fill(first, long_answers()));
    ASSERT_TRUE(fill(second, short_answers()));
    first.send(terminal_keys::enter);
    second.send(terminal_keys::enter);
    ASSERT_TRUE(first.wait_for_input_wait(30s));
    ASSERT_TRUE(second.wait_for_input_wait(30s));
    const std::optional<std::string> after = read_file(directory.file_path(coder_file));
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(*after == long_application || *after == short_application) << after->size() << " bytes";
    EXPECT_EQ(entries(directory), std::set<std::string>{coder_file}) << "a part file was left behind";
}

// A kill while the form is open leaves the empty file of its start, and the
// next run's finished form leaves nothing else beside its file.
TEST(two_copies, a_killed_copy_leaves_the_empty_file) {
    scratch_directory directory;
    {
        terminal_session session(unprivileged_options(directory));
        ASSERT_TRUE(open_coder_form(session, true));
        ASSERT_TRUE(fill(session, long_answers()));
        kill(session.pid(), SIGKILL);
        ASSERT_TRUE(session.wait_for_exit(10s));
    }
    EXPECT_EQ(read_file(directory.file_path(coder_file)), std::string());
    EXPECT_EQ(entries(directory), std::set<std::string>{coder_file});
}

// A completed application opened again to check it, then left by Esc or a
// hang-up: the file still holds the completed application, byte for byte.
struct leaving {
    const char* name;
    bool by_escape;  // else SIGHUP, as when the terminal's window is closed
};

void PrintTo(const leaving& way, std::ostream* out) { *out << way.name; }

class earlier_application : public testing::TestWithParam<leaving> {};

TEST_P(earlier_application, stays_whole_when_its_form_is_opened_again_and_left) {
    scratch_directory directory;
    terminal_session session(unprivileged_options(directory));
    ASSERT_TRUE(open_coder_form(session, true));
    ASSERT_TRUE(fill(session, short_answers()));
    session.send(terminal_keys::enter);
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    const std::optional<std::string> completed = read_file(directory.file_path(coder_file));
    ASSERT_TRUE(completed.has_value());
    ASSERT_GT(completed->size(), 200u);

    ASSERT_TRUE(open_coder_form(session, false));
    EXPECT_EQ(read_file(directory.file_path(coder_file)), completed) << "emptied when the form began";
    ASSERT_TRUE(fill(session, "ace\rbob"));
    if (GetParam().by_escape) {
        session.send(terminal_keys::escape);
        ASSERT_TRUE(session.wait_for_input_wait());
        EXPECT_TRUE(title_screen_shown(session)) << session.screen_dump();
    } else {
        ASSERT_EQ(kill(session.pid(), SIGHUP), 0);
        ASSERT_TRUE(session.wait_for_exit(10s));
    }
    EXPECT_EQ(read_file(directory.file_path(coder_file)), completed);
    EXPECT_EQ(entries(directory), std::set<std::string>{coder_file});
}

const leaving leavings[] = {{"escape", true}, {"hang_up", false}};

INSTANTIATE_TEST_SUITE_P(robustness, earlier_application, testing::ValuesIn(leavings), case_test_name);

// A directory where the finished application could not be saved: the form
// is refused when it begins, with the reason on the bottom row, and the
// earlier application stays as it was.
void expect_refused_at_the_start(terminal_session& session, const std::string& directory, const std::string& message) {
    const std::map<std::string, std::string> before = contents(directory);
    ASSERT_TRUE(open_coder_form(session, true)) << "the program hangs";
    EXPECT_NE(session.row_text(25).find(message), std::string::npos) << session.screen_dump();
    EXPECT_FALSE(session.was_shown("Handle:")) << "the form was drawn before it was refused";
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_EQ(contents(directory), before);
}

const std::string earlier_text = "Handle: Ace\r\n\rReal Name: Bob\r\n\r";

TEST(application_file_directory, read_only_with_a_writable_file_is_refused_at_the_start) {
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    write_file(directory.file_path(coder_file), earlier_text, 0644);
    ASSERT_EQ(chmod(directory.path().c_str(), 0555), 0);
    terminal_session session(options);
    expect_refused_at_the_start(session, directory.path(),
                                "Cannot create QUARNCOD.APP: Permission denied. Press a key.");
    EXPECT_EQ(read_file(directory.file_path(coder_file)), earlier_text);
    chmod(directory.path().c_str(), 0755);
}

TEST(application_file_directory, without_a_free_inode_is_refused_at_the_start) {
    scratch_directory directory;
    small_file_system small(directory.path(), "nr_inodes=8,size=64k,mode=0755");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    session_options options = unprivileged_options(directory);
    write_file(directory.file_path(coder_file), earlier_text, 0644);
    // Every inode left taken, by files the program does not look at.
    for (int i = 0;; ++i) {
        const std::string name = directory.file_path("FILLER." + std::to_string(i));
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << name;
            break;
        }
        close(fd);
        ASSERT_LT(i, 100) << "the file system does not run out of inodes";
    }
    terminal_session session(options);
    expect_refused_at_the_start(session, directory.path(),
                                "Cannot create QUARNCOD.APP: No space left on device. Press a key.");
    EXPECT_EQ(read_file(directory.file_path(coder_file)), earlier_text);
}

// A name that is not a regular file: refused when the form begins, with the
// reason on the bottom row; a key goes back to the menu and nothing was
// written anywhere.
struct hostile_name : named_case {
    void (*make)(const scratch_directory& directory);
    const char* message;
};

const hostile_name hostile_names[] = {
    {"link_to_a_file_of_the_user",
     [](const scratch_directory& directory) {
         write_file(directory.file_path("precious.txt"), "the user's own text");
         symlink("precious.txt", directory.file_path(coder_file).c_str());
     },
     "Cannot create QUARNCOD.APP: Is a symbolic link. Press a key."},
    {"dangling_link_out_of_the_directory",
     [](const scratch_directory& directory) {
         symlink((directory.path() + "-outside").c_str(), directory.file_path(coder_file).c_str());
     },
     "Cannot create QUARNCOD.APP: Is a symbolic link. Press a key."},
    {"fifo",
     [](const scratch_directory& directory) {
         mkfifo(directory.file_path(coder_file).c_str(), 0666);
         chown(directory.file_path(coder_file).c_str(), unprivileged_user, unprivileged_group);
     },
     "Cannot create QUARNCOD.APP: Is a FIFO. Press a key."},
};

class application_file_name : public testing::TestWithParam<hostile_name> {};

TEST_P(application_file_name, is_refused_without_writing_or_waiting) {
    const hostile_name& entry = GetParam();
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    entry.make(directory);
    terminal_session session(options);
    expect_refused_at_the_start(session, directory.path(), entry.message);
    EXPECT_EQ(read_file(directory.file_path("precious.txt")).value_or("the user's own text"), "the user's own text");
    EXPECT_FALSE(std::filesystem::exists(directory.path() + "-outside"));
}

INSTANTIATE_TEST_SUITE_P(robustness, application_file_name, testing::ValuesIn(hostile_names), case_test_name);
}  // namespace
