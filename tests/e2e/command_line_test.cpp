// The program's arguments, answered without a terminal: standard input is
// /dev/null and standard output and error are pipes.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct finished_run {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string output;
    std::string errors;
};

// Runs the program with the arguments and collects both outputs until it ends;
// standard output goes to output_path instead when one is given.
finished_run run_program(const std::vector<std::string>& arguments, const char* output_path = nullptr) {
    int output[2];
    int errors[2];
    if (pipe(output) != 0 || pipe(errors) != 0) return {};
    std::vector<char*> argv{const_cast<char*>(QUARN_APPGEN_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LANG=C.UTF-8"), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        if (output_path != nullptr) {
            dup2(open(output_path, O_WRONLY), STDOUT_FILENO);
        } else {
            dup2(output[1], STDOUT_FILENO);
        }
        dup2(errors[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    finished_run run;
    pollfd watched[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    std::string* into[2] = {&run.output, &run.errors};
    for (int open_ends = 2; open_ends > 0;) {
        if (poll(watched, 2, 10000) <= 0) break;  // a program that waits for a terminal fails here
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = read(watched[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                close(watched[i].fd);
                watched[i].fd = -1;
                --open_ends;
            }
        }
    }
    for (const pollfd& end : watched)
        if (end.fd >= 0) close(end.fd);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(command_line, help_prints_the_usage_text_and_exits_0) {
    const finished_run run = run_program({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.rfind("Usage: quarn-appgen [--help | --version]\n", 0), 0u) << run.output;
    for (const char* topic : {"Keys:", "BLASTER", "SOUND", "MIDI", "COLORTERM", "QUARN.MUS", "QUARN.DAT",
                              "QUARNANS.APP", "Exit status:", "quarn-appgen(6)"})
        EXPECT_NE(run.output.find(topic), std::string::npos) << topic;
    for (const std::string& line : lines_of(run.output)) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "nothing for a terminal is sent";
}

TEST(command_line, version_prints_the_name_and_version_and_exits_0) {
    const finished_run run = run_program({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "quarn-appgen " QUARN_VERSION "\n");
    EXPECT_EQ(run.errors, "");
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
    const finished_run run = run_program(m.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, std::string("quarn-appgen: unexpected argument '") + m.named +
                              "'; usage: quarn-appgen [--help | --version]\n");
}

INSTANTIATE_TEST_SUITE_P(arguments, command_line_misuse, testing::ValuesIn(misuses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, an_answer_that_cannot_be_written_is_an_error) {
    const finished_run run = run_program({"--help"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "quarn-appgen: cannot write to standard output: No space left on device\n");
}

// Without arguments the program still wants its terminal.
TEST(command_line, no_arguments_still_need_a_terminal) {
    const finished_run run = run_program({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "quarn-appgen: standard input is not a terminal\n");
}

}  // namespace
