/*
 * Runs one application form from an empty screen to its written file. run_application_form makes
 * the file, draws the role's labels, has each answer typed into the shared buffers and then has
 * the file written, in that order. Drawing and editing both walk form_fields() and skip what is
 * not on the role's form. The masked buffers need their templates back before each form, which the
 * reset functions provide.
 */
#include "forms/form_catalogue.h"

#include <cstddef>
#include <cstring>

#include "forms/application_files.h"
#include "forms/field_editor.h"
#include "forms/field_masks.h"
#include "forms/form_fields.h"
#include "forms/roles.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {
constexpr int title_trim_step = 3;

void draw_form(role which) {
    clear_screen();
    set_cursor_shape(cursor_shape::hidden);
    const role_facts& facts = facts_of(which);
    glow_text(grey_glow, facts.form_title_column, 1, facts.form_title, title_trim_step);
    for (const form_field& field : form_fields()) {
        if (!on_form(field, which)) continue;
        const label_place at = label_place_on(field, which);
        slide_in_label(at.column, at.row, field.label);
    }
}

void take_answers(role which) {
    for (const form_field& field : form_fields()) {
        // Headings have no answer buffer; they are drawn but never edited.
        if (!on_form(field, which) || field.answer == nullptr) continue;
        const label_place at = field_place_on(field, which);
        edit_field(at.column, at.row, field.width, field.answer, field.option);
    }
}

// Esc in a field unwinds the form by exception (form_abandoned); whatever
// ends the form early, its file is closed on the way out, untouched.
struct file_closed_on_unwind {
    file_closed_on_unwind() = default;
    // A copy's destructor would close the file a second time.
    file_closed_on_unwind(const file_closed_on_unwind&) = delete;
    file_closed_on_unwind& operator=(const file_closed_on_unwind&) = delete;
    ~file_closed_on_unwind() { abandon_application_file(); }
};
}  // namespace

void reset_masked_answers() {
    // sizeof takes in the terminating zero, so all 14 bytes are replaced.
    std::memcpy(answers.voice_number, phone_template, sizeof phone_template);
    std::memcpy(answers.data_number, phone_template, sizeof phone_template);
    std::memcpy(answers.birthday, date_template, sizeof date_template);
}

void reset_answers() {
    // Zeroing comes first; done second, it would wipe the templates.
    answers = answer_buffers{};
    reset_masked_answers();
}

void run_application_form(role which, const application_settings& settings) {
    // A file that cannot be created refuses the form before anything is drawn.
    if (create_application_file(which, settings) != 0) return;
    // Declared only once the file has been made; its destructor also runs on the normal return,
    // after write_application_file.
    const file_closed_on_unwind closing;
    draw_form(which);
    set_cursor_shape(cursor_shape::normal);
    take_answers(which);
    write_application_file(which, settings);
}
