/*
 * Feeds terminal bytes to the key decoder and compares the key codes that come out, with every
 * moment passed in by hand so that nothing sleeps or reads a clock. Tables of cases run through
 * one parameterised fixture, which decodes each entry whole, byte by byte, and with a further key
 * behind it. Separate tests call decode_key directly for its result fields, or drive a key_stream
 * to pin down the Escape wait, arrival times, terminal families, overlong strings and a full
 * buffer. A stream is used in a fixed order: add bytes with their arrival time, then take codes
 * until it gives none.
 */
#include "platform/line/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using clock_point = std::chrono::steady_clock::time_point;

// An arbitrary origin for all times here. The tests only add offsets to it, so the edge of the
// wait can be hit exactly, whatever the speed of the machine.
const clock_point start{std::chrono::seconds(1000)};

// The span only points into the text, so the string must outlive the call it is passed to; a
// temporary built in the same expression does. The length comes from size(), which keeps a NUL
// byte inside the text.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every code the stream gives at `now` until it needs more.
std::vector<int> take_codes(key_stream& stream, clock_point now) {
    // The loop stops on an empty optional, not on a zero value. That matters because 0 is a real
    // code: Up comes out as 0 and then 72.
    std::vector<int> codes;
    while (auto code = key_stream_next(stream, now)) codes.push_back(*code);
    return codes;
}

// All bytes at once, then read after the Escape wait is over.
std::vector<int> decode_at_once(const std::string& bytes) {
    key_stream stream;
    // The count of bytes taken is ignored here, so a case has to fit into an empty stream.
    key_stream_add(stream, as_bytes(bytes), start);
    return take_codes(stream, start + escape_wait + 1ms);
}

// One byte per millisecond, reading after each, then the Escape wait.
std::vector<int> decode_byte_by_byte(const std::string& bytes) {
    key_stream stream;
    std::vector<int> codes;
    clock_point now = start;
    for (char byte : bytes) {
        // Built from a count and a character, so the NUL of Ctrl+Space still makes a string of one
        // byte.
        const std::string one(1, byte);
        key_stream_add(stream, as_bytes(one), now);
        // Reading after each byte shows whether the decoder commits too early. For ESC [ A the
        // first two reads must give nothing and the third must give 0, 72.
        for (int code : take_codes(stream, now)) codes.push_back(code);
        now += 1ms;
    }
    // The loop leaves `now` 1 ms after the last byte, so this read falls past the wait and settles
    // whatever is unfinished.
    for (int code : take_codes(stream, now + escape_wait)) codes.push_back(code);
    return codes;
}

// One row of a table. A key with no character of its own is expected as two codes, 0 and then a
// second number; an empty list means that the bytes are swallowed without giving a key.
struct key_case {
    const char* what;
    std::string bytes;
    std::vector<int> codes;
    bool settled_by_wait = false;  // the bytes mean this only when nothing follows them at once
};

// Found by the test library when it prints a parameter, so a failure shows the name of the case
// instead of a dump of the structure.
std::ostream& operator<<(std::ostream& out, const key_case& entry) { return out << entry.what; }

// Each table instantiated below runs through all the tests written for this fixture, so a new row
// is checked in every way without further code.
class key_decoding : public ::testing::TestWithParam<key_case> {};

TEST_P(key_decoding, all_at_once) { EXPECT_EQ(decode_at_once(GetParam().bytes), GetParam().codes); }

TEST_P(key_decoding, in_pieces) { EXPECT_EQ(decode_byte_by_byte(GetParam().bytes), GetParam().codes); }

// A key after the case must come out unharmed: a dropped or decoded
// sequence never takes a byte that is not its own. Keys that are settled
// by the wait get the next key after it.
TEST_P(key_decoding, following_key_survives) {
    std::vector<int> expected = GetParam().codes;
    expected.push_back('k');
    // Here the extra byte may follow directly: ESC [ A k must give 0, 72, 'k'. For a
    // settled-by-wait case that would change the meaning, since ESC directly before a letter is an
    // Alt key.
    if (!GetParam().settled_by_wait) {
        EXPECT_EQ(decode_at_once(GetParam().bytes + "k"), expected);
        return;
    }
    key_stream stream;
    key_stream_add(stream, as_bytes(GetParam().bytes), start);
    // The read at exactly the end of the wait must already settle the case. Only then is 'k'
    // added, at the same moment, so it can't join the bytes before it.
    std::vector<int> codes = take_codes(stream, start + escape_wait);
    key_stream_add(stream, as_bytes("k"), start + escape_wait);
    for (int code : take_codes(stream, start + escape_wait)) codes.push_back(code);
    EXPECT_EQ(codes, expected);
}

