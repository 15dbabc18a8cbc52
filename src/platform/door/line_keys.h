// The keys of a caller on a board's line, and the terminal's answers to the
// start-up probe. Pure: bytes and the time that has passed are handed in.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/line/key_decoder.h"

// Decodes the first key of the caller's bytes (after telnet): a DOORWAY key
// (NUL and the PC scan code) is that extended key; ESC [K, ESC [V, ESC [U
// and ESC [@ are End, PgUp, PgDn and Ins as SyncTERM sends them without
// DOORWAY; a byte from 0x80 up is the code-page-437 character it is (not
// UTF-8, not a C1 control); a cursor-position report or device-attributes
// reply that comes late is dropped; everything else is read as the
// terminal edition reads it.
key_decode_result decode_line_key(std::span<const std::uint8_t> pending, bool escape_wait_over, key_family family);

// The same for a caller whose terminal sends UTF-8: a character from 0x80
// up is read as the terminal edition reads it (ü, C3 BC, is the
// code-page-437 0x81; a character code page 437 has not is dropped).
key_decode_result decode_line_key_utf8(std::span<const std::uint8_t> pending, bool escape_wait_over, key_family family);

// The Escape wait on a line whose round trip the probe measured: 100 ms,
// plus twice the round trip, at most line_escape_wait_limit. A line that
// answered nothing gets line_escape_wait_unmeasured.
constexpr std::chrono::milliseconds line_escape_wait_limit{600};
constexpr std::chrono::milliseconds line_escape_wait_unmeasured{250};
std::chrono::milliseconds line_escape_wait(std::chrono::nanoseconds round_trip, bool measured);

// What the terminal answered to the probe (probe_query): a cursor-position
// report after the cursor was sent to 255,255 (so the terminal's size), a
// second one after ü went out in UTF-8 at the start of row 2 (so whether
// the terminal reads UTF-8: one column on, where a code-page-437 terminal
// shows two glyphs; row 2, since a late report of row 1 would read as
// Shift+F3), and the device attributes (whether it is a CTerm, which
// knows DOORWAY).
struct probe_answers {
    bool position_known = false;
    int rows = 0;
    int columns = 0;
    bool glyph_test_known = false;
    bool utf8 = false;  // ü moved the cursor one column
    bool attributes_known = false;
    bool cterm = false;
};

// The probe: the size, the glyph test (its character then erased) and the
// device attributes, which come last.
constexpr std::string_view probe_query = "\x1b[255;255H\x1b[6n\x1b[2;1H\xc3\xbc\x1b[6n\x1b[2;1H\x1b[K\x1b[c";

// Takes the answers out of the bytes the caller sent since the probe; the
// rest (keys typed meanwhile) is copied to `keys` in order. Returns how many
// bytes were used: an answer that has only begun is left for the next call,
// unless `settle` says no more will come, when it is kept as keys.
std::size_t probe_take(std::span<const std::uint8_t> bytes, bool settle, probe_answers& answers, std::string& keys);
