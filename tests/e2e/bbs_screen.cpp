/*
 * Plays the caller's ANSI terminal for the tests: it turns a stream of bytes into a grid of cells
 * that can be asked for glyphs and colours. feed takes the bytes one by one through three states;
 * plain bytes go to ground_byte, and a finished control sequence goes to control_sequence_end.
 * Both draw with the shared pen and cursor, and changed rows pass through note_row, whose history
 * was_shown searches. Input that is not understood is recorded as a fault and parsing goes on.
 * Columns and rows count from 1.
 */
#include "bbs_screen.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "cp437_glyphs.h"

namespace {
constexpr unsigned char escape = 0x1B;
constexpr std::size_t most_faults_kept = 200;
constexpr int tab_width = 8;
constexpr int bright = 8;  // added to a colour by SGR 1

// PC colour number of each ANSI colour 0..7 (black red green yellow blue
// magenta cyan white).
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Makes raw bytes readable in a fault message: the escape byte becomes ESC and other bytes outside
// printable ASCII become hex, so a bell shows as <07> and the byte C4 as <C4>.
std::string printable(std::string_view bytes) {
    std::string shown;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value == escape) {
            shown += "ESC";
        } else if (value < 0x20 || value >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "<%02X>", value);
            shown += code;
        } else {
            shown += byte;
        }
    }
    return shown;
}

// The numeric parameters of a control sequence's parameter bytes; an empty
// parameter is 0. False if they hold anything but digits and semicolons.
bool parse_parameters(std::string_view text, std::vector<int>& parameters) {
    // Starts with one zero, so the list is not empty even for an empty text and the caller may use
    // front(). ";5" gives 0 and 5.
    parameters.assign(1, 0);
    for (const char byte : text) {
        if (byte == ';') {
            parameters.push_back(0);
        } else if (byte >= '0' && byte <= '9') {
            // Capped after each digit, so a long run of digits cannot overflow the int.
            parameters.back() = std::min(parameters.back() * 10 + (byte - '0'), 9999);
        } else {
            return false;
        }
    }
    return true;
}

// A cursor movement or position of 0, or one left out, counts as 1: ESC[A moves up one row.
int at_least_one(int count) { return count < 1 ? 1 : count; }

// The code-page-437 codes of a UTF-8 text, as a row holds them; nothing if
// a character of it has no glyph there.
std::optional<std::string> cp437_of_utf8(std::string_view text) {
    // Made once, by turning the codes 0x20 to 0xFF into UTF-8. If two codes gave the same
    // character, emplace would keep the lower one.
    static const std::unordered_map<std::string, char> codes = [] {
        std::unordered_map<std::string, char> made;
        for (int code = 0x20; code <= 0xFF; ++code)
            made.emplace(utf8_from_unicode(unicode_from_cp437(code)), static_cast<char>(code));
        return made;
    }();
    std::string result;
    while (!text.empty()) {
        // UTF-8 is a prefix code: the first length that names a glyph is
        // the character's.
        std::size_t length = 1;
        auto found = codes.end();
        // Tries one byte, then two, up to four. The horizontal line is three bytes in UTF-8, so
        // the first two tries find nothing and the third gives code 0xC4.
        for (; length <= 4 && length <= text.size(); ++length) {
            found = codes.find(std::string(text.substr(0, length)));
            if (found != codes.end()) break;
        }
        if (found == codes.end()) return std::nullopt;
        result += found->second;
        text.remove_prefix(length);
    }
    return result;
}
}  // namespace

// The cells start with the same default that SGR 0 gives the pen. The latest row codes start as
// empty strings, so the first note of a row is recorded even if the row is blank. send_reply is
// called only for queries that terminal_answers answers, and must be callable if there are any.
bbs_screen::bbs_screen(int columns, int rows, bbs_terminal_answers terminal_answers,
                       std::function<void(std::string_view)> send_reply)
    : columns_(columns),
      rows_(rows),
      answers(std::move(terminal_answers)),
      reply(std::move(send_reply)),
      cells(static_cast<std::size_t>(columns * rows)),
      latest_row_codes(static_cast<std::size_t>(rows)) {}

