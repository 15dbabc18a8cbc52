// A caller's keys on a board's line, through the key stream as the line
// console runs it, and the answers to the start-up probe.
#include "platform/door/line_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
// Feeds byte strings to the key stream and to the probe parser and compares the codes or answers
// that come out. Times are plain values counted from this fixed start, so no test sleeps and the
// Escape waits do not depend on the machine's speed. The two key tables send each input through a
// fresh stream with one decoder or the other, while the tests of split keys add bytes in steps at
// chosen times. The probe tests call probe_take directly, which separates terminal answers from
// keys and reports how many bytes it used.
const key_time start{std::chrono::seconds(1000)};

// Takes ints so that values above 127 can be listed without a narrowing error, and keeps zeros,
// where a string built from a plain literal would end at the first NUL.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) text.push_back(static_cast<char>(value));
    return text;
}

// Every code the stream gives for the bytes, all arrived at once, once the
// Escape wait is over.
std::vector<int> codes_of(const std::string& in, std::chrono::milliseconds wait = escape_wait,
                          key_decoder decode = decode_line_key) {
    key_stream stream;
    stream.decode = decode;
    stream.escape_wait_time = wait;
    key_stream_add(stream, {reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}, start);
    // The loop below asks whether a code is present, not what it is, so the 0 that begins a
    // DOORWAY key does not end it. It reads at start + wait, when a held Escape or NUL has no more
    // time to wait.
    std::vector<int> codes;
    while (const auto code = key_stream_next(stream, start + wait)) codes.push_back(*code);
    return codes;
}

// An extended key takes two entries in codes, 0 and then its scan code.
struct key_case {
    const char* name;
    std::string in;
    std::vector<int> codes;
};

void PrintTo(const key_case& c, std::ostream* out) { *out << c.name; }

class line_key_codes : public testing::TestWithParam<key_case> {};

TEST_P(line_key_codes, are_the_pc_codes) { EXPECT_EQ(codes_of(GetParam().in), GetParam().codes); }

// Terminal sequences and DOORWAY pairs must end in the same codes: ESC [ A and the bytes 0, 72
// both give 0, 72. A late report goes as a whole, so only the x after it is left. 0x9B followed by
// A stays two letters, although 0x9B can begin a sequence in 8-bit terminals. A NUL at the end,
// whose second byte never comes, gives nothing.
const key_case key_cases[] = {
    {"letters", "aZ1", {'a', 'Z', '1'}},
    {"enter_and_escape_alone", "\r", {13}},
    {"doorway_up_down_left_right", bytes({0, 72, 0, 80, 0, 75, 0, 77}), {0, 72, 0, 80, 0, 75, 0, 77}},
    {"doorway_page_down_and_f1", bytes({0, 81, 0, 59}), {0, 81, 0, 59}},
    {"syncterm_end_pgup_pgdn_ins", "\x1b[K\x1b[V\x1b[U\x1b[@", {0, 79, 0, 73, 0, 81, 0, 82}},
    {"xterm_arrows", "\x1b[A\x1b[B\x1bOD", {0, 72, 0, 80, 0, 75}},
    {"code_page_437_letters", bytes({0x82, 0x81, 0xA4, 0xE1}), {0x82, 0x81, 0xA4, 0xE1}},
    {"c1_bytes_are_letters_here", bytes({0x9B, 'A', 0x90}), {0x9B, 'A', 0x90}},
    {"utf8_bytes_are_two_letters", bytes({0xC3, 0xA9}), {0xC3, 0xA9}},
    {"0xff_typed", bytes({0xFF}), {0xFF}},
    {"late_position_report_dropped", "\x1b[25;80Rx", {'x'}},
    {"late_attributes_dropped", "\x1b[=67;84;101;114;109;1;316cy", {'y'}},
    {"letter_after_sequence", bytes({0x1b, '[', 'A', 0x82}), {0, 72, 0x82}},
    {"alt_with_a_cp437_letter_dropped", bytes({0x1b, 0x82, 'q'}), {'q'}},
    {"lone_nul_dropped", bytes({'a', 0}), {'a'}},
    {"delete_as_backspace", "\x7f", {8}},
};

