// The program's arguments, answered without a terminal: standard input is
// /dev/null and standard output and error are pipes.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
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
    // The expected messages quote the system's error texts in English; the C.UTF-8 locale carries
    // no translations of them.
    options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
    return run_without_terminal(options, std::chrono::seconds{10}, output_file);
}

// Empty lines are kept, and a final newline adds no extra one: "a\n\nb\n" gives "a", "" and "b".
// The usage and key parsers rely on this, as an empty line ends their section.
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
    // rfind with position 0 can match only at the very start, so this checks a prefix and not just
    // that the line occurs somewhere.
    EXPECT_EQ(run.standard_output.rfind("Usage: quarn-appgen [--help | --version]\n", 0), 0u) << run.standard_output;
    for (const char* topic : {"Keys:", "BLASTER", "SOUND", "MIDI", "COLORTERM", "QUARN.MUS", "QUARN.DAT",
                              "QUARNANS.APP", "Exit status:", "quarn-appgen(6)", "--door FILE", "--stdio", "--telnet",
                              "--app-dir DIR", "--idle SECONDS", "--doorway", "--charset utf8|cp437"})
        EXPECT_NE(run.standard_output.find(topic), std::string::npos) << topic;
    // The size counts bytes, so a character outside ASCII would take more than one of the 79.
    for (const std::string& line : lines_of(run.standard_output)) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(run.standard_output.find('\x1b'), std::string::npos) << "nothing for a terminal is sent";
}

