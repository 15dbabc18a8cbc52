/*
 * Checks a scanner that looks at the start of a byte sequence and tells whether a whole UTF-8
 * character, a broken one or an unfinished one stands there. One table drives a single
 * parameterized test, and its rows sit on both sides of each limit: the lengths, the overlong
 * forms, the surrogates and the last code point. The length in the result tells a caller how far
 * to move on, so it is checked for the failures as well.
 */
#include "platform/pc_codes/utf8_scan.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The size comes from the view, so an empty text is a span of no bytes and the scanner is never
// told of the literal's closing NUL.
utf8_scan scan(std::string_view text) {
    return scan_utf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// For a complete character the length is its size, and for an invalid one the number of bytes to
// give up. An incomplete one has length 0: nothing is used up and more bytes are needed.
struct utf8_case {
    const char* what;
    std::string_view bytes;
    utf8_state state;
    std::size_t length;
    char32_t character;
};

// A full block shows the arithmetic: E2 96 88 carries 2, 0x16 and 8, and 0x2000 + 0x580 + 8 =
// 0x2588. In a broken sequence the length stops before the byte that does not fit, so E2 96 Z
// gives 2 and Z can be read next. E0 80 AF gives 1, because 80 may not follow E0.
const utf8_case cases[] = {
    // Taken: every length, at the edges of its range.
    {"ASCII", "A", utf8_state::complete, 1, U'A'},
    {"the last ASCII character", "\x7F", utf8_state::complete, 1, 0x7F},
    {"the first of two bytes", "\xC2\x80", utf8_state::complete, 2, 0x80},
    {"e acute", "\xC3\xA9", utf8_state::complete, 2, 0xE9},
    {"the last of two bytes", "\xDF\xBF", utf8_state::complete, 2, 0x7FF},
    {"the first of three bytes", "\xE0\xA0\x80", utf8_state::complete, 3, 0x800},
    {"a full block", "\xE2\x96\x88", utf8_state::complete, 3, 0x2588},
    {"just below the surrogates", "\xED\x9F\xBF", utf8_state::complete, 3, 0xD7FF},
    {"just above the surrogates", "\xEE\x80\x80", utf8_state::complete, 3, 0xE000},
    {"the first of four bytes", "\xF0\x90\x80\x80", utf8_state::complete, 4, 0x10000},
    {"the last character there is", "\xF4\x8F\xBF\xBF", utf8_state::complete, 4, 0x10FFFF},
    {"only the first character of two", "\xC3\xA9Z", utf8_state::complete, 2, 0xE9},
    // Refused: overlong forms of '/' and of NUL.
    {"'/' in two bytes", "\xC0\xAF", utf8_state::invalid, 1, 0},
    {"NUL in two bytes", "\xC0\x80", utf8_state::invalid, 1, 0},
    {"the last of one byte in two", "\xC1\xBF", utf8_state::invalid, 1, 0},
    {"'/' in three bytes", "\xE0\x80\xAF", utf8_state::invalid, 1, 0},
    {"the last of two bytes in three", "\xE0\x9F\xBF", utf8_state::invalid, 1, 0},
    {"'/' in four bytes", "\xF0\x80\x80\xAF", utf8_state::invalid, 1, 0},
    {"the last of three bytes in four", "\xF0\x8F\xBF\xBF", utf8_state::invalid, 1, 0},
    // Refused: the surrogates' code points.
    {"the first surrogate", "\xED\xA0\x80", utf8_state::invalid, 1, 0},
    {"the last surrogate", "\xED\xBF\xBF", utf8_state::invalid, 1, 0},
    // Refused: past U+10FFFF, and bytes that start nothing.
    {"just past the last character", "\xF4\x90\x80\x80", utf8_state::invalid, 1, 0},
    {"a lead byte past the last character", "\xF5\x80\x80\x80", utf8_state::invalid, 1, 0},
    {"the byte never used", "\xFF", utf8_state::invalid, 1, 0},
    {"a stray continuation byte", "\x80", utf8_state::invalid, 1, 0},
    // A character broken off: the bytes before the one that does not fit.
    {"a lead byte then ASCII", "\xC3Z", utf8_state::invalid, 1, 0},
    {"three bytes broken after two", "\xE2\x96Z", utf8_state::invalid, 2, 0},
    {"four bytes broken after three", "\xF0\x9F\x98Z", utf8_state::invalid, 3, 0},
    // Not all there yet.
    {"nothing", "", utf8_state::incomplete, 0, 0},
    {"a lead byte alone", "\xC3", utf8_state::incomplete, 0, 0},
    {"two bytes of three", "\xE2\x96", utf8_state::incomplete, 0, 0},
    {"three bytes of four", "\xF0\x9F\x98", utf8_state::incomplete, 0, 0},
};

class utf8_scan_cases : public testing::TestWithParam<utf8_case> {};

TEST_P(utf8_scan_cases, takes_only_the_shortest_form_of_a_character) {
    const utf8_case& wanted = GetParam();
    const utf8_scan got = scan(wanted.bytes);
    EXPECT_EQ(got.state, wanted.state);
    EXPECT_EQ(got.length, wanted.length);
    // The character has a meaning for complete sequences alone, so the zeros in the other rows are
    // placeholders and are not compared.
    if (wanted.state == utf8_state::complete) {
        EXPECT_EQ(got.character, wanted.character);
    }
}

std::string case_name(const testing::TestParamInfo<utf8_case>& info) {
    std::string name;
    // GoogleTest accepts letters, digits and underscores in a case name, so anything else becomes
    // an underscore: "e acute" turns into e_acute. Descriptions must still differ after that,
    // since duplicate names are rejected.
    for (const char* c = info.param.what; *c != '\0'; ++c)
        name += (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(utf8_scan, utf8_scan_cases, testing::ValuesIn(cases), case_name);

}  // namespace
