// The application file of each role: created empty when its form begins,
// written whole after the form's last field.
#pragma once

#include "platform/system/text_file_writer.h"

// The open file of the form in progress.
extern text_file application_stream;

// The files, one per role, are "QUARNANS.APP" to "QUARNDIS.APP" in the
// current directory.

// Creates the role's file, or empties it, and opens application_stream on it.
// 0; or 1 after a message naming the file and the reason, shown until a key
// is pressed, with no file open. Only a regular file is taken: a symbolic
// link, a FIFO, a device or a directory of that name is refused.
int create_application_file(int role);

// Writes every line of the role's file and closes it; the whole application
// replaces the empty file at once. 0; or 1 after a message as above, the file
// left empty.
int write_application_file(int role);

// Closes application_stream without writing: a form abandoned by Esc leaves
// its file empty. Does nothing when no file is open.
void abandon_application_file();
