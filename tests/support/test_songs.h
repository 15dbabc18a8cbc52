// Songs for the runs of the real program: whole MIDI files built with the
// MIDI writer (link quarn_midi_writer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/midi_writer.h"

// One track at the default tempo, 96 ticks a beat: a note of a beat on
// middle C every beat, so that the sound never stops.
inline std::string song_of_beats(int beats, std::uint8_t velocity = 0x40) {
    std::vector<timed_bytes> track;
    for (int beat = 0; beat < beats; ++beat) {
        track.push_back({0, {0x90, 0x3C, velocity}});
        track.push_back({0x60, {0x80, 0x3C, 0x40}});
    }
    track.push_back({0, end_of_track});
    const std::vector<std::uint8_t> file = midi_file({track}, 0x60, 0);
    return std::string(file.begin(), file.end());
}