// Keeps ESC apart from the text after it. Written as one literal, a following hex digit such as
// the 'a' of Alt+A would be taken into the \x1b escape. The argument is a C string, so it ends at
// its first NUL.
std::string esc(const char* rest) { return std::string("\x1b") + rest; }

// Enter (13) and Ctrl+J (10) stay distinct, while DEL and ^H both become 8. The NUL is built with
// a count because a plain "\0" literal would convert to an empty string. Two ESC bytes need the
// wait, as they could still begin an Alt+arrow.
const key_case ordinary_keys[] = {
    {"letter", "a", {97}},
    {"capital", "A", {65}},
    {"digit", "7", {55}},
    {"space", " ", {32}},
    {"Enter", "\r", {13}},
    {"Ctrl+J", "\n", {10}},
    {"Tab", "\t", {9}},
    {"Backspace as DEL", "\x7f", {8}},
    {"Backspace as ^H", "\x08", {8}},
    {"Ctrl+C", "\x03", {3}},
    {"Ctrl+Z", "\x1a", {26}},
    {"Ctrl+S", "\x13", {19}},
    {"Ctrl+Q", "\x11", {17}},
    {"Ctrl+Space", std::string(1, '\0'), {0, 3}},
    {"lone Escape", "\x1b", {27}, true},
    {"Escape twice", "\x1b\x1b", {27, 27}, true},
    {"several keys", "ab\r", {97, 98, 13}},
};
// No name generator is given, so the tests are numbered by index and the names in the table may
// hold spaces and signs.
INSTANTIATE_TEST_SUITE_P(ordinary, key_decoding, ::testing::ValuesIn(ordinary_keys));

// In xterm's form the second parameter is one more than a sum of Shift 1, Alt 2 and Ctrl 4. So ESC
// [1;6D carries 5, Ctrl with Shift, and is expected as Ctrl+Left, 115. Shift alone on an arrow
// changes nothing. The tilde numbers have gaps (15, then 17; 21, then 23), so a function key can't
// be found by one subtraction.
const key_case xterm_keys[] = {
    {"Up", esc("[A"), {0, 72}},
    {"Down", esc("[B"), {0, 80}},
    {"Right", esc("[C"), {0, 77}},
    {"Left", esc("[D"), {0, 75}},
    {"Up, application mode", esc("OA"), {0, 72}},
    {"Left, application mode", esc("OD"), {0, 75}},
    {"Home", esc("[H"), {0, 71}},
    {"End", esc("[F"), {0, 79}},
    {"Home, application mode", esc("OH"), {0, 71}},
    {"End, application mode", esc("OF"), {0, 79}},
    {"Insert", esc("[2~"), {0, 82}},
    {"Delete", esc("[3~"), {0, 83}},
    {"Page Up", esc("[5~"), {0, 73}},
    {"Page Down", esc("[6~"), {0, 81}},
    {"keypad 5", esc("[E"), {0, 76}},
    {"F1", esc("OP"), {0, 59}},
    {"F2", esc("OQ"), {0, 60}},
    {"F3", esc("OR"), {0, 61}},
    {"F4", esc("OS"), {0, 62}},
    {"F5", esc("[15~"), {0, 63}},
    {"F6", esc("[17~"), {0, 64}},
    {"F7", esc("[18~"), {0, 65}},
    {"F8", esc("[19~"), {0, 66}},
    {"F9", esc("[20~"), {0, 67}},
    {"F10", esc("[21~"), {0, 68}},
    {"F11", esc("[23~"), {0, 133}},
    {"F12", esc("[24~"), {0, 134}},
    {"Shift+F1", esc("[1;2P"), {0, 84}},
    {"Shift+F2", esc("[1;2Q"), {0, 85}},
    {"Shift+F4", esc("[1;2S"), {0, 87}},
    {"Shift+F5", esc("[15;2~"), {0, 88}},
    {"Shift+F10", esc("[21;2~"), {0, 93}},
    {"Shift+F11", esc("[23;2~"), {0, 135}},
    {"Ctrl+F1", esc("[1;5P"), {0, 94}},
    {"Ctrl+F5", esc("[15;5~"), {0, 98}},
    {"Ctrl+F10", esc("[21;5~"), {0, 103}},
    {"Ctrl+F12", esc("[24;5~"), {0, 138}},
    {"Alt+F1", esc("[1;3P"), {0, 104}},
    {"Alt+F6", esc("[17;3~"), {0, 109}},
    {"Alt+F10", esc("[21;3~"), {0, 113}},
    {"Ctrl+Left", esc("[1;5D"), {0, 115}},
    {"Ctrl+Right", esc("[1;5C"), {0, 116}},
    {"Ctrl+Up", esc("[1;5A"), {0, 141}},
    {"Ctrl+Down", esc("[1;5B"), {0, 145}},
    {"Ctrl+Home", esc("[1;5H"), {0, 119}},
    {"Ctrl+End", esc("[1;5F"), {0, 117}},
    {"Ctrl+Page Up", esc("[5;5~"), {0, 132}},
    {"Ctrl+Page Down", esc("[6;5~"), {0, 118}},
    {"Shift+Up gives Up", esc("[1;2A"), {0, 72}},
    {"Alt+Up", esc("[1;3A"), {0, 152}},
    {"Ctrl+Shift+Left gives Ctrl+Left", esc("[1;6D"), {0, 115}},
    {"Shift+Tab", esc("[Z"), {0, 15}},
    {"old Ctrl+F1 form", esc("O5P"), {0, 94}},
};
INSTANTIATE_TEST_SUITE_P(xterm, key_decoding, ::testing::ValuesIn(xterm_keys));

