// The drop-file reader: both kinds read from their content, with either line
// end, and every kind of broken file refused with a reason, never a crash.
#include "platform/door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds drop files as text in memory, passes them to the reader and checks either the parsed
// fields or the refusal message. Two line lists hold one valid file of each kind; helpers replace
// one line or cut the list short, and the lines are then joined with the line end under test. The
// accepting tests compare fields one by one, while a table of broken texts runs through a single
// parameterized check. The last test goes through drop_file_load and so needs the real file
// system.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

std::vector<std::string> door32_lines() {
    return {"2", "7", "38400", "Test Board 1.0", "42", "Ada Lovelace", "Ace", "10", "45", "1", "3"};
}

// A DOOR.SYS as boards write it: 52 lines, the ones read here filled in.
std::vector<std::string> door_sys_lines() {
    std::vector<std::string> lines(52, "");
    // Port 0 is what makes reads_door_sys expect a local caller; that test later puts com1: here
    // and expects serial.
    lines[0] = "COM0:";
    lines[1] = "38400";
    lines[3] = "2";
    lines[9] = "Grace Hopper";
    lines[13] = "SECRET";  // the caller's password: never read
    lines[17] = "1800";
    lines[18] = "30";
    lines[19] = "GR";
    lines[20] = "25";
    lines[25] = "17";
    lines[35] = "Amazing Grace";
    return lines;
}

bool read(const std::string& text, drop_file& drop, std::string& error) {
    // The size is passed along with the pointer, so a NUL inside the text would not end it. The
    // view borrows the string's storage and is valid only while text lives.
    return drop_file_read({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, drop, error);
}

TEST(drop_file, reads_door32_sys_with_either_line_end) {
    for (const char* end : {"\r\n", "\n"}) {
        // A fresh drop for each line end, so values left from the first pass cannot hide a failure
        // in the second.
        drop_file drop;
        std::string error;
        ASSERT_TRUE(read(joined(door32_lines(), end), drop, error)) << error;
        EXPECT_EQ(drop.kind, drop_file_kind::door32_sys);
        EXPECT_EQ(drop.comm, drop_comm::telnet);
        EXPECT_EQ(drop.handle, 7);
        EXPECT_EQ(drop.user_number, 42);
        EXPECT_EQ(drop.real_name, "Ada Lovelace");
        EXPECT_EQ(drop.alias, "Ace");
        EXPECT_EQ(drop.minutes_left, 45);
        EXPECT_EQ(drop.node, 3);
    }
}

TEST(drop_file, reads_door32_sys_whose_last_line_has_no_end_and_whose_comm_type_is_local_or_serial) {
    std::vector<std::string> lines = door32_lines();
    lines[0] = "0";
    std::string text = joined(lines, "\r\n");
    // Takes off the final CR LF, so the text ends in the 3 of the node line. The node check below
    // proves that this unfinished line still counts.
    text.erase(text.size() - 2);
    drop_file drop;
    std::string error;
    ASSERT_TRUE(read(text, drop, error)) << error;
    EXPECT_EQ(drop.comm, drop_comm::local);
    EXPECT_EQ(drop.node, 3);
    lines[0] = "1";
    // The same drop is read into again, so comm has to change from local to serial.
    ASSERT_TRUE(read(joined(lines, "\n"), drop, error)) << error;
    EXPECT_EQ(drop.comm, drop_comm::serial);
}

TEST(drop_file, reads_door_sys) {
    for (const char* end : {"\r\n", "\n"}) {
        drop_file drop;
        std::string error;
        ASSERT_TRUE(read(joined(door_sys_lines(), end), drop, error)) << error;
        EXPECT_EQ(drop.kind, drop_file_kind::door_sys);
        EXPECT_EQ(drop.comm, drop_comm::local);
        EXPECT_EQ(drop.node, 2);
        EXPECT_EQ(drop.real_name, "Grace Hopper");
        EXPECT_EQ(drop.minutes_left, 30);
        EXPECT_EQ(drop.page_length, 25);
        EXPECT_EQ(drop.user_number, 17);
        EXPECT_EQ(drop.alias, "Amazing Grace");
    }
    std::vector<std::string> lines = door_sys_lines();
    lines[0] = "com1:";  // on Linux boards often in lower case
    drop_file drop;
    std::string error;
    ASSERT_TRUE(read(joined(lines, "\n"), drop, error)) << error;
    EXPECT_EQ(drop.comm, drop_comm::serial);
}

// One broken file. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct refusal {
    const char* name;
    std::string text;
    const char* reason;  // a part of the error
};

