// Which parts of a sound font a song's notes reach, and the font of just
// those parts. The synthesizer (FluidSynth, with its default bank-select
// style "gs") is followed in what a note reaches:
// - a channel starts on program 0 of bank 0, channel 10 (the drums) on bank
//   128; a note on a channel plays the preset its last program change chose;
// - bank select (controller 0) sets the bank of the next program change on
//   a melodic channel and is ignored on the drum channel, controller 32
//   is ignored;
// - a program change to a preset the font lacks falls back to the same
//   program in bank 0, then to program 0 of bank 0 (the drums: to bank 128,
//   program 0);
// - a note of key k and velocity v sounds every zone of its preset whose
//   key and velocity ranges hold k and v, and in each such zone's
//   instrument every zone that holds them;
// - a zone's generators and modulators, the global zones of the presets and
//   instruments kept, and every point of a kept sample are kept whole.
// Where events of one channel come from more than one track, their order
// within a few ticks depends on the player's timing: every note of that
// channel then counts for every preset the channel selects at any time.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound_font_file.h"

// The notes played on a preset: bit key * 128 + velocity.
using played_notes = std::bitset<128 * 128>;

// For each preset of the font (by index in its table), the notes the song
// plays on it; nothing, with the reason in `error`, when the song is not one
// the program plays or holds system-exclusive messages (which can change
// what a channel plays in ways not followed here).
std::optional<std::vector<played_notes>> notes_by_preset(const sound_font_file& font, const std::uint8_t* song,
                                                         std::size_t song_length, std::string& error);

// The font of the presets with notes, each with the zones those notes
// reach, the instruments of those zones with the zones the notes reach, and
// their samples, in the order of the whole font; the INFO texts are kept.
sound_font_file font_subset(const sound_font_file& font, const std::vector<played_notes>& notes);
