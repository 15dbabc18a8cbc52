/*
 * Sorts the argument vector into two outcomes: an exit status when the arguments are dealt with
 * here, or nothing when the program is to run with the options just filled in. command_line_answer
 * tries help and version first, then reader_answer for the listing and showing of applications,
 * and only then parses the options for a run. Both parsing loops take their values through
 * option_value, which moves the loop's own index. Answers go through print_answer, and so to the
 * writer held in answer_writing if one was set beforehand; complaints go to standard error, and
 * their helpers return the status to pass on.
 */
#include "flow/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "forms/application_review.h"
#include "platform/system/call_log.h"

namespace {
constexpr int status_answered = 0;
// Also returned when the input side fails: a directory that cannot be searched, a file that cannot
// be read, or one that is not an application.
constexpr int status_unwritable = 1;
constexpr int status_usage_error = 2;

// Heads the lines on standard error. The usage text and the version answer spell the name out
// themselves, so a new name has to be changed there too.
constexpr const char* program_name = "quarn-appgen";

// Kept within 80 columns. The keys, variables, files and statuses are the
// ones the manual page describes at length; the keys come from the table
// below, which the manual page and the README list too.
constexpr const char* usage_head =
    "Usage: quarn-appgen [--help | --version]\n"
    "       quarn-appgen [--app-dir DIR] [--log FILE] [--on-application COMMAND]\n"
    "       quarn-appgen --door FILE [--stdio | --telnet] [--app-dir DIR]\n"
    "                    [--idle SECONDS] [--doorway] [--charset utf8|cp437]\n"
    "                    [--log FILE] [--on-application COMMAND]\n"
    "       quarn-appgen --telnet | --stdio [--app-dir DIR] [--idle SECONDS]\n"
    "                    [--doorway] [--charset utf8|cp437] [--log FILE]\n"
    "                    [--on-application COMMAND]\n"
    "       quarn-appgen --applications DIR [--json]\n"
    "       quarn-appgen --show FILE\n"
    "\n"
    "Fill in an application to join the Quarn art group: a full-screen program\n"
    "for a UTF-8 terminal of at least 80 x 24 cells, driven by the keyboard. It\n"
    "shows a title picture, a menu of six roles and a form per role, writes each\n"
    "application to a file in the current directory, and plays background music.\n"
    "With the door's options it runs for a bulletin board's caller instead, in\n"
    "code page 437 and ANSI-BBS colours, without music.\n"
    "\n";

// Follows the lines of keys_text, each of which ends in a newline, so the newline at the start
// here makes the blank line between the sections. The defaults and exit statuses are plain text
// and do not follow the constants in the code.
constexpr const char* usage_tail =
    "\n"
    "Door options:\n"
    "  --door FILE     the board's DOOR32.SYS or DOOR.SYS: the caller is the\n"
    "                  socket it names (comm type 2, telnet), or the console\n"
    "                  (comm type 0, local mode)\n"
    "  --stdio         the caller is standard input and output (the board does\n"
    "                  telnet or SSH); with --door it overrides the socket\n"
    "  --telnet        speak telnet on standard input and output (inetd, or a\n"
    "                  systemd socket with Accept=yes); with --door, too\n"
    "  --app-dir DIR   where the applications go: DIR/<user number>-<alias>/\n"
    "                  with --door, a new DIR/<start>-<address>/ for each\n"
    "                  connection of --telnet or --stdio alone, DIR itself in\n"
    "                  the terminal (default: the current directory)\n"
    "  --idle SECONDS  the inactivity limit (default 300)\n"
    "  --doorway       DOORWAY keys even where the terminal is no CTerm\n"
    "  --charset utf8|cp437\n"
    "                  what the caller's terminal reads, where the start-up\n"
    "                  probe would guess wrong (default: as it finds)\n"
    "\n"
    "For the group:\n"
    "  --log FILE      append a line to FILE for each call's start, each\n"
    "                  application completed and each call's end\n"
    "  --on-application COMMAND\n"
    "                  run COMMAND (no shell) with the new application's path\n"
    "                  as its one argument; its output goes to the log\n"
    "  --applications DIR\n"
    "                  list the applications under DIR, newest first; with\n"
    "                  --json one JSON object a line\n"
    "  --show FILE     print an application as UTF-8 text\n"
    "\n"
    "Environment:\n"
    "  BLASTER    the sound card, for example \"A220 I5 D1 T4\"; set, it turns the\n"
    "             music on\n"
    "  SOUND      the directory whose DRV/ subdirectory holds QUARN.DAT\n"
    "  MIDI       settings handed to the MIDI driver, for example \"SYNTH:1 MAP:E\"\n"
    "  COLORTERM  truecolor or 24bit: the exact VGA colours, not the terminal's 16\n"
    "\n"
    "Files:\n"
    "  QUARN.MUS             the background song, read from the current directory\n"
    "  $SOUND/DRV/QUARN.DAT  the driver description, else ./QUARN.DAT: the sound\n"
    "                        font and the output (audio, silent or a WAV file)\n"
    "  QUARNANS.APP, QUARNVGA.APP, QUARNCOD.APP, QUARNCUR.APP, QUARNMUS.APP,\n"
    "  QUARNDIS.APP          the application files of the six roles, written in\n"
    "                        the current directory (or --app-dir's)\n"
    "\n"
    "Exit status:\n"
    "  0    the menu was quit and the closing screen shown (or --help, --version)\n"
    "  1    standard input or output is not a terminal (or TERM=dumb), the music\n"
    "       failed (the screen says why), or the door cannot run (a drop file or\n"
    "       line refused; standard error says why)\n"
    "  2    an argument that is not one of these\n"
    "  3    the caller hung up (the line ended or refused a write, or took\n"
    "       nothing for 60 s while the door had something to send)\n"
    "  4    the caller's time on the board ran out\n"
    "  5    no key from the caller for the inactivity limit\n"
    "  6    the menu was quit, but the music's recording (output = file) stopped\n"
    "       when a write failed (the line below the closing screen says why)\n"
    "  130  Ctrl+C while the terminal was too small for the screen\n"
    "\n"
    "See quarn-appgen(6) for the whole description.\n";

// Where a key is read, the keys (as the PC keyboard names them) and what
// they do there.
struct key_help {
    // Rows of one place must stand together in the table: keys_text compares a row only with the
    // one before it, so a place that came back later would be named again.
    const char* place;
    const char* keys;
    const char* action;
};

constexpr key_help key_helps[] = {
    {"title screen", "any key", "go on to the menu"},
    {"role menu", "Up, Left, 8, H, K", "mark the role above"},
    {"role menu", "Down, Right, 2, M, P, Alt+M", "mark the role below (both wrap)"},
    {"role menu", "Enter", "fill in the marked role's form"},
    {"role menu", "Q, X, Esc, PgDn, Shift+F5", "quit"},
    {"form field", "characters", "typed into the field"},
    {"form field", "Backspace", "remove the character before the cursor"},
    {"form field", "Enter", "confirm the field"},
    {"form field", "Ctrl+J", "leave the field as it stands"},
    {"form field", "Esc", "abandon the form and start over at the title"},
};

// The longest place, "title screen", has 12 characters, which leaves two blanks before the keys.
// With the indent of two, the row for marking the role below comes to 2 + 14 + 27 + 2 + 31 = 76
// columns, within the 80 the usage text keeps to.
constexpr int place_column_width = 14;

// The keys' lines of the usage text: the place named on its first line only.
std::string keys_text() {
    std::string text = "Keys:\n";
    const char* last_place = "";
    for (const key_help& help : key_helps) {
        const bool new_place = std::strcmp(help.place, last_place) != 0;
        std::string place = new_place ? help.place : "";
        // Pads with blanks up to the column, and turns the empty place of a repeated row into 14
        // blanks. A place longer than the column would be cut here, so the width has to grow with
        // the table.
        place.resize(place_column_width, ' ');
        text += "  " + place + help.keys + ": " + help.action + "\n";
        last_place = help.place;
    }
    return text;
}

// Standard output is a pipe or a file here as often as a terminal: a full
// disk or a closed reader is reported, not taken for success.
answer_writer answer_writing = nullptr;

// Returns the exit status rather than a flag, so callers can return its result directly.
int print_answer(const char* text) {
    if (answer_writing != nullptr) {
        if (answer_writing(text)) return status_answered;
    } else {
        std::fputs(text, stdout);
        // The text may still lie in the stream's buffer after fputs, so a full disk may show only
        // at the flush. ferror catches a write that failed earlier, inside fputs, which a later
        // successful flush would hide.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status_answered;
    }
    // Saved at once, because the fprintf that follows may change errno while it is reporting it.
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_name, std::strerror(error));
    return status_unwritable;
}
}  // namespace

