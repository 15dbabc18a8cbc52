// The shipped song, "Quarn": a tune in the manner of the scene's tracker music
// for General MIDI, at 128 beats a minute, in A minor with its last chorus a
// tone higher, in B minor. A sawtooth lead with an echo, synth strings for a
// counter-melody, a vibraphone in the breakdown, a synth bass, a warm pad, a
// square-wave arpeggio and drums, all changing from section to section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/midi_writer.h"

constexpr int ticks_per_quarter = 480;

// Where a section of the song lies, in ticks.
struct section_mark {
    std::string name;
    std::uint32_t start_tick, end_tick;
};

struct composed_song {
    std::vector<midi_track> tracks;  // the tempo track first, then one per part
    std::vector<section_mark> sections;
    std::uint32_t end_tick;  // where every track ends
};

composed_song compose_song();

// Seconds from the start of the song to the tick (the tempo never changes).
double seconds_at(std::uint32_t tick);