// rxvt marks modifiers by the last byte: $ for Shift, ^ for Ctrl, @ for both. On its arrows, a
// small letter means Ctrl after ESC O but Shift after ESC [. The Linux console's ESC [[A must be
// taken whole as F1; ending at the second bracket would leave a typed 'A'.
const key_case other_terminal_keys[] = {
    {"tmux Home", esc("[1~"), {0, 71}},
    {"tmux End", esc("[4~"), {0, 79}},
    {"rxvt Home", esc("[7~"), {0, 71}},
    {"rxvt End", esc("[8~"), {0, 79}},
    {"rxvt F1", esc("[11~"), {0, 59}},
    {"rxvt F4", esc("[14~"), {0, 62}},
    {"rxvt Shift+Insert", esc("[2$"), {0, 82}},
    {"rxvt Shift+Delete", esc("[3$"), {0, 83}},
    {"rxvt Ctrl+F1", esc("[11^"), {0, 94}},
    {"rxvt Ctrl+F10", esc("[21^"), {0, 103}},
    {"rxvt Shift+F11", esc("[23$"), {0, 135}},
    {"rxvt Shift+F12", esc("[24$"), {0, 136}},
    {"rxvt Ctrl+F12", esc("[24^"), {0, 138}},
    {"rxvt Ctrl+Home", esc("[7^"), {0, 119}},
    {"rxvt Ctrl+End", esc("[8^"), {0, 117}},
    {"rxvt Ctrl+Page Up", esc("[5^"), {0, 132}},
    {"rxvt Ctrl+Page Down", esc("[6^"), {0, 118}},
    {"rxvt Ctrl+Shift+Insert", esc("[2@"), {0, 146}},
    {"rxvt Ctrl+Up", esc("Oa"), {0, 141}},
    {"rxvt Ctrl+Down", esc("Ob"), {0, 145}},
    {"rxvt Ctrl+Right", esc("Oc"), {0, 116}},
    {"rxvt Ctrl+Left", esc("Od"), {0, 115}},
    {"rxvt Shift+Up", esc("[a"), {0, 72}},
    {"rxvt Alt+Up", esc("\x1b[A"), {0, 152}},
    {"Linux F1", esc("[[A"), {0, 59}},
    {"Linux F2", esc("[[B"), {0, 60}},
    {"Linux F3", esc("[[C"), {0, 61}},
    {"Linux F4", esc("[[D"), {0, 62}},
    {"Linux F5", esc("[[E"), {0, 63}},
    {"Linux Shift+F1", esc("[25~"), {0, 84}},
    {"Linux Shift+F2", esc("[26~"), {0, 85}},
    {"Linux Shift+F3", esc("[28~"), {0, 86}},
    {"Linux Shift+F4", esc("[29~"), {0, 87}},
    {"Linux Shift+F5", esc("[31~"), {0, 88}},
    {"Linux Shift+F6", esc("[32~"), {0, 89}},
    {"Linux Shift+F7", esc("[33~"), {0, 90}},
    {"Linux Shift+F8", esc("[34~"), {0, 91}},
    {"Linux keypad 5", esc("[G"), {0, 76}},
};
INSTANTIATE_TEST_SUITE_P(other_terminals, key_decoding, ::testing::ValuesIn(other_terminal_keys));

