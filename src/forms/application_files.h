// The application file of each role: made ready when its form begins,
// written whole after the form's last field. An earlier application under
// the role's name stays as it is until the new one replaces it whole.
#pragma once

#include <string>

#include "forms/roles.h"
#include "platform/system/text_file_writer.h"

// The open file of the form in progress. Its empty_file_at_start says
// whether a role's file that does not exist yet appears, empty, when the
// form begins (on by default); an edition that wants nothing to appear
// before an application is complete turns it off.
extern text_file application_stream;

// The files, one per role, "QUARNANS.APP" to "QUARNDIS.APP" (forms/roles.cpp),
// are in this directory; empty (as at the start) for the current directory.
extern std::string application_directory;

// Opens application_stream on the role's file, leaving an earlier
// application in it untouched, once it is known that the finished file can
// be put in place. 0; or 1 after a message naming the file and the reason,
// shown until a key is pressed, with no file open. Only a regular file is
// taken: a symbolic link, a FIFO, a device or a directory of that name is
// refused, and so is a directory where no file can be made beside the name.
int create_application_file(role which);

// Writes every line of the role's file and closes it; the whole application
// replaces what the file held at once. 0; or 1 after a message as above, the
// file left as it was.
int write_application_file(role which);

// Closes application_stream without writing: a form abandoned by Esc leaves
// its file as it was. Does nothing when no file is open.
void abandon_application_file();
