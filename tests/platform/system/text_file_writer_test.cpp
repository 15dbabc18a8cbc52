#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "platform/system/text_file_writer.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"

namespace {

std::set<std::string> entries(const std::string& path) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.insert(entry.path().filename());
    return names;
}

struct line_end_case {
    const char* printed;
    std::string bytes;
};

// Only line feeds change; every other byte, carriage returns and code-page-437
// glyphs included, goes out as it is.
const line_end_case line_end_cases[] = {
    {"Handle: %s\n\r", "Handle: Ace\r\n\r"},
    {"%s\n\n", "Ace\r\n\r\n"},
    {"\r%s\r", "\rAce\r"},
    {"%s", "Ace"},
    {"\xFA%s\x82\n",
     "\xFA"
     "Ace\x82\r\n"},
};

TEST(text_file_writer, turns_line_feeds_into_carriage_return_and_line_feed) {
    for (const line_end_case& c : line_end_cases) {
        scratch_directory directory{scratch_use::working_directory};
        text_file file;
        ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
        text_file_print(file, c.printed, "Ace");
        EXPECT_EQ(text_file_finish(file), 0);
        EXPECT_EQ(directory.read_file("OUT.TXT"), c.bytes) << c.printed;
        EXPECT_FALSE(text_file_is_open(file));
    }
}

// The name keeps what it held until the text is finished, and holds the
// whole text afterwards.
TEST(text_file_writer, nothing_reaches_the_file_before_finish) {
    scratch_directory directory{scratch_use::working_directory};
    directory.write_file("OUT.TXT", "an earlier text");
    text_file file;
    ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
    EXPECT_EQ(directory.read_file("OUT.TXT"), "an earlier text");
    const std::string long_answer(5000, 'a');
    for (int line = 0; line < 3; ++line) {
        text_file_print(file, "%d: %s\n", line, long_answer.c_str());
        EXPECT_EQ(directory.read_file("OUT.TXT"), "an earlier text");
        EXPECT_EQ(entries(directory.path()), std::set<std::string>{"OUT.TXT"});
    }
    EXPECT_EQ(text_file_finish(file), 0);
    const std::string line_bytes = ": " + long_answer + "\r\n";
    EXPECT_EQ(directory.read_file("OUT.TXT"), "0" + line_bytes + "1" + line_bytes + "2" + line_bytes);
}

TEST(text_file_writer, abandoned_file_keeps_what_it_held) {
    scratch_directory directory{scratch_use::working_directory};
    directory.write_file("OUT.TXT", "an earlier text");
    text_file file;
    ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
    text_file_print(file, "never written\n");
    text_file_abandon(file);
    EXPECT_FALSE(text_file_is_open(file));
    EXPECT_EQ(directory.read_file("OUT.TXT"), "an earlier text");
    text_file_abandon(file);  // a second time: nothing is open, nothing happens
    EXPECT_EQ(text_file_finish(file), EBADF);
}

// A name that holds nothing: an empty file appears at the creation, unless
// the file is told to show nothing before its text is finished.
TEST(text_file_writer, a_new_name_is_empty_from_the_creation_or_absent_when_asked) {
    for (const bool empty_first : {true, false}) {
        SCOPED_TRACE(empty_first ? "empty file at the start" : "nothing before the end");
        scratch_directory directory{scratch_use::working_directory};
        text_file file;
        file.empty_file_at_start = empty_first;
        ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
        EXPECT_EQ(directory.has_file("OUT.TXT"), empty_first);
        text_file_abandon(file);
        EXPECT_EQ(directory.has_file("OUT.TXT"), empty_first);
        ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
        text_file_print(file, "done\n");
        ASSERT_EQ(text_file_finish(file), 0);
        EXPECT_EQ(directory.read_file("OUT.TXT"), "done\r\n");
        EXPECT_EQ(entries(directory.path()), std::set<std::string>{"OUT.TXT"});
    }
}

// Where no file can be made beside the name, the text could never be put in
// place: the creation is refused and the name keeps what it held.
TEST(text_file_writer, a_directory_without_room_beside_the_name_is_refused_at_the_creation) {
    scratch_directory directory;
    directory.write_file("OUT.TXT", "an earlier text");
    chmod(directory.file_path("OUT.TXT").c_str(), 0666);
    chmod(directory.path().c_str(), 0555);
    const std::string outcome = in_child_process(true, [&] {
        text_file file;
        const int result = text_file_create(file, directory.file_path("OUT.TXT").c_str());
        return std::to_string(result) + (text_file_is_open(file) ? " open" : " closed");
    });
    chmod(directory.path().c_str(), 0755);
    EXPECT_EQ(outcome, std::to_string(EACCES) + " closed");
    EXPECT_EQ(directory.read_file("OUT.TXT"), "an earlier text");
    EXPECT_EQ(entries(directory.path()), std::set<std::string>{"OUT.TXT"});
}