// The second code follows the key's place on the keyboard, not the alphabet: Q is 16, P 25, A 30,
// and capitals give the same. A doubled ESC is Alt only before a sequence; before a plain x it is
// Escape and then Alt+X. ESC [ and ESC O also begin sequences, so they become Alt keys only after
// the wait.
const key_case alt_keys[] = {
    {"Alt+Q", esc("q"), {0, 16}},
    {"Alt+Shift+Q", esc("Q"), {0, 16}},
    {"Alt+P", esc("p"), {0, 25}},
    {"Alt+A", esc("a"), {0, 30}},
    {"Alt+L", esc("l"), {0, 38}},
    {"Alt+Z", esc("z"), {0, 44}},
    {"Alt+M", esc("m"), {0, 50}},
    {"Alt+1", esc("1"), {0, 120}},
    {"Alt+9", esc("9"), {0, 128}},
    {"Alt+0", esc("0"), {0, 129}},
    {"Alt+F1 with ESC before", esc("\x1bOP"), {0, 104}},
    {"Alt+F5 with ESC before", esc("\x1b[15~"), {0, 108}},
    {"Alt+Backspace", esc("\x7f"), {0, 14}},
    {"Escape, then Alt+X", esc("\x1bx"), {27, 0, 45}},
    {"Alt+[ alone", esc("["), {0, 26}, true},
    {"Alt+O alone", esc("O"), {0, 24}, true},
};
INSTANTIATE_TEST_SUITE_P(alt, key_decoding, ::testing::ValuesIn(alt_keys));

// Characters are turned into single bytes of code page 437, as é into 0x82. The note, the bullet
// and the house sit there at 13, 7 and 127, so passing those on would act as control keys; they
// give nothing. A broken character is dropped without the byte that broke it: \xc3 and then 'a'
// gives 97.
const key_case typed_characters[] = {
    {"e acute", "é", {0x82}},
    {"u diaeresis", "ü", {0x81}},
    {"n tilde", "ñ", {0xA4}},
    {"sharp s", "ß", {0xE1}},
    {"pound", "£", {0x9C}},
    {"light shade", "░", {0xB0}},
    {"letters around", "aéb", {97, 0x82, 98}},
    {"euro has no code", "€", {}},
    {"a note is not Enter", "♪", {}},
    {"a bullet is not a bell", "•", {}},
    {"the house picture is not a key", "⌂", {}},
    {"emoji has no code", "\xf0\x9f\x98\x80", {}},
    {"stray continuation byte", "\x80", {}},
    {"byte that starts nothing", "\xff", {}},
    {"cut-off character before a letter",
     "\xc3"
     "a",
     {97}},
    {"overlong encoding", "\xc0\xaf", {}},
    {"surrogate", "\xed\xa0\x80", {}},
};
INSTANTIATE_TEST_SUITE_P(utf8, key_decoding, ::testing::ValuesIn(typed_characters));

