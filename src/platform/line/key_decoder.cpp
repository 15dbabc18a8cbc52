#include "platform/line/key_decoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/pc_codes/ascii.h"
#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/scan_codes.h"
#include "platform/pc_codes/utf8_scan.h"
#include "platform/line/key_sequences.h"

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t string_terminator = 0x9C;  // ST, 8-bit form of ESC backslash

// Longer "sequences" are noise: they are dropped rather than waited for.
constexpr std::size_t longest_sequence = 64;

key_decode_result need_more() { return {.need_more = true}; }
key_decode_result dropped(std::size_t count) { return {.consumed = count}; }
key_decode_result one_code(std::size_t count, std::uint8_t code) {
    return {.consumed = count, .codes = {code, 0}, .code_count = 1};
}
// The first bytes of a sequence or string too long to hold; the stream drops the rest.
key_decode_result dropped_too_long(std::size_t count) { return {.consumed = count, .sequence_goes_on = true}; }
key_decode_result dropped_too_long_string(std::size_t count) { return {.consumed = count, .string_goes_on = true}; }

// An extended key; a key the PC has no code for is dropped.
key_decode_result extended(std::size_t count, std::uint8_t scan_code) {
    if (scan_code == 0) return dropped(count);
    return {.consumed = count, .codes = {0, scan_code}, .code_count = 2};
}

enum class scan_state { complete, incomplete, invalid, too_long };

struct sequence_scan {
    scan_state state;
    std::size_t end;  // complete: index past the sequence; invalid: index past the bytes to drop
};

// The CSI (ESC [) or SS3 (ESC O) sequence whose ESC is at `start`.
sequence_scan scan_sequence(std::span<const std::uint8_t> bytes, std::size_t start) {
    const std::size_t count = bytes.size();
    const bool csi = bytes[start + 1] == '[';
    std::size_t i = start + 2;
    if (csi && i < count && bytes[i] == '[') {
        // Linux console F1-F5: ESC [ [ and one letter.
        if (i + 1 >= count) return {scan_state::incomplete, 0};
        const std::uint8_t final_byte = bytes[i + 1];
        if (final_byte >= 0x40 && final_byte <= 0x7E) return {scan_state::complete, i + 2};
        return {scan_state::invalid, i + 1};
    }
    if (csi && i < count && bytes[i] == 'M') {
        // Old-style mouse report: ESC [ M and three raw bytes, whatever they are.
        if (i + 3 >= count) return {scan_state::incomplete, 0};
        return {scan_state::complete, i + 4};
    }
    for (; i < count; ++i) {
        if (i - start >= longest_sequence) return {scan_state::too_long, i};
        const std::uint8_t byte = bytes[i];
        if (csi && byte == '$') return {scan_state::complete, i + 1};  // rxvt's Shift ending
        if (byte >= 0x20 && byte <= 0x3F) continue;                    // parameters, intermediates
        if (byte >= 0x40 && byte <= 0x7E) return {scan_state::complete, i + 1};
        return {scan_state::invalid, i};  // a byte no sequence contains: it is the next key
    }
    return {scan_state::incomplete, 0};
}