// GoogleTest finds this through the argument's namespace, so it must stay beside refusal. Without
// it a failure would print the struct's raw bytes.
void PrintTo(const refusal& r, std::ostream* out) { *out << r.name; }

// The line counts from 1, as in the error messages, and must be 1 to 11: door32_with(5, "0")
// replaces lines[4], the 42. A 0 would wrap round and index out of bounds.
std::string door32_with(std::size_t line, const std::string& value) {
    std::vector<std::string> lines = door32_lines();
    lines[line - 1] = value;
    return joined(lines, "\r\n");
}

std::string door_sys_with(std::size_t line, const std::string& value) {
    std::vector<std::string> lines = door_sys_lines();
    lines[line - 1] = value;
    return joined(lines, "\r\n");
}

std::string door32_cut(std::size_t count) {
    std::vector<std::string> lines = door32_lines();
    lines.resize(count);
    return joined(lines, "\n");
}

std::string door_sys_cut(std::size_t count) {
    std::vector<std::string> lines = door_sys_lines();
    lines.resize(count);
    return joined(lines, "\n");
}

class drop_file_refusals : public testing::TestWithParam<refusal> {};

TEST_P(drop_file_refusals, name_what_is_wrong) {
    drop_file drop;
    std::string error;
    EXPECT_FALSE(read(GetParam().text, drop, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// The garbage text is split after \x7f because the E that follows is a hex digit and would be read
// into the escape. The huge user number has 20 digits and is above what 64 bits can hold, and the
// too_long text is one byte over the limit.
const refusal refusals[] = {
    {"empty", "", "empty"},
    {"garbage",
     "\x7f"
     "ELF\x02\x01\x01",
     "not a DOOR32.SYS or DOOR.SYS"},
    {"door32_missing_lines", door32_cut(8), "DOOR32.SYS line 9: missing"},
    {"door_sys_missing_lines", door_sys_cut(40), "DOOR.SYS line 41: missing"},
    {"comm_type_out_of_range", door32_with(1, "3"), "line 1: the comm type"},
    {"handle_not_a_number", door32_with(2, "socket"), "line 2: the comm handle"},
    {"negative_handle", door32_with(2, "-1"), "line 2"},
    {"user_number_zero", door32_with(5, "0"), "line 5: the user record number"},
    {"user_number_huge", door32_with(5, "99999999999999999999"), "line 5"},
    {"time_left_garbage", door32_with(9, "4x5"), "line 9: the time left"},
    {"node_missing", door32_with(11, ""), "line 11: the node number"},
    {"overlong_line", door32_with(6, std::string(300, 'A')), "line 6: longer than 255 bytes"},
    {"door_sys_user_number", door_sys_with(26, "none"), "DOOR.SYS line 26: the user record number"},
    {"door_sys_minutes", door_sys_with(19, ""), "DOOR.SYS line 19: the time left"},
    {"too_long", std::string(drop_file_limit + 1, '1'), "longer than"},
};

INSTANTIATE_TEST_SUITE_P(files, drop_file_refusals, testing::ValuesIn(refusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(drop_file, keeps_an_alias_with_bytes_a_path_must_not_have_for_the_caller_directory_to_make_safe) {
    drop_file drop;
    std::string error;
    // The slash after \x01 is no hex digit, so it ends the escape and the literal needs no split.
    const std::string alias = "../..\x01/x\x82";
    ASSERT_TRUE(read(door32_with(7, alias), drop, error)) << error;
    EXPECT_EQ(drop.alias, alias);
}

TEST(drop_file, load_refuses_a_missing_file_and_a_directory) {
    drop_file drop;
    std::string error;
    EXPECT_FALSE(drop_file_load("/nonexistent/door32.sys", drop, error));
    EXPECT_NE(error.find("cannot open the drop file /nonexistent/door32.sys"), std::string::npos) << error;
    // A directory exists and on POSIX systems can be opened for reading, so a successful open
    // alone would not refuse it.
    EXPECT_FALSE(drop_file_load("/", drop, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
