// The song search and the song loader on arbitrary patterns and files. The
// bytes up to the first zero are the pattern; the rest is the content of
// "QUARN.MUS", which lies in the scratch directory beside a few other files
// and a directory whose name holds a dot. Every pattern must leave song_dir
// and every stored name terminated within their arrays, at most 100 names;
// a found song, and any file read by its own name, is read as the start of
// its bytes, byte for byte, and when the whole file is a song the synthesizer
// plays, what was read is the same song (only what follows the chunks its
// header declares is left out).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "music/midi_file_check.h"
#include "music/music_state.h"
#include "music/song_list.h"
#include "screen/text_console.h"

namespace {
struct fuzz_world {
    scratch_directory directory{scratch_use::working_directory};
    memory_console screen{history::latest_only, history::latest_only};
};

fuzz_world& world() {
    static fuzz_world* w = new fuzz_world;
    return *w;
}

// The files the search may meet besides the song.
void lay_out_files(const scratch_directory& directory, const std::string& song) {
    directory.write_file("QUARN.MUS", song);
    directory.write_file("SONG.MID", "MThd");
    directory.write_file("a.mid", "");
    directory.write_file(".HIDDEN.MID", "hidden");
    directory.write_file("A_NAME_LONGER_THAN_TWELVE.MID", "long");
    mkdir((directory.path() + "/X.MUSIC").c_str(), 0755);
    directory.write_file("X.MUSIC/SONG.MID", song);
}

void check_loaded(const char* path, const std::string& file) {
    song_block* block = load_song(path);
    if (block == nullptr) fuzz_fail("%s could not be read", path);
    if (block->length > file.size() || std::memcmp(block->bytes, file.data(), block->length) != 0)
        fuzz_fail("%s was read as %zu bytes that are not the start of its %zu", path, block->length, file.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::optional<song_facts> whole = check_song(bytes, file.size());
    const std::optional<song_facts> read = check_song(block->bytes, block->length);
    if (whole &&
        (!read || read->last_tick != whole->last_tick || read->length_microseconds != whole->length_microseconds))
        fuzz_fail("%s: the %zu bytes read are not the song its %zu bytes hold", path, block->length, file.size());
    release_song(block);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_world& w = world();
    w.screen.attach();
    const char* begin = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(begin, 0, size));
    const std::string pattern(begin, zero == nullptr ? size : static_cast<std::size_t>(zero - begin));
    const std::string song = zero == nullptr ? std::string() : std::string(zero + 1, begin + size);

    w.directory.clear();
    lay_out_files(w.directory, song);

    std::memset(music.song_dir, 0x55, sizeof music.song_dir);
    std::memset(music.song_names, 0x55, sizeof music.song_names);
    const int count = find_songs(pattern.c_str());
    if (count < 0 || count > static_cast<int>(song_name_count)) fuzz_fail("%d names found", count);
    if (count > 0 && std::memchr(music.song_dir, 0, sizeof music.song_dir) == nullptr)
        fuzz_fail("song_dir is not terminated");
    for (int i = 0; i < count; ++i) {
        if (std::memchr(music.song_names[i], 0, song_name_size) == nullptr) fuzz_fail("name %d is not terminated", i);
        // As the main cycle builds the path of a song.
        char song_path[150];
        std::snprintf(song_path, sizeof song_path, "%s%s", music.song_dir, music.song_names[i]);
        song_block* block = load_song(song_path);
        if (block != nullptr) release_song(block);
    }
    check_loaded("QUARN.MUS", song);
    check_loaded("quarn.mus", song);
    check_loaded("x.music/song.mid", song);
    return 0;
}
