// Every field of the six forms, described once: where its label stands on
// the screen, the label, the field's width and input option, the answer
// buffer it fills, and how its line in the application file begins. The
// forms are drawn and taken from it, and the files written from it, in its
// order.
#pragma once

#include <cstddef>
#include <span>

#include "forms/field_editor.h"
#include "forms/roles.h"

struct label_place {
    int column;
    int row;
};

struct form_field {
    role_set roles;  // the forms it is on, and the files its line is in
    label_place at;
    const char* label;  // on the screen
    int width;          // of the field; 0 for a heading, which has none
    field_option option;
    char* answer;  // null for a heading
    std::size_t answer_size;
    // How its line in the file begins, the answer following after a blank;
    // null: as on the screen.
    const char* file_label;
    // One column clear of its label instead of right after it.
    bool clear_of_label;
    // The roles whose forms show it somewhere else, and where.
    role_set moved_for;
    label_place moved_to;
};

std::span<const form_field> form_fields();

bool on_form(const form_field& field, role which);
// Where the label stands on this role's form, and where the field's opening
// bracket stands: on the label's row, right after it.
label_place label_place_on(const form_field& field, role which);
label_place field_place_on(const form_field& field, role which);
// The text its line in the file begins with.
const char* file_label_of(const form_field& field);
