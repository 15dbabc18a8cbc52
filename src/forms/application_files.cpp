#include "forms/application_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/form_catalogue.h"
#include "forms/roles.h"
#include "platform/system/text_file_writer.h"
#include "screen/text_console.h"

namespace {
// The file of the form in progress.
text_file application_stream;

// One line of a file: a format ending in "\n\r" whose %s is the answer, or a
// heading without answer. The stream turns "\n\r" into 0x0D 0x0A 0x0D.
struct file_line {
    role_set roles;  // the files the line is in
    const char* format;
    const char* answer;  // null for a heading
    std::size_t answer_size;
};

template <std::size_t size>
constexpr file_line answer_line(role_set roles, const char* format, const char (&answer)[size]) {
    return {roles, format, answer, size};
}

constexpr file_line heading_line(role_set roles, const char* text) { return {roles, text, nullptr, 0}; }

const file_line file_lines[] = {
    answer_line(all_but_distribution, "Handle: %s\n\r", answers.handle),
    answer_line(all_but_distribution, "Real Name: %s\n\r", answers.real_name),
    answer_line(all_but_distribution, "Address: %s\n\r", answers.address),
    answer_line(all_but_distribution, "Line 2 : %s\n\r", answers.address_line_2),
    answer_line(all_but_distribution, "Line 3 : %s\n\r", answers.address_line_3),
    answer_line(all_but_distribution, "Voice Number: %s\n\r", answers.voice_number),
    answer_line(all_but_distribution, "Data  Number: %s\n\r", answers.data_number),
    answer_line(all_but_distribution, "Birthday: %s\n\r", answers.birthday),
    answer_line(all_but_distribution, "Sex: %s\n\r", answers.sex),
    answer_line(all_but_distribution, "Modem Speed: %s\n\r", answers.modem_speed),
    answer_line(all_but_distribution, "Years Modeming: %s\n\r", answers.years_modeming),
    answer_line(only(role::ansi_artist), "Can You Do Ansimation: %s\n\r", answers.ansimation),
    answer_line(only(role::coder), "What Language Do You Use: %s\n\r", answers.language),
    // The screen asks "How Many U/Ls Can You Make A Week:".
    answer_line(only(role::courier), "How Many Boards Can You Call A Week: %s\n\r", answers.uploads_per_week),
    answer_line(only(role::courier), "Can You Call LD Boards: %s\n\r", answers.calls_ld_boards),
    answer_line(only(role::musician), "What Kind Of Music Files Do You Make: %s\n\r", answers.music_file_kinds),
    answer_line(only(role::musician), "How Long Does Your Average Song Last: %s\n\r", answers.song_length),
    heading_line(all_but_distribution, "User References\n\r"),
    answer_line(all_but_distribution, "1: %s\n\r", answers.user_reference_1),
    answer_line(all_but_distribution, "2: %s\n\r", answers.user_reference_2),
    answer_line(all_but_distribution, "3: %s\n\r", answers.user_reference_3),
    // The screen's heading adds "(Include Phone Numbers)".
    heading_line(all_but_distribution, "Board References\n\r"),
    answer_line(all_but_distribution, "1: %s\n\r", answers.board_reference_1),
    answer_line(all_but_distribution, "2: %s\n\r", answers.board_reference_2),
    answer_line(all_but_distribution, "3: %s\n\r", answers.board_reference_3),
    heading_line(all_but_distribution, "Why Should You Be In QuArN:\n\r"),
    answer_line(all_but_distribution, "1: %s\n\r", answers.reason_1),
    answer_line(all_but_distribution, "2: %s\n\r", answers.reason_2),
    answer_line(all_but_distribution, "3: %s\n\r", answers.reason_3),
    answer_line(only(role::distribution_site), "Board Name: %s\n\r", answers.board_name),
    answer_line(only(role::distribution_site), "Sysop Handle: %s\n\r", answers.handle),
    answer_line(only(role::distribution_site), "Sysop Real Name: %s\n\r", answers.real_name),
    answer_line(only(role::distribution_site), "Board City: %s\n\r", answers.address),
    // Its colon under the city's.
    answer_line(only(role::distribution_site), "     State: %s\n\r", answers.address_line_2),
    answer_line(only(role::distribution_site), "Phone Number: %s\n\r", answers.data_number),
    answer_line(only(role::distribution_site), "BBS Software: %s\n\r", answers.bbs_software),
    answer_line(only(role::distribution_site), "Number of Nodes: %s\n\r", answers.node_count),
    answer_line(only(role::distribution_site), "Hard Drive Size: %s\n\r", answers.hard_drive_size),
    heading_line(only(role::distribution_site), "Other Affils:\n\r"),
    answer_line(only(role::distribution_site), ": %s\n\r", answers.user_reference_1),
    answer_line(only(role::distribution_site), ": %s\n\r", answers.user_reference_2),
    answer_line(only(role::distribution_site), ": %s\n\r", answers.user_reference_3),
};

const char* application_file_name(role which) { return facts_of(which).file_name; }

constexpr int notice_row = 25;     // below every screen the forms and the menu draw
constexpr pc_colour notice_colour = pc_colour::light_red;

// One line naming the file and the reason, and how to go on, centred on the
// bottom row (never reaching column 80, whose cell would scroll the screen),
// shown until a key is pressed. A long reason is cut so the line fits.
void show_file_failure(const char* action, role which, int result) {
    static const char way_on[] = ". Press a key.";
    char head[screen_columns];
    std::snprintf(head, sizeof head, "Cannot %s %s: ", action, application_file_name(which));
    const int room = screen_columns - 1 - static_cast<int>(std::strlen(head)) - static_cast<int>(sizeof way_on - 1);
    char line[screen_columns];
    // room keeps the line within the buffer; the length is taken from what was written all the same.
    const int written = std::snprintf(line, sizeof line, "%s%.*s%s", head, room, text_file_reason(result), way_on);
    const int length = std::clamp(written, 0, static_cast<int>(sizeof line) - 1);
    set_cursor_shape(cursor_shape::hidden);
    set_text_colour(notice_colour);
    move_cursor((screen_columns - length) / 2 + 1, notice_row);
    write_text(line);
    // An extended key is taken whole, so its scan code reaches nothing else.
    if (read_key() == 0) read_key();
}

std::string application_path(role which, const application_settings& settings) {
    const char* name = application_file_name(which);
    return settings.directory.empty() ? std::string(name) : settings.directory + "/" + name;
}

// The answer as it stands in its buffer, never read past the buffer's end.
std::string answer_text(const file_line& line) {
    return std::string(line.answer, strnlen(line.answer, line.answer_size));
}
}  // namespace

int create_application_file(role which, const application_settings& settings) {
    application_stream.empty_file_at_start = settings.empty_file_at_start;
    const char* name = application_file_name(which);
    const int error = settings.directory_descriptor >= 0
                          ? text_file_create_at(application_stream, settings.directory_descriptor, name)
                          : text_file_create(application_stream, application_path(which, settings).c_str());
    if (error == 0) return 0;
    show_file_failure("create", which, error);
    return 1;
}

int write_application_file(role which, const application_settings& settings) {
    for (const file_line& line : file_lines) {
        if (!has_role(line.roles, which)) continue;
        if (line.answer == nullptr) {
            text_file_print(application_stream, "%s", line.format);
        } else {
            text_file_print(application_stream, line.format, answer_text(line).c_str());
        }
    }
    const int error = text_file_finish(application_stream);
    if (error != 0) {
        show_file_failure("write", which, error);
        return 1;
    }
    if (settings.completed) settings.completed(which, application_path(which, settings));
    return 0;
}

bool application_file_open() { return text_file_is_open(application_stream); }

void abandon_application_file() { text_file_abandon(application_stream); }
