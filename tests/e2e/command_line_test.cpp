// The program's arguments, answered without a terminal: standard input is
// /dev/null and standard output and error are pipes.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_session.h"

namespace {

// Runs the program with the arguments and collects both outputs until it ends;
// standard output goes to output_file instead when one is given.
plain_run_result run_program(const std::vector<std::string>& arguments, const std::string& output_file = {}) {
    session_options options;
    options.program = QUARN_APPGEN_PATH;
    options.arguments = arguments;
    options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
    return run_without_terminal(options, std::chrono::seconds{10}, output_file);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(command_line, help_prints_the_usage_text_and_exits_0) {
    const plain_run_result run = run_program({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.standard_output.rfind("Usage: quarn-appgen [--help | --version]\n", 0), 0u) << run.standard_output;
    for (const char* topic : {"Keys:", "BLASTER", "SOUND", "MIDI", "COLORTERM", "QUARN.MUS", "QUARN.DAT",
                              "QUARNANS.APP", "Exit status:", "quarn-appgen(6)"})
        EXPECT_NE(run.standard_output.find(topic), std::string::npos) << topic;
    for (const std::string& line : lines_of(run.standard_output)) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(run.standard_output.find('\x1b'), std::string::npos) << "nothing for a terminal is sent";
}

TEST(command_line, version_prints_the_name_and_version_and_exits_0) {
    const plain_run_result run = run_program({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "quarn-appgen " QUARN_VERSION "\n");
    EXPECT_EQ(run.standard_error, "");
}

struct misuse {
    const char* name;
    std::vector<std::string> arguments;
    const char* named;  // the argument the error names
};

void PrintTo(const misuse& m, std::ostream* out) { *out << m.name; }

const misuse misuses[] = {
    {"unknown_option", {"--colour"}, "--colour"},
    {"short_help", {"-h"}, "-h"},
    {"a_file_name", {"QUARN.MUS"}, "QUARN.MUS"},
    {"empty_argument", {""}, ""},
    {"two_answers", {"--help", "--version"}, "--version"},
    {"an_answer_and_more", {"--version", "x"}, "x"},
    {"unknown_then_help", {"-v", "--help"}, "-v"},
};

class command_line_misuse : public testing::TestWithParam<misuse> {};

TEST_P(command_line_misuse, prints_one_usage_line_on_standard_error_and_exits_2) {
    const misuse& m = GetParam();
    const plain_run_result run = run_program(m.arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, std::string("quarn-appgen: unexpected argument '") + m.named +
                              "'; usage: quarn-appgen [--help | --version]\n");
}

INSTANTIATE_TEST_SUITE_P(arguments, command_line_misuse, testing::ValuesIn(misuses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, an_answer_that_cannot_be_written_is_an_error) {
    const plain_run_result run = run_program({"--help"}, "/dev/full");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_error, "quarn-appgen: cannot write to standard output: No space left on device\n");
}

// Without arguments the program still wants its terminal.
TEST(command_line, no_arguments_still_need_a_terminal) {
    const plain_run_result run = run_program({});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "quarn-appgen: standard input is not a terminal\n");
}

}  // namespace
