// Checking a song before it is played: a standard MIDI file that the
// synthesizer plays, with at least one note, that lasts longer than its
// first tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// More tracks than this the synthesizer does not load (FluidSynth 2.3 loads
// 255 and refuses 256).
constexpr std::uint32_t most_song_tracks = 255;

struct song_facts {
    int last_tick;                     // the latest end of the song's tracks
    std::int64_t length_microseconds;  // its playing time, with its tempo changes
};

// A channel message or a system-exclusive one (status 0xF0 or 0xF7, no
// data) as a song's track holds it, with running status resolved.
struct song_event {
    std::uint32_t track;  // counted from 0, in the file's order
    long long tick;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;  // 0 for messages with one data byte
};
using song_event_visitor = std::function<void(const song_event&)>;

// The facts of the song, or nothing when the bytes are not such a song: a
// bad or cut-off header, a track cut off by the end of the file (the last
// track's length may run past it when its end-of-track event comes before),
// a track that ends inside an event (one that ends after a whole event
// needs no end-of-track event), an event that is not one, more tracks than the
// synthesizer loads, a tempo of 0, time in SMPTE frames (the player counts
// beats only), no note, or no time between the first event and the last.
// When a visitor is given, it sees every event of every well-formed track,
// track by track, each in its order; what it saw counts only when the song
// passes.
std::optional<song_facts> check_song(const std::uint8_t* bytes, std::size_t length,
                                     const song_event_visitor& visit = {});

// The last tick alone.
std::optional<int> song_last_tick(const std::uint8_t* bytes, std::size_t length);

// Reads up to count bytes at an offset of the file; answers the count read.
using song_reader = std::function<std::size_t(std::uint64_t offset, std::uint8_t* into, std::size_t count)>;

// How many of the file's first bytes the song's header declares: the header
// and the chunks up to the end of its last track, no more than the file
// holds. Only the chunks' own headers are read. A file that does not begin
// with a song's header declares its first 14 bytes (which the check then
// refuses). Once the chunks pass the limit the walk stops, with a result
// above the limit.
std::uint64_t declared_song_length(std::uint64_t file_length, std::uint64_t limit, const song_reader& read_at);
