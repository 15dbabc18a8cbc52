/*
 * Drives the one-line field editor from a scripted keyboard and compares what it leaves behind:
 * the buffer, the cells with their colours, and the cursor. The table test queues the keys of a
 * case, calls edit_field once and looks at the end state. The echo test looks at the frames
 * recorded at the key reads, and others end the call by an exception, when the keys run out or on
 * Esc. Tests that edit make their form_state first, because it resets the answers and holds the
 * keyboard and the display they use. The last test needs no screen and compares two tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/field_editor.h"
#include "forms/field_masks.h"
#include "forms_test_support.h"
#include "screen/text_console.h"

namespace {

constexpr int field_column = 10;
constexpr int field_row = 5;

// These two must stay above field_cases: objects set up at run time are initialised in the order
// of their definition within a file, and the table copies its buffers from them. As std::string
// they also know their length, which the copies into the buffers rely on.
const std::string phone_template_text = phone_template;
const std::string date_template_text = date_template;

// The colour number of cell i in a row of hexadecimal digits.
int colour_digit(const std::string& digits, int i) {
    // Only hexadecimal digits may come here: 'F' gives 15 and '8' gives 8, but std::stoi throws on
    // the '-' of a blank cell, so the table test skips those before it asks.
    return std::stoi(digits.substr(static_cast<std::size_t>(i), 1), nullptr, 16);
}

// An extended key comes as two bytes, a zero and then the scan code. The zero is built by count
// because a literal holding just a zero would be taken as an empty text. ext(72) gives 0x00 0x48,
// and 0x48 alone is 'H', so an editor that dropped only the zero would let a stray letter into the
// answer.
std::string ext(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

// In the expected cells '.' stands for the 0xFA dot of a free place.
std::string with_dots(std::string text) {
    // Works on its own copy, so the table keeps its readable dots. Only the expected cells pass
    // through here; expected buffers are compared as they stand and must spell a dot as 0xFA
    // themselves.
    for (char& c : text) {
        if (c == '.') c = '\xFA';
    }
    return text;
}

struct field_case {
    const char* name;
    int width;
    field_option mode;
    std::string before;  // the buffer before the call
    std::string keys;
    // The ending key decides what survives of the old buffer. With "xy" typed over "abcdefgh",
    // Enter leaves "xy" while a line feed leaves "xycdefgh". A backspace at the first place blanks
    // that place, so "xyz" becomes " yz".
    std::string answer;   // the buffer as a zero-terminated text afterwards
    // Takes width + 2 characters, as the brackets count; after Enter both brackets are blanks. An
    // empty text means that the cells and colours of this case are not checked.
    std::string cells;    // columns 10 .. 10 + width + 1 afterwards
    // Must be as long as cells, since one index runs through both.
    std::string colours;  // their foregrounds in hex; '-' for a blank, whose colour shows nowhere
    // Position 0 is the opening bracket, so 1 is the first free place. A full phone field ends at
    // 1 + 13 = 14, on the cell of the closing bracket.
    int position;         // the cursor afterwards, at column 10 + position
};

// Literals such as "\x82" "c" must stay split: a hex escape swallows every hex digit after it, and
// 'c' is one. The backspace cases pin down when a separator returns. In the phone field 123 brings
// the ")" with it, one backspace removes only that, and 4 then follows directly as "(1234". A
// second backspace removes the 3 too, so the 4 is the third digit again and the bracket comes
// back: "(124)".
const field_case field_cases[] = {
    {"plain_enter_at_once", 5, field_option::none, "old", "\r", "", "       ", "-------", 1},
    {"phone_enter_at_once_gives_bracket", 13, field_option::phone_mask, phone_template_text, "\r", "(",
     " (             ", "-7-------------", 2},
    {"date_enter_at_once_is_empty", 8, field_option::date_mask, date_template_text, "\r", "", "          ",
     "----------", 1},
    {"phone_ten_digits_then_full", 13, field_option::phone_mask, phone_template_text, "12345678905\r", "(123)456-7890",
     " (123)456-7890 ", "-FFFF777778888-", 14},
    {"date_six_digits", 8, field_option::date_mask, date_template_text, "123199\r", "12/31/99", " 12/31/99 ",
     "-FFF77788-", 9},
    {"phone_ignores_letters_and_punctuation", 13, field_option::phone_mask, phone_template_text, "ab-x)( \n",
     phone_template_text, "[(...)...-....]", "8FFFF7777888888", 2},
    {"date_ignores_letters", 8, field_option::date_mask, date_template_text, "a/b \r", "", "          ", "----------",
     1},
    {"phone_line_feed_keeps_template", 13, field_option::phone_mask, phone_template_text, "\n", phone_template_text,
     "[(...)...-....]", "8FFFF7777888888", 2},
    {"phone_backspace_over_bracket", 13, field_option::phone_mask, phone_template_text, "123\b4\r", "(1234",
     " (1234         ", "-FF778---------", 6},
    {"phone_two_backspaces_place_bracket_again", 13, field_option::phone_mask, phone_template_text, "123\b\b4\r",
     "(124)", " (124)         ", "-FF778---------", 6},
    {"phone_backspace_to_start_places_bracket_again", 13, field_option::phone_mask, phone_template_text, "1\b\b7\n",
     "(7\xFA\xFA)\xFA\xFA\xFA-\xFA\xFA\xFA\xFA", "[(7..)...-....]", "878FF7777888888", 3},
    {"date_backspace_over_digit", 8, field_option::date_mask, date_template_text, "123\b\r", "12/", " 12/      ",
     "-F78------", 4},
    {"date_two_backspaces_place_slash_again", 8, field_option::date_mask, date_template_text, "123\b\b4\r", "12/4",
     " 12/4     ", "-F778-----", 5},
    {"backspace_at_first_place", 3, field_option::none, "xyz", "\b\n", " yz", "[...]", "88888", 1},
    {"width_one_takes_one_character", 1, field_option::none, "", "abc\n", "a", "[a]", "888", 2},
    {"width_one_backspace_then_again", 1, field_option::capitalise, "", "ab\bc\r", "C", " C ", "-7-", 2},
    {"full_field_ignores_more", 3, field_option::none, "", "abcd\r", "abc", " abc ", "-F78-", 4},
    {"line_feed_keeps_earlier_tail", 10, field_option::none, "abcdefgh", "xy\n", "xycdefgh", "[xy........]",
     "878888888888", 3},
    {"enter_cuts_earlier_answer", 10, field_option::none, "abcdefgh", "xy\r", "xy", " xy         ", "-F7---------", 3},
    // clang-format off
    {"extended_keys_and_control_codes_are_dropped", 10, field_option::none, "",
     "a" + ext(72) + "\t\x82\x01" + ext(77) + "\x7F" "c" + ext(83) + "\r", "a\x82" "c",
     " a\x82" "c        ", "-F78--------", 4},
    {"code_page_437_letters_stored_as_codes", 10, field_option::none, "", "\x82\x81\xA4\r",
     "\x82\x81\xA4", " \x82\x81\xA4        ", "-F78--------", 4},
    {"capitalise_hello_world", 20, field_option::capitalise, "", "hello world\r", "Hello World", "", "", 12},
    {"capitalise_1st_place", 20, field_option::capitalise, "", "1st place\r", "1St Place", "", "", 10},
    {"capitalise_leaves_typed_capitals", 20, field_option::capitalise, "", "mcDONALD von trapp\r",
     "McDONALD Von Trapp", "", "", 19},
    {"capitalise_hyphen_is_no_word_start", 20, field_option::capitalise, "", "jean-luc\r", "Jean-luc", "",
     "", 9},
    {"capitalise_after_typed_capital_word", 20, field_option::capitalise, "", "HELLO world\r",
     "HELLO World", "", "", 12},
    // Accented letters of code page 437 are letters too: ü é ä å æ ç ö ñ
    // have capitals, the others stay as typed; either ends the word start.
    {"capitalise_umit_kaya", 20, field_option::capitalise, "", "\x81mit kaya\r", "\x9A" "mit Kaya", "", "", 10},
    {"capitalise_dark_eclipse", 20, field_option::capitalise, "", "dark \x82" "clipse\r", "Dark \x90" "clipse", "",
     "", 13},
    {"capitalise_each_accented_capital", 30, field_option::capitalise, "",
     "\x81 \x82 \x84 \x86 \x91 \x87 \x94 \xA4\r", "\x9A \x90 \x8E \x8F \x92 \x80 \x99 \xA5", "", "", 16},
    {"capitalise_accented_without_capital_ends_word_start", 20, field_option::capitalise, "",
     "\xA0ngel \xE1t \x85s\r", "\xA0ngel \xE1t \x85s", "", "", 12},
    {"capitalise_typed_accented_capital_ends_word_start", 20, field_option::capitalise, "", "\x9A" "b \x90t\r",
     "\x9A" "b \x90t", "", "", 6},
    {"capitalise_pound_sign_is_no_letter", 20, field_option::capitalise, "", "\x9C" "abc\r", "\x9C" "Abc", "", "", 5},
    {"plain_field_keeps_accented_letters", 20, field_option::none, "", "\x81mit\r", "\x81mit", "", "", 5},
    {"capitalise_again_after_backspace_to_start", 20, field_option::capitalise, "", "ab\b\bcd\r", "Cd",
     "", "", 3},
    {"capitalise_again_after_backspace_to_space", 20, field_option::capitalise, "", "ab c\bd\r", "Ab D",
     "", "", 5},
    {"capitalise_off_after_backspace_to_letter", 20, field_option::capitalise, "", "ab\bc\r", "Ac", "",
     "", 3},
    {"plain_field_never_capitalises", 20, field_option::none, "", "hello world\r", "hello world", "", "",
     12},
};
// clang-format on

class field_editor_cases : public testing::TestWithParam<field_case> {};

// The keys of each case must end in Enter or a line feed. Without one the editor would ask for
// another key and the call would end in keys_exhausted instead of returning.
TEST_P(field_editor_cases, buffer_and_cells) {
    const field_case& c = GetParam();
    form_state state;
    char buffer[80] = {};
    // No terminating zero is copied; the zero-filled buffer supplies it. The widest field in the
    // table takes 30 characters, so 80 bytes leave ample room.
    std::memcpy(buffer, c.before.data(), c.before.size());
    state.mc.keys.add(c.keys);
    // Something in the cells before the field, so that a frame must be drawn.
    move_cursor(1, field_row);
    // Reaches from column 1 to 79, so every cell of the field starts as '#' and one that is never
    // drawn fails the comparison below.
    write_text(std::string(79, '#').c_str());

    edit_field(field_column, field_row, c.width, buffer, c.mode);

    EXPECT_EQ(std::string(buffer), c.answer);
    // Keys left over would mean that the call returned before the ending key of the case.
    EXPECT_TRUE(state.mc.keys.pending.empty()) << "keys left unread";
    const screen_frame& frame = console.frame;
    EXPECT_EQ(frame.cursor_column, field_column + c.position);
    EXPECT_EQ(frame.cursor_row, field_row);
    // The capitalising cases stop here: for them only the buffer, the keys and the cursor count.
    if (c.cells.empty()) return;
    const int length = c.width + 2;
    EXPECT_EQ(row_text(frame, field_row, field_column, length), with_dots(c.cells));
    for (int i = 0; i < length; ++i) {
        if (c.colours[static_cast<std::size_t>(i)] == '-') continue;
        EXPECT_EQ(foreground_at(frame, field_column + i, field_row), colour_digit(c.colours, i)) << "cell " << i;
    }
    // The field draws nothing beside its own cells.
    EXPECT_EQ(code_at(frame, field_column - 1, field_row), '#');
    // The marks end at column 79, so only up to there is a '#' to be found. A phone field fills
    // columns 10 to 24 and is checked at 25.
    if (field_column + length <= 79) {
        EXPECT_EQ(code_at(frame, field_column + length, field_row), '#');
    }
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(edit_field, field_editor_cases, testing::ValuesIn(field_cases),
                         [](const testing::TestParamInfo<field_case>& test) { return test.param.name; });

// The colours shift as the text grows: what the display shows at every key.
TEST(edit_field_echo, colours_after_each_key) {
    form_state state;
    char buffer[11] = {};
    state.mc.keys.add("abcde\r");
    edit_field(field_column, field_row, 10, buffer, field_option::none);

    const std::vector<screen_frame>& frames = state.mc.display.frames;
    // Five letters and Enter are six reads. Frame k is taken before key k + 1 and so shows k
    // letters, which makes k the index into colours_shown as well.
    ASSERT_EQ(frames.size(), 6u);  // one before each key read
    const std::vector<std::string> colours_shown = {"", "8", "78", "F78", "F788", "F7788"};
    for (std::size_t k = 0; k < colours_shown.size(); ++k) {
        const screen_frame& frame = frames[k];
        EXPECT_EQ(code_at(frame, field_column, field_row), '[');
        EXPECT_EQ(code_at(frame, field_column + 11, field_row), ']');
        EXPECT_EQ(frame.cursor_column, field_column + 1 + static_cast<int>(k));
        for (int i = 0; i < 10; ++i) {
            const bool typed = i < static_cast<int>(colours_shown[k].size());
            // The loop runs to 9, past the end of "abcde", so the literal may be indexed only for
            // cells that are already typed.
            EXPECT_EQ(code_at(frame, field_column + 1 + i, field_row), typed ? "abcde"[i] : 0xFA)
                << "key " << k << " cell " << i;
            EXPECT_EQ(foreground_at(frame, field_column + 1 + i, field_row),
                      typed ? colour_digit(colours_shown[k], i) : 8)
                << "key " << k << " cell " << i;
        }
    }
    // After Enter the base is one longer: 15 15 7 7 8.
    const std::string confirmed = "FF778";
    // Read from the live screen, because no frame is recorded after the last key. Six places are
    // graded FF7788, and the five letters take the first five of them.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(foreground_at(console.frame, field_column + 1 + i, field_row), colour_digit(confirmed, i));
    EXPECT_EQ(code_at(console.frame, field_column, field_row), ' ');
    EXPECT_EQ(code_at(console.frame, field_column + 11, field_row), ' ');
}

// An empty masked field shows its template over the frame in graded colours.
TEST(edit_field_open, masked_templates_before_any_key) {
    struct opening {
        int width;
        field_option mask;
        std::string buffer;
        std::string cells;
        std::string colours;
        int cursor;
    };
    const opening openings[] = {
        {13, field_option::phone_mask, phone_template_text, "[(...)...-....]", "8FFFF7777888888", 2},
        {8, field_option::date_mask, date_template_text, "[../../..]", "8FF7778888", 1},
    };
    for (const opening& o : openings) {
        form_state state;
        char buffer[14] = {};
        std::memcpy(buffer, o.buffer.data(), o.buffer.size());
        // No keys are queued, so the first read throws and the screen stays as the field looked on
        // opening.
        EXPECT_THROW(edit_field(field_column, field_row, o.width, buffer, o.mask), keys_exhausted);
        const screen_frame& frame = console.frame;
        EXPECT_EQ(row_text(frame, field_row, field_column, o.width + 2), with_dots(o.cells));
        for (int i = 0; i < o.width + 2; ++i)
            EXPECT_EQ(foreground_at(frame, field_column + i, field_row), colour_digit(o.colours, i)) << "cell " << i;
        // The phone field opens with its "(" already in place and the cursor behind it, at 2; the
        // date begins with a free place, at 1.
        EXPECT_EQ(frame.cursor_column, field_column + o.cursor);
    }
}

// A plain field opens empty whatever its buffer still holds.
TEST(edit_field_open, plain_field_shows_only_dots) {
    form_state state;
    char buffer[8] = "Earlier";
    EXPECT_THROW(edit_field(field_column, field_row, 7, buffer, field_option::capitalise), keys_exhausted);
    EXPECT_EQ(row_text(console.frame, field_row, field_column, 9), with_dots("[.......]"));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(foreground_at(console.frame, field_column + i, field_row), 8);
    // Opening alone must not touch the buffer. It is Enter that empties it, as plain_enter_at_once
    // shows in the table.
    EXPECT_STREQ(buffer, "Earlier");
}

// Esc leaves the field and the form: the caller of the form takes over, the
// characters typed so far stay in the buffer.
TEST(edit_field_escape, abandons_the_form) {
    for (const std::string& keys : {std::string("\x1b"), std::string("ab\x1b"), "1" + ext(75) + "\x1b"}) {
        form_state state;
        char buffer[20] = {};
        // The four extra keys show that reading stops at Esc: all of them must still be pending
        // afterwards.
        state.mc.keys.add(keys + "more");
        EXPECT_THROW(edit_field(field_column, field_row, 19, buffer, field_option::none), form_abandoned);
        EXPECT_EQ(state.mc.keys.pending.size(), 4u) << "keys read after Esc";
        // In the third script the extended key is dropped with both its bytes; 75 is also the code
        // of 'K', which must not follow the "1".
        EXPECT_EQ(std::string(buffer), keys == "ab\x1b" ? "ab" : keys == "\x1b" ? "" : "1");
    }
}

// The editor places each separator where its field's template already has
// it: the two never disagree about a mask.
TEST(field_masks, separators_stand_where_the_templates_have_them) {
    // The index counts from the start of the template without the frame. In the phone cells
    // expected above, the separators stand at 0, 4 and 8, in the date cells at 2 and 5.
    for (const mask_separator& separator : phone_separators)
        EXPECT_EQ(phone_template[separator.index], separator.character) << separator.index;
    for (const mask_separator& separator : date_separators)
        EXPECT_EQ(date_template[separator.index], separator.character) << separator.index;
}

}  // namespace
