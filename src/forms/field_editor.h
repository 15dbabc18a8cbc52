// The single-line editor with which every answer of every form is typed.
#pragma once

// Esc in a field: the applicant abandons the whole form. Whoever runs the
// form decides what follows (the program stops the music and starts over at
// the title screen).
struct form_abandoned {};

// Edits one field whose opening bracket stands at (column, row): up to width
// characters go into buffer (at least width + 1 bytes, zero-terminated code
// page 437). Returns on Enter or line feed; on Esc it throws form_abandoned,
// never returning. At most one of the three options is set.
void edit_field(int column, int row, int width, char* buffer, bool capitalise, bool phone_mask,
                bool date_mask);