// Dropping must end at the right byte. The old mouse report has exactly three raw bytes after ESC
// [M, which may have any value, so they are counted and not parsed. In a broken sequence, the byte
// that can't belong to it is the next key: ESC [1; and then Enter gives 13. Paste marks vanish,
// but the text between them stays.
const key_case dropped_sequences[] = {
    {"paste start", esc("[200~"), {}},
    {"paste end", esc("[201~"), {}},
    {"pasted text keeps its keys", esc("[200~") + "hi" + esc("[201~"), {'h', 'i'}},
    {"SGR mouse press", esc("[<0;12;5M"), {}},
    {"SGR mouse release", esc("[<0;12;5m"), {}},
    {"old mouse report", esc("[M !!"), {}},
    {"old mouse report with high bytes", esc("[M\xe0\xff\x80"), {}},
    {"focus in", esc("[I"), {}},
    {"focus out", esc("[O"), {}},
    {"unknown tilde key", esc("[99~"), {}},
    {"too many parameters", esc("[1;2;3A"), {}},
    {"bad modifier", esc("[1;99A"), {}},
    {"unknown SS3 key", esc("Oz"), {}},
    {"device report", esc("[?1;2c"), {}},
    {"broken sequence before Enter", esc("[1;") + "\r", {13}},
    {"broken sequence before a character", esc("[1;") + "é", {0x82}},
    {"Alt with a key the PC has no code for", esc("!"), {}},
    {"Alt with a non-ASCII character", esc("é"), {}},
    {"Alt with a control key", esc("\x01"), {}},
    {"unfinished sequence", esc("[1;5"), {}, true},
    {"unfinished Linux key", esc("[["), {}, true},
};
INSTANTIATE_TEST_SUITE_P(dropped, key_decoding, ::testing::ValuesIn(dropped_sequences));

