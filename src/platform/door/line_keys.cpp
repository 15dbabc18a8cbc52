#include "platform/door/line_keys.h"

#include <algorithm>
#include <string_view>

#include "platform/pc_codes/scan_codes.h"

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t nul = 0x00;

// SyncTERM's keys without DOORWAY that mean something else elsewhere (ESC [K
// is no key in xterm's set, ESC [@ is rxvt's Ctrl+Shift only with a number).
struct ansi_bbs_key {
    std::uint8_t final_byte;
    pc_key key;
};
constexpr ansi_bbs_key ansi_bbs_keys[] = {
    {'K', pc_key::end},
    {'V', pc_key::page_up},
    {'U', pc_key::page_down},
    {'@', pc_key::insert},
};

key_decode_result need_more() { return {.need_more = true}; }
key_decode_result dropped(std::size_t count) { return {.consumed = count}; }
key_decode_result one_code(std::size_t count, std::uint8_t code) {
    return {.consumed = count, .codes = {code, 0}, .code_count = 1};
}
key_decode_result extended(std::size_t count, std::uint8_t scan_code) {
    if (scan_code == 0) return dropped(count);
    return {.consumed = count, .codes = {0, scan_code}, .code_count = 2};
}

const ansi_bbs_key* find_ansi_bbs_key(std::uint8_t final_byte) {
    for (const ansi_bbs_key& row : ansi_bbs_keys) {
        if (row.final_byte == final_byte) return &row;
    }
    return nullptr;
}

}  // namespace

namespace {

key_decode_result decode_caller_key(std::span<const std::uint8_t> pending, bool escape_wait_over, key_family family,
                                    bool utf8) {
    const std::uint8_t first = pending[0];
    if (first == nul) {
        // DOORWAY: the scan code follows; a NUL alone is nothing to us.
        if (pending.size() < 2) return escape_wait_over ? dropped(1) : need_more();
        return extended(2, pending[1]);
    }
    if (first >= 0x80) return utf8 ? decode_key(pending, escape_wait_over, family) : one_code(1, first);
    if (first == escape && pending.size() >= 3 && pending[1] == '[') {
        if (const ansi_bbs_key* row = find_ansi_bbs_key(pending[2])) return extended(3, key_scan_code(row->key, 0));
    }
    if (first == escape && pending.size() >= 2 && pending[1] >= 0x80) {
        // Alt with a code-page-437 letter: the PC has no code for it.
        if (!utf8) return dropped(2);
        return decode_key(pending, escape_wait_over, family);
    }
    // The rest of a sequence is ASCII on every terminal; only what follows
    // its final byte may be code page 437, and that is the next key.
    std::size_t ascii = 0;
    while (ascii < pending.size() && pending[ascii] < 0x80) ++ascii;
    const bool cut = ascii < pending.size();
    return decode_key(pending.first(ascii), escape_wait_over || cut, family);
}

}  // namespace

key_decode_result decode_line_key(std::span<const std::uint8_t> pending, bool escape_wait_over, key_family family) {
    return decode_caller_key(pending, escape_wait_over, family, false);
}

key_decode_result decode_line_key_utf8(std::span<const std::uint8_t> pending, bool escape_wait_over,
                                       key_family family) {
    return decode_caller_key(pending, escape_wait_over, family, true);
}

std::chrono::milliseconds line_escape_wait(std::chrono::nanoseconds round_trip, bool measured) {
    if (!measured) return line_escape_wait_unmeasured;
    const auto grown = escape_wait + 2 * std::chrono::ceil<std::chrono::milliseconds>(round_trip);
    return std::clamp<std::chrono::milliseconds>(grown, escape_wait, line_escape_wait_limit);
}

namespace {

constexpr std::size_t longest_answer = 48;

bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

bool read_number(std::string_view& text, int& value) {
    std::size_t used = 0;
    long result = 0;
    while (used < text.size() && used < 6 && text[used] >= '0' && text[used] <= '9') {
        result = result * 10 + (text[used] - '0');
        ++used;
    }
    if (used == 0) return false;
    value = static_cast<int>(result);
    text.remove_prefix(used);
    return true;
}

// ESC [ rows ; columns R
bool take_position(std::string_view parameters, probe_answers& answers) {
    int rows = 0, columns = 0;
    if (!read_number(parameters, rows) || parameters.empty() || parameters.front() != ';') return false;
    parameters.remove_prefix(1);
    if (!read_number(parameters, columns) || !parameters.empty()) return false;
    if (!answers.position_known) {
        answers.position_known = true;
        answers.rows = rows;
        answers.columns = columns;
    } else if (!answers.glyph_test_known) {
        // ü went out at column 1 of row 2: UTF-8 puts the cursor at column
        // 2, code page 437 (two glyphs) at 3.
        answers.glyph_test_known = true;
        answers.utf8 = rows == 2 && columns == 2;
    }
    return true;
}

// ESC [ = 67;84;101;114;109;... c is a CTerm ("CTerm" in ASCII codes);
// ESC [ ? ... c and the like are other terminals.
bool take_attributes(std::string_view parameters, probe_answers& answers) {
    if (!parameters.empty() && parameters.front() != '=' && parameters.front() != '?' &&
        (parameters.front() < '0' || parameters.front() > '9'))
        return false;
    answers.attributes_known = true;
    constexpr std::string_view cterm = "=67;84;101;114;109";
    answers.cterm = parameters.substr(0, cterm.size()) == cterm &&
                    (parameters.size() == cterm.size() || parameters[cterm.size()] == ';');
    return true;
}

}  // namespace

std::size_t probe_take(std::span<const std::uint8_t> bytes, bool settle, probe_answers& answers, std::string& keys) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] != escape) {
            keys.push_back(static_cast<char>(bytes[at++]));
            continue;
        }
        if (at + 1 >= bytes.size()) {
            if (!settle) return at;
            keys.push_back(static_cast<char>(bytes[at++]));
            continue;
        }
        if (bytes[at + 1] != '[') {
            keys.push_back(static_cast<char>(bytes[at++]));
            continue;
        }
        std::size_t end = at + 2;
        while (end < bytes.size() && end - at < longest_answer && !is_final(bytes[end]) && bytes[end] >= 0x20 &&
               bytes[end] < 0x80)
            ++end;
        if (end == bytes.size() && !settle && end - at < longest_answer) return at;  // the rest is on its way
        const bool complete = end < bytes.size() && is_final(bytes[end]);
        const std::string_view parameters(reinterpret_cast<const char*>(bytes.data()) + at + 2,
                                          complete ? end - at - 2 : 0);
        const bool answer = complete && ((bytes[end] == 'R' && take_position(parameters, answers)) ||
                                         (bytes[end] == 'c' && take_attributes(parameters, answers)));
        if (answer) {
            at = end + 1;
            continue;
        }
        keys.push_back(static_cast<char>(bytes[at++]));  // a key's sequence: all of it goes on as keys
    }
    return at;
}
