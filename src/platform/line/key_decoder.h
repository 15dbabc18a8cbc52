// Turns the bytes a terminal sends for key presses into PC key codes: one
// code for an ordinary key, 0 and the scan code for an extended key. Pure:
// the time that has passed is handed in, never read here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/line/key_sequences.h"

// A lone ESC is the Escape key only when nothing has followed it for this
// long; otherwise it starts a sequence (or is Alt with the next key). Long
// enough for a sequence split on its way over a remote link; it is measured
// between the arrivals of the bytes, so keys typed ahead keep their meaning.
constexpr std::chrono::milliseconds escape_wait{100};

struct key_decode_result {
    bool need_more = false;          // the bytes begin a key that has not fully arrived
    std::size_t consumed = 0;        // bytes taken from the front (0 with need_more)
    std::uint8_t codes[2] = {0, 0};  // the key's codes; none when the bytes are dropped
    int code_count = 0;              // 0, 1, or 2 (0 then a scan code)
    bool sequence_goes_on = false;   // dropped the start of a sequence too long to hold: the
                                     // bytes after it up to its final byte belong to it too
    bool string_goes_on = false;     // dropped the start of a terminal's string (OSC, DCS, APC,
                                     // PM, SOS) too long to hold: the bytes up to its end too
};

// Decodes the first key in the pending bytes. escape_wait_over tells whether
// escape_wait has passed after the last of them: then an unfinished
// sequence is settled (a lone ESC is Escape) instead of waiting for more.
// Strings the terminal sends (replies to queries) are dropped whole; the
// 8-bit introducers (CSI 0x9B, OSC 0x9D, DCS 0x90, SS3 0x8F, APC 0x9F, PM
// 0x9E, SOS 0x98), raw or as UTF-8, are read as their ESC forms.
key_decode_result decode_key(std::span<const std::uint8_t> pending, bool escape_wait_over,
                             key_family family = key_family::standard);

using key_time = std::chrono::steady_clock::time_point;

// How a stream's bytes become keys: decode_key for a terminal, or another
// decoder of the same contract for another kind of line.
using key_decoder = key_decode_result (*)(std::span<const std::uint8_t> pending, bool escape_wait_over,
                                          key_family family);

// Bytes read from the terminal, each with the time it arrived, and the codes
// decoded from them, in order.
struct key_stream {
    std::uint8_t bytes[256];
    key_time arrivals[256];
    std::size_t byte_count = 0;
    std::uint8_t codes[2] = {0, 0};
    int code_count = 0;
    int code_next = 0;
    bool dropping_sequence = false;    // the rest of an over-long sequence is still to come
    bool dropping_string = false;      // the rest of an over-long string is still to come
    std::uint8_t string_previous = 0;  // the last byte of the string dropped so far
    key_family family = key_family::standard;
    key_decoder decode = decode_key;
    // A line that is slower than a terminal waits longer before a lone ESC
    // is the Escape key.
    std::chrono::nanoseconds escape_wait_time = escape_wait;
};

// Room for more bytes; the stream never needs more than a few to decode a key.
std::size_t key_stream_room(const key_stream& stream);

// Adds bytes that arrived at the given time (as many as there is room for);
// returns how many were taken.
std::size_t key_stream_add(key_stream& stream, std::span<const std::uint8_t> bytes, key_time arrived);

// The next key code at time `now`, or nothing when more bytes (or time) are
// needed. A byte that arrived the Escape wait or more after the one before it
// starts a new key: the bytes before it are settled as they stand.
std::optional<std::uint8_t> key_stream_next(key_stream& stream, key_time now);

// After key_stream_next gave nothing: how long to wait for a byte before
// asking again, or nothing when only a new byte can help.
std::optional<std::chrono::nanoseconds> key_stream_wait(const key_stream& stream, key_time now);
