// The whole program headless on arbitrary key streams: the in-memory console,
// a clock that does not wait, a scratch directory, no music. The first byte
// chooses the circumstances (a file-size limit that makes application files
// fail to be written); every further byte is one key code.
//
// After every key read: every answer buffer still holds a zero within its
// capacity. After the run: every application file is empty or a complete
// file of its role, line by line with its prefixes; the program ended only
// through the closing screen (or is still running when the keys run out).
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "flow/program_run.h"
#include "flow/program_settings.h"
#include "forms/application_files.h"
#include "forms/form_catalogue.h"
#include "fuzz_support.h"
#include "music/music_player.h"
#include "platform/system/environment.h"
#include "screen/text_console.h"

namespace {
struct answer_buffer {
    const char* name;
    const char* bytes;
    std::size_t size;
};

template <std::size_t size>
constexpr answer_buffer buffer(const char* name, const char (&bytes)[size]) {
    return {name, bytes, size};
}

const answer_buffer answer_buffers[] = {
    buffer("handle", answers.handle),
    buffer("real_name", answers.real_name),
    buffer("address", answers.address),
    buffer("address_line_2", answers.address_line_2),
    buffer("address_line_3", answers.address_line_3),
    buffer("voice_number", answers.voice_number),
    buffer("data_number", answers.data_number),
    buffer("birthday", answers.birthday),
    buffer("sex", answers.sex),
    buffer("modem_speed", answers.modem_speed),
    buffer("years_modeming", answers.years_modeming),
    buffer("ansimation", answers.ansimation),
    buffer("language", answers.language),
    buffer("uploads_per_week", answers.uploads_per_week),
    buffer("calls_ld_boards", answers.calls_ld_boards),
    buffer("music_file_kinds", answers.music_file_kinds),
    buffer("song_length", answers.song_length),
    buffer("user_reference_1", answers.user_reference_1),
    buffer("user_reference_2", answers.user_reference_2),
    buffer("user_reference_3", answers.user_reference_3),
    buffer("board_reference_1", answers.board_reference_1),
    buffer("board_reference_2", answers.board_reference_2),
    buffer("board_reference_3", answers.board_reference_3),
    buffer("reason_1", answers.reason_1),
    buffer("reason_2", answers.reason_2),
    buffer("reason_3", answers.reason_3),
    buffer("board_name", answers.board_name),
    buffer("bbs_software", answers.bbs_software),
    buffer("node_count", answers.node_count),
    buffer("hard_drive_size", answers.hard_drive_size),
};

// One line of an application file: its fixed text, and the longest answer
// that can follow it (-1 for a heading, which has none).
struct expected_line {
    std::string_view prefix;
    int longest_answer;
};

// clang-format off
constexpr expected_line ansi_artist[] = {
    {"Handle: ", 23}, {"Real Name: ", 20}, {"Address: ", 30}, {"Line 2 : ", 30}, {"Line 3 : ", 30},
    {"Voice Number: ", 13}, {"Data  Number: ", 13}, {"Birthday: ", 8}, {"Sex: ", 1},
    {"Modem Speed: ", 7}, {"Years Modeming: ", 2}, {"Can You Do Ansimation: ", 1},
    {"User References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Board References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Why Should You Be In QuArN:", -1}, {"1: ", 76}, {"2: ", 76}, {"3: ", 76},
};
constexpr expected_line vga_artist[] = {
    {"Handle: ", 23}, {"Real Name: ", 20}, {"Address: ", 30}, {"Line 2 : ", 30}, {"Line 3 : ", 30},
    {"Voice Number: ", 13}, {"Data  Number: ", 13}, {"Birthday: ", 8}, {"Sex: ", 1},
    {"Modem Speed: ", 7}, {"Years Modeming: ", 2},
    {"User References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Board References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Why Should You Be In QuArN:", -1}, {"1: ", 76}, {"2: ", 76}, {"3: ", 76},
};
constexpr expected_line coder[] = {
    {"Handle: ", 23}, {"Real Name: ", 20}, {"Address: ", 30}, {"Line 2 : ", 30}, {"Line 3 : ", 30},
    {"Voice Number: ", 13}, {"Data  Number: ", 13}, {"Birthday: ", 8}, {"Sex: ", 1},
    {"Modem Speed: ", 7}, {"Years Modeming: ", 2}, {"What Language Do You Use: ", 20},
    {"User References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Board References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Why Should You Be In QuArN:", -1}, {"1: ", 76}, {"2: ", 76}, {"3: ", 76},
};
constexpr expected_line courier[] = {
    {"Handle: ", 23}, {"Real Name: ", 20}, {"Address: ", 30}, {"Line 2 : ", 30}, {"Line 3 : ", 30},
    {"Voice Number: ", 13}, {"Data  Number: ", 13}, {"Birthday: ", 8}, {"Sex: ", 1},
    {"Modem Speed: ", 7}, {"Years Modeming: ", 2}, {"How Many Boards Can You Call A Week: ", 3},
    {"Can You Call LD Boards: ", 1},
    {"User References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Board References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Why Should You Be In QuArN:", -1}, {"1: ", 76}, {"2: ", 76}, {"3: ", 76},
};
constexpr expected_line musician[] = {
    {"Handle: ", 23}, {"Real Name: ", 20}, {"Address: ", 30}, {"Line 2 : ", 30}, {"Line 3 : ", 30},
    {"Voice Number: ", 13}, {"Data  Number: ", 13}, {"Birthday: ", 8}, {"Sex: ", 1},
    {"Modem Speed: ", 7}, {"Years Modeming: ", 2}, {"What Kind Of Music Files Do You Make: ", 20},
    {"How Long Does Your Average Song Last: ", 20},
    {"User References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Board References", -1}, {"1: ", 49}, {"2: ", 49}, {"3: ", 49},
    {"Why Should You Be In QuArN:", -1}, {"1: ", 76}, {"2: ", 76}, {"3: ", 76},
};
// clang-format on
// The sysop's answers share buffers with wider fields of the other forms, so
// an answer confirmed by line feed may keep the tail of a longer one.
// clang-format off
constexpr expected_line distribution_site[] = {
    {"Board Name: ", 20}, {"Sysop Handle: ", 23}, {"Sysop Real Name: ", 20}, {"Board City: ", 30},
    {"     State: ", 30}, {"Phone Number: ", 13}, {"BBS Software: ", 17}, {"Number of Nodes: ", 10},
    {"Hard Drive Size: ", 10}, {"Other Affils:", -1}, {": ", 49}, {": ", 49}, {": ", 49},
};
// clang-format on

struct role_file {
    const char* name;
    const expected_line* lines;
    std::size_t line_count;
};

template <std::size_t count>
constexpr role_file role(const char* name, const expected_line (&lines)[count]) {
    return {name, lines, count};
}

const role_file role_files[] = {
    role("QUARNANS.APP", ansi_artist), role("QUARNVGA.APP", vga_artist), role("QUARNCOD.APP", coder),
    role("QUARNCUR.APP", courier),     role("QUARNMUS.APP", musician),   role("QUARNDIS.APP", distribution_site),
};

constexpr std::string_view line_end = "\r\n\r";

// Empty, or every line of the role in order, each answer free of line-end
// bytes and no longer than its buffer allows, and nothing after the last.
void check_file(const role_file& file, const std::string& bytes) {
    if (bytes.empty()) return;
    std::string_view rest = bytes;
    for (std::size_t i = 0; i < file.line_count; ++i) {
        const expected_line& line = file.lines[i];
        if (rest.substr(0, line.prefix.size()) != line.prefix)
            fuzz_fail("%s: line %zu does not begin with \"%.*s\"", file.name, i + 1,
                      static_cast<int>(line.prefix.size()), line.prefix.data());
        rest.remove_prefix(line.prefix.size());
        const std::size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) fuzz_fail("%s: line %zu is cut off", file.name, i + 1);
        if (line.longest_answer < 0 ? end != 0 : end > static_cast<std::size_t>(line.longest_answer))
            fuzz_fail("%s: line %zu has an answer of %zu bytes", file.name, i + 1, end);
        if (std::memchr(rest.data(), '\0', end) != nullptr)
            fuzz_fail("%s: line %zu holds a zero byte", file.name, i + 1);
        rest.remove_prefix(end);
        if (rest.substr(0, line_end.size()) != line_end) fuzz_fail("%s: line %zu has no line end", file.name, i + 1);
        rest.remove_prefix(line_end.size());
    }
    if (!rest.empty()) fuzz_fail("%s: %zu bytes after the last line", file.name, rest.size());
}