namespace {
// A usage error: one line on standard error.
int usage_error(const char* what, const char* argument) {
    // The argument is quoted after the reason, as in: quarn-appgen: unexpected argument '--foo';
    // see quarn-appgen --help. The status comes back so that a parser can stop with a single
    // return.
    std::fprintf(stderr, "%s: %s '%s'; see %s --help\n", program_name, what, argument, program_name);
    return status_usage_error;
}

// "--name VALUE" or "--name=VALUE": the value, or null when `argument` is
// not this option; `at` moves past a value taken from the next argument.
const char* option_value(const char* name, int argc, const char* const* argv, int& at, bool& missing) {
    // The value returned points into argv and is not a copy, so argv must outlive whatever keeps
    // it.
    const std::string_view argument = argv[at];
    const std::string_view wanted = name;
    if (argument == wanted) {
        if (at + 1 >= argc) {
            // `at` stays on the option here, so the caller can name it in its message. The null
            // result looks like "not this option" and lets the caller's chain of tests run on;
            // only `missing` tells the two apart.
            missing = true;
            return nullptr;
        }
        // The next argument is taken whatever it looks like, even if it begins with dashes. Since
        // `at` now stands on the value, the caller's loop steps past both.
        return argv[++at];
    }
    // The size test comes first so that the character after the name exists. Requiring '=' there
    // keeps "--doorway" from being read as "--door" with a value. "--idle=5" gives the text from
    // position 6 + 1, which is "5"; "--idle=" gives an empty text, not null.
    if (argument.size() > wanted.size() && argument.substr(0, wanted.size()) == wanted &&
        argument[wanted.size()] == '=')
        return argv[at] + wanted.size() + 1;
    return nullptr;
}

// Leaves `seconds` untouched unless the whole text is a number within the limits. The range is
// also written out in the caller's error message, which must be kept in step with the two
// constants.
bool parse_seconds(const char* text, long& seconds) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // `end == text` catches a text without digits, the empty one included; a character left at
    // `end` catches texts such as "5x" or "1.5".
    if (errno != 0 || end == text || *end != '\0' || value < idle_seconds_least || value > idle_seconds_most)
        return false;
    seconds = value;
    return true;
}
}  // namespace

