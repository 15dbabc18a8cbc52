#include "music/song_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "music/failure_causes.h"
#include "music/memory_blocks.h"
#include "music/midi_file_check.h"
#include "music/music_state.h"
#include "platform/pc_codes/ascii.h"
#include "platform/system/file_search.h"
#include "screen/text_console.h"

namespace {
constexpr std::size_t longest_pattern = song_dir_size - 1;
constexpr std::size_t song_read_size = 32768;  // bytes asked for by each read of a song

// A "." followed by "M" or "*" anywhere (the directory part included) keeps
// the pattern's extension; otherwise ".MID" is added.
bool has_own_extension(const char* pattern) {
    for (const char* dot = std::strchr(pattern, '.'); dot != nullptr; dot = std::strchr(dot + 1, '.'))
        if (dot[1] == 'M' || dot[1] == '*') return true;
    return false;
}

// The next match that fits an entry of song_names; longer names are passed by.
bool next_fitting_name(file_search& search, std::string& name, bool first, const char* pattern) {
    bool found = first ? find_first_file(pattern, search, name) : find_next_file(search, name);
    while (found && name.size() >= song_name_size) found = find_next_file(search, name);
    return found;
}
}  // namespace

int find_songs(const char* pattern) {
    if (std::strlen(pattern) > longest_pattern) {
        console_print("\nPath name too long. Process aborted.");
        return 0;
    }
    char working[song_dir_size + 4];  // the pattern, upper-cased, perhaps with ".MID"
    std::strcpy(working, pattern);
    for (char* c = working; *c != '\0'; ++c) *c = ascii_upper(*c);
    if (!has_own_extension(working)) std::strcat(working, ".MID");

    file_search search;
    std::string name;
    if (!next_fitting_name(search, name, true, working)) {
        console_print("< %s > - no file found.\n", working);
        return 0;
    }
    // On this system "/" alone ends a directory (see platform/system/file_search.h).
    const char* last_slash = std::strrchr(working, '/');
    const std::size_t dir_length = last_slash == nullptr ? 0 : static_cast<std::size_t>(last_slash - working) + 1;
    std::memcpy(music.song_dir, working, dir_length);
    music.song_dir[dir_length] = '\0';

    int count = 0;
    do {
        std::memcpy(music.song_names[count], name.c_str(), name.size() + 1);
        ++count;
    } while (count < static_cast<int>(song_name_count) && next_fitting_name(search, name, false, working));
    return count;
}

song_block* load_song(const char* path) {
    clear_failure_cause();
    music.song_path = path;
    const int handle = open_for_reading(path);
    if (handle == -1) {
        note_failure_cause(failure_cause::song_unreadable, path, open_failure_reason(errno));
        console_print("\nOpen %s failed.", path);
        return nullptr;
    }
    // Only the chunks the song's header declares are read, and only so much.
    const std::uint64_t declared = declared_song_length(
        file_length(handle), largest_song, [handle](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
            std::size_t got = 0;
            return read_file_at(handle, offset, into, count, got) == 0 ? got : 0;
        });
    if (declared > largest_song) {
        // As a song too large for memory would fail on the system the
        // program was made for.
        note_failure_cause(failure_cause::song_unreadable, path, "Over 16 MB, more than a song may hold");
        console_print("\nMemory allocation error.");
        close_file(handle);
        return nullptr;
    }
    const auto length = static_cast<std::size_t>(declared);  // within largest_song, so it fits
    // One allocation holds the block's bookkeeping and the file's bytes.
    void* memory = std::malloc(sizeof(song_block) + length + block_slack);
    if (memory == nullptr) {
        console_print("\nMemory allocation error.");
        close_file(handle);
        return nullptr;
    }
    auto* block = new (memory) song_block{0, static_cast<std::uint8_t*>(memory) + sizeof(song_block)};
    // Each read asks for at most what is left of the length taken above, so a
    // file that grows meanwhile cannot run past the block.
    for (;;) {
        const std::size_t wanted = std::min(song_read_size, length - block->length);
        std::size_t got = 0;
        if (const int error = read_file(handle, block->bytes + block->length, wanted, got); error != 0) {
            note_failure_errno(failure_cause::song_unreadable, path, error);
            console_print("\nDOS : Read file error.");
            release_song(block);
            close_file(handle);
            return nullptr;
        }
        block->length += got;
        if (got < song_read_size) break;
    }
    close_file(handle);
    return block;
}

void release_song(song_block* block) { std::free(block); }

const char* song_file_path() { return music.song_path.c_str(); }
