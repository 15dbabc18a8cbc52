// Finding the song files by pattern and reading one whole song into memory.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t song_dir_size = 137;  // a prefix of an accepted pattern and its zero
constexpr std::size_t song_name_count = 100;
constexpr std::size_t song_name_size = 13;  // a short name of at most 12 characters and its zero

// One song read whole into memory. The length travels with the bytes so that
// nothing that reads the song can run past its end.
struct song_block {
    std::size_t length;
    std::uint8_t* bytes;  // the file's bytes from its first byte on
};

// Stores the directory part of the pattern in music.song_dir and the names
// found in music.song_names (music/music_state.h): their number (1..100), or
// 0 after a message.
int find_songs(const char* pattern);

// Songs whose header declares more than this are refused when loaded.
constexpr std::size_t largest_song = 16 * 1024 * 1024;

// A newly allocated block with the song (the header and the chunks it
// declares, whatever follows them left in the file), or null after a
// message: also when the file is not a regular file or the song is larger
// than largest_song.
song_block* load_song(const char* path);
void release_song(song_block* block);

// The path load_song was given last (empty before), for the lines that say
// what is wrong with the song.
const char* song_file_path();
