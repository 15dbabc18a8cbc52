// Reads the bytes of a file in memory in order (a MIDI file's, say) and
// notices when they run out: whatever is read past the end is 0 and leaves
// `failed` set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct byte_reader {
    const std::uint8_t* at;
    const std::uint8_t* end;
    bool failed = false;

    bool at_end() const { return at >= end; }
    std::uint8_t byte() {
        if (at >= end) {
            failed = true;
            return 0;
        }
        return *at++;
    }
    // An unsigned number of `count` bytes, the most significant first.
    std::uint32_t big_endian(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | byte();
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits (0 when
    // it is longer).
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
    // Passes over `count` bytes; where fewer are left, stays and fails.
    bool skip(std::uint32_t count) {
        if (static_cast<std::size_t>(end - at) < count) {
            failed = true;
            return false;
        }
        at += count;
        return true;
    }
    // Whether the next four bytes are the chunk name (read past either way).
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
