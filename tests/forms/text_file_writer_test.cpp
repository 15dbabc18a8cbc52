/*
 * Checks the text writer from creation to finish or abandonment by reading the file back from a
 * temporary directory. Creating empties the file at once, printing only collects text, and
 * finishing writes it with converted line ends and closes it. Failures come back as errno values.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/text_file_writer.h"
#include "support/temp_directory.h"

namespace {

struct line_end_case {
    const char* printed;
    // A hex escape takes in all hex digits that follow, so "\xFA" has to be split from "Ace" in
    // the table.
    std::string bytes;
};

// Only line feeds change; every other byte, carriage returns and code-page-437
// glyphs included, goes out as it is.
const line_end_case line_end_cases[] = {
    {"Handle: %s\n\r", "Handle: Ace\r\n\r"},
    {"%s\n\n", "Ace\r\n\r\n"},
    {"\r%s\r", "\rAce\r"},
    {"%s", "Ace"},
    {"\xFA%s\x82\n", "\xFA" "Ace\x82\r\n"},
};

TEST(text_file_writer, turns_line_feeds_into_carriage_return_and_line_feed) {
    for (const line_end_case& c : line_end_cases) {
        temp_directory directory;
        text_file file;
        ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
        text_file_print(file, c.printed, "Ace");
        EXPECT_EQ(text_file_finish(file), 0);
        EXPECT_EQ(directory.read_file("OUT.TXT"), c.bytes) << c.printed;
        EXPECT_FALSE(text_file_is_open(file));
    }
}

// The file stays empty until the text is finished, and is whole afterwards.
TEST(text_file_writer, nothing_reaches_the_file_before_finish) {
    temp_directory directory;
    directory.write_file("OUT.TXT", "an earlier text");
    text_file file;
    ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
    EXPECT_EQ(directory.read_file("OUT.TXT"), "");
    // Three such lines make 15,015 bytes, enough to spill out of a stream buffer of a few
    // kilobytes before the finish.
    const std::string long_answer(5000, 'a');
    for (int line = 0; line < 3; ++line) {
        text_file_print(file, "%d: %s\n", line, long_answer.c_str());
        EXPECT_EQ(directory.read_file("OUT.TXT"), "");
    }
    EXPECT_EQ(text_file_finish(file), 0);
    const std::string line_bytes = ": " + long_answer + "\r\n";
    EXPECT_EQ(directory.read_file("OUT.TXT"), "0" + line_bytes + "1" + line_bytes + "2" + line_bytes);
}

TEST(text_file_writer, abandoned_file_stays_empty) {
    temp_directory directory;
    directory.write_file("OUT.TXT", "an earlier text");
    text_file file;
    ASSERT_EQ(text_file_create(file, "OUT.TXT"), 0);
    text_file_print(file, "never written\n");
    // Abandoning drops the collected text but does not bring back the earlier one, which was lost
    // on creation.
    text_file_abandon(file);
    EXPECT_FALSE(text_file_is_open(file));
    EXPECT_EQ(directory.read_file("OUT.TXT"), "");
    text_file_abandon(file);  // a second time: nothing is open, nothing happens
    EXPECT_EQ(text_file_finish(file), EBADF);
}

TEST(text_file_writer, creation_failure_gives_the_reason) {
    temp_directory directory;
    text_file file;
    // The directory NO does not exist, so the open fails and the file object stays closed.
    EXPECT_EQ(text_file_create(file, "NO/SUCH/DIR.TXT"), ENOENT);
    EXPECT_FALSE(text_file_is_open(file));
}

}  // namespace
