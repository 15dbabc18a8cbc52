// The file services and the application files' writer on Windows: the same
// safe save, the same refusals in the same words, and names found whatever
// their case.
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/file_search.h"
#include "platform/system/text_file_writer.h"
#include "support/scratch_directory.h"

namespace {
// Counts the direct entries, folders included, without going into them; a leftover working file
// would raise the number.
std::size_t files_in(const scratch_directory& directory) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path())) ++count;
    return count;
}

// Follows a save from create through print to finish. The name keeps its earlier contents until
// finish succeeds, and each "\n" printed arrives in the file as "\r\n".
TEST(windows_text_file, replaces_the_earlier_file_whole_with_dos_line_ends) {
    scratch_directory directory;
    directory.write_file("QUARNANS.APP", "the earlier application\r\n");
    text_file file;
    // Create returns 0 on success; the ASSERT stops the test before it prints to a file that was
    // not opened.
    ASSERT_EQ(text_file_create(file, directory.file_path("QUARNANS.APP").c_str()), 0);
    text_file_print(file, "Name: %s\nGroup: %d\n", "Someone", 7);
    // Until the text is finished the earlier application stands.
    EXPECT_EQ(directory.read_file("QUARNANS.APP"), "the earlier application\r\n");
    ASSERT_EQ(text_file_finish(file), 0);
    EXPECT_EQ(directory.read_file("QUARNANS.APP"), "Name: Someone\r\nGroup: 7\r\n");
    EXPECT_EQ(files_in(directory), 1u) << "a file beside it was left";
}

// For a name that did not exist, create already leaves an empty file there. Abandoning drops the
// printed text but not that file, so the name remains, still empty.
TEST(windows_text_file, shows_a_new_name_empty_from_the_start_and_abandoning_keeps_what_was_there) {
    scratch_directory directory;
    text_file file;
    ASSERT_EQ(text_file_create(file, directory.file_path("NEW.APP").c_str()), 0);
    EXPECT_TRUE(directory.has_file("NEW.APP"));
    EXPECT_EQ(directory.read_file("NEW.APP"), "");
    text_file_print(file, "never written\n");
    text_file_abandon(file);
    EXPECT_EQ(directory.read_file("NEW.APP"), "");
}

// The result is what create returns, here an errno value, and the words are what text_file_reason
// makes of it.
struct refusal_row {
    const char* name;
    int result;
    const char* words;
};

