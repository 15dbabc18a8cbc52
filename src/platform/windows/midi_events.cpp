/*
 * Parses a MIDI file into events counted in ticks, then walks them once to give each channel
 * message its time in microseconds. Each track is read with ticks from its own start, and the
 * lists are joined and sorted by tick before any time is computed, because a tempo change in one
 * track can alter the timing of all. Channel messages and tempo changes share one event type, told
 * apart by a nonzero tempo.
 */
#include "platform/windows/midi_events.h"

#include <algorithm>
#include <cmath>

#include "platform/system/byte_reader.h"

namespace {
constexpr std::uint32_t default_tempo = 500'000;  // microseconds per quarter note: 120 beats a minute

// An event in ticks: a channel message, or a tempo change (tempo nonzero).
struct tick_event {
    std::uint64_t tick;
    std::uint32_t order;  // the file's own order among events at the same tick
    std::uint32_t message;
    std::uint32_t tempo;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
// messages carry two.
int data_bytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0u;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The reader is a copy, so the caller's position in the file stays put. last_tick is shared by all
// tracks and only ever rises.
bool read_track(byte_reader track, std::vector<tick_event>& events, std::uint64_t& last_tick) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (track.at < track.end) {
        tick += track.quantity();
        std::uint8_t status = track.byte();
        if (track.failed) return false;
        const auto order = static_cast<std::uint32_t>(events.size());
        if (status == 0xFF) {
            const std::uint8_t type = track.byte();
            const std::uint32_t size = track.quantity();
            if (type == 0x51 && size == 3) {
                const std::uint32_t tempo = track.big_endian(3);
                // A zero tempo is dropped, since zero marks a channel message in tick_event.
                if (tempo != 0) events.push_back({tick, order, 0, tempo});
            } else {
                track.skip(size);
            }
            // Taken before the break below, so a silence ahead of the end-of-track event counts
            // towards the song's length.
            last_tick = std::max(last_tick, tick);
            if (type == 0x2F) break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            track.skip(track.quantity());
            last_tick = std::max(last_tick, tick);
            continue;
        }
        std::uint32_t first = 0;
        if (status < 0x80) {  // running status: this byte is the first data byte
            if (running == 0) return false;
            first = status;
            status = running;
        } else {
            running = status;
            first = track.byte();
        }
        const std::uint32_t second = data_bytes(status) == 2 ? track.byte() : 0;
        if (track.failed) return false;
        // Status 0x90 with data 0x3C and 0x64 packs to 0x643C90.
        events.push_back({tick, order, status | ((first & 0x7Fu) << 8) | ((second & 0x7Fu) << 16), 0});
        last_tick = std::max(last_tick, tick);
    }
    return !track.failed;
}
}  // namespace

bool midi_timeline_of(const std::uint8_t* bytes, std::size_t length, midi_timeline& timeline) {
    timeline = {};
    byte_reader file{bytes, bytes + length};
    if (file.big_endian(4) != 0x4D546864u) return false;  // "MThd"
    const std::uint32_t header_length = file.big_endian(4);
    if (file.failed || header_length < 6) return false;
    file.big_endian(2);  // the format: every track is merged alike
    const std::uint32_t track_count = file.big_endian(2);
    const std::uint32_t division = file.big_endian(2);
    file.skip(header_length - 6);
    if (file.failed || track_count == 0 || division == 0) return false;

    std::vector<tick_event> events;
    std::uint64_t last_tick = 0;
    std::uint32_t tracks_read = 0;
    while (tracks_read < track_count && file.at < file.end) {
        const std::uint32_t kind = file.big_endian(4);
        const std::uint32_t size = file.big_endian(4);
        if (file.failed || static_cast<std::size_t>(file.end - file.at) < size) return false;
        // Chunks of another kind are stepped over and not counted as tracks.
        if (kind == 0x4D54726Bu) {  // "MTrk"
            std::vector<tick_event> track_events;
            if (!read_track({file.at, file.at + size}, track_events, last_tick)) return false;
            for (tick_event& event : track_events) event.order += static_cast<std::uint32_t>(events.size());
            events.insert(events.end(), track_events.begin(), track_events.end());
            ++tracks_read;
        }
        file.skip(size);
    }
    if (tracks_read == 0) return false;
    // Stable, so that events on the same tick keep their order within a track, and those of
    // earlier tracks come first.
    std::stable_sort(events.begin(), events.end(),
                     [](const tick_event& a, const tick_event& b) { return a.tick < b.tick; });

    // Ticks to microseconds: a quarter note's ticks with the tempo that holds,
    // or SMPTE frames of a fixed number of ticks.
    const bool smpte = (division & 0x8000u) != 0;
    // The high byte is a negative frame rate in two's complement: 0xE728 gives 256 - 231 = 25
    // frames of 40 ticks, 1000 ticks a second.
    const double smpte_ticks_per_second =
        smpte ? static_cast<double>(256 - ((division >> 8) & 0xFFu)) * static_cast<double>(division & 0xFFu) : 0;
    double microseconds = 0;
    std::uint64_t tick = 0;
    std::uint32_t tempo = default_tempo;
    const auto advance = [&](std::uint64_t to) {
        const double ticks = static_cast<double>(to - tick);
        microseconds += smpte ? ticks * 1e6 / smpte_ticks_per_second
                              : ticks * static_cast<double>(tempo) / static_cast<double>(division);
        tick = to;
    };
    for (const tick_event& event : events) {
        // Time up to the event runs at the old tempo, so this comes before the change: with 480
        // ticks to a quarter note, 480 ticks at the default tempo add 500000 microseconds.
        advance(event.tick);
        if (event.tempo != 0) {
            tempo = event.tempo;
            continue;
        }
        timeline.messages.push_back({static_cast<std::int64_t>(std::llround(microseconds)), event.message});
    }
    advance(last_tick);
    timeline.length_microseconds = static_cast<std::int64_t>(std::llround(microseconds));
    return true;
}

std::uint32_t midi_message_with_gain(std::uint32_t message, double gain) {
    if ((message & 0xF0u) != 0x90u) return message;
    const std::uint32_t velocity = (message >> 16) & 0x7Fu;
    // A note-on with velocity 0 acts as a note-off and must stay one.
    if (velocity == 0) return message;
    const double scaled = std::clamp(std::round(static_cast<double>(velocity) * gain), 1.0, 127.0);
    return (message & 0xFFFFu) | (static_cast<std::uint32_t>(scaled) << 16);
}
