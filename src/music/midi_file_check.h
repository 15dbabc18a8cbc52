// Checking a song before it is played: a standard MIDI file, whole, with at
// least one note, that lasts longer than its first tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The tick of the song's last event (the latest end of its tracks), or
// nothing when the bytes are not such a song: a bad or cut-off header or
// track, a track without its end, time in SMPTE frames (the player counts
// beats only), no note, or no time between the first event and the last.
std::optional<int> song_last_tick(const std::uint8_t* bytes, std::size_t length);