// ENOENT stands here for a missing folder; a missing file in an existing folder is no refusal,
// since create makes it.
TEST(windows_text_file, refuses_what_is_no_writable_regular_file_in_the_linux_words) {
    scratch_directory directory;
    directory.write_file("LOCKED.APP", "kept");
    // The path converts the name to the wide characters this call takes.
    SetFileAttributesW(std::filesystem::path(directory.file_path("LOCKED.APP")).c_str(), FILE_ATTRIBUTE_READONLY);
    std::filesystem::create_directory(directory.file_path("FOLDER.APP"));
    const refusal_row refusals[] = {
        {"LOCKED.APP", EACCES, "Permission denied"},
        {"FOLDER.APP", EISDIR, "Is a directory"},
        {"MISSING/X.APP", ENOENT, "No such file or directory"},
    };
    for (const refusal_row& row : refusals) {
        // A new object for each row, so the check that it is not open speaks of this refusal
        // alone.
        text_file file;
        const int result = text_file_create(file, directory.file_path(row.name).c_str());
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_STREQ(text_file_reason(result), row.words) << row.name;
        EXPECT_FALSE(text_file_is_open(file));
    }
    // The loop uses EXPECTs, so this runs even after a failed row. Windows' DeleteFile refuses a
    // read-only file, so the attribute is cleared before the scratch directory goes out of scope.
    SetFileAttributesW(std::filesystem::path(directory.file_path("LOCKED.APP")).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(directory.read_file("LOCKED.APP"), "kept");
    // A device's name is never opened for writing.
    text_file device;
    // Besides errno values, create returns results of its own, such as this one, and
    // text_file_reason has words for them too.
    EXPECT_EQ(text_file_create(device, "NUL"), text_file_device);
    EXPECT_STREQ(text_file_reason(text_file_device), "Is a device");
}

TEST(windows_text_file, refuses_a_link_without_following_it) {
    scratch_directory directory;
    directory.write_file("TARGET.TXT", "not to be touched");
    const std::filesystem::path link = directory.file_path("LINK.APP");
    std::error_code error;
    // Making a link on Windows can need a privilege the user lacks. The error_code form reports
    // that instead of throwing, and the test is then skipped, not failed.
    std::filesystem::create_symlink(directory.file_path("TARGET.TXT"), link, error);
    if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    text_file file;
    EXPECT_EQ(text_file_create(file, link.string().c_str()), text_file_symbolic_link);
    EXPECT_EQ(directory.read_file("TARGET.TXT"), "not to be touched");
}

// Asks for the words directly from the error numbers, so no full or read-only disk is needed.
TEST(windows_text_file, says_a_full_disk_and_a_read_only_disk_as_linux_does) {
    EXPECT_STREQ(text_file_reason(ENOSPC), "No space left on device");
    EXPECT_STREQ(text_file_reason(EROFS), "Read-only file system");
}

// All four names match "*.MUS" when case is ignored, but only two are found: the name with a
// leading dot and the folder are passed over. The expected order is OTHER.MUS before quarn.mus,
// although they were written the other way round.
TEST(windows_file_search, finds_names_whatever_their_case_and_only_ordinary_files) {
    scratch_directory directory;
    directory.write_file("quarn.mus", "song");
    directory.write_file("OTHER.MUS", "song");
    directory.write_file(".hidden.mus", "song");
    std::filesystem::create_directory(directory.file_path("DIR.MUS"));
    file_search search;
    std::string name;
    ASSERT_TRUE(find_first_file(directory.file_path("*.MUS").c_str(), search, name));
    EXPECT_EQ(name, "OTHER.MUS");
    ASSERT_TRUE(find_next_file(search, name));
    EXPECT_EQ(name, "quarn.mus");
    EXPECT_FALSE(find_next_file(search, name));
    // The check for a single name follows the same rules as the search: case is ignored, and
    // folders and dot names do not count.
    EXPECT_TRUE(ordinary_file_exists(directory.file_path("QUARN.MUS").c_str()));
    EXPECT_FALSE(ordinary_file_exists(directory.file_path("DIR.MUS").c_str()));
    EXPECT_FALSE(ordinary_file_exists(directory.file_path(".hidden.mus").c_str()));
}

TEST(windows_file_search, reads_regular_files_only_and_at_an_offset_without_moving) {
    scratch_directory directory;
    directory.write_file("SONG.MUS", "0123456789");
    const int handle = open_for_reading(directory.file_path("song.mus").c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(file_length(handle), 10u);
    char bytes[4] = {};
    std::size_t got = 0;
    // Reading 4 bytes at offset 6 gives "6789". The plain read that follows must still start at
    // byte 0 and give "012"; had this call moved the position, it would start at the end, byte 10.
    ASSERT_EQ(read_file_at(handle, 6, bytes, 4, got), 0);
    // The buffer has no closing NUL, so the string is built from the number of bytes read.
    EXPECT_EQ(std::string(bytes, got), "6789");
    ASSERT_EQ(read_file(handle, bytes, 3, got), 0);
    EXPECT_EQ(std::string(bytes, got), "012");
    // Windows commonly refuses to delete a file that is still open, so the handle is closed before
    // the directory goes out of scope.
    close_file(handle);

    // A failed open returns a negative handle and leaves the cause in errno, which is read before
    // another call can change it.
    EXPECT_LT(open_for_reading(directory.path().c_str()), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_LT(open_for_reading("NUL"), 0);
    EXPECT_STREQ(open_failure_reason(EINVAL), "Not a regular file");
    EXPECT_LT(open_for_reading(directory.file_path("NONE.MUS").c_str()), 0);
    EXPECT_STREQ(open_failure_reason(errno), "No such file or directory");
}
}  // namespace