namespace {
// Applications hold outside text: what is printed of a name is escaped.
std::string shown(const std::string& text) { return call_log_path_text(text); }

int list_applications(const char* directory, bool json) {
    std::vector<application_entry> found;
    std::vector<std::string> left_out;
    std::string error;
    if (!find_applications(directory, found, left_out, error)) {
        std::fprintf(stderr, "%s: %s\n", program_name, shown(error).c_str());
        return status_unwritable;
    }
    // Files left out are named on standard error, so the listing on standard output stays whole
    // for a program that reads its JSON. They do not change the exit status.
    for (const std::string& file : left_out) std::fprintf(stderr, "%s: %s\n", program_name, shown(file).c_str());
    return print_answer(application_listing(found, json).c_str());
}

// Reads at most one byte more than any application has. Only a regular
// file is read: a FIFO or a device could hold the reader for ever.
bool read_application(const char* path, std::string& bytes, std::string& error) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (failure) {
        error = std::string("cannot read ") + path + ": " + failure.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = std::string(path) + " is not an application: it is not a regular file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    // The one byte beyond the limit keeps a file that is too long distinguishable from one that is
    // exactly at the limit, without reading all of it.
    bytes.assign(application_size_limit + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read with both the fail and the end-of-file state
    // set, which is the normal case here. Failure without end of file means that the file could
    // not be opened or read.
    if (file.bad() || (!file && !file.eof())) {
        error = std::string("cannot read ") + path;
        return false;
    }
    // Cuts off the zeros that filled the buffer beyond what was read. An empty file gives an empty
    // string and still counts as read.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return true;
}

int show_application(const char* path) {
    std::string bytes;
    std::string error;
    if (!read_application(path, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", program_name, shown(error).c_str());
        return status_unwritable;
    }
    std::string reason;
    // Checked before anything is printed, so a file that is no application puts nothing on
    // standard output.
    if (!application_role(bytes, reason)) {
        std::fprintf(stderr, "%s: %s is not an application: %s\n", program_name, shown(path).c_str(), reason.c_str());
        return status_unwritable;
    }
    return print_answer(application_utf8(bytes).c_str());
}

// The reviewer's reader: --applications DIR [--json] or --show FILE, alone.
// Nothing when the arguments are not the reader's.
std::optional<int> reader_answer(int argc, const char* const* argv) {
    // These stay null until their option is seen, and they alone decide whether the arguments
    // belong to the reader.
    const char* directory = nullptr;
    const char* file = nullptr;
    bool json = false;
    const char* stranger = nullptr;  // the first argument that is not the reader's
    for (int at = 1; at < argc; ++at) {
        bool missing = false;
        if (std::string_view(argv[at]) == "--json") {
            json = true;
        } else if (const char* dir = option_value("--applications", argc, argv, at, missing)) {
            directory = dir;
        } else if (const char* path = option_value("--show", argc, argv, at, missing)) {
            file = path;
        } else if (missing) {
            // Reached only after both option_value calls have returned null, since either may have
            // set `missing`.
            return usage_error("a value is missing after", argv[at]);
        } else if (!stranger) {
            // Only remembered, not reported: these may be the options of an ordinary run. For
            // "--door FILE" the stranger is "--door", neither reader option is found, and the
            // function returns nothing, so the caller parses the same arguments again.
            stranger = argv[at];
        }
    }
    // Must come before the complaints below, or every ordinary run with options would be refused
    // as a stranger's. A lone "--json" also leaves here and is then refused as unexpected by the
    // caller.
    if (!directory && !file) return std::nullopt;
    if (stranger) return usage_error("unexpected argument beside the reader's", stranger);
    if (directory && file) return usage_error("one of --applications and --show, not both:", file);
    if (file && json) return usage_error("--json goes with --applications, not with", "--show");
    return directory ? list_applications(directory, json) : show_application(file);
}
}  // namespace

// Any one of the three is enough. command_line_answer also uses this to decide whether the options
// that belong to a door are allowed.
bool door_requested(const program_options& options) {
    return options.door_file != nullptr || options.stdio || options.telnet;
}

// Has to be called before command_line_answer to affect its output. Null goes back to standard
// output; usage errors go to standard error either way.
void command_line_answer_writer(answer_writer writer) { answer_writing = writer; }

std::optional<int> command_line_answer(int argc, const char* const* argv, program_options& options) {
    // Reset before the first return, so the caller gets the defaults even when there are no
    // arguments, and nothing is left from an earlier call.
    options = program_options{};
    if (argc <= 1) return std::nullopt;
    const std::string_view first = argv[1];
    if (argc == 2 && first == "--help") return print_answer((usage_head + keys_text() + usage_tail).c_str());
    if (argc == 2 && first == "--version") return print_answer("quarn-appgen " QUARN_VERSION "\n");
    // An answer takes nothing after it.
    if (first == "--help" || first == "--version") return usage_error("unexpected argument", argv[2]);
    // An empty result means that the arguments are not the reader's, and parsing starts over from
    // the first one below.
    if (const std::optional<int> read = reader_answer(argc, argv)) return read;
    // Whether the option was given is kept apart from its value: "--idle 300" names the default,
    // which the stored number alone could not show, yet it must still be refused without a door.
    bool idle_given = false;
    bool charset_given = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        bool missing = false;
        if (argument == "--help" || argument == "--version") return usage_error("unexpected argument", argv[at]);
        if (argument == "--stdio") {
            options.stdio = true;
        } else if (argument == "--telnet") {
            options.telnet = true;
        } else if (argument == "--doorway") {
            options.doorway = true;
        } else if (const char* file = option_value("--door", argc, argv, at, missing)) {
            options.door_file = file;
        } else if (const char* dir = option_value("--app-dir", argc, argv, at, missing)) {
            // "--app-dir=" gives an empty value rather than a missing one, so it is caught here.
            // When an option with a value is repeated, the last one counts.
            if (*dir == '\0') return usage_error("an empty directory in", argv[at]);
            options.app_dir = dir;
        } else if (const char* charset = option_value("--charset", argc, argv, at, missing)) {
            const std::string_view name = charset;
            if (name == "utf8") {
                options.caller_charset = program_options::charset::utf8;
            } else if (name == "cp437") {
                options.caller_charset = program_options::charset::cp437;
            } else {
                return usage_error("--charset takes utf8 or cp437, not", charset);
            }
            charset_given = true;
        } else if (const char* log = option_value("--log", argc, argv, at, missing)) {
            if (*log == '\0') return usage_error("an empty file name in", argv[at]);
            options.log_file = log;
        } else if (const char* command = option_value("--on-application", argc, argv, at, missing)) {
            if (*command == '\0') return usage_error("an empty command in", argv[at]);
            options.on_application = command;
        } else if (const char* seconds = option_value("--idle", argc, argv, at, missing)) {
            idle_given = true;
            if (!parse_seconds(seconds, options.idle_seconds))
                return usage_error("--idle takes whole seconds from 1 to 86400, not", seconds);
        } else if (missing) {
            // Has to stand after all the option_value tests, because any of them may set `missing`
            // and the later ones, whose names do not match, leave it set.
            return usage_error("a value is missing after", argv[at]);
        } else {
            return usage_error("unexpected argument", argv[at]);
        }
    }
    // The door's own options mean nothing to the terminal edition.
    if (!door_requested(options) && (idle_given || options.doorway || charset_given)) {
        // Names only one of the options even if several were given, in this order: "--charset utf8
        // --doorway" is reported as "--doorway".
        const char* option = idle_given ? "--idle" : options.doorway ? "--doorway" : "--charset";
        return usage_error("a door's option without --door, --stdio or --telnet:", option);
    }
    // No status means that the program should run with these options. After a usage error, by
    // contrast, `options` may be only partly filled in.
    return std::nullopt;
}
