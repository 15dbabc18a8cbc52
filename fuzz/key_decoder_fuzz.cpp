// The key decoder on arbitrary byte streams, three ways:
//  1. every call of decode_key on the bytes: at most one key per call (one
//     code, or 0 and a scan code for an extended key), progress whenever it
//     does not ask for more, and a settled answer once the Escape wait is
//     over; what it decides never changes when more bytes follow;
//  2. the key stream fed in pieces that arrive faster than the Escape wait:
//     the same codes as all bytes at once, and nothing left over at the end;
//  3. a whole escape sequence built from the bytes by the grammar terminals
//     use, followed by a letter: the sequence yields one extended key or
//     nothing, and never a character of its own; the letter comes through.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "platform/line/key_decoder.h"

namespace {
using namespace std::chrono_literals;
using clock_point = std::chrono::steady_clock::time_point;
const clock_point start_time{std::chrono::seconds(1000)};

constexpr std::size_t stream_capacity = sizeof(key_stream::bytes);

bool same(const key_decode_result& a, const key_decode_result& b) {
    return a.need_more == b.need_more && a.consumed == b.consumed && a.code_count == b.code_count &&
           a.sequence_goes_on == b.sequence_goes_on && a.string_goes_on == b.string_goes_on &&
           (a.code_count < 1 || a.codes[0] == b.codes[0]) && (a.code_count < 2 || a.codes[1] == b.codes[1]);
}

void check_one_key(const key_decode_result& result, std::size_t available, bool wait_over) {
    if (result.need_more) {
        if (wait_over) fuzz_fail("asks for more bytes after the Escape wait (%zu pending)", available);
        if (result.consumed != 0 || result.code_count != 0) fuzz_fail("asks for more yet takes bytes or gives codes");
        return;
    }
    if (result.consumed == 0 || result.consumed > available)
        fuzz_fail("consumed %zu of %zu bytes", result.consumed, available);
    if (result.sequence_goes_on && result.code_count != 0) fuzz_fail("codes from the start of an over-long sequence");
    if (result.string_goes_on && result.code_count != 0) fuzz_fail("codes from the start of an over-long string");
    switch (result.code_count) {
    case 0:
        break;
    case 1:
        if (result.codes[0] == 0) fuzz_fail("a single code 0 without its scan code");
        break;
    case 2:
        if (result.codes[0] != 0 || result.codes[1] == 0) fuzz_fail("two codes that are not 0 and a scan code");
        break;
    default:
        fuzz_fail("%d codes from one call", result.code_count);
    }
}

// 1: decode_key over the bytes from each place a key starts.
void check_calls(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::span<const std::uint8_t> pending = bytes.subspan(at, std::min(bytes.size() - at, stream_capacity));
        const key_decode_result waiting = decode_key(pending, false);
        check_one_key(waiting, pending.size(), false);
        // A decision taken on fewer bytes stands when more arrive.
        for (std::size_t shorter = 1; shorter < pending.size() && shorter <= 80; ++shorter) {
            const key_decode_result partial = decode_key(pending.first(shorter), false);
            check_one_key(partial, shorter, false);
            if (!partial.need_more && !same(partial, waiting))
                fuzz_fail("the key decided on %zu bytes changes when %zu bytes are there", shorter, pending.size());
        }
        const key_decode_result settled = decode_key(pending, true);
        check_one_key(settled, pending.size(), true);
        if (!waiting.need_more && !same(waiting, settled)) fuzz_fail("the Escape wait changes a decided key");
        at += settled.consumed;
    }
}

std::vector<std::uint8_t> take_codes(key_stream& stream, clock_point now) {
    std::vector<std::uint8_t> codes;
    while (const auto code = key_stream_next(stream, now)) codes.push_back(*code);
    return codes;
}

// Feeds the bytes in the given pieces, each `gap` after the one before, and
// reads codes after every piece and once the Escape wait is over.
std::vector<std::uint8_t> decode_stream(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& pieces,
                                        std::chrono::milliseconds gap) {
    key_stream stream;
    std::vector<std::uint8_t> codes;
    clock_point now = start_time;
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        std::size_t left = std::min(piece, bytes.size() - at);
        while (left > 0) {
            const std::size_t taken = key_stream_add(stream, bytes.subspan(at, left), now);
            at += taken;
            left -= taken;
            for (std::uint8_t code : take_codes(stream, now)) codes.push_back(code);
            if (taken == 0 && key_stream_room(stream) == 0)
                fuzz_fail("the key stream is full and still waits for more");
        }
        now += gap;
    }
    for (std::uint8_t code : take_codes(stream, now + escape_wait)) codes.push_back(code);
    if (stream.byte_count != 0) fuzz_fail("%zu bytes left undecoded after the Escape wait", stream.byte_count);
    return codes;
}

