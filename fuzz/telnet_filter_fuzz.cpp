// The telnet filter on arbitrary bytes from a caller, four ways:
//  1. the bytes fed whole and fed in pieces (split where the input says) give
//     the same data, the same answers and the same window size: a command
//     may span reads;
//  2. the data never holds more bytes than came in, and every answer is a
//     whole three-byte IAC WILL/WONT/DO/DONT;
//  3. bytes escaped for a BINARY line come back through the filter as they
//     were: 0xFF doubled on the way out is one 0xFF on the way in;
//  4. no request gets more than one answer, and an answer never comes
//     without a request: the answers are at most as many as the WILL, WONT,
//     DO and DONT that came in; and two filters that open alike answer each
//     other's opening and then fall silent.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "platform/door/telnet_filter.h"

namespace {

struct result {
    std::string data;
    std::string replies;
    int width = 0, height = 0;
};

result filter_all(std::span<const std::uint8_t> bytes, std::size_t piece) {
    telnet_filter filter;
    std::string opening;
    telnet_start(filter, opening);
    result out;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        telnet_take(filter, bytes.subspan(at, std::min(piece, bytes.size() - at)), out.data, out.replies);
    out.width = filter.width;
    out.height = filter.height;
    return out;
}

void check_replies(const std::string& replies) {
    if (replies.size() % 3 != 0) fuzz_fail("answers of %zu bytes: not whole commands", replies.size());
    for (std::size_t i = 0; i < replies.size(); i += 3) {
        const auto iac = static_cast<std::uint8_t>(replies[i]);
        const auto verb = static_cast<std::uint8_t>(replies[i + 1]);
        if (iac != telnet_iac || verb < telnet_will) fuzz_fail("answer %zu is not IAC WILL/WONT/DO/DONT", i / 3);
    }
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void check_binary_round_trip(std::span<const std::uint8_t> bytes) {
    telnet_filter sender;
    std::string ignored;
    telnet_start(sender, ignored);
    const std::string do_binary = {static_cast<char>(telnet_iac), static_cast<char>(telnet_do),
                                   static_cast<char>(telnet_binary)};
    telnet_take(sender, as_bytes(do_binary), ignored, ignored);
    const std::string original(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string escaped;
    telnet_escape(sender, original, escaped);
    telnet_filter receiver;
    std::string data, replies;
    telnet_take(receiver, as_bytes(escaped), data, replies);
    if (data != original)
        fuzz_fail("%zu bytes escaped and filtered came back as %zu others", original.size(), data.size());
}

// The option commands in the bytes, read as telnet reads them: inside a
// subnegotiation any IAC but a doubled one ends it, its byte taken with it.
std::size_t option_commands(std::span<const std::uint8_t> bytes) {
    std::size_t count = 0;
    bool in_sub = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != telnet_iac) continue;
        const std::uint8_t next = bytes[i + 1];
        ++i;
        if (in_sub) {
            if (next != telnet_iac) in_sub = false;
            continue;
        }
        if (next == telnet_sb) in_sub = true;
        if (next >= telnet_will && next != telnet_iac) {
            if (i + 1 < bytes.size()) ++count;
            ++i;  // the option
        }
    }
    return count;
}

void check_answers_once(std::span<const std::uint8_t> bytes, const result& whole) {
    const std::size_t answers = whole.replies.size() / 3;
    if (answers > option_commands(bytes)) fuzz_fail("%zu answers to %zu requests", answers, option_commands(bytes));
}

void check_no_negotiation_loop() {
    telnet_filter a, b;
    std::string to_b, to_a, data;
    telnet_start(a, to_b);
    telnet_start(b, to_a);
    constexpr int rounds = 4;
    for (int round = 0; round < rounds && !(to_a.empty() && to_b.empty()); ++round) {
        std::string next_to_a, next_to_b;
        telnet_take(b, as_bytes(to_b), data, next_to_a);
        telnet_take(a, as_bytes(to_a), data, next_to_b);
        to_a = std::move(next_to_a);
        to_b = std::move(next_to_b);
    }
    if (!to_a.empty() || !to_b.empty()) fuzz_fail("the negotiation still goes on after %d rounds", rounds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::size_t piece = 1 + data[0] % 7;
    const result whole = filter_all(bytes, bytes.size() + 1);
    const result pieces = filter_all(bytes, piece);
    if (whole.data != pieces.data || whole.replies != pieces.replies || whole.width != pieces.width ||
        whole.height != pieces.height)
        fuzz_fail("fed in pieces of %zu the filter gives another result than fed whole", piece);
    if (whole.data.size() > bytes.size())
        fuzz_fail("more data out (%zu) than bytes in (%zu)", whole.data.size(), bytes.size());
    check_replies(whole.replies);
    check_binary_round_trip(bytes);
    check_answers_once(bytes, whole);
    static const bool opening_checked = (check_no_negotiation_loop(), true);
    (void)opening_checked;
    return 0;
}
