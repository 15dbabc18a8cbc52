// The sound font made for a song: the build makes one for the shipped song
// (tools/song_font), holding only the presets, instruments, zones and samples
// the song's notes reach. Its comment names the song by a hash of its bytes,
// so that a font made for one song is never used to play another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The name of the made font, beside the driver description.
constexpr char made_sound_font_name[] = "QUARN.SF2";

// The 64-bit FNV-1a hash of the song's bytes.
std::uint64_t song_hash(const std::uint8_t* bytes, std::size_t length);

// The comment (the INFO list's ICMT text) of a font made for the song with
// this hash, naming the font it was taken from.
std::string made_font_comment(std::uint64_t song, const std::string& source_name);

// True when the file is a SoundFont whose comment says it was made for the
// song with this hash.
bool sound_font_made_for(const char* font_path, std::uint64_t song);
