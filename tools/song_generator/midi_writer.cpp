/*
 * Turns tracks of timed events into the bytes of a MIDI file. write_midi_file writes the header,
 * then appends one chunk from track_chunk for each track. There the events are sorted, their
 * absolute ticks become gaps through put_quantity, and put_event leaves out repeated status bytes.
 * Tick and running status start afresh in each track.
 */
#include "midi_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::uint8_t meta_event = 0xFF;
constexpr std::uint8_t meta_track_name = 0x03;
constexpr std::uint8_t meta_end_of_track = 0x2F;
constexpr std::uint8_t first_system_status = 0xF0;  // system messages and meta events end running status

// Highest byte first: 480 in two bytes is 01 E0. Bits above the given width are dropped.
void put_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The event's bytes, without its status byte when it repeats the last one.
void put_event(std::vector<std::uint8_t>& body, const std::vector<std::uint8_t>& bytes, std::uint8_t& running) {
    // The event must have at least one byte. 90 3C 64 followed by 90 40 64 is written as 90 3C 64
    // 40 64. A system or meta event resets `running` to 0, which no status byte equals, so the
    // next channel message carries its status again.
    const std::uint8_t status = bytes.front();
    const bool repeats = status < first_system_status && status == running;
    running = status < first_system_status ? status : 0;
    body.insert(body.end(), bytes.begin() + (repeats ? 1 : 0), bytes.end());
}

std::vector<std::uint8_t> track_chunk(midi_track& track, std::uint32_t end_tick) {
    // Sorting must come before the gaps are taken, because they are unsigned and would wrap on a
    // step back. Events equal in tick and order keep the sequence they were added in.
    std::stable_sort(track.events.begin(), track.events.end(), [](const midi_event& a, const midi_event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    put_quantity(body, 0);
    body.insert(body.end(), {meta_event, meta_track_name});
    put_quantity(body, static_cast<std::uint32_t>(track.name.size()));
    body.insert(body.end(), track.name.begin(), track.name.end());
    std::uint32_t now = 0;
    std::uint8_t running = 0;
    for (const midi_event& event : track.events) {
        if (event.tick > end_tick) throw std::range_error("an event after the end of the song");
        // Ticks 0, 480, 480 are written as gaps 0, 480, 0.
        put_quantity(body, event.tick - now);
        now = event.tick;
        put_event(body, event.bytes, running);
    }
    put_quantity(body, end_tick - now);
    body.insert(body.end(), {meta_event, meta_end_of_track, 0x00});

    std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
    // The length precedes the body, so the body is built first.
    put_big_endian(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}
}  // namespace

void put_quantity(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The limit also guarantees that four groups are enough for the array below.
    if (value > largest_quantity) throw std::range_error("a time or length beyond 28 bits");
    std::uint8_t groups[4];
    int count = 0;
    // Collects seven bits at a time, lowest first, and writes them in reverse with the top bit set
    // on all but the last: 200 gives 48 and 01, written as 81 48. Zero still yields one byte.
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

std::vector<std::uint8_t> write_midi_file(int ticks_per_quarter, std::vector<midi_track> tracks,
                                          std::uint32_t end_tick) {
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    // The header body is 6 bytes: format, track count and ticks per quarter, two bytes each.
    put_big_endian(file, 6, 4);
    put_big_endian(file, 1, 2);  // format 1: tracks played together
    put_big_endian(file, static_cast<std::uint32_t>(tracks.size()), 2);
    put_big_endian(file, static_cast<std::uint32_t>(ticks_per_quarter), 2);
    for (midi_track& track : tracks) {
        const std::vector<std::uint8_t> chunk = track_chunk(track, end_tick);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}