// Every option the help describes is in its usage lines too.
TEST(command_line, help_usage_lines_name_every_option_it_describes) {
    const plain_run_result run = run_program({"--help"});
    const std::vector<std::string> lines = lines_of(run.standard_output);
    std::string usage;
    for (const std::string& line : lines) {
        // The usage lines are all the lines before the first empty one.
        if (line.empty()) break;
        // The newline that lines_of dropped is put back, because an option at the end of a usage
        // line is found below by the newline after it.
        usage += line + "\n";
    }
    std::set<std::string> described;
    for (const std::string& line : lines) {
        // An option's description starts with exactly two spaces before the dashes; continuation
        // lines and other text are passed over.
        if (line.rfind("  --", 0) != 0) continue;
        // For "  --door FILE" the next space is at 8, so 6 characters from position 2 give
        // "--door". Without a further space find returns npos, the count becomes huge and substr
        // takes the rest of the line.
        described.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    // Without this check, a help text whose layout changed would leave the set empty and the loop
    // below would pass without testing anything.
    EXPECT_GE(described.size(), 10u) << run.standard_output;
    for (const std::string& option : described) {
        EXPECT_TRUE(usage.find("[" + option) != std::string::npos ||
                    usage.find(" " + option + " ") != std::string::npos ||
                    usage.find(" " + option + "\n") != std::string::npos)
            << option << " is not in the usage lines:\n"
            << usage;
    }
}

// The keys of each place, as groups of keys that do one thing: {"Q", "X",
// "Esc", ...} for quitting the menu.
using key_groups = std::map<std::string, std::set<std::set<std::string>>>;

// Strips spaces, backquotes and double quotes from both ends only: " `8`" has its first and last
// other character at 2 and gives "8". Text made of nothing else gives an empty string; the npos
// test is needed because substr would throw on that start.
std::string trimmed(std::string text) {
    const auto start = text.find_first_not_of(" `\"");
    const auto end = text.find_last_not_of(" `\"");
    return start == std::string::npos ? std::string{} : text.substr(start, end - start + 1);
}

// "Up, Left, `8`" or "Up ", " Left" as the set {"Up", "Left", "8"}; a note
// in parentheses ("Ctrl+J (line feed)") is not a key.
std::set<std::string> key_names(std::string keys) {
    // Quotes go from the middle too, since the manual page quotes its separators: Q ", " X becomes
    // two names, Q and X, once it is split at the comma.
    keys.erase(std::remove(keys.begin(), keys.end(), '"'), keys.end());
    // Everything from the first " (" to the end is dropped, so a note has to come after the last
    // key of its group.
    if (const auto note = keys.find(" ("); note != std::string::npos) keys.erase(note);
    std::set<std::string> names;
    std::istringstream in(keys);
    for (std::string name; std::getline(in, name, ',');)
        if (!trimmed(name).empty()) names.insert(trimmed(name));
    return names;
}

// Reads fixed columns: the place's name stands in columns 2 to 15 and its keys start at column 16,
// up to the first ": ". The section runs from the "Keys:" line to the next empty line, and each
// line in it is one group.
key_groups help_keys(const std::string& help) {
    key_groups groups;
    std::string place;
    bool in_keys = false;
    for (const std::string& line : lines_of(help)) {
        if (line == "Keys:") {
            in_keys = true;
        } else if (in_keys && line.empty()) {
            break;
        } else if (in_keys) {
            // A blank in column 2 means the line belongs to the place named above it, so the place
            // is kept from line to line.
            if (line[2] != ' ') place = trimmed(line.substr(2, 14));
            // Keys lines must reach column 16, as substr throws std::out_of_range on a shorter
            // one. The text "any key" passes through key_names as a single name.
            groups[place].insert(key_names(line.substr(16, line.find(": ") - 16)));
        }
    }
    return groups;
}

// A file that cannot be opened gives an empty string, not an error of its own. The parsers then
// return empty maps, and the comparison with the help's three places fails.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manual page's KEYS: a subsection per place, a .TP entry per group.
key_groups manual_keys(const std::string& page) {
    // Translates the page's headings into the names the help uses, so that the maps can be
    // compared directly. A renamed heading has to be changed here as well.
    const std::map<std::string, std::string> places = {
        {"Title screen", "title screen"}, {"Role menu", "role menu"}, {"Form fields", "form field"}};
    key_groups groups;
    std::string place;
    bool in_keys = false;
    bool after_tp = false;
    for (const std::string& line : lines_of(page)) {
        if (line.rfind(".SH", 0) == 0) {
            // Any other section heading switches the parsing off again.
            in_keys = line == ".SH KEYS";
        } else if (!in_keys) {
            continue;
        } else if (line.rfind(".SS ", 0) == 0) {
            const auto known = places.find(line.substr(4));
            // An unknown subsection clears the place, so its entries are ignored instead of being
            // added to the place before it.
            place = known == places.end() ? "" : known->second;
        } else if (place == "title screen" && line.rfind("Any key", 0) == 0) {
            // The title screen's "Any key" is read from running text, without a .TP, and is stored
            // in lower case to equal the help's wording.
            groups[place].insert({"any key"});
        } else if (line == ".TP") {
            after_tp = true;
            // Skips the reset at the end of the loop, so the flag lasts for exactly the next line,
            // the one that holds the entry's keys.
            continue;
        } else if (after_tp && !place.empty()) {
            // Takes off the macro name, such as ".BR". On a line without a space npos + 1 wraps to
            // 0 and the whole line is kept.
            const std::string keys = line.substr(line.find(' ') + 1);
            // An italic entry is a description and counts as one key as it stands; the others are
            // split at commas.
            groups[place].insert(line.rfind(".I ", 0) == 0 ? std::set<std::string>{keys} : key_names(keys));
        }
        after_tp = false;
    }
    return groups;
}

// The README's key table: a row per place, "keys: what they do" parts split
// at semicolons outside parentheses.
key_groups readme_keys(const std::string& readme) {
    const std::map<std::string, std::string> places = {
        {"Title screen", "title screen"}, {"Role menu", "role menu"}, {"A form field", "form field"}};
    key_groups groups;
    for (const std::string& line : lines_of(readme)) {
        if (line.rfind("| ", 0) != 0) continue;
        const auto second_bar = line.find(" | ");
        // In "| Role menu | Up: ..." the second bar's separator is at 11, so 9 characters from
        // position 2 give "Role menu", and the cell starts 3 after it, at 14.
        const auto known = places.find(line.substr(2, second_bar - 2));
        if (known == places.end()) continue;
        const std::string cell = line.substr(second_bar + 3, line.rfind(" |") - second_bar - 3);
        // Starts with one empty part, so that back() is valid for the first character.
        std::vector<std::string> parts(1);
        int depth = 0;
        for (const char c : cell) {
            // The depth keeps "Up: a (b; c); Down: d" at two parts: the first semicolon is met at
            // depth 1 and stays in the text, the second at depth 0 and splits.
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ';' && depth == 0)
                parts.emplace_back();
            else
                parts.back() += c;
        }
        // The keys are what stands before the part's first colon; a part without one is taken
        // whole.
        for (const std::string& part : parts) groups[known->second].insert(key_names(part.substr(0, part.find(':'))));
    }
    return groups;
}

