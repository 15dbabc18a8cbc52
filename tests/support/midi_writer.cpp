/*
 * Builds MIDI files as byte vectors, from the inside out: events become a track body, the body a
 * chunk with its length in front, and the chunks follow a header. write_midi_file first turns
 * absolute ticks into the deltas that midi_file expects; callers of midi_file supply deltas
 * themselves.
 */
#include "support/midi_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::uint8_t meta_event = 0xFF;
constexpr std::uint8_t meta_track_name = 0x03;
constexpr std::uint8_t first_system_status = 0xF0;  // system messages and meta events end running status
constexpr std::uint32_t header_length = 6;

void put_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    // The highest byte goes first: 480 in two bytes is 0x01 0xE0.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The event's bytes, without its status byte when it repeats the last one.
std::vector<std::uint8_t> without_repeated_status(const std::vector<std::uint8_t>& bytes, std::uint8_t& running) {
    const std::uint8_t status = bytes.front();
    const bool repeats = status < first_system_status && status == running;
    // Zero equals no status byte, so after a system or meta event the next channel message is
    // written in full. Of two 0x90 messages in a row, the second loses its 0x90. An event must
    // have at least one byte.
    running = status < first_system_status ? status : 0;
    return {bytes.begin() + (repeats ? 1 : 0), bytes.end()};
}

// A part's events in file order: its name first, the end of the track at end_tick.
std::vector<timed_bytes> track_events(midi_track& track, std::uint32_t end_tick) {
    // Being stable, the sort keeps events of equal tick and order as they were added.
    std::stable_sort(track.events.begin(), track.events.end(), [](const midi_event& a, const midi_event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> name = {meta_event, meta_track_name};
    put_quantity(name, static_cast<std::uint32_t>(track.name.size()));
    name.insert(name.end(), track.name.begin(), track.name.end());
    std::vector<timed_bytes> events = {{0, name}};
    std::uint32_t now = 0;
    std::uint8_t running = 0;
    for (const midi_event& event : track.events) {
        // An event exactly at end_tick is allowed. A later one would make the unsigned end_tick -
        // now below wrap round to a huge delta.
        if (event.tick > end_tick) throw std::range_error("an event after the end of the song");
        events.push_back({event.tick - now, without_repeated_status(event.bytes, running)});
        now = event.tick;
    }
    events.push_back({end_tick - now, end_of_track});
    return events;
}
}  // namespace

void put_quantity(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // This bound also keeps the loop within the four groups.
    if (value > largest_quantity) throw std::range_error("a time or length beyond 28 bits");
    std::uint8_t groups[4];
    int count = 0;
    // Groups come out lowest first and are written in reverse, with the top bit set on all but the
    // last: 480 gives 0x60 and 3, written as 0x83 0x60. The body runs once even for 0, which takes
    // one zero byte.
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

std::vector<std::uint8_t> header_chunk(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    std::vector<std::uint8_t> chunk = {'M', 'T', 'h', 'd'};
    put_big_endian(chunk, header_length, 4);
    put_big_endian(chunk, format, 2);
    put_big_endian(chunk, tracks, 2);
    put_big_endian(chunk, division, 2);
    return chunk;
}

std::vector<std::uint8_t> midi_chunk(const char (&type)[5], const std::vector<std::uint8_t>& body) {
    // Four letters only, without the literal's terminating zero.
    std::vector<std::uint8_t> chunk(type, type + 4);
    put_big_endian(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

std::vector<std::uint8_t> track_chunk(const std::vector<timed_bytes>& events) {
    std::vector<std::uint8_t> body;
    for (const timed_bytes& event : events) {
        put_quantity(body, event.delta);
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    return midi_chunk("MTrk", body);
}

std::vector<std::uint8_t> midi_file(const std::vector<std::vector<timed_bytes>>& tracks, std::uint16_t division,
                                    std::uint16_t format) {
    std::vector<std::uint8_t> file = header_chunk(format, static_cast<std::uint16_t>(tracks.size()), division);
    for (const std::vector<timed_bytes>& track : tracks) {
        const std::vector<std::uint8_t> chunk = track_chunk(track);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

std::vector<std::uint8_t> write_midi_file(int ticks_per_quarter, std::vector<midi_track> tracks,
                                          std::uint32_t end_tick) {
    std::vector<std::vector<timed_bytes>> events;
    // The tracks were passed by value, so the sorting in track_events leaves the caller's events
    // in their order.
    for (midi_track& track : tracks) events.push_back(track_events(track, end_tick));
    return midi_file(events, static_cast<std::uint16_t>(ticks_per_quarter));
}