// xterm's modifier parameter: 1 + the modifier bits.
std::optional<unsigned> parse_modifier(std::string_view digits) {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (char digit : digits) {
        if (!is_ascii_digit(digit)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (value < 1 || value > 16) return std::nullopt;
    return value - 1;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

struct found_key {
    pc_key key;
    unsigned modifiers;
};

std::optional<found_key> with_modifiers(std::string_view plain_form, unsigned modifiers, key_family family) {
    const key_sequence_row* row = find_key_sequence(plain_form, family);
    if (row == nullptr) return std::nullopt;
    return found_key{row->key, row->modifiers | modifiers};
}

// The unmodified form of a key sent as ESC [ number ~, built by appending:
// GCC 12 at -O3 takes "[" + std::string(...) for an overlapping copy
// (a false -Wrestrict inside std::string).
std::string numbered_key_form(std::string_view number) {
    std::string form;
    form.reserve(number.size() + 2);
    form += '[';
    form += number;
    form += '~';
    return form;
}

// The key a whole sequence (without its ESC) stands for.
std::optional<found_key> look_up_sequence(std::string_view body, key_family family) {
    if (const key_sequence_row* row = find_key_sequence(body, family)) return found_key{row->key, row->modifiers};
    if (body.size() < 3) return std::nullopt;
    const char introducer = body.front();
    const char final_byte = body.back();
    const std::string_view parameters = body.substr(1, body.size() - 2);
    const std::size_t separator = parameters.find(';');
    const std::string_view first = parameters.substr(0, separator);
    const std::string_view second =
        separator == std::string_view::npos ? std::string_view{} : parameters.substr(separator + 1);

    if (introducer == '[' && (final_byte == '$' || final_byte == '^' || final_byte == '@')) {
        // rxvt: ESC [ n $ (Shift), ESC [ n ^ (Ctrl), ESC [ n @ (Ctrl+Shift).
        if (separator != std::string_view::npos || !all_digits(first)) return std::nullopt;
        const unsigned modifiers = final_byte == '$' ? key_shift : final_byte == '^' ? key_ctrl : key_ctrl | key_shift;
        return with_modifiers(numbered_key_form(first), modifiers, family);
    }
    if (separator == std::string_view::npos) {
        // Older SS3 form with the modifier alone: ESC O 5 P.
        if (introducer != 'O') return std::nullopt;
        const std::optional<unsigned> modifiers = parse_modifier(first);
        if (!modifiers) return std::nullopt;
        return with_modifiers(std::string("O") + final_byte, *modifiers, family);
    }
    const std::optional<unsigned> modifiers = parse_modifier(second);
    if (!modifiers || !all_digits(first)) return std::nullopt;
    if (introducer == '[' && final_byte == '~') {
        // xterm: ESC [ n ; m ~
        return with_modifiers(numbered_key_form(first), *modifiers, family);
    }
    // xterm: ESC [ 1 ; m A and ESC O 1 ; m P.
    if (first != "1") return std::nullopt;
    return with_modifiers(std::string(1, introducer) + final_byte, *modifiers, family);
}

// A CSI or SS3 sequence whose ESC is at `start` (0, or 1 after an ESC that
// stands for Alt).
key_decode_result decode_sequence(std::span<const std::uint8_t> bytes, std::size_t start, bool escape_wait_over,
                                  key_family family) {
    const sequence_scan scan = scan_sequence(bytes, start);
    if (scan.state == scan_state::incomplete) {
        if (!escape_wait_over) return need_more();
        if (start == 1) return one_code(1, escape);  // the first ESC alone; the rest is settled next
        // ESC [ or ESC O and nothing more: Alt+[ or Alt+O; anything longer is a broken sequence.
        if (bytes.size() == 2) return extended(2, alt_key_scan_code(bytes[1]));
        return dropped(bytes.size());
    }
    if (scan.state == scan_state::invalid) return dropped(scan.end);
    if (scan.state == scan_state::too_long) return dropped_too_long(scan.end);
    const std::string_view body(reinterpret_cast<const char*>(bytes.data()) + start + 1, scan.end - start - 1);
    const std::optional<found_key> found = look_up_sequence(body, family);
    if (!found) return dropped(scan.end);
    const unsigned modifiers = found->modifiers | (start == 1 ? key_alt : 0);
    return extended(scan.end, key_scan_code(found->key, modifiers));
}

// A byte that is not ESC: ASCII or the start of a UTF-8 character.
key_decode_result decode_character(std::span<const std::uint8_t> bytes, bool escape_wait_over) {
    const std::uint8_t byte = bytes[0];
    if (byte == 0x00) return extended(1, 3);  // Ctrl+@ (Ctrl+Space): the PC's 0, 3
    if (byte == 0x7F) return one_code(1, 8);  // Backspace sent as DEL
    if (byte < 0x80) return one_code(1, byte);
    const utf8_scan scan = scan_utf8(bytes);
    if (scan.state == utf8_state::invalid) return dropped(scan.length);
    if (scan.state == utf8_state::incomplete) return escape_wait_over ? dropped(bytes.size()) : need_more();
    const std::optional<std::uint8_t> code = unicode_to_cp437(scan.character);
    // The pictures of the control codes (a typed or pasted bullet, a note)
    // would arrive as Enter, Backspace or Esc: they are not characters here.
    if (!code || *code < 0x20 || *code == 0x7F) return dropped(scan.length);
    return one_code(scan.length, *code);
}

// ESC and a second byte that starts no sequence: Alt with that key.
key_decode_result decode_alt_key(std::span<const std::uint8_t> bytes, bool escape_wait_over) {
    const std::uint8_t key = bytes[1];
    if (key < 0x80) return extended(2, alt_key_scan_code(key));
    // Alt with a non-ASCII character has no PC code: drop the whole character.
    const utf8_scan scan = scan_utf8(bytes.subspan(1));
    if (scan.state == utf8_state::incomplete) return escape_wait_over ? dropped(bytes.size()) : need_more();
    return dropped(1 + scan.length);
}

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS) open a
// string that runs to BEL or ST: what a terminal sends in reply to a query.
bool opens_string(std::uint8_t second) {
    return second == ']' || second == 'P' || second == '_' || second == '^' || second == 'X';
}

// A raw 0x9C ends a string as ST unless it is the last byte of a UTF-8
// character in the string ("Ü" is C3 9C); C2 9C is ST written in UTF-8.
bool ends_string(std::uint8_t byte, std::uint8_t previous) {
    return byte == string_terminator && (previous < 0x80 || previous == 0xC2);
}

// A string whose ESC is at 0: dropped whole, terminator included. Another
// ESC ends it too and starts the next key. Left unfinished by the Escape
// wait, it is dropped as far as it came; ESC and the introducer alone were
// Alt with that key.
key_decode_result decode_string(std::span<const std::uint8_t> bytes, bool escape_wait_over) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == bell) return dropped(i + 1);
        if (byte == escape) {
            if (i + 1 >= bytes.size()) return escape_wait_over ? dropped(i + 1) : need_more();
            return dropped(bytes[i + 1] == '\\' ? i + 2 : i);
        }
        if (ends_string(byte, bytes[i - 1])) return dropped(i + 1);
        if (i >= longest_sequence) return dropped_too_long_string(i);
    }
    if (!escape_wait_over) return need_more();
    if (bytes.size() == 2) return extended(2, alt_key_scan_code(bytes[1]));
    return dropped(bytes.size());
}