// The text replaces the file whole: no part file is left beside it, and the
// file keeps its permissions.
TEST(text_file_writer, the_finished_text_replaces_the_file_and_nothing_is_left_beside_it) {
    scratch_directory directory{scratch_use::working_directory};
    directory.write_file("OUT.TXT", "an earlier text");
    chmod("OUT.TXT", 0600);
    text_file file;
    ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
    text_file_print(file, "new\n");
    ASSERT_EQ(text_file_finish(file), 0);
    EXPECT_EQ(directory.read_file("OUT.TXT"), "new\r\n");
    struct stat status;
    ASSERT_EQ(stat("OUT.TXT", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(directory.path()), std::set<std::string>{"OUT.TXT"});
}

// Two writers of one name that finish in turn: the name holds one whole text.
TEST(text_file_writer, two_writers_leave_one_whole_text) {
    scratch_directory directory{scratch_use::working_directory};
    text_file first;
    text_file second;
    ASSERT_EQ(text_file_create(first, "OUT.TXT"), 0);
    ASSERT_EQ(text_file_create(second, "OUT.TXT"), 0);
    text_file_print(first, "%s\n", std::string(900, 'L').c_str());
    text_file_print(second, "short\n");
    ASSERT_EQ(text_file_finish(first), 0);
    ASSERT_EQ(text_file_finish(second), 0);
    EXPECT_EQ(directory.read_file("OUT.TXT"), "short\r\n");
    EXPECT_EQ(entries(directory.path()), std::set<std::string>{"OUT.TXT"});
}

// A part file left by a killed writer goes at the next creation of its name
// once it is old; a fresh one may be another program's, still writing.
TEST(text_file_writer, stray_part_files_of_the_name_are_removed_when_old) {
    scratch_directory directory{scratch_use::working_directory};
    for (const char* name :
         {".OUT.TXT.part-AAAAAA", ".OUT.TXT.part-BBBBBB", ".OTHER.part-CCCCCC", ".OUT.TXT.part-long-one"})
        directory.write_file(name, "left");
    const timespec old_times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const char* name : {".OUT.TXT.part-AAAAAA", ".OTHER.part-CCCCCC", ".OUT.TXT.part-long-one"})
        ASSERT_EQ(utimensat(AT_FDCWD, name, old_times, 0), 0);
    text_file file;
    ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
    text_file_abandon(file);
    EXPECT_EQ(entries(directory.path()), (std::set<std::string>{"OUT.TXT", ".OUT.TXT.part-BBBBBB", ".OTHER.part-CCCCCC",
                                                                ".OUT.TXT.part-long-one"}));
}

TEST(text_file_writer, creation_failure_gives_the_reason) {
    scratch_directory directory{scratch_use::working_directory};
    text_file file;
    EXPECT_EQ(text_file_create(file, "NO/SUCH/DIR.TXT"), ENOENT);
    EXPECT_FALSE(text_file_is_open(file));
}

// A file made in a directory held open: the directory's path swapped for a
// symbolic link elsewhere before the file is created, or after, changes
// nothing; the text lands in the directory first opened.
TEST(text_file_writer, a_held_directory_keeps_its_files_when_its_path_is_swapped) {
    for (const bool before_creation : {true, false}) {
        SCOPED_TRACE(before_creation ? "swapped before the creation" : "swapped before the finish");
        scratch_directory scratch;
        const std::string opened = scratch.file_path("caller");
        const std::string moved = scratch.file_path("moved");
        const std::string elsewhere = scratch.file_path("elsewhere");
        ASSERT_EQ(mkdir(opened.c_str(), 0750), 0);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0750), 0);
        const int directory = text_file_open_directory(opened.c_str(), false);
        ASSERT_GE(directory, 0);
        const auto swap = [&] {
            ASSERT_EQ(rename(opened.c_str(), moved.c_str()), 0);
            ASSERT_EQ(symlink(elsewhere.c_str(), opened.c_str()), 0);
        };
        text_file file;
        if (before_creation) swap();
        ASSERT_EQ(text_file_create_at(file, directory, "OUT.TXT"), 0);
        if (!before_creation) swap();
        text_file_print(file, "kept\n");
        EXPECT_EQ(text_file_finish(file), 0);
        close(directory);
        EXPECT_EQ(scratch.read_file("moved/OUT.TXT"), "kept\r\n");
        EXPECT_EQ(entries(moved), std::set<std::string>{"OUT.TXT"});
        EXPECT_EQ(entries(elsewhere), std::set<std::string>{});
    }
}

// The directory to hold is refused when it is a symbolic link and a link is
// not to be followed, and taken when it may be.
TEST(text_file_writer, a_directory_that_is_a_link_is_held_only_when_following_is_asked) {
    scratch_directory scratch;
    const std::string real = scratch.file_path("real");
    const std::string link = scratch.file_path("link");
    ASSERT_EQ(mkdir(real.c_str(), 0750), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    EXPECT_EQ(text_file_open_directory(link.c_str(), false), -1);
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << std::strerror(errno);
    const int followed = text_file_open_directory(link.c_str(), true);
    EXPECT_GE(followed, 0);
    if (followed >= 0) close(followed);
}

}  // namespace
