#include "music/midi_file_check.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/system/byte_reader.h"

namespace {
constexpr std::uint32_t header_length = 6;      // format, track count and division
constexpr std::uint64_t chunk_head_length = 8;  // name and size
constexpr std::uint64_t header_chunk_length = chunk_head_length + header_length;
constexpr std::uint8_t meta_event = 0xFF;
constexpr std::uint8_t meta_end_of_track = 0x2F;
constexpr std::uint8_t meta_tempo = 0x51;
constexpr std::uint8_t system_exclusive = 0xF0;
constexpr std::uint8_t system_exclusive_more = 0xF7;
constexpr std::uint8_t note_on = 0x90;
constexpr std::int64_t default_tempo = 500000;  // microseconds a quarter: 120 beats a minute

std::uint32_t big_endian(const std::uint8_t* at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | at[i];
    return value;
}

// Data bytes that follow a channel message's status byte.
int data_bytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

struct tempo_change {
    long long tick;
    std::int64_t microseconds_a_quarter;
};

struct track_facts {
    bool well_formed = false;
    long long last_tick = 0;
    bool has_note = false;
};

// One track's events. It ends with its end-of-track event, or where its data
// ends after a whole event; anything that is not an event, or a tempo of 0,
// spoils it. A track that the end of the file cuts off must reach its
// end-of-track event before that: FluidSynth refuses it otherwise.
track_facts read_track(byte_reader track, bool cut_by_file_end, std::vector<tempo_change>& tempos,
                       const song_event_visitor& visit, std::uint32_t track_number) {
    track_facts facts;
    std::uint8_t running_status = 0;
    long long tick = 0;
    for (;;) {
        if (track.at_end()) {
            facts.well_formed = !cut_by_file_end;
            return facts;
        }
        tick += track.quantity();
        std::uint8_t status = track.byte();
        if (track.failed) break;  // cut off inside the event
        const bool running = (status & 0x80) == 0;
        if (running) {
            if (running_status == 0) return facts;
            --track.at;  // the byte read is the first data byte
            status = running_status;
        }
        if (status == meta_event) {
            const std::uint8_t type = track.byte();
            const std::uint32_t length = track.quantity();
            const std::uint8_t* data = track.at;
            if (track.failed || !track.skip(length)) break;
            if (type == meta_tempo && length >= 3) {
                const std::int64_t tempo = big_endian(data, 3);
                if (tempo == 0) return facts;  // the player would divide by it
                tempos.push_back({tick, tempo});
            }
            facts.last_tick = tick;
            if (type == meta_end_of_track) {
                facts.well_formed = true;
                return facts;
            }
        } else if (status == system_exclusive || status == system_exclusive_more) {
            const std::uint32_t length = track.quantity();
            if (track.failed || !track.skip(length)) break;
            facts.last_tick = tick;
            if (visit) visit({track_number, tick, status, 0, 0});
        } else if (status >= 0xF0) {
            return facts;  // no other system message belongs in a file
        } else {
            running_status = status;
            std::uint8_t data[2] = {0, 0};
            for (int i = 0; i < data_bytes(status); ++i) {
                data[i] = track.byte();
                if (track.failed) break;
                if (data[i] & 0x80) return facts;
            }
            if (track.failed) break;
            if ((status & 0xF0) == note_on && data[1] != 0) facts.has_note = true;
            facts.last_tick = tick;
            if (visit) visit({track_number, tick, status, data[0], data[1]});
        }
    }
    return facts;  // the data ended inside an event
}

// The playing time up to the last tick, tempo changes taken in tick order.
std::int64_t playing_time(std::vector<tempo_change> tempos, long long last_tick, std::uint32_t division) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const tempo_change& a, const tempo_change& b) { return a.tick < b.tick; });
    long double microseconds = 0;
    long long tick = 0;
    std::int64_t tempo = default_tempo;
    for (const tempo_change& change : tempos) {
        if (change.tick >= last_tick) break;
        microseconds += static_cast<long double>(change.tick - tick) * tempo / division;
        tick = change.tick;
        tempo = change.microseconds_a_quarter;
    }
    microseconds += static_cast<long double>(last_tick - tick) * tempo / division;
    return static_cast<std::int64_t>(microseconds);
}
}  // namespace

std::optional<song_facts> check_song(const std::uint8_t* bytes, std::size_t length, const song_event_visitor& visit) {
    byte_reader file{bytes, bytes + length};
    if (!file.chunk_named("MThd")) return std::nullopt;
    const std::uint32_t header_size = file.big_endian(4);
    const std::uint32_t format = file.big_endian(2);
    const std::uint32_t tracks = file.big_endian(2);
    const std::uint32_t division = file.big_endian(2);
    if (file.failed || header_size < header_length || format > 2 || tracks == 0 || tracks > most_song_tracks ||
        division == 0 || (division & 0x8000) != 0 || !file.skip(header_size - header_length))
        return std::nullopt;

    long long last_tick = 0;
    bool has_note = false;
    std::vector<tempo_change> tempos;
    for (std::uint32_t found = 0; found < tracks;) {
        const bool is_track = file.chunk_named("MTrk");
        std::uint32_t size = file.big_endian(4);
        if (file.failed) return std::nullopt;
        const bool last = is_track && found + 1 == tracks;
        const bool cut = static_cast<std::size_t>(file.end - file.at) < size;
        if (cut) {
            if (!last) return std::nullopt;
            size = static_cast<std::uint32_t>(file.end - file.at);  // the last track ends with the file
        }
        if (is_track) {
            const track_facts facts = read_track(byte_reader{file.at, file.at + size}, cut, tempos, visit, found);
            if (!facts.well_formed) return std::nullopt;
            last_tick = std::max(last_tick, facts.last_tick);
            has_note = has_note || facts.has_note;
            ++found;
        }
        file.skip(size);  // a chunk of another kind is passed by
    }
    if (!has_note || last_tick == 0 || last_tick > INT_MAX) return std::nullopt;
    return song_facts{static_cast<int>(last_tick), playing_time(std::move(tempos), last_tick, division)};
}

std::optional<int> song_last_tick(const std::uint8_t* bytes, std::size_t length) {
    const std::optional<song_facts> facts = check_song(bytes, length);
    if (!facts) return std::nullopt;
    return facts->last_tick;
}

std::uint64_t declared_song_length(std::uint64_t file_length, std::uint64_t limit, const song_reader& read_at) {
    std::uint8_t head[header_chunk_length];
    const std::uint64_t not_a_song = std::min(file_length, header_chunk_length);
    if (read_at(0, head, sizeof head) != sizeof head || std::memcmp(head, "MThd", 4) != 0) return not_a_song;
    const std::uint32_t header_size = big_endian(head + 4, 4);
    const std::uint32_t tracks = big_endian(head + 10, 2);
    std::uint64_t end = chunk_head_length + header_size;
    // Past the limit the song is refused whatever follows: a file of many
    // small chunks is not walked to its end.
    for (std::uint32_t found = 0; found < tracks && end < file_length && end <= limit;) {
        std::uint8_t chunk[chunk_head_length];
        if (read_at(end, chunk, sizeof chunk) != sizeof chunk) return file_length;
        if (std::memcmp(chunk, "MTrk", 4) == 0) ++found;
        end += chunk_head_length + big_endian(chunk + 4, 4);
    }
    return std::min(end, file_length);
}