// Keys and strings introduced by ESC, or by nothing special.
key_decode_result decode_seven_bit(std::span<const std::uint8_t> pending, bool escape_wait_over, key_family family) {
    if (pending[0] != escape) return decode_character(pending, escape_wait_over);
    if (pending.size() == 1) return escape_wait_over ? one_code(1, escape) : need_more();
    const std::uint8_t second = pending[1];
    if (second == '[' || second == 'O') return decode_sequence(pending, 0, escape_wait_over, family);
    if (opens_string(second)) return decode_string(pending, escape_wait_over);
    if (second != escape) return decode_alt_key(pending, escape_wait_over);
    // ESC ESC: Alt with a key that sends a sequence, or Escape pressed twice.
    if (pending.size() == 2) return escape_wait_over ? one_code(1, escape) : need_more();
    if (pending[2] == '[' || pending[2] == 'O') return decode_sequence(pending, 1, escape_wait_over, family);
    return one_code(1, escape);
}

// The 8-bit control introducers and the ESC form each stands for.
struct c1_row {
    std::uint8_t code;
    std::uint8_t seven_bit;  // the byte after ESC
};

constexpr c1_row c1_introducers[] = {
    {0x9B, '['},  // CSI, control sequence
    {0x8F, 'O'},  // SS3, single shift three (keypad and F1-F4)
    {0x9D, ']'},  // OSC, operating system command
    {0x90, 'P'},  // DCS, device control string
    {0x9F, '_'},  // APC, application program command
    {0x9E, '^'},  // PM, privacy message
    {0x98, 'X'},  // SOS, start of string
};

struct c1_introducer {
    std::size_t length;  // 1 raw, 2 in UTF-8 (C2 and the code)
    std::uint8_t seven_bit;
};

std::optional<c1_introducer> find_c1_introducer(std::span<const std::uint8_t> pending) {
    const bool in_utf8 = pending[0] == 0xC2;
    if (in_utf8 && pending.size() < 2) return std::nullopt;
    const std::uint8_t code = in_utf8 ? pending[1] : pending[0];
    for (const c1_row& row : c1_introducers) {
        if (row.code == code) return c1_introducer{in_utf8 ? 2u : 1u, row.seven_bit};
    }
    return std::nullopt;
}

// Decodes an 8-bit introducer and what follows as ESC and its 7-bit form.
key_decode_result decode_c1(std::span<const std::uint8_t> pending, c1_introducer introducer, bool escape_wait_over,
                            key_family family) {
    std::uint8_t rewritten[sizeof(key_stream::bytes) + 2];
    const std::size_t rest = std::min(pending.size() - introducer.length, sizeof rewritten - 2);
    rewritten[0] = escape;
    rewritten[1] = introducer.seven_bit;
    std::memcpy(rewritten + 2, pending.data() + introducer.length, rest);
    key_decode_result result = decode_seven_bit({rewritten, rest + 2}, escape_wait_over, family);
    if (result.need_more) return result;
    // The introducer alone is no Alt key, only a broken sequence.
    if (result.consumed <= 2) return dropped(introducer.length);
    result.consumed = result.consumed - 2 + introducer.length;
    return result;
}

}  // namespace

