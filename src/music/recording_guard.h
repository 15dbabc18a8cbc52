// The files a recording must never be made into: the song, the driver
// description, the sound font and the application files. A recording target
// (output = file PATH) that is one of them, by device and inode through any
// name or link, or by directory and name when neither exists yet, is refused
// before anything is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/file_search.h"  // AT_FDCWD on every system

struct kept_file {
    std::string what;  // in the cause line: "the song QUARN.MUS"
    int directory;     // a descriptor, or AT_FDCWD
    std::string name;  // relative to it, or an absolute path
};

// The kept file the target would overwrite, or nothing when it is none.
std::optional<kept_file> recording_target_kept(const char* target, const std::vector<kept_file>& kept);

// The music's own files as they stand: the songs found, the driver
// description read, the sound font it names, the one made beside it and,
// with none named, the standard ones; then those the program gave
// (keep_from_recording).
std::vector<kept_file> files_kept_from_recording(const std::string& sound_font);

// The program's other files (the applications), for every later start.
void keep_from_recording(std::vector<kept_file> files);