// 2: in pieces (sizes from the bytes themselves) versus all at once.
void check_pieces(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const std::vector<std::uint8_t> whole = decode_stream(bytes, {bytes.size()}, 0ms);
    if (whole.size() > 2 * bytes.size()) fuzz_fail("more codes than two per byte");
    std::vector<std::size_t> pieces;
    for (std::size_t i = 0, total = 0; total < bytes.size(); ++i) {
        const std::size_t piece = 1 + bytes[i % bytes.size()] % 7;
        pieces.push_back(piece);
        total += piece;
    }
    const std::chrono::milliseconds gap{bytes[0] % escape_wait.count()};
    if (decode_stream(bytes, pieces, gap) != whole) fuzz_fail("typed in pieces, the bytes give other codes");
}

// Takes bytes off the front of the fuzzer's input for the sequence builder.
struct byte_source {
    std::span<const std::uint8_t> bytes;
    std::uint8_t next() {
        if (bytes.empty()) return 0;
        const std::uint8_t b = bytes[0];
        bytes = bytes.subspan(1);
        return b;
    }
};

constexpr std::uint8_t esc = 0x1B;
constexpr std::uint8_t marker = 'z';

// A sequence as terminals send them: CSI (ESC [) or SS3 (ESC O) with
// parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one final byte
// 0x40-0x7E; perhaps behind a further ESC (Alt). Left out: the forms with
// fixed lengths of their own (ESC [ M and three raw bytes, a mouse report;
// ESC [ [ and a letter, the Linux console's F1-F5) and rxvt's "$", which
// ends a sequence; those are built separately below.
std::vector<std::uint8_t> build_sequence(byte_source& source) {
    const std::uint8_t kind = source.next();
    std::vector<std::uint8_t> sequence;
    if (kind & 0x10) sequence.push_back(esc);  // Alt
    sequence.push_back(esc);
    switch (kind % 4) {
    case 0: {  // mouse report
        sequence.insert(sequence.end(), {'[', 'M', source.next(), source.next(), source.next()});
        return sequence;
    }
    case 1: {  // Linux console function key
        sequence.insert(sequence.end(), {'[', '['});
        sequence.push_back(static_cast<std::uint8_t>(0x40 + source.next() % 0x3F));
        return sequence;
    }
    default:
        break;
    }
    sequence.push_back(kind % 4 == 2 ? '[' : 'O');
    const std::size_t parameters = source.next() % 200;
    for (std::size_t i = 0; i < parameters; ++i)
        sequence.push_back(static_cast<std::uint8_t>(0x30 + source.next() % 0x10));
    const std::size_t intermediates = source.next() % 4;
    for (std::size_t i = 0; i < intermediates; ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(0x20 + source.next() % 0x10);
        if (b == '$') b = '#';
        sequence.push_back(b);
    }
    std::uint8_t final_byte = static_cast<std::uint8_t>(0x40 + source.next() % 0x3F);
    if (sequence.back() == '[' && (final_byte == 'M' || final_byte == '[')) final_byte = 'A';
    sequence.push_back(final_byte);
    return sequence;
}

// 3: a whole sequence and then the marker letter.
void check_sequence(std::span<const std::uint8_t> bytes) {
    byte_source source{bytes};
    std::vector<std::uint8_t> typed = build_sequence(source);
    const std::size_t sequence_length = typed.size();
    typed.push_back(marker);
    const std::vector<std::uint8_t> codes = decode_stream(typed, {typed.size()}, 0ms);
    const bool nothing = codes.size() == 1;
    const bool one_extended = codes.size() == 3 && codes[0] == 0 && codes[1] != 0;
    if ((!nothing && !one_extended) || codes.back() != marker) {
        std::string shown;
        for (std::uint8_t code : codes) shown += std::to_string(code) + " ";
        fuzz_fail("a sequence of %zu bytes gave the codes %s", sequence_length, shown.c_str());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check_calls(bytes);
    check_pieces(bytes);
    check_sequence(bytes);
    return 0;
}
