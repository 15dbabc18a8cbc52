// How the run keeps its application files: where they go, whether a file
// shows before it is complete, and who is told when one is saved. Made once
// by the program's entry and handed down to the forms.
#pragma once

#include <functional>
#include <string>

#include "forms/roles.h"

// Told once for each application file that is complete and saved: the role
// and the file's path, as the files' directory and the role's file name.
using application_completed_observer = std::function<void(role which, const std::string& path)>;

struct application_settings {
    // Where the files, one per role, "QUARNANS.APP" to "QUARNDIS.APP"
    // (forms/roles.cpp), go; empty for the current directory.
    std::string directory;
    // That directory, opened once by the edition for the whole run: every
    // file is made in it by name, whatever becomes of its path meanwhile.
    // -1: the path is looked up afresh for each file.
    int directory_descriptor = -1;
    // Whether a role's file that does not exist yet appears, empty, when the
    // form begins. An edition that wants nothing to appear before an
    // application is complete turns it off.
    bool empty_file_at_start = true;
    // Nobody, unless the edition asks to be told.
    application_completed_observer completed;
};
