/*
 * Runs whole application forms on a recorded console and compares the screen with layouts written
 * out here by hand. For each role the table test presses Enter once per field and rebuilds, from
 * the layout, the full 25 rows expected at each key read. The other tests follow the opening
 * animation through the recorded pauses, or stop a form midway by letting its keys run out and
 * then look at the live screen. The order of the fields in a layout matters, as the k-th field is
 * matched with the k-th of the last key reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/field_masks.h"
#include "forms_test_support.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {

// A screen position or width as an index into the expected rows.
std::size_t at(int n) { return static_cast<std::size_t>(n); }

// Columns and rows count from 1, as on the console; the column is that of the first character.
struct label {
    int column;
    int row;
    std::string text;
};

// The column is that of the opening bracket. The answer takes column + 1 to column + width, and
// the closing bracket stands at column + width + 1.
struct frame_place {
    int column;
    int row;
    int width;
};

struct form_layout {
    role which;
    std::string title;
    int title_column;
    std::vector<label> labels;
    std::vector<frame_place> fields;  // in editing order
};

// Shared by five of the six roles. Each of these labels ends right before the frame of its field:
// "Handle:" fills columns 1 to 7 and its field begins at 8. A changed label text therefore moves
// the field in personal_fields too.
const std::vector<label> personal_left = {
    {1, 5, "Handle:"},       {1, 6, "Real Name:"},    {40, 5, "Address:"}, {40, 6, "Line 2 :"}, {40, 7, "Line 3 :"},
    {1, 7, "Voice Number:"}, {1, 8, "Data  Number:"}, {1, 9, "Birthday:"}, {40, 9, "Sex:"},     {1, 10, "Modem Speed:"},
};

// clang-format off
const std::vector<label> reference_labels = {
    {1, 13, "User References"}, {1, 14, "1:"}, {1, 15, "2:"}, {1, 16, "3:"},
    {1, 17, "Board References (Include Phone Numbers)"}, {1, 18, "1:"}, {1, 19, "2:"}, {1, 20, "3:"},
    {1, 21, "Why Should You Be In QuArN:"}, {1, 22, "1:"}, {1, 23, "2:"}, {1, 24, "3:"},
};
// clang-format on

const std::vector<frame_place> personal_fields = {
    {8, 5, 23},  {11, 6, 20}, {48, 5, 30}, {48, 6, 30}, {48, 7, 30},
    {14, 7, 13}, {14, 8, 13}, {10, 9, 8},  {44, 9, 1},  {13, 10, 7},
};

// The last three reach the edge of the screen: 3 + 76 + 1 puts their closing bracket at column 80.
const std::vector<frame_place> reference_fields = {
    {3, 14, 49}, {3, 15, 49}, {3, 16, 49}, {3, 18, 49}, {3, 19, 49}, {3, 20, 49}, {3, 22, 76}, {3, 23, 76}, {3, 24, 76},
};

// The first list is taken by value, so the shared lists stay unchanged for the next role. T is
// deduced from the outer two arguments alone, which lets the middle one be a plain braced list.
template <typename T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& middle, const std::vector<T>& last) {
    first.insert(first.end(), middle.begin(), middle.end());
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

// The titles are compared character by character, so their spelling, capitals and full stops are
// part of what is tested. The lists above must be defined before this table, as it copies them
// while the program starts. The fields a role adds come between the personal and the reference
// fields, which is where the form asks for them.
const std::vector<form_layout> layouts = {
    {role::ansi_artist, "Quarn ANSi Artist Application Generator", 20,
     joined(personal_left, {{1, 11, "Years Modeming:"}, {1, 12, "Can You Do Ansimation:"}}, reference_labels),
     joined(personal_fields, {{16, 11, 2}, {23, 12, 1}}, reference_fields)},
    {role::vga_artist, "Quarn VGA Artist Application Generator.", 20,
     joined(personal_left, {{1, 11, "Years Modeming:"}}, reference_labels),
     joined(personal_fields, {{16, 11, 2}}, reference_fields)},
    {role::coder, "Quarn Coder/Demo Application Generator.", 20,
     joined(personal_left, {{1, 11, "Years Modeming:"}, {1, 12, "What Language Do You Use:"}}, reference_labels),
     joined(personal_fields, {{16, 11, 2}, {27, 12, 20}}, reference_fields)},
    {role::courier, "Quarn Curier Application Generator.", 25,
     joined(personal_left,
            {{1, 11, "Years Modeming:"},
             {1, 12, "How Many U/Ls Can You Make A Week:"},
             {40, 12, "Can You Call LD Boards:"}},
            reference_labels),
     joined(personal_fields, {{16, 11, 2}, {35, 12, 3}, {63, 12, 1}}, reference_fields)},
    {role::musician, "QuArN Musician Application Generator.", 22,
     joined(personal_left,
            {{40, 10, "Years Modeming:"},
             {1, 11, "What Kind Of Music Files Do You Make:"},
             {1, 12, "How Long Does Your Average Song Last:"}},
            reference_labels),
     // clang-format off
     joined(personal_fields, {{55, 10, 2}, {38, 11, 20}, {38, 12, 20}}, reference_fields)},
    {role::distribution_site, "Quarn Dist. Site Application Generator.", 22,
     {{1, 5, "Board Name:"}, {1, 6, "SysOp Handle:"}, {1, 7, "SysOp Name:"}, {1, 8, "City :"},
      {1, 9, "State:"}, {1, 10, "BBS Phone Number:"}, {1, 11, "BBS Software:"},
      {1, 12, "Number Of Nodes:"}, {1, 13, "Hard Drive Size:"}, {1, 14, "List Other Affiliations:"},
      {1, 15, ":"}, {1, 16, ":"}, {1, 17, ":"}},
     {{12, 5, 20}, {14, 6, 20}, {12, 7, 20}, {7, 8, 20}, {7, 9, 2}, {18, 10, 13}, {14, 11, 17},
      {17, 12, 10}, {17, 13, 10}, {2, 15, 49}, {2, 16, 49}, {2, 17, 49}}},
};
// clang-format on

// The screen as text: title and labels, blanks everywhere else.
std::vector<std::string> labelled_screen(const form_layout& layout) {
    // Row 0 is never used, so a screen row is its own index, while a column is one more than its
    // index. Each replacement puts in as many characters as it takes out, which keeps the rows 80
    // long.
    std::vector<std::string> rows(26, std::string(80, ' '));
    rows[1].replace(at(layout.title_column - 1), layout.title.size(), layout.title);
    for (const label& l : layout.labels) rows[at(l.row)].replace(at(l.column - 1), l.text.size(), l.text);
    return rows;
}

// The title's layers: 3 characters dark grey on each side, then 3 light
// grey, the middle white.
int title_colour(int i, int n) {
    // Counts from the nearer end. In a title of 39 characters, place 2 and place 36 are both 2
    // from an edge and dark grey, place 5 is light grey, and place 19 is white.
    const int from_edge = std::min(i, n - 1 - i);
    return from_edge < 3 ? 8 : from_edge < 6 ? 7 : 15;
}

class form_screens : public testing::TestWithParam<form_layout> {};

// Labels first, then each field's frame when its turn comes: the screen at
// every key read of a form filled with Enter.
TEST_P(form_screens, title_labels_and_each_field_frame) {
    const form_layout& layout = GetParam();
    form_state state;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) state.mc.keys.add("\r");
    run_application_form(layout.which, {});
    // A form with fewer fields would leave Enters unread; one with more would throw keys_exhausted
    // in the call above.
    ASSERT_TRUE(state.mc.keys.pending.empty()) << "the form has another number of fields";

    const std::vector<std::string> expected = labelled_screen(layout);
    const std::vector<screen_frame>& frames = state.mc.display.frames;
    // Guards the subtraction below, which is unsigned and would wrap round to a huge index if
    // there were too few frames.
    ASSERT_GE(frames.size(), layout.fields.size());
    // Counted from the end, so that frames recorded before the first field's read do not shift the
    // match.
    const std::size_t first_read = frames.size() - layout.fields.size();
    for (std::size_t k = 0; k < layout.fields.size(); ++k) {
        const screen_frame& frame = frames[first_read + k];
        const frame_place& field = layout.fields[k];
        SCOPED_TRACE("field " + std::to_string(k + 1));
        std::vector<std::string> rows = expected;
        // A phone field confirmed at once keeps its "(", other confirmed
        // fields are gone; the current one is framed.
        for (std::size_t done = 0; done < k; ++done) {
            const frame_place& confirmed = layout.fields[done];
            // The width stands for the kind of field here: in the layouts only phone fields are 13
            // wide and only dates are 8. Another field of either width would be given the wrong
            // expectation. The first place is at column + 1 on the screen, so its index is just
            // the column.
            if (confirmed.width == 13) rows[at(confirmed.row)][at(confirmed.column)] = '(';
        }
        rows[at(field.row)].replace(at(field.column - 1), at(field.width + 2),
                                    "[" + std::string(at(field.width), '\xFA') + "]");
        // Laid over the dots just written, inside the brackets.
        if (field.width == 13) rows[at(field.row)].replace(at(field.column), 13, phone_template);
        if (field.width == 8) rows[at(field.row)].replace(at(field.column), 8, date_template);
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(frame, row), rows[at(row)]) << "row " << row;
        EXPECT_EQ(foreground_at(frame, field.column, field.row), 8);
        EXPECT_EQ(foreground_at(frame, field.column + field.width + 1, field.row), 8);
        // A phone field opens behind its "(", one place further than the others.
        EXPECT_EQ(frame.cursor_column, field.column + (field.width == 13 ? 2 : 1));
        EXPECT_EQ(frame.cursor_row, field.row);
        EXPECT_TRUE(frame.cursor_visible);
    }

    // Colours of title and labels are checked once, at the first field; their text was compared at
    // each read above.
    const screen_frame& frame = frames[first_read];
    const int n = static_cast<int>(layout.title.size());
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(foreground_at(frame, layout.title_column + i, 1), title_colour(i, n)) << "title " << i;
    // The expected colour comes from the program's own band_colour, so this shows that each label
    // is graded over its own length with label_bands, not that the grading itself is right. The
    // next test has fixed numbers for that.
    for (const label& l : layout.labels) {
        const int length = static_cast<int>(l.text.size());
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(foreground_at(frame, l.column + i, l.row), static_cast<int>(band_colour(i, length, label_bands)))
                << l.text << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(run_application_form, form_screens, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<form_layout>& test) {
                             // Keeps the test names unique as long as no role is listed twice.
                             return "role_" + std::to_string(place_of(test.param.which) + 1);
                         });

// The title glows first, the labels slide in after it, all while the cursor
// is hidden; the normal cursor shows only at the first field.
TEST(form_screen, title_then_labels_with_hidden_cursor) {
    form_state state;
    // With no keys queued the form stops at its first read, after the whole opening has played.
    EXPECT_THROW(run_application_form(role::ansi_artist, {}), keys_exhausted);
    const std::vector<recorded_pause>& pauses = state.mc.clock.pauses;
    // 20 + 17 + 14 steps for the three layers of a 39-character title.
    ASSERT_GT(pauses.size(), 51u);
    const std::string title = "Quarn ANSi Artist Application Generator";
    // The first step shows only the middle character, title[19], at column 20 + 19 = 39. It starts
    // dark grey, and by the last step of the third layer, pauses[50], it is white.
    EXPECT_EQ(row_text(pauses[0].frame, 1, 20, 39), std::string(19, ' ') + title[19] + std::string(19, ' '));
    EXPECT_EQ(foreground_at(pauses[0].frame, 39, 1), 8);
    EXPECT_EQ(row_text(pauses[50].frame, 1, 20, 39), title);
    EXPECT_EQ(row_text(pauses[50].frame, 5), std::string(80, ' ')) << "a label before the title";
    EXPECT_EQ(foreground_at(pauses[50].frame, 39, 1), 15);
    for (const recorded_pause& pause : pauses) {
        EXPECT_EQ(pause.duration, std::chrono::milliseconds{10});
        EXPECT_FALSE(pause.frame.cursor_visible);
        // The cells count from 0, so this is row 5, column 8: the opening bracket of the first
        // field.
        EXPECT_EQ(pause.frame.cells[4][7].code, ' ') << "a field frame while labels slide in";
    }
    // "Handle:" slides in first, from its last character: 7 + 1 steps.
    EXPECT_EQ(row_text(pauses[51].frame, 5, 1, 7), std::string(7, ' '));
    // pauses[51 + j] shows the last j characters at the left edge, checked here for j = 0, 1 and
    // 7.
    EXPECT_EQ(row_text(pauses[52].frame, 5, 1, 7), ":      ");
    EXPECT_EQ(row_text(pauses[58].frame, 5, 1, 7), "Handle:");
    const int handle_colours[7] = {15, 15, 11, 11, 3, 3, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(foreground_at(pauses[58].frame, 1 + i, 5), handle_colours[i]);
    EXPECT_TRUE(console.frame.cursor_visible);
}

// A confirmed field shows its answer where the frame was; the next field
// opens empty whatever its buffer holds from an earlier form.
TEST(form_screen, confirmed_answer_replaces_frame) {
    form_state state;
    // Has to follow the form_state, which resets the answers.
    std::snprintf(answers.real_name, sizeof answers.real_name, "Earlier Name");
    state.mc.keys.add("ace\r");
    EXPECT_THROW(run_application_form(role::distribution_site, {}), keys_exhausted);
    // The typed "ace" gets its capital from the field. The 22 cells are the 20 places and the two
    // brackets, now blank.
    EXPECT_EQ(row_text(console.frame, 5, 12, 22), " Ace                  ");
    EXPECT_EQ(foreground_at(console.frame, 13, 5), 15);
    EXPECT_EQ(foreground_at(console.frame, 14, 5), 7);
    EXPECT_EQ(foreground_at(console.frame, 15, 5), 8);
    EXPECT_EQ(row_text(console.frame, 6, 14, 22), "[" + std::string(20, '\xFA') + "]");
    EXPECT_EQ(console.frame.cursor_column, 15);
    EXPECT_EQ(console.frame.cursor_row, 6);
}

// The reason lines are the widest fields, from column 3 to column 80; one
// takes 76 characters and no more.
TEST(form_screen, reason_line_fills_its_row) {
    form_state state;
    // Seventeen Enters pass the ten personal fields, the years and the six references, so the r's
    // begin at the first reason. Of the 80, four find no room.
    state.mc.keys.add(std::string(17, '\r') + std::string(80, 'r'));
    EXPECT_THROW(run_application_form(role::vga_artist, {}), keys_exhausted);
    EXPECT_EQ(row_text(console.frame, 22, 3, 78), "[" + std::string(76, 'r') + "]");
    EXPECT_EQ(row_text(console.frame, 23), "2:" + std::string(78, ' '));
    // 3 + 1 + 76 = 80: behind the last character the cursor stands on the closing bracket.
    EXPECT_EQ(console.frame.cursor_column, 80);
    EXPECT_EQ(console.frame.cursor_row, 22);
    // Reads 77 bytes by count, so that the terminating zero right after the 76 characters is
    // compared as well.
    EXPECT_EQ(std::string(answers.reason_1, 77), std::string(76, 'r') + '\0');
}

}  // namespace