// The cells lie row after row: on 80 columns, column 3 of row 2 is index 82. Nothing is checked
// here, so callers must keep to 1..columns_ and 1..rows_.
bbs_screen::cell_state& bbs_screen::at(int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

const bbs_screen::cell_state& bbs_screen::at(int column, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

// Keeps the first faults and drops those past the limit, so a stream gone wrong cannot fill the
// list without end.
void bbs_screen::fault(std::string what) {
    if (faults_.size() < most_faults_kept) faults_.push_back(std::move(what));
}

// The state and the sequence so far are members, so a sequence may be split over several calls.
void bbs_screen::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        switch (state) {
        case parse_state::ground:
            ground_byte(value);
            break;
        case parse_state::escape:
            sequence += byte;
            // The sequence already holds the escape byte, so a size of 2 means that the bracket
            // comes right after it. After an intermediate byte a bracket is only a final byte.
            if (value == '[' && sequence.size() == 2) {
                state = parse_state::control_sequence;
            } else if (value >= 0x20 && value <= 0x2F) {
                // an intermediate byte: the sequence goes on to its final byte
            } else {
                // Escape sequences other than ESC [ end here as faults: ESC ( B goes on past the
                // parenthesis and is reported whole at the B.
                fault("escape sequence " + printable(sequence));
                state = parse_state::ground;
            }
            break;
        case parse_state::control_sequence:
            sequence += byte;
            if (value >= 0x40 && value <= 0x7E) {
                control_sequence_end(value);
                // A byte that cannot belong to a control sequence ends it. That byte is shown in
                // the fault and is not handled again as a ground byte.
                state = parse_state::ground;
            } else if (value < 0x20 || value > 0x7E) {
                fault("broken control sequence " + printable(sequence));
                state = parse_state::ground;
            }
            break;
        }
    }
}

void bbs_screen::ground_byte(unsigned char byte) {
    switch (byte) {
    case escape:
        sequence.assign(1, static_cast<char>(byte));
        state = parse_state::escape;
        return;
    case '\r':
        cursor_column_ = 1;
        return;
    case '\n':
        line_feed();
        return;
    case '\b':
        cursor_column_ = std::max(1, cursor_column_ - 1);
        return;
    case '\t':
        // Goes to the next of the columns 9, 17, 25 and so on: from 1 or 8 to 9, from 9 to 17. On
        // 80 columns, a tab from column 73 on stops at 80.
        cursor_column_ = std::min(columns_, ((cursor_column_ - 1) / tab_width + 1) * tab_width + 1);
        return;
    case 0x00:  // padding, and the NUL of a telnet CR NUL
    case 0x07:  // the bell
        return;
    default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
        // Terminals differ here: some show the code page's glyph, some act
        // on the control, some drop it.
        fault("control byte " + printable(std::string_view(reinterpret_cast<const char*>(&byte), 1)));
        return;
    }
    put_glyph(byte);
}

void bbs_screen::put_glyph(unsigned char code) {
    cell_state& cell = at(cursor_column_, cursor_row_);
    // The pen supplies the colours and flags; its own code is overwritten on the next line.
    cell = pen;
    cell.code = code;
    last_glyph = code;
    // Must come before the wrap, which may change cursor_row_ or scroll the row away.
    note_row(cursor_row_);
    if (cursor_column_ < columns_) {
        // The wrap happens at once, not at the next glyph, so a glyph in the last column of the
        // last row scrolls the screen. With autowrap off the cursor stays there and the next glyph
        // replaces this one.
        ++cursor_column_;
    } else if (autowrap) {
        cursor_column_ = 1;
        line_feed();
    }
}

void bbs_screen::line_feed() {
    if (cursor_row_ < rows_) {
        ++cursor_row_;
        return;
    }
    // A scroll is counted and also recorded as a fault. The column stays as it is; put_glyph sets
    // it to 1 itself when it wraps.
    ++scrolls_;
    fault("the screen scrolled");
    std::move(cells.begin() + columns_, cells.end(), cells.begin());
    // The new bottom row takes the pen's current colours, not plain black.
    cell_state blank = pen;
    blank.code = ' ';
    std::fill(cells.end() - columns_, cells.end(), blank);
    note_rows();
}

// Clears from the first cell to the last in reading order, not as a rectangle. From column 10 of
// row 3 to the end of an 80 by 25 screen, this is columns 10 to 80 of row 3 and the whole of rows
// 4 to 25. The blanks take the pen's colours, and the cursor does not move.
void bbs_screen::erase(int first_column, int first_row, int last_column, int last_row) {
    cell_state blank = pen;
    blank.code = ' ';
    for (int row = first_row; row <= last_row; ++row) {
        const int from = row == first_row ? first_column : 1;
        const int to = row == last_row ? last_column : columns_;
        for (int column = from; column <= to; ++column) at(column, row) = blank;
        note_row(row);
    }
}