key_decode_result decode_key(std::span<const std::uint8_t> pending, bool escape_wait_over, key_family family) {
    if (pending.empty()) return need_more();
    if (const std::optional<c1_introducer> introducer = find_c1_introducer(pending))
        return decode_c1(pending, *introducer, escape_wait_over, family);
    return decode_seven_bit(pending, escape_wait_over, family);
}

namespace {
bool is_sequence_middle(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_sequence_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

void remove_front(key_stream& stream, std::size_t count) {
    std::memmove(stream.bytes, stream.bytes + count, stream.byte_count - count);
    std::memmove(stream.arrivals, stream.arrivals + count, (stream.byte_count - count) * sizeof stream.arrivals[0]);
    stream.byte_count -= count;
}

// Drops what is pending of an over-long sequence, through its final byte;
// any other byte ends it and is the next key.
void drop_sequence_rest(key_stream& stream) {
    std::size_t count = 0;
    while (count < stream.byte_count && is_sequence_middle(stream.bytes[count])) ++count;
    if (count < stream.byte_count) {
        if (is_sequence_final(stream.bytes[count])) ++count;
        stream.dropping_sequence = false;
    }
    remove_front(stream, count);
}

// Drops what is pending of an over-long string, through BEL or ST; another
// ESC ends it and is the next key. An ESC that may be the first half of
// ST is kept until its next byte comes or the Escape wait is over.
void drop_string_rest(key_stream& stream, key_time now) {
    std::size_t count = 0;
    while (count < stream.byte_count && stream.dropping_string) {
        const std::uint8_t byte = stream.bytes[count];
        if (byte == escape) {
            if (count + 1 < stream.byte_count) {
                if (stream.bytes[count + 1] == '\\') count += 2;
                stream.dropping_string = false;
            } else if (now - stream.arrivals[count] >= stream.escape_wait_time) {
                ++count;
                stream.dropping_string = false;
            }
            break;
        }
        ++count;
        if (byte == bell || ends_string(byte, stream.string_previous)) stream.dropping_string = false;
        stream.string_previous = byte;
    }
    remove_front(stream, count);
}

// How many bytes from the front arrived each within the Escape wait of the
// one before: only those can belong to one key.
std::size_t without_pause(const key_stream& stream) {
    for (std::size_t i = 1; i < stream.byte_count; ++i) {
        if (stream.arrivals[i] - stream.arrivals[i - 1] >= stream.escape_wait_time) return i;
    }
    return stream.byte_count;
}
}  // namespace

std::size_t key_stream_room(const key_stream& stream) { return sizeof stream.bytes - stream.byte_count; }

std::size_t key_stream_add(key_stream& stream, std::span<const std::uint8_t> bytes, key_time arrived) {
    const std::size_t taken = std::min(bytes.size(), key_stream_room(stream));
    if (taken == 0) return 0;
    std::memcpy(stream.bytes + stream.byte_count, bytes.data(), taken);
    std::fill(stream.arrivals + stream.byte_count, stream.arrivals + stream.byte_count + taken, arrived);
    stream.byte_count += taken;
    return taken;
}

std::optional<std::uint8_t> key_stream_next(key_stream& stream, key_time now) {
    while (stream.code_next == stream.code_count) {
        if (stream.dropping_string) {
            drop_string_rest(stream, now);
            if (stream.dropping_string) return std::nullopt;
        }
        if (stream.dropping_sequence) drop_sequence_rest(stream);
        if (stream.byte_count == 0) return std::nullopt;
        const std::size_t together = without_pause(stream);
        const bool wait_over =
            together < stream.byte_count || now - stream.arrivals[stream.byte_count - 1] >= stream.escape_wait_time;
        const key_decode_result result = stream.decode({stream.bytes, together}, wait_over, stream.family);
        if (result.need_more) return std::nullopt;
        if (result.string_goes_on) stream.string_previous = stream.bytes[result.consumed - 1];
        remove_front(stream, result.consumed);
        stream.codes[0] = result.codes[0];
        stream.codes[1] = result.codes[1];
        stream.code_count = result.code_count;
        stream.code_next = 0;
        stream.dropping_sequence = result.sequence_goes_on;
        stream.dropping_string = result.string_goes_on;
    }
    return stream.codes[stream.code_next++];
}

std::optional<std::chrono::nanoseconds> key_stream_wait(const key_stream& stream, key_time now) {
    if (stream.byte_count == 0) return std::nullopt;
    const auto left = stream.arrivals[stream.byte_count - 1] + stream.escape_wait_time - now;
    return std::max<std::chrono::nanoseconds>(left, std::chrono::nanoseconds::zero());
}
