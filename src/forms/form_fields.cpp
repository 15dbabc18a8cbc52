#include "forms/form_fields.h"

#include <iterator>

#include "forms/form_catalogue.h"

// Defined beside the fields that fill them, so that the check below can
// compare the buffers' addresses at compile time.
answer_buffers answers;

namespace {
struct field_extras {
    const char* file_label = nullptr;
    bool clear_of_label = false;
    role_set moved_for = 0;
    label_place moved_to{};
};

template <std::size_t size>
constexpr form_field field(role_set roles, label_place at, const char* label, int width, field_option option,
                           char (&answer)[size], field_extras extras = {}) {
    return {roles,
            at,
            label,
            width,
            option,
            answer,
            size,
            extras.file_label,
            extras.clear_of_label,
            extras.moved_for,
            extras.moved_to};
}

constexpr form_field heading(role_set roles, label_place at, const char* label, const char* file_label = nullptr) {
    return {roles, at, label, 0, field_option::none, nullptr, 0, file_label, false, 0, {}};
}

constexpr field_option none = field_option::none;
constexpr field_option capitalise = field_option::capitalise;
constexpr field_option phone = field_option::phone_mask;
constexpr field_option date = field_option::date_mask;
constexpr role_set artists = all_but_distribution;
constexpr role_set site = only(role::distribution_site);

// In drawing, editing and file order. A field of one role only takes a place
// that the other roles use for fields of their own or leave empty; the VGA
// artist has no such field, so its row 12 stays empty.
constexpr form_field fields[] = {
    field(artists, {1, 5}, "Handle:", 23, capitalise, answers.handle),
    field(artists, {1, 6}, "Real Name:", 20, capitalise, answers.real_name),
    field(artists, {40, 5}, "Address:", 30, capitalise, answers.address),
    field(artists, {40, 6}, "Line 2 :", 30, capitalise, answers.address_line_2),
    field(artists, {40, 7}, "Line 3 :", 30, capitalise, answers.address_line_3),
    field(artists, {1, 7}, "Voice Number:", 13, phone, answers.voice_number),
    field(artists, {1, 8}, "Data  Number:", 13, phone, answers.data_number),
    field(artists, {1, 9}, "Birthday:", 8, date, answers.birthday),
    field(artists, {40, 9}, "Sex:", 1, capitalise, answers.sex),
    field(artists, {1, 10}, "Modem Speed:", 7, none, answers.modem_speed),
    // The musician's question about music files takes row 11 on the left.
    field(artists, {1, 11}, "Years Modeming:", 2, none, answers.years_modeming,
          {.moved_for = only(role::musician), .moved_to = {40, 10}}),
    field(only(role::ansi_artist), {1, 12}, "Can You Do Ansimation:", 1, capitalise, answers.ansimation),
    field(only(role::coder), {1, 12}, "What Language Do You Use:", 20, capitalise, answers.language,
          {.clear_of_label = true}),
    field(only(role::courier), {1, 12}, "How Many U/Ls Can You Make A Week:", 3, capitalise, answers.uploads_per_week,
          {.file_label = "How Many Boards Can You Call A Week:"}),
    field(only(role::courier), {40, 12}, "Can You Call LD Boards:", 1, capitalise, answers.calls_ld_boards),
    field(only(role::musician), {1, 11}, "What Kind Of Music Files Do You Make:", 20, none, answers.music_file_kinds),
    field(only(role::musician), {1, 12}, "How Long Does Your Average Song Last:", 20, none, answers.song_length),
    heading(artists, {1, 13}, "User References"),
    field(artists, {1, 14}, "1:", 49, capitalise, answers.user_reference_1),
    field(artists, {1, 15}, "2:", 49, capitalise, answers.user_reference_2),
    field(artists, {1, 16}, "3:", 49, capitalise, answers.user_reference_3),
    heading(artists, {1, 17}, "Board References (Include Phone Numbers)", "Board References"),
    field(artists, {1, 18}, "1:", 49, none, answers.board_reference_1),
    field(artists, {1, 19}, "2:", 49, none, answers.board_reference_2),
    field(artists, {1, 20}, "3:", 49, none, answers.board_reference_3),
    heading(artists, {1, 21}, "Why Should You Be In QuArN:"),
    // The widest fields: their frames reach from column 3 to column 80.
    field(artists, {1, 22}, "1:", 76, none, answers.reason_1),
    field(artists, {1, 23}, "2:", 76, none, answers.reason_2),
    field(artists, {1, 24}, "3:", 76, none, answers.reason_3),
    // The distribution site puts its answers into the artists' buffers.
    field(site, {1, 5}, "Board Name:", 20, capitalise, answers.board_name),
    field(site, {1, 6}, "SysOp Handle:", 20, capitalise, answers.handle, {.file_label = "Sysop Handle:"}),
    field(site, {1, 7}, "SysOp Name:", 20, capitalise, answers.real_name, {.file_label = "Sysop Real Name:"}),
    field(site, {1, 8}, "City :", 20, capitalise, answers.address, {.file_label = "Board City:"}),
    // In the file its colon stands under the city's.
    field(site, {1, 9}, "State:", 2, capitalise, answers.address_line_2, {.file_label = "     State:"}),
    field(site, {1, 10}, "BBS Phone Number:", 13, phone, answers.data_number, {.file_label = "Phone Number:"}),
    field(site, {1, 11}, "BBS Software:", 17, capitalise, answers.bbs_software),
    field(site, {1, 12}, "Number Of Nodes:", 10, none, answers.node_count, {.file_label = "Number of Nodes:"}),
    field(site, {1, 13}, "Hard Drive Size:", 10, none, answers.hard_drive_size),
    heading(site, {1, 14}, "List Other Affiliations:", "Other Affils:"),
    field(site, {1, 15}, ":", 49, none, answers.user_reference_1),
    field(site, {1, 16}, ":", 49, none, answers.user_reference_2),
    field(site, {1, 17}, ":", 49, none, answers.user_reference_3),
};

// Each answer buffer is exactly as large as the widest field that fills it,
// with the zero after it, and every buffer is filled by some field: the
// buffers used, each counted once, make up the whole of answer_buffers.
constexpr bool buffers_fit_their_widest_fields() {
    std::size_t used = 0;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const form_field& one = fields[i];
        if (one.answer == nullptr) continue;
        int widest = 0;
        bool first_use = true;
        for (std::size_t j = 0; j < std::size(fields); ++j) {
            if (fields[j].answer != one.answer) continue;
            if (fields[j].width > widest) widest = fields[j].width;
            if (j < i) first_use = false;
        }
        if (one.answer_size != static_cast<std::size_t>(widest) + 1) return false;
        if (first_use) used += one.answer_size;
    }
    return used == sizeof(answer_buffers);
}
static_assert(buffers_fit_their_widest_fields(), "an answer buffer out of step with its fields' widths");

constexpr int length_of(const char* text) {
    int length = 0;
    while (text[length] != '\0') ++length;
    return length;
}
}  // namespace

std::span<const form_field> form_fields() { return fields; }

bool on_form(const form_field& field, role which) { return has_role(field.roles, which); }

label_place label_place_on(const form_field& field, role which) {
    return has_role(field.moved_for, which) ? field.moved_to : field.at;
}

label_place field_place_on(const form_field& field, role which) {
    const label_place label = label_place_on(field, which);
    return {label.column + length_of(field.label) + (field.clear_of_label ? 1 : 0), label.row};
}

const char* file_label_of(const form_field& field) {
    return field.file_label != nullptr ? field.file_label : field.label;
}