void bbs_screen::control_sequence_end(unsigned char final_byte) {
    // REP repeats the glyph right before it, not one before another sequence.
    const unsigned char repeated = last_glyph;
    // Cleared for any control sequence, understood or not. A repeat sets it again through
    // put_glyph, so a second repeat right after the first still works.
    last_glyph = 0;
    // ESC [ , an optional private marker, parameters, the final byte.
    std::string_view body(sequence);
    body.remove_prefix(2);
    body.remove_suffix(1);
    char marker = 0;
    // Only one marker is taken off. A second one, or an intermediate byte before the final one,
    // fails in parse_parameters and becomes a fault.
    if (!body.empty() && (body.front() == '?' || body.front() == '=' || body.front() == '<' || body.front() == '>')) {
        marker = body.front();
        body.remove_prefix(1);
    }
    std::vector<int> parameters;
    if (!parse_parameters(body, parameters)) {
        fault("control sequence " + printable(sequence));
        return;
    }
    const int first = parameters.front();
    const bool one_parameter = parameters.size() == 1;

    if (marker == '?' && (final_byte == 'h' || final_byte == 'l') && one_parameter) {
        const bool set = final_byte == 'h';
        if (first == 25) {
            cursor_visible_ = set;
            return;
        }
        if (first == 7) {
            autowrap = set;
            return;
        }
    }
    if (marker == '=' && (final_byte == 'h' || final_byte == 'l') && one_parameter && first == 255) {
        doorway_mode_ = final_byte == 'h';
        // Stays set after the mode is switched off, so a test can tell that it was used at all.
        if (doorway_mode_) doorway_mode_ever_set_ = true;
        return;
    }
    if (marker != 0) {
        fault("control sequence " + printable(sequence));
        return;
    }
    // A case that understands its sequence returns; a break leads to the fault after the switch.
    switch (final_byte) {
    case 'H':
    case 'f': {
        // The row comes first, and a missing part is 1: ESC[;5H goes to column 5 of row 1.
        // Positions past the edge are pulled back to it.
        const int row = at_least_one(first);
        const int column = parameters.size() > 1 ? at_least_one(parameters[1]) : 1;
        cursor_row_ = std::min(row, rows_);
        cursor_column_ = std::min(column, columns_);
        return;
    }
    // The four movements stop at the screen's edges; unlike a line feed, moving down does not
    // scroll.
    case 'A':
        cursor_row_ = std::max(1, cursor_row_ - at_least_one(first));
        return;
    case 'B':
        cursor_row_ = std::min(rows_, cursor_row_ + at_least_one(first));
        return;
    case 'C':
        cursor_column_ = std::min(columns_, cursor_column_ + at_least_one(first));
        return;
    case 'D':
        cursor_column_ = std::max(1, cursor_column_ - at_least_one(first));
        return;
    case 'J':
        if (first == 2) {
            erase(1, 1, columns_, rows_);
            cursor_column_ = 1;  // as ANSI.SYS does
            cursor_row_ = 1;
        } else if (first == 0) {
            erase(cursor_column_, cursor_row_, columns_, rows_);
        } else if (first == 1) {
            erase(1, 1, cursor_column_, cursor_row_);
        } else {
            break;
        }
        return;
    case 'K':
        if (first == 0) {
            erase(cursor_column_, cursor_row_, columns_, cursor_row_);
        } else if (first == 1) {
            erase(1, cursor_row_, cursor_column_, cursor_row_);
        } else if (first == 2) {
            erase(1, cursor_row_, columns_, cursor_row_);
        } else {
            break;
        }
        return;
    case 'm':
        select_graphic_rendition(parameters);
        return;
    case 'X':
        // Erasing and repeating characters are accepted only if the screen answers with
        // cterm_device_attributes; for another terminal they are faults. The erased stretch ends
        // at the row's edge: five cells from column 78 of 80 clear 78 to 80.
        if (answers.device_attributes == cterm_device_attributes && one_parameter) {
            erase(cursor_column_, cursor_row_, std::min(columns_, cursor_column_ + at_least_one(first) - 1),
                  cursor_row_);
            return;
        }
        break;
    case 'b':
        if (answers.device_attributes == cterm_device_attributes && one_parameter && repeated != 0) {
            // Goes through put_glyph, so repeated glyphs wrap, scroll and enter the row history as
            // if they had been sent one by one.
            for (int count = at_least_one(first); count > 0; --count) put_glyph(repeated);
            return;
        }
        break;
    // One position is kept, without the colours; a second save replaces the first.
    case 's':
        saved_column = cursor_column_;
        saved_row = cursor_row_;
        return;
    case 'u':
        cursor_column_ = saved_column;
        cursor_row_ = saved_row;
        return;
    case 'n':
        if (first == 6 && one_parameter) {
            // Counted even when no answer is sent, so a test can see that the program asked. With
            // the cursor at column 10 of row 5 the reply is ESC[5;10R.
            ++cursor_position_queries_;
            if (answers.cursor_position) {
                reply("\x1b[" + std::to_string(cursor_row_) + ";" + std::to_string(cursor_column_) + "R");
            }
            return;
        }
        break;
    case 'c':
        if (first == 0 && one_parameter) {
            ++device_attribute_queries_;
            if (!answers.device_attributes.empty()) reply(answers.device_attributes);
            return;
        }
        break;
    default:
        break;
    }
    fault("control sequence " + printable(sequence));
}