void check_answer_buffers() {
    for (const answer_buffer& answer : answer_buffers)
        if (std::memchr(answer.bytes, '\0', answer.size) == nullptr)
            fuzz_fail("answer buffer %s has no terminating zero within its %zu bytes", answer.name, answer.size);
}

// The closing screen's second row, where "Quarn Application Generator" stands.
bool closing_screen_shown(const screen_frame& frame) {
    constexpr std::string_view title = "Quarn Application Generator";
    for (std::size_t i = 0; i < title.size(); ++i)
        if (frame.cells[1][25 + i].code != static_cast<std::uint8_t>(title[i])) return false;
    return frame.cursor_visible;
}

struct fuzz_world {
    scratch_directory directory{scratch_use::working_directory};
    // Frames and pauses are not kept: the checks read the console's model.
    memory_console screen{history::latest_only, history::latest_only};
    // As the terminal edition runs, made once for every input.
    const program_settings settings{};
};

fuzz_world& world() {
    static fuzz_world* w = [] {
        std::signal(SIGXFSZ, SIG_IGN);  // as the program's entry does
        auto* created = new fuzz_world;
        created->screen.keys.on_read = [](std::uint8_t) { check_answer_buffers(); };
        return created;
    }();
    return *w;
}

// A limit on the size of written files, for the length of one run.
struct file_size_limit {
    explicit file_size_limit(bool on) : on(on) {
        getrlimit(RLIMIT_FSIZE, &saved);
        if (!on) return;
        rlimit small = saved;
        small.rlim_cur = 200;  // under every role's smallest file but the sysop's
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~file_size_limit() {
        if (on) setrlimit(RLIMIT_FSIZE, &saved);
    }
    bool on;
    rlimit saved{};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz_world& w = world();
    w.directory.clear();
    environment_override({});
    reset_music_state();
    reset_answers();
    w.screen.attach();
    w.screen.keys.pending.assign(data + 1, data + size);

    bool ended = false;
    int status = -1;
    {
        const file_size_limit limit((data[0] & 1) != 0);
        try {
            status = run_program(w.settings);
            ended = true;
        } catch (const keys_exhausted&) {
        }
    }
    if (application_file_open()) fuzz_fail("an application file is still open");
    check_answer_buffers();
    for (const role_file& file : role_files) check_file(file, w.directory.read_file(file.name));
    if (ended) {
        if (status != 0) fuzz_fail("the program ended with status %d", status);
        if (!closing_screen_shown(console.frame)) fuzz_fail("the program ended without its closing screen");
    }
    return 0;
}
