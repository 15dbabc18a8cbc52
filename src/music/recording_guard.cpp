/*
 * Gathers the files a recording must spare and finds the one a target would overwrite. The
 * program's files wait in the shared music state, and the music's own are worked out from that
 * state at each call, so the song search and the driver's loading must come first for their files
 * to be listed.
 */
#include "music/recording_guard.h"

#include <fcntl.h>

#include <utility>

#include "music/driver_loader.h"
#include "music/music_state.h"
#include "music/song_font.h"
#include "platform/audio/standard_sound_fonts.h"
#include "platform/system/file_search.h"

namespace {
bool same_place(const kept_file& kept, const file_identity& place, const std::string& name) {
    file_identity kept_place;
    std::string kept_name;
    return place_at(kept.directory, kept.name.c_str(), kept_place, kept_name) && kept_place == place &&
           kept_name == name;
}

// With no slash, rfind gives npos and adding 1 wraps to 0: "QUARN.DAT" yields an empty directory,
// "music/QUARN.DAT" yields "music/".
std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
}  // namespace

std::optional<kept_file> recording_target_kept(const char* target, const std::vector<kept_file>& kept) {
    file_identity identity;
    if (identity_at(AT_FDCWD, target, identity)) {
        for (const kept_file& file : kept) {
            file_identity kept_identity;
            if (identity_at(file.directory, file.name.c_str(), kept_identity) && kept_identity == identity) return file;
        }
        // The target exists, so a kept file that is still missing cannot be it, and places need no
        // comparing.
        return std::nullopt;
    }
    // Nothing there yet: the recording would make a file where a kept one
    // belongs (an application not yet written, a link leading to one).
    file_identity place;
    std::string name;
    if (!place_at(AT_FDCWD, target, place, name)) return std::nullopt;
    for (const kept_file& file : kept) {
        if (same_place(file, place, name)) return file;
    }
    return std::nullopt;
}

std::vector<kept_file> files_kept_from_recording(const std::string& sound_font) {
    std::vector<kept_file> files;
    for (int song = 0; song < music.song_count; ++song) {
        const std::string path = std::string(music.song_dir) + music.song_names[song];
        files.push_back({"the song " + path, AT_FDCWD, path});
    }
    const std::string description = driver_file_path();
    if (!description.empty()) files.push_back({"the driver description " + description, AT_FDCWD, description});
    if (!sound_font.empty()) files.push_back({"the sound font " + sound_font, AT_FDCWD, sound_font});
    // Listed whether or not the font exists, since recording_target_kept can also match a missing
    // file by its place.
    const std::string made_font = directory_of(description) + made_sound_font_name;
    files.push_back({"the sound font " + made_font, AT_FDCWD, made_font});
    // Without a font named, the song may play with any of these.
    if (sound_font.empty()) {
        for (const char* font : standard_sound_fonts)
            files.push_back({std::string("the sound font ") + font, AT_FDCWD, font});
    }
    // These go last: the first match is returned, so a file listed twice is reported under the
    // music's wording.
    files.insert(files.end(), music.kept_from_recording.begin(), music.kept_from_recording.end());
    return files;
}

// Replaces the earlier list rather than adding to it.
void keep_from_recording(std::vector<kept_file> files) { music.kept_from_recording = std::move(files); }
