// Writing standard MIDI files. Two levels: chunks from events already in
// file order with their times between them (what the tests build, byte for
// byte, well-formed or not), and a whole format 1 file from timed events of
// named parts (what the song generator composes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest time a variable-length quantity holds: four groups of seven bits.
constexpr std::uint32_t largest_quantity = 0x0FFFFFFF;

// A variable-length quantity, appended to out; throws std::range_error beyond
// largest_quantity rather than writing a value the file cannot hold.
void put_quantity(std::vector<std::uint8_t>& out, std::uint32_t value);

// The header chunk: format 0, 1 or 2 (or any other, to test a reader), the
// number of track chunks that follow, and the division (ticks a quarter).
std::vector<std::uint8_t> header_chunk(std::uint16_t format, std::uint16_t tracks, std::uint16_t division);

// A chunk of any type ("MTrk", or one a reader must pass over): its four
// letters, the body's length and the body.
std::vector<std::uint8_t> midi_chunk(const char (&type)[5], const std::vector<std::uint8_t>& body);

// One event of a track as it stands in the file.
struct timed_bytes {
    std::uint32_t delta;              // ticks since the event before
    std::vector<std::uint8_t> bytes;  // status byte (or none, running status) and data, or 0xFF, type, length, data
};

// A track chunk of exactly these events; nothing is added, not even the end
// of the track. Throws std::range_error for a delta beyond largest_quantity.
std::vector<std::uint8_t> track_chunk(const std::vector<timed_bytes>& events);

// A header chunk and one track chunk for each list of events.
std::vector<std::uint8_t> midi_file(const std::vector<std::vector<timed_bytes>>& tracks, std::uint16_t division = 480,
                                    std::uint16_t format = 1);

// The meta event that ends every track.
inline const std::vector<std::uint8_t> end_of_track = {0xFF, 0x2F, 0x00};

struct midi_event {
    std::uint32_t tick;
    int order;                        // at the same tick: note ends (0) before settings (1) before note starts (2)
    std::vector<std::uint8_t> bytes;  // status byte and data, or 0xFF, type, length, data
};

struct midi_track {
    std::string name;
    std::vector<midi_event> events;
};

// The whole format 1 file; every track starts with its name and ends at
// end_tick. Channel messages of the same status in a row share one status
// byte (running status). Throws std::range_error when a time between events,
// or a length, is beyond largest_quantity, or the events are not in time
// before end_tick.
std::vector<std::uint8_t> write_midi_file(int ticks_per_quarter, std::vector<midi_track> tracks,
                                          std::uint32_t end_tick);
