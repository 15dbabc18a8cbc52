#include "music/midi_file_check.h"

#include <climits>
#include <cstring>

namespace {
constexpr std::uint32_t header_length = 6;  // format, track count and division
constexpr std::uint8_t meta_event = 0xFF;
constexpr std::uint8_t meta_end_of_track = 0x2F;
constexpr std::uint8_t system_exclusive = 0xF0;
constexpr std::uint8_t system_exclusive_more = 0xF7;
constexpr std::uint8_t note_on = 0x90;

// Reads the bytes in order and notices when they run out.
struct reader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    bool failed = false;

    std::uint8_t byte() {
        if (at >= end) {
            failed = true;
            return 0;
        }
        return *at++;
    }
    std::uint32_t big_endian(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | byte();
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    std::uint32_t quantity() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return value;
        }
        failed = true;
        return 0;
    }
    bool skip(std::uint32_t count) {
        if (static_cast<std::size_t>(end - at) < count) {
            failed = true;
            return false;
        }
        at += count;
        return true;
    }
    bool chunk_named(const char* name) {
        if (end - at < 4) {
            failed = true;
            return false;
        }
        const bool same = std::memcmp(at, name, 4) == 0;
        at += 4;
        return same;
    }
};

// Data bytes that follow a channel message's status byte.
int data_bytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

struct track_facts {
    bool well_formed = false;
    long long last_tick = 0;
    bool has_note = false;
};

// One track's events, which must end with an end-of-track event inside it.
track_facts read_track(reader track) {
    track_facts facts;
    std::uint8_t running_status = 0;
    while (!track.failed) {
        facts.last_tick += track.quantity();
        std::uint8_t status = track.byte();
        const bool running = (status & 0x80) == 0;
        if (running) {
            if (running_status == 0) return facts;
            --track.at;  // the byte read is the first data byte
            status = running_status;
        }
        if (status == meta_event) {
            const std::uint8_t type = track.byte();
            const std::uint32_t length = track.quantity();
            if (track.failed || !track.skip(length)) return facts;
            if (type == meta_end_of_track) {
                facts.well_formed = true;
                return facts;
            }
        } else if (status == system_exclusive || status == system_exclusive_more) {
            if (!track.skip(track.quantity())) return facts;
        } else if (status >= 0xF0) {
            return facts;  // no other system message belongs in a file
        } else {
            running_status = status;
            std::uint8_t data[2] = {0, 0};
            for (int i = 0; i < data_bytes(status); ++i) {
                data[i] = track.byte();
                if (data[i] & 0x80) return facts;
            }
            if ((status & 0xF0) == note_on && data[1] != 0) facts.has_note = true;
        }
    }
    return facts;
}
}  // namespace

std::optional<int> song_last_tick(const std::uint8_t* bytes, std::size_t length) {
    reader file{bytes, bytes + length};
    if (!file.chunk_named("MThd")) return std::nullopt;
    const std::uint32_t header_size = file.big_endian(4);
    const std::uint32_t format = file.big_endian(2);
    const std::uint32_t tracks = file.big_endian(2);
    const std::uint32_t division = file.big_endian(2);
    if (file.failed || header_size < header_length || format > 2 || tracks == 0 || division == 0 ||
        (division & 0x8000) != 0 || !file.skip(header_size - header_length))
        return std::nullopt;

    long long last_tick = 0;
    bool has_note = false;
    for (std::uint32_t found = 0; found < tracks;) {
        const bool is_track = file.chunk_named("MTrk");
        const std::uint32_t size = file.big_endian(4);
        if (file.failed || static_cast<std::size_t>(file.end - file.at) < size) return std::nullopt;
        if (is_track) {
            const track_facts facts = read_track(reader{file.at, file.at + size});
            if (!facts.well_formed) return std::nullopt;
            last_tick = facts.last_tick > last_tick ? facts.last_tick : last_tick;
            has_note = has_note || facts.has_note;
            ++found;
        }
        file.skip(size);  // a chunk of another kind is passed by
    }
    if (!has_note || last_tick == 0 || last_tick > INT_MAX) return std::nullopt;
    return static_cast<int>(last_tick);
}
