#include "flow/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {
constexpr int status_answered = 0;
constexpr int status_unwritable = 1;
constexpr int status_usage_error = 2;

constexpr const char* program_name = "quarn-appgen";

// Kept within 80 columns. The keys, variables, files and statuses are the
// ones the manual page describes at length; the keys come from the table
// below, which the manual page and the README list too.
constexpr const char* usage_head =
    "Usage: quarn-appgen [--help | --version]\n"
    "\n"
    "Fill in an application to join the Quarn art group: a full-screen program\n"
    "for a UTF-8 terminal of at least 80 x 24 cells, driven by the keyboard. It\n"
    "shows a title picture, a menu of six roles and a form per role, writes each\n"
    "application to a file in the current directory, and plays background music.\n"
    "\n";

constexpr const char* usage_tail =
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
    "                        the current directory\n"
    "\n"
    "Exit status:\n"
    "  0    the menu was quit and the closing screen shown (or --help, --version)\n"
    "  1    standard input or output is not a terminal (or TERM=dumb), or the\n"
    "       music failed (the screen says why)\n"
    "  2    an argument other than --help or --version\n"
    "  130  Ctrl+C while the terminal was too small for the screen\n"
    "\n"
    "See quarn-appgen(6) for the whole description.\n";

// Where a key is read, the keys (as the PC keyboard names them) and what
// they do there.
struct key_help {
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

constexpr int place_column_width = 14;

// The keys' lines of the usage text: the place named on its first line only.
std::string keys_text() {
    std::string text = "Keys:\n";
    const char* last_place = "";
    for (const key_help& help : key_helps) {
        const bool new_place = std::strcmp(help.place, last_place) != 0;
        std::string place = new_place ? help.place : "";
        place.resize(place_column_width, ' ');
        text += "  " + place + help.keys + ": " + help.action + "\n";
        last_place = help.place;
    }
    return text;
}

// Standard output is a pipe or a file here as often as a terminal: a full
// disk or a closed reader is reported, not taken for success.
int print_answer(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status_answered;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_name, std::strerror(error));
    return status_unwritable;
}
}  // namespace

std::optional<int> command_line_answer(int argc, const char* const* argv) {
    if (argc <= 1) return std::nullopt;
    const std::string_view first = argv[1];
    const bool answer_asked = first == "--help" || first == "--version";
    if (argc == 2 && first == "--help")
        return print_answer((usage_head + keys_text() + usage_tail).c_str());
    if (argc == 2 && first == "--version") return print_answer("quarn-appgen " QUARN_VERSION "\n");
    // The first argument that has no place: an unknown one, or one after an answer.
    const char* unexpected = answer_asked ? argv[2] : argv[1];
    std::fprintf(stderr, "%s: unexpected argument '%s'; usage: quarn-appgen [--help | --version]\n", program_name,
                 unexpected);
    return status_usage_error;
}