INSTANTIATE_TEST_SUITE_P(bytes, line_key_codes, testing::ValuesIn(key_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// A type of its own, because a fixture's tests run for every table instantiated on it, and these
// cases need the other decoder.
class utf8_line_key_codes : public testing::TestWithParam<key_case> {};

// A caller whose terminal sends UTF-8: its characters are read as the
// terminal edition reads them; the line's own keys stay what they are.
TEST_P(utf8_line_key_codes, are_the_pc_codes) {
    EXPECT_EQ(codes_of(GetParam().in, escape_wait, decode_line_key_utf8), GetParam().codes);
}

// The bytes C3 A9 give the single code 0x82 here, where the table above keeps them as two letters.
// The euro sign has no place in code page 437, so its three bytes give no code at all.
const key_case utf8_key_cases[] = {
    {"letters", "aZ1", {'a', 'Z', '1'}},
    {"u_umlaut_small_and_capital", "\xc3\xbc\xc3\x9c", {0x81, 0x9A}},
    {"e_acute_among_letters", "m\xc3\xa9t", {'m', 0x82, 't'}},
    {"not_in_code_page_437_dropped", "\xe2\x82\xacx", {'x'}},
    {"doorway_up", bytes({0, 72}), {0, 72}},
    {"syncterm_end", "\x1b[K", {0, 79}},
    {"xterm_arrows", "\x1b[A\x1bOD", {0, 72, 0, 75}},
    {"late_glyph_test_report_dropped", "\x1b[2;2Rx", {'x'}},
};

INSTANTIATE_TEST_SUITE_P(bytes, utf8_line_key_codes, testing::ValuesIn(utf8_key_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(line_keys, a_doorway_key_waits_for_its_scan_code) {
    key_stream stream;
    stream.decode = decode_line_key;
    const std::uint8_t nul = 0, up = 72;
    key_stream_add(stream, {&nul, 1}, start);
    // The NUL may be the first half of a key, so it is held back and not yet given as 0.
    EXPECT_FALSE(key_stream_next(stream, start + 10ms));
    key_stream_add(stream, {&up, 1}, start + 20ms);
    // An empty result does not equal 0, so this also proves that a code came. The pair comes out
    // over two calls.
    EXPECT_EQ(key_stream_next(stream, start + 20ms), 0);
    EXPECT_EQ(key_stream_next(stream, start + 20ms), 72);
}

// An arrow split by a slow line: with the line's longer Escape wait it is
// still an arrow; with the terminal's own it is Escape and two letters.
TEST(line_keys, a_longer_escape_wait_keeps_a_split_arrow_together) {
    const std::chrono::milliseconds line_wait = line_escape_wait(150ms, true);
    for (const auto wait : {escape_wait, line_wait}) {
        key_stream stream;
        stream.decode = decode_line_key;
        stream.escape_wait_time = wait;
        const std::uint8_t esc = 0x1B, rest[] = {'[', 'A'};
        key_stream_add(stream, {&esc, 1}, start);
        std::vector<int> codes;
        // This moment must lie after escape_wait but before line_wait has run out; otherwise both
        // rounds would give the same codes.
        const key_time later = start + 250ms;
        while (const auto code = key_stream_next(stream, later)) codes.push_back(*code);
        // In the short round the Escape has already gone out as 27, so these bytes are plain
        // letters. In the long round it is still held, and they complete the arrow.
        key_stream_add(stream, rest, later);
        while (const auto code = key_stream_next(stream, later + wait)) codes.push_back(*code);
        if (wait == escape_wait) {
            EXPECT_EQ(codes, (std::vector<int>{27, '[', 'A'}));
        } else {
            EXPECT_EQ(codes, (std::vector<int>{0, 72}));
        }
    }
}

TEST(line_keys, the_escape_wait_grows_with_the_round_trip_within_its_bound) {
    EXPECT_EQ(line_escape_wait(0ms, true), escape_wait);
    EXPECT_EQ(line_escape_wait(50ms, true), 200ms);
    EXPECT_EQ(line_escape_wait(10s, true), line_escape_wait_limit);
    // Without a measurement the 0 ms is not taken for a fast line; a fixed wait is used instead.
    EXPECT_EQ(line_escape_wait(0ms, false), line_escape_wait_unmeasured);
}

struct probe_case {
    const char* name;
    std::string in;
    bool position, attributes, cterm;
    int rows, columns;
    std::string keys;
    // The defaults let a row stop after keys when it expects no second position report.
    bool glyph_test = false;  // the second position came
    bool utf8 = false;
};

void PrintTo(const probe_case& c, std::ostream* out) { *out << c.name; }

class probe_replies : public testing::TestWithParam<probe_case> {};

TEST_P(probe_replies, are_taken_out_and_the_keys_kept) {
    const probe_case& c = GetParam();
    probe_answers answers;
    std::string keys;
    const std::size_t used =
        probe_take({reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size()}, true, answers, keys);
    // The count covers answers and keys alike: it is what the caller may drop from its buffer.
    EXPECT_EQ(used, c.in.size());
    EXPECT_EQ(answers.position_known, c.position);
    EXPECT_EQ(answers.attributes_known, c.attributes);
    EXPECT_EQ(answers.cterm, c.cterm);
    // Rows without a position report carry 0, 0 only as fillers, so the size is not compared for
    // them.
    if (c.position) {
        EXPECT_EQ(answers.rows, c.rows);
        EXPECT_EQ(answers.columns, c.columns);
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(answers.glyph_test_known, c.glyph_test);
    EXPECT_EQ(answers.utf8, c.utf8);
}

// The first position report gives the screen size and the second the glyph test, which must not
// overwrite it. A second report of 2;2 means UTF-8 and 2;3 does not; 1;2 has the right column but
// the wrong row, so it counts as an answer without UTF-8. The 1090 shows that numbers are compared
// whole, not by their first digits. An arrow key is no answer and stays in keys undecoded.
const probe_case probe_cases[] = {
    {"utf8_terminal", "\x1b[24;80R\x1b[2;2R\x1b[?1;2c", true, true, false, 24, 80, "", true, true},
    {"cp437_terminal", "\x1b[25;80R\x1b[2;3R", true, false, false, 25, 80, "", true, false},
    {"syncterm_with_glyph_test", "\x1b[25;80R\x1b[2;3R\x1b[=67;84;101;114;109;1;316c", true, true, true, 25, 80, "",
     true, false},
    {"glyph_test_elsewhere", "\x1b[25;80R\x1b[1;2R", true, false, false, 25, 80, "", true, false},
    {"syncterm", "\x1b[25;80R\x1b[=67;84;101;114;109;1;316c", true, true, true, 25, 80, ""},
    {"xterm", "\x1b[24;132R\x1b[?64;1;2;6;22c", true, true, false, 24, 132, ""},
    {"cterm_without_revision", "\x1b[=67;84;101;114;109c", false, true, true, 0, 0, ""},
    {"not_quite_cterm", "\x1b[=67;84;101;114;1090c", false, true, false, 0, 0, ""},
    {"keys_around_answers", "a\x1b[25;80Rb\x1b[Ac", true, false, false, 25, 80, "ab\x1b[Ac"},
    {"nothing_answered", "hello", false, false, false, 0, 0, "hello"},
};

INSTANTIATE_TEST_SUITE_P(terminals, probe_replies, testing::ValuesIn(probe_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(probe_replies, an_answer_cut_in_two_waits_for_its_rest) {
    probe_answers answers;
    std::string keys;
    const std::string first = "x\x1b[25;8";
    // Only the x is used. The unfinished answer is left to the caller, who must offer it again
    // from its Escape on, as the second call does.
    EXPECT_EQ(probe_take({reinterpret_cast<const std::uint8_t*>(first.data()), first.size()}, false, answers, keys),
              1u);
    EXPECT_EQ(keys, "x");
    const std::string whole = "\x1b[25;80R";
    probe_take({reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()}, false, answers, keys);
    EXPECT_TRUE(answers.position_known);
    EXPECT_EQ(answers.columns, 80);
    // Keys are added to the string, not written over it: the second call brings none and the x
    // stays.
    EXPECT_EQ(keys, "x");
}

}  // namespace
