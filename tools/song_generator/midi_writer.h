// Writing a standard MIDI file (format 1): a tempo track and one track per
// part, from timed events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct midi_event {
    std::uint32_t tick;
    int order;  // at the same tick: note ends (0) before settings (1) before note starts (2)
    std::vector<std::uint8_t> bytes;  // status byte and data, or 0xFF, type, length, data
};

struct midi_track {
    std::string name;
    std::vector<midi_event> events;
};

// The largest time a variable-length quantity holds: four groups of seven bits.
constexpr std::uint32_t largest_quantity = 0x0FFFFFFF;

// The whole file; every track ends at end_tick. Channel messages of the same
// status in a row share one status byte (running status). Throws
// std::range_error when a time between events, or a length, is beyond
// largest_quantity, or the events are not in time before end_tick.
std::vector<std::uint8_t> write_midi_file(int ticks_per_quarter, std::vector<midi_track> tracks,
                                          std::uint32_t end_tick);

// A variable-length quantity, appended to out; throws std::range_error beyond
// largest_quantity.
void put_quantity(std::vector<std::uint8_t>& out, std::uint32_t value);