// What terminals send in reply to queries, never typed keys.
const key_case terminal_strings[] = {
    {"OSC colour reply ended by BEL", esc("]11;rgb:0000/0000/0000\a"), {}},
    {"OSC colour reply ended by ST", esc("]11;rgb:0000/0000/0000") + esc("\\"), {}},
    {"OSC title with a UTF-8 \u00dc",
     esc("]l\xc3\x9c"
         "ber") +
         esc("\\"),
     {}},
    {"DCS version reply", esc("P>|XTerm(390)") + esc("\\"), {}},
    {"DCS request status reply", esc("P1$r0m") + esc("\\"), {}},
    {"APC string", esc("_Gi=1;OK") + esc("\\"), {}},
    {"PM string", esc("^private") + esc("\\"), {}},
    {"SOS string", esc("Xsome string") + esc("\\"), {}},
    {"string ended by a raw ST", esc("]11;rgb:ffff/ffff/ffff\x9c"), {}},
    {"string ended by ST in UTF-8", esc("]11;rgb:ffff/ffff/ffff\xc2\x9c"), {}},
    {"string cut by a new sequence", esc("]11;rgb") + esc("[A"), {0, 72}},
    {"unfinished string", esc("]11;rgb:00"), {}, true},
    {"Alt+] alone", esc("]"), {0, 27}, true},
    {"Alt+Shift+P alone", esc("P"), {0, 25}, true},
    // clang-format off
    {"Alt+Shift+X alone", esc("X"), {0, 45}, true},
    {"8-bit CSI Up", "\x9b" "A", {0, 72}},
    {"8-bit CSI in UTF-8, Left", "\xc2\x9b" "D", {0, 75}},
    {"8-bit CSI F5", "\x9b" "15~", {0, 63}},
    {"8-bit SS3 F1", "\x8f" "P", {0, 59}},
    {"8-bit SS3 in UTF-8, F2", "\xc2\x8f" "Q", {0, 60}},
    {"8-bit CSI device report", "\x9b?64;1c", {}},
    {"8-bit OSC reply ended by BEL", "\x9d" "11;rgb:0000/0000/0000\a", {}},
    {"8-bit OSC in UTF-8, ended by ST in UTF-8", "\xc2\x9d" "11;rgb:0/0/0\xc2\x9c", {}},
    {"8-bit DCS reply ended by raw ST", "\x90>|XTerm(390)\x9c", {}},
    {"8-bit DCS in UTF-8, ended by ESC backslash", "\xc2\x90>|X" + esc("\\"), {}},
    {"8-bit CSI alone", "\x9b", {}, true},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(replies, key_decoding, ::testing::ValuesIn(terminal_strings));

// While more bytes may come, an unfinished key must be left wholly untouched. With nothing
// consumed, the caller can keep the bytes and decode them again from the start once there are
// more.
TEST(key_decoder, unfinished_keys_wait_for_more_bytes) {
    // Besides cut sequences, the list has a mouse report with two of its three bytes, and UTF-8
    // characters short of their last byte, one of them behind ESC.
    const std::string beginnings[] = {esc(""),   esc("["),    esc("[1;5"),  esc("O"), esc("\x1b"), esc("\x1b["),
                                      esc("[["), esc("[M a"), esc("[<0;1"), "\xc3",   "\xe2\x96",  esc("\xc3")};
    for (const std::string& bytes : beginnings) {
        // The false says that more bytes may still follow. With true, as in the next test, an
        // unfinished sequence is settled at once.
        const key_decode_result result = decode_key(as_bytes(bytes), false);
        EXPECT_TRUE(result.need_more) << testing::PrintToString(bytes);
        EXPECT_EQ(result.consumed, 0u);
        EXPECT_EQ(result.code_count, 0);
    }
}

TEST(key_decoder, reports_what_it_consumed) {
    // The 'x' is there to be left alone: ESC [ A makes 3 bytes, and a fourth consumed would lose
    // the next key.
    const key_decode_result up = decode_key(as_bytes(esc("[Ax")), false);
    EXPECT_FALSE(up.need_more);
    EXPECT_EQ(up.consumed, 3u);
    // Must hold before the codes are looked at, since code_count tells how many of them belong to
    // the result.
    ASSERT_EQ(up.code_count, 2);
    EXPECT_EQ(up.codes[0], 0);
    EXPECT_EQ(up.codes[1], 72);

    // Bytes can be consumed without giving a code: the 5 bytes ESC [ 1 ; 5 go away with a count of
    // 0. A caller must not take a zero count as a sign that nothing happened.
    const key_decode_result dropped = decode_key(as_bytes(esc("[1;5")), true);
    EXPECT_FALSE(dropped.need_more);
    EXPECT_EQ(dropped.consumed, 5u);
    EXPECT_EQ(dropped.code_count, 0);
}

TEST(key_stream, escape_comes_only_after_the_wait) {
    key_stream stream;
    key_stream_add(stream, as_bytes(esc("")), start);
    EXPECT_FALSE(key_stream_next(stream, start + 10ms).has_value());
    // What is left of the wait runs from the arrival of the byte, so the read that found nothing
    // at 10 ms has not started it afresh.
    EXPECT_EQ(key_stream_wait(stream, start + 10ms), std::chrono::nanoseconds(escape_wait - 10ms));
    EXPECT_FALSE(key_stream_next(stream, start + escape_wait - 1ms).has_value());
    // The end of the wait belongs to it: 1 ms earlier there is no key, at the moment itself there
    // is one.
    EXPECT_EQ(key_stream_next(stream, start + escape_wait), 27);
    EXPECT_FALSE(key_stream_next(stream, start + escape_wait).has_value());
    EXPECT_FALSE(key_stream_wait(stream, start + escape_wait).has_value());  // nothing pending: wait for ever
}

TEST(key_stream, a_sequence_in_slow_pieces_is_still_one_key) {
    // Each piece comes within the wait of the one before it.
    key_stream stream;
    key_stream_add(stream, as_bytes(esc("")), start);
    // A read that comes too early must leave the ESC in the stream, or the later pieces would be
    // typed characters.
    EXPECT_FALSE(key_stream_next(stream, start + 20ms).has_value());
    key_stream_add(stream, as_bytes("[1;"), start + 20ms);
    EXPECT_FALSE(key_stream_next(stream, start + 40ms).has_value());
    key_stream_add(stream, as_bytes("5D"), start + 40ms);
    EXPECT_EQ(take_codes(stream, start + 40ms), (std::vector<int>{0, 115}));
}

TEST(key_stream, escape_then_a_late_letter_are_two_keys) {
    key_stream stream;
    key_stream_add(stream, as_bytes(esc("")), start);
    // By this read the ESC is settled and gone, so the 'x' stands alone. Arriving in time, it
    // would have made Alt+X, 0 and 45.
    EXPECT_EQ(take_codes(stream, start + 130ms), (std::vector<int>{27}));
    key_stream_add(stream, as_bytes("x"), start + 130ms);
    EXPECT_EQ(take_codes(stream, start + 130ms), (std::vector<int>{'x'}));
}

// Keys typed while the program was busy are read together later; what
// counts is how far apart they arrived, not when they are read.
struct arrival_case {
    const char* what;
    // Listed in order of arrival; the test takes the time of the last entry as the moment from
    // which reading is delayed.
    std::vector<std::pair<std::string, std::chrono::milliseconds>> pieces;  // bytes and arrival after start
    std::vector<int> codes;
};

std::ostream& operator<<(std::ostream& out, const arrival_case& entry) { return out << entry.what; }

class arrivals : public ::testing::TestWithParam<arrival_case> {};

TEST_P(arrivals, decide_the_keys_however_late_they_are_read) {
    // The same codes are wanted for each delay. A stream that compared only the time of reading
    // would pass at 0 ms and split arrows at 5000 ms.
    for (const auto read_late : {0ms, 1ms, 500ms, 5000ms}) {
        key_stream stream;
        std::chrono::milliseconds last{};
        for (const auto& [bytes, at] : GetParam().pieces) {
            key_stream_add(stream, as_bytes(bytes), start + at);
            last = at;
        }
        // Read only once everything is there, `read_late` after the last
        // byte, and once more after the wait for whatever was unfinished.
        std::vector<int> codes = take_codes(stream, start + last + read_late);
        // Needed for input that ends in an unfinished key, which the first read rightly holds back
        // when it comes without delay.
        for (int code : take_codes(stream, start + last + read_late + escape_wait)) codes.push_back(code);
        EXPECT_EQ(codes, GetParam().codes) << "read " << read_late.count() << " ms after the last byte";
    }
}

// Each gap is measured from the piece before. With pieces at 0, 99 and 198 ms both gaps are 99 ms,
// so the arrow holds together although the whole takes longer than a gap that splits: at 120 ms
// the same bytes become Escape, '[' and 'D'. A gap of exactly the wait also separates.
const arrival_case arrival_cases[] = {
    {"Escape then a letter typed apart", {{esc(""), 0ms}, {"a", 180ms}}, {27, 'a'}},
    {"Escape then a letter at the wait", {{esc(""), 0ms}, {"a", escape_wait}}, {27, 'a'}},
    {"Escape and a letter together are Alt", {{esc(""), 0ms}, {"a", 40ms}}, {0, 30}},
    {"Escape, Escape, letter typed apart", {{esc(""), 0ms}, {esc(""), 150ms}, {"x", 300ms}}, {27, 27, 'x'}},
    {"arrow split 30 ms over a remote link", {{esc(""), 0ms}, {"[D", 30ms}}, {0, 75}},
    {"arrow split 99 ms", {{esc(""), 0ms}, {"[", 99ms}, {"D", 198ms}}, {0, 75}},
    {"arrow split past the wait", {{esc(""), 0ms}, {"[D", 120ms}}, {27, '[', 'D'}},
    {"Escape then an arrow typed apart", {{esc(""), 0ms}, {esc("[A"), 200ms}}, {27, 0, 72}},
    {"letters typed during a pause", {{"a", 0ms}, {"b", 300ms}, {"\r", 600ms}}, {'a', 'b', 13}},
};
INSTANTIATE_TEST_SUITE_P(typed_ahead, arrivals, ::testing::ValuesIn(arrival_cases));

// The same bytes under the two readings of ESC [25~ to ESC [34~.
TEST(key_stream, shifted_function_keys_by_terminal_family) {
    // In each row the rxvt code is the standard one plus 2, because rxvt starts these numbers at
    // Shift+F3 and not at Shift+F1. The sequence alone can't tell which is meant.
    struct shifted_key {
        const char* bytes;
        int standard;  // Linux console: Shift+F1..F8
        int rxvt;      // rxvt: Shift+F3..F10
    };
    const shifted_key keys[] = {
        {"[25~", 84, 86}, {"[26~", 85, 87}, {"[28~", 86, 88}, {"[29~", 87, 89},
        {"[31~", 88, 90}, {"[32~", 89, 91}, {"[33~", 90, 92}, {"[34~", 91, 93},
    };
    for (const shifted_key& key : keys) {
        for (const key_family family : {key_family::standard, key_family::rxvt}) {
            key_stream stream;
            // Set before any bytes are added. A stream whose family is left alone reads these
            // sequences the standard way, as the Linux rows in the table above expect.
            stream.family = family;
            key_stream_add(stream, as_bytes(esc(key.bytes)), start);
            const int wanted = family == key_family::rxvt ? key.rxvt : key.standard;
            EXPECT_EQ(take_codes(stream, start), (std::vector<int>{0, wanted}))
                << key.bytes << (family == key_family::rxvt ? " under rxvt" : " elsewhere");
        }
    }
    // rxvt's own modifier endings follow the same reading: Ctrl+Shift+F5.
    key_stream rxvt;
    // ESC [28 is Shift+F5 in this family and the ^ adds Ctrl. Ctrl wins over Shift, so the result
    // is 98, the code of Ctrl+F5.
    rxvt.family = key_family::rxvt;
    key_stream_add(rxvt, as_bytes(esc("[28^")), start);
    EXPECT_EQ(take_codes(rxvt, start), (std::vector<int>{0, 98}));
}

// A string too long to hold is dropped through its end however it arrives,
// and the key after it survives.
TEST(key_stream, long_strings_are_dropped_whole) {
    // Far more than a stream can hold, so the start of the string has to be discarded before its
    // end is seen. Any 'Q' among the codes would mean that the decoder forgot it was inside a
    // string.
    const std::string clipboard = esc("]52;c;") + std::string(3000, 'Q');
    const std::string endings[] = {"\a", esc("\\"), "\xc2\x9c"};
    for (const std::string& ending : endings) {
        // Pieces of one byte also cut the two-byte endings in half, so the end must be recognised
        // across separate adds.
        for (std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{256}}) {
            key_stream stream;
            const std::string bytes = clipboard + ending + "k";
            std::vector<int> codes;
            for (std::size_t at = 0; at < bytes.size();) {
                // Moves on by what was taken, not by the size of the piece, so bytes refused for
                // lack of room are offered again. The reads that follow have to free room, or the
                // loop would not end.
                at += key_stream_add(stream, as_bytes(bytes.substr(at, piece)), start);
                for (int code : take_codes(stream, start)) codes.push_back(code);
            }
            for (int code : take_codes(stream, start + escape_wait)) codes.push_back(code);
            EXPECT_EQ(codes, (std::vector<int>{'k'})) << "in pieces of " << piece;
        }
    }
}

