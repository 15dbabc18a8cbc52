// The single-line editor with which every answer of every form is typed.
#pragma once

// Esc in a field: the applicant abandons the whole form. Whoever runs the
// form decides what follows (the program stops the music and starts over at
// the title screen).
struct form_abandoned {};

// What shapes a field's input: capitals at word starts, or one of the two
// masks of forms/field_masks.h (digits only, separators placed).
enum class field_option { none, capitalise, phone_mask, date_mask };

// Edits one field whose opening bracket stands at (column, row): up to width
// characters go into buffer (at least width + 1 bytes, zero-terminated code
// page 437), shaped by the option. Returns on Enter or line feed; on Esc it
// throws form_abandoned, never returning.
void edit_field(int column, int row, int width, char* buffer, field_option option);
