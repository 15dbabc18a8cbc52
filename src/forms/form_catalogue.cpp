#include "forms/form_catalogue.h"

#include <cstddef>
#include <cstring>

#include "forms/application_files.h"
#include "forms/field_editor.h"
#include "forms/field_masks.h"
#include "forms/roles.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

answer_buffers answers;

namespace {
// One row of a form: a label and, unless the row is a heading, the field
// that answers it.
struct form_row {
    role_set roles;  // the forms the row is on
    int label_column;
    int label_row;
    const char* label;
    int field_column;  // of the opening bracket
    int field_row;
    int width;
    field_option option;
    char* answer;  // null for a heading
    std::size_t answer_size;
};

template <std::size_t size>
constexpr form_row field_row(role_set roles, int label_column, int label_row, const char* label, int field_column,
                             int field_row, int width, field_option option, char (&answer)[size]) {
    return {roles, label_column, label_row, label, field_column, field_row, width, option, answer, size};
}

constexpr form_row heading_row(role_set roles, int label_column, int label_row, const char* label) {
    return {roles, label_column, label_row, label, 0, 0, 0, field_option::none, nullptr, 0};
}

constexpr field_option none = field_option::none;
constexpr field_option capitalise = field_option::capitalise;
constexpr field_option phone = field_option::phone_mask;
constexpr field_option date = field_option::date_mask;

// In drawing and editing order. A row of one role only takes a place that
// the other roles use for rows of their own or leave empty; the VGA artist
// has no such row, so its row 12 stays empty.
constexpr form_row form_rows[] = {
    field_row(all_but_distribution, 1, 5, "Handle:", 8, 5, 23, capitalise, answers.handle),
    field_row(all_but_distribution, 1, 6, "Real Name:", 11, 6, 20, capitalise, answers.real_name),
    field_row(all_but_distribution, 40, 5, "Address:", 48, 5, 30, capitalise, answers.address),
    field_row(all_but_distribution, 40, 6, "Line 2 :", 48, 6, 30, capitalise, answers.address_line_2),
    field_row(all_but_distribution, 40, 7, "Line 3 :", 48, 7, 30, capitalise, answers.address_line_3),
    field_row(all_but_distribution, 1, 7, "Voice Number:", 14, 7, 13, phone, answers.voice_number),
    field_row(all_but_distribution, 1, 8, "Data  Number:", 14, 8, 13, phone, answers.data_number),
    field_row(all_but_distribution, 1, 9, "Birthday:", 10, 9, 8, date, answers.birthday),
    field_row(all_but_distribution, 40, 9, "Sex:", 44, 9, 1, capitalise, answers.sex),
    field_row(all_but_distribution, 1, 10, "Modem Speed:", 13, 10, 7, none, answers.modem_speed),
    field_row(modeming_on_the_left, 1, 11, "Years Modeming:", 16, 11, 2, none, answers.years_modeming),
    // The musician's question about music files takes row 11 on the left.
    field_row(only(role::musician), 40, 10, "Years Modeming:", 55, 10, 2, none, answers.years_modeming),
    field_row(only(role::ansi_artist), 1, 12, "Can You Do Ansimation:", 23, 12, 1, capitalise, answers.ansimation),
    // The only field that stands one column clear of its label.
    field_row(only(role::coder), 1, 12, "What Language Do You Use:", 27, 12, 20, capitalise, answers.language),
    field_row(only(role::courier), 1, 12, "How Many U/Ls Can You Make A Week:", 35, 12, 3, capitalise,
              answers.uploads_per_week),
    field_row(only(role::courier), 40, 12, "Can You Call LD Boards:", 63, 12, 1, capitalise, answers.calls_ld_boards),
    field_row(only(role::musician), 1, 11, "What Kind Of Music Files Do You Make:", 38, 11, 20, none,
              answers.music_file_kinds),
    field_row(only(role::musician), 1, 12, "How Long Does Your Average Song Last:", 38, 12, 20, none,
              answers.song_length),
    heading_row(all_but_distribution, 1, 13, "User References"),
    field_row(all_but_distribution, 1, 14, "1:", 3, 14, 49, capitalise, answers.user_reference_1),
    field_row(all_but_distribution, 1, 15, "2:", 3, 15, 49, capitalise, answers.user_reference_2),
    field_row(all_but_distribution, 1, 16, "3:", 3, 16, 49, capitalise, answers.user_reference_3),
    heading_row(all_but_distribution, 1, 17, "Board References (Include Phone Numbers)"),
    field_row(all_but_distribution, 1, 18, "1:", 3, 18, 49, none, answers.board_reference_1),
    field_row(all_but_distribution, 1, 19, "2:", 3, 19, 49, none, answers.board_reference_2),
    field_row(all_but_distribution, 1, 20, "3:", 3, 20, 49, none, answers.board_reference_3),
    heading_row(all_but_distribution, 1, 21, "Why Should You Be In QuArN:"),
    // The widest fields: their frames reach from column 3 to column 80.
    field_row(all_but_distribution, 1, 22, "1:", 3, 22, 76, none, answers.reason_1),
    field_row(all_but_distribution, 1, 23, "2:", 3, 23, 76, none, answers.reason_2),
    field_row(all_but_distribution, 1, 24, "3:", 3, 24, 76, none, answers.reason_3),
    // The distribution site puts its answers into the artists' buffers.
    field_row(only(role::distribution_site), 1, 5, "Board Name:", 12, 5, 20, capitalise, answers.board_name),
    field_row(only(role::distribution_site), 1, 6, "SysOp Handle:", 14, 6, 20, capitalise, answers.handle),
    field_row(only(role::distribution_site), 1, 7, "SysOp Name:", 12, 7, 20, capitalise, answers.real_name),
    field_row(only(role::distribution_site), 1, 8, "City :", 7, 8, 20, capitalise, answers.address),
    field_row(only(role::distribution_site), 1, 9, "State:", 7, 9, 2, capitalise, answers.address_line_2),
    field_row(only(role::distribution_site), 1, 10, "BBS Phone Number:", 18, 10, 13, phone, answers.data_number),
    field_row(only(role::distribution_site), 1, 11, "BBS Software:", 14, 11, 17, capitalise, answers.bbs_software),
    field_row(only(role::distribution_site), 1, 12, "Number Of Nodes:", 17, 12, 10, none, answers.node_count),
    field_row(only(role::distribution_site), 1, 13, "Hard Drive Size:", 17, 13, 10, none, answers.hard_drive_size),
    heading_row(only(role::distribution_site), 1, 14, "List Other Affiliations:"),
    field_row(only(role::distribution_site), 1, 15, ":", 2, 15, 49, none, answers.user_reference_1),
    field_row(only(role::distribution_site), 1, 16, ":", 2, 16, 49, none, answers.user_reference_2),
    field_row(only(role::distribution_site), 1, 17, ":", 2, 17, 49, none, answers.user_reference_3),
};

// Every answer, as wide as its field, fits its buffer with the zero after it.
constexpr bool every_field_fits_its_buffer() {
    for (const form_row& row : form_rows)
        if (row.answer != nullptr && static_cast<std::size_t>(row.width) + 1 > row.answer_size) return false;
    return true;
}
static_assert(every_field_fits_its_buffer(), "a field wider than its answer buffer");

constexpr int title_trim_step = 3;

bool on_form(const form_row& row, role which) { return has_role(row.roles, which); }

void draw_form(role which) {
    clear_screen();
    set_cursor_shape(cursor_shape::hidden);
    const role_facts& facts = facts_of(which);
    glow_text(grey_glow, facts.form_title_column, 1, facts.form_title, title_trim_step);
    for (const form_row& row : form_rows) {
        if (on_form(row, which)) slide_in_label(row.label_column, row.label_row, row.label);
    }
}

void take_answers(role which) {
    for (const form_row& row : form_rows) {
        if (!on_form(row, which) || row.answer == nullptr) continue;
        edit_field(row.field_column, row.field_row, row.width, row.answer, row.option);
    }
}

// Esc in a field unwinds the form by exception (form_abandoned); whatever
// ends the form early, its file is closed on the way out, untouched.
struct file_closed_on_unwind {
    file_closed_on_unwind() = default;
    file_closed_on_unwind(const file_closed_on_unwind&) = delete;
    file_closed_on_unwind& operator=(const file_closed_on_unwind&) = delete;
    ~file_closed_on_unwind() { abandon_application_file(); }
};
}  // namespace

void reset_masked_answers() {
    std::memcpy(answers.voice_number, phone_template, sizeof phone_template);
    std::memcpy(answers.data_number, phone_template, sizeof phone_template);
    std::memcpy(answers.birthday, date_template, sizeof date_template);
}

void reset_answers() {
    answers = answer_buffers{};
    reset_masked_answers();
}

void run_application_form(role which, const application_settings& settings) {
    // A file that cannot be created refuses the form before anything is drawn.
    if (create_application_file(which, settings) != 0) return;
    const file_closed_on_unwind closing;
    draw_form(which);
    set_cursor_shape(cursor_shape::normal);
    take_answers(which);
    write_application_file(which, settings);
}
