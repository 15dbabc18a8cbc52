// What the forms tests share: a fresh program state in an empty working
// directory, the bytes of application files, and a child process for the
// cases that need another user or other limits than the test's own.
#pragma once

#include <initializer_list>
#include <string>

#include "flow/main_cycle.h"
#include "forms/form_catalogue.h"
#include "music/music_player.h"
#include "support/memory_console.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"

// Answer buffers as at program start, the masks as before every menu, no
// music, keys from a script, files in a directory of their own.
struct form_state {
    form_state() {
        reset_answers();
        reset_music_state();
        music.music_active = 0;
    }
    scratch_directory directory{scratch_use::working_directory};
    memory_console mc;
};

// The bytes of an application file: every line ends in 0x0D 0x0A 0x0D.
inline std::string application_bytes(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}