TEST(key_stream, scan_code_waits_for_the_next_read) {
    key_stream stream;
    key_stream_add(stream, as_bytes(esc("[B") + "q"), start);
    // Compared with the optional itself: a code 0 passes, while an empty result would fail.
    EXPECT_EQ(key_stream_next(stream, start), 0);
    // The second half of a key is not subject to the wait. It comes before 'q' even 5 seconds
    // later, so a pair is not torn apart by a slow reader.
    EXPECT_EQ(key_stream_next(stream, start + 5s), 80);  // whenever the next read comes
    EXPECT_EQ(key_stream_next(stream, start + 5s), 'q');
}

TEST(key_stream, keeps_order_when_full) {
    key_stream stream;
    std::string typed;
    // Neighbouring letters differ, so a byte that is lost, doubled or swapped shows up at its
    // index. The 300 letters are more than the stream holds at once.
    for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
    const std::size_t taken = key_stream_add(stream, as_bytes(typed), start);
    EXPECT_EQ(taken, sizeof stream.bytes);
    EXPECT_EQ(key_stream_room(stream), 0u);
    std::vector<int> codes = take_codes(stream, start);
    // Goes on from the first byte that was refused. There is room again only because the codes
    // were taken just before.
    key_stream_add(stream, as_bytes(typed.substr(taken)), start);
    for (int code : take_codes(stream, start)) codes.push_back(code);
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // a shorter list.
    ASSERT_EQ(codes.size(), typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(codes[i], typed[i]) << i;
}

}  // namespace
