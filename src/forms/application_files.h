// The application file of each role: made ready when its form begins,
// written whole after the form's last field. An earlier application under
// the role's name stays as it is until the new one replaces it whole.
#pragma once

#include <string>
#include <vector>

#include "forms/application_settings.h"
#include "forms/roles.h"

// Opens the role's file in the settings' directory (one form's file is open
// at a time), leaving an earlier application in it untouched, once it is
// known that the finished file can be put in place. 0; or 1 after a message naming the file and the reason,
// shown until a key is pressed, with no file open. Only a regular file is
// taken: a symbolic link, a FIFO, a device or a directory of that name is
// refused, and so is a directory where no file can be made beside the name.
int create_application_file(role which, const application_settings& settings);

// Writes every line of the role's file and closes it; the whole application
// replaces what the file held at once, and then the settings' observer, if
// any, is told. 0; or 1 after a message as above, the file left as it was.
int write_application_file(role which, const application_settings& settings);

// Whether a form's file is open.
bool application_file_open();

// Closes the open file without writing: a form abandoned by Esc leaves
// its file as it was. Does nothing when no file is open.
void abandon_application_file();

// The fixed part of each line of a role's file, in order: a heading's whole
// text, or the text an answer follows; without the line end. What a reader
// of the files checks them against.
struct application_line_shape {
    std::string start;
    bool heading;
};
std::vector<application_line_shape> application_file_shape(role which);