TEST(command_line, help_lists_the_keys_the_manual_page_and_the_readme_list) {
    const key_groups from_help = help_keys(run_program({"--help"}).standard_output);
    // This must stop the test: at() below throws for a missing place, and three empty maps would
    // compare as equal.
    ASSERT_EQ(from_help.size(), 3u) << "the title screen, the menu and the form fields";
    // One group is written out here, so a mistake that all three parsers share can still show. The
    // order of the keys does not matter in a set.
    EXPECT_TRUE(from_help.at("role menu").count({"Down", "Right", "2", "M", "P", "Alt+M"}));
    EXPECT_EQ(manual_keys(file_text(QUARN_SOURCE_DIR "/man/quarn-appgen.6")), from_help);
    EXPECT_EQ(readme_keys(file_text(QUARN_SOURCE_DIR "/README.md")), from_help);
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

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; failures then print the case's name instead of the raw bytes of the struct.
void PrintTo(const misuse& m, std::ostream* out) { *out << m.name; }

// The error names the first argument that does not fit: for "--help --version" that is the second,
// as the first is a valid request, but for "-v --help" it is the first.
const misuse misuses[] = {
    {"unknown_option", {"--colour"}, "--colour"},          {"short_help", {"-h"}, "-h"},
    {"a_file_name", {"QUARN.MUS"}, "QUARN.MUS"},           {"empty_argument", {""}, ""},
    {"two_answers", {"--help", "--version"}, "--version"}, {"an_answer_and_more", {"--version", "x"}, "x"},
    {"unknown_then_help", {"-v", "--help"}, "-v"},
};

class command_line_misuse : public testing::TestWithParam<misuse> {};

TEST_P(command_line_misuse, prints_one_usage_line_on_standard_error_and_exits_2) {
    const misuse& m = GetParam();
    const plain_run_result run = run_program(m.arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error,
              std::string("quarn-appgen: unexpected argument '") + m.named + "'; see quarn-appgen --help\n");
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(arguments, command_line_misuse, testing::ValuesIn(misuses),
                         [](const auto& test) { return std::string(test.param.name); });

struct door_misuse {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;  // standard error, whole
};

void PrintTo(const door_misuse& m, std::ostream* out) { *out << m.name; }

// Values are tried both as a separate argument and after "=". In doorway_without_a_door the error
// names --doorway although --app-dir comes first, because --app-dir is accepted without a door.
const door_misuse door_misuses[] = {
    {"door_without_file", {"--door"}, "quarn-appgen: a value is missing after '--door'; see quarn-appgen --help\n"},
    {"idle_zero",
     {"--telnet", "--idle", "0"},
     "quarn-appgen: --idle takes whole seconds from 1 to 86400, not '0'; see quarn-appgen --help\n"},
    {"idle_not_a_number",
     {"--stdio", "--idle=5m"},
     "quarn-appgen: --idle takes whole seconds from 1 to 86400, not '5m'; see quarn-appgen --help\n"},
    {"empty_app_dir",
     {"--stdio", "--app-dir="},
     "quarn-appgen: an empty directory in '--app-dir='; see quarn-appgen --help\n"},
    {"help_after_door", {"--stdio", "--help"}, "quarn-appgen: unexpected argument '--help'; see quarn-appgen --help\n"},
    {"idle_without_a_door",
     {"--idle", "60"},
     "quarn-appgen: a door's option without --door, --stdio or --telnet: '--idle'; see quarn-appgen --help\n"},
    {"doorway_without_a_door",
     {"--app-dir", "x", "--doorway"},
     "quarn-appgen: a door's option without --door, --stdio or --telnet: '--doorway'; see quarn-appgen --help\n"},
    {"charset_unknown",
     {"--telnet", "--charset", "latin1"},
     "quarn-appgen: --charset takes utf8 or cp437, not 'latin1'; see quarn-appgen --help\n"},
    {"charset_without_a_door",
     {"--charset=utf8"},
     "quarn-appgen: a door's option without --door, --stdio or --telnet: '--charset'; see quarn-appgen --help\n"},
    {"empty_log", {"--telnet", "--log="}, "quarn-appgen: an empty file name in '--log='; see quarn-appgen --help\n"},
    {"notice_without_command",
     {"--telnet", "--on-application"},
     "quarn-appgen: a value is missing after '--on-application'; see quarn-appgen --help\n"},
    {"json_without_a_listing", {"--json"}, "quarn-appgen: unexpected argument '--json'; see quarn-appgen --help\n"},
    {"reader_and_a_door",
     {"--applications", "x", "--telnet"},
     "quarn-appgen: unexpected argument beside the reader's '--telnet'; see quarn-appgen --help\n"},
    {"show_with_json",
     {"--show", "x", "--json"},
     "quarn-appgen: --json goes with --applications, not with '--show'; see quarn-appgen --help\n"},
};

class command_line_door_misuse : public testing::TestWithParam<door_misuse> {};

TEST_P(command_line_door_misuse, prints_one_usage_line_and_exits_2) {
    const plain_run_result run = run_program(GetParam().arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(arguments, command_line_door_misuse, testing::ValuesIn(door_misuses),
                         [](const auto& test) { return std::string(test.param.name); });

// A door that cannot run says why on standard error, and sends nothing.
TEST(command_line, a_door_without_its_drop_file_is_refused_with_status_1) {
    // The command line itself is valid here, so the status is 1, not the 2 of a misuse.
    const plain_run_result run = run_program({"--door", "/nonexistent/door32.sys"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error,
              "quarn-appgen: cannot open the drop file /nonexistent/door32.sys: No such file or directory\n");
}

TEST(command_line, an_app_dir_that_is_a_file_is_refused_with_status_1) {
    // /dev/null exists, so it is the test for a directory that refuses it, not a test for
    // existence.
    const plain_run_result run = run_program({"--app-dir", "/dev/null"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_error, "quarn-appgen: the application directory /dev/null is not a directory\n");
}

TEST(command_line, an_answer_that_cannot_be_written_is_an_error) {
    // On Linux every write to /dev/full fails with ENOSPC. Buffered output may meet that failure
    // only when it is flushed, so the program has to check the flush before it chooses its exit
    // status.
    const plain_run_result run = run_program({"--help"}, "/dev/full");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_error, "quarn-appgen: cannot write to standard output: No space left on device\n");
}

// Without arguments the program still wants its terminal.
TEST(command_line, no_arguments_still_need_a_terminal) {
    // No arguments at all is not a misuse and ends with 1, unlike the single empty argument above,
    // which ends with 2.
    const plain_run_result run = run_program({});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "quarn-appgen: standard input is not a terminal\n");
}

}  // namespace