// Applies the parameters from left to right to the pen, which affects later cells only. 0;1;33
// resets it, then sets bold and ANSI colour 3, which foreground() reports as 6 + 8 = 14. ESC[m
// arrives as a single 0 and resets the pen.
void bbs_screen::select_graphic_rendition(const std::vector<int>& parameters) {
    for (const int parameter : parameters) {
        if (parameter == 0) {
            pen = cell_state{};
        } else if (parameter == 1) {
            pen.bold = true;
        } else if (parameter == 5) {
            pen.blink = true;
        } else if (parameter == 7) {
            pen.reverse = true;
        } else if (parameter >= 30 && parameter <= 37) {
            pen.foreground = parameter - 30;
        } else if (parameter >= 40 && parameter <= 47) {
            pen.background = parameter - 40;
        } else {
            // The parameters after an unknown one may be its arguments.
            fault("SGR parameter " + std::to_string(parameter) + " in " + printable(sequence));
            // The parameters before the unknown one stay in force.
            return;
        }
    }
}

// A row is kept as its codes: it is looked at after every glyph written to
// it, and its text is wanted only where a test asks.
void bbs_screen::note_row(int row) {
    std::string codes(static_cast<std::size_t>(columns_), ' ');
    for (int column = 1; column <= columns_; ++column)
        codes[static_cast<std::size_t>(column - 1)] = static_cast<char>(at(column, row).code);
    std::string& latest = latest_row_codes[static_cast<std::size_t>(row - 1)];
    // Only a change of codes makes a new entry; a change of colour alone does not. A row that
    // returns to an earlier text is recorded again.
    if (codes == latest) return;
    latest = codes;
    shown_row_codes.push_back(std::move(codes));
}

void bbs_screen::note_rows() {
    for (int row = 1; row <= rows_; ++row) note_row(row);
}

// Tells whether the text stood within one row at some moment, even if it was overwritten since. It
// does not find text that runs over a row's end. Text with a character outside the code page gives
// false.
bool bbs_screen::was_shown(std::string_view text) const {
    const std::optional<std::string> codes = cp437_of_utf8(text);
    if (!codes) return false;
    return std::any_of(shown_row_codes.begin(), shown_row_codes.end(),
                       [&codes](const std::string& row) { return row.find(*codes) != std::string::npos; });
}

unsigned char bbs_screen::code(int column, int row) const { return at(column, row).code; }

char32_t bbs_screen::glyph(int column, int row) const { return unicode_from_cp437(at(column, row).code); }

// Gives PC colour numbers as seen, with reverse applied. Bold adds 8 to the foreground only: bold
// ANSI blue is 1 + 8 = 9, but reversed it becomes the background as plain 1.
int bbs_screen::foreground(int column, int row) const {
    const cell_state& cell = at(column, row);
    const int shown = pc_of_ansi[cell.foreground] + (cell.bold ? bright : 0);
    return cell.reverse ? pc_of_ansi[cell.background] : shown;
}

int bbs_screen::background(int column, int row) const {
    const cell_state& cell = at(column, row);
    return cell.reverse ? pc_of_ansi[cell.foreground] : pc_of_ansi[cell.background];
}

std::string bbs_screen::describe_cell(int column, int row) const {
    const cell_state& cell = at(column, row);
    char text[96];
    std::snprintf(text, sizeof text, "column %d, row %d: 0x%02X '%s' fg %d, bg %d%s%s", column, row, cell.code,
                  utf8_from_unicode(glyph(column, row)).c_str(), foreground(column, row), background(column, row),
                  cell.bold ? ", bold" : "", cell.blink ? ", blink" : "");
    return text;
}

// The faults follow the picture, so a failed screen check also shows which input was not
// understood.
std::string bbs_screen::screen_dump() const {
    std::ostringstream dump;
    for (int row = 1; row <= rows_; ++row) {
        dump << (row < 10 ? " " : "") << row << "|" << row_text(row) << "|\n";
    }
    dump << "cursor at column " << cursor_column_ << ", row " << cursor_row_
         << (cursor_visible_ ? ", visible" : ", hidden") << (doorway_mode_ ? "; DOORWAY mode" : "") << "\n";
    for (const std::string& found : faults_) dump << "not understood: " << found << "\n";
    return dump.str();
}
