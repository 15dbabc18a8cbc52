// The screen of an ANSI-BBS terminal (SyncTERM, NetRunner, fTelnet and
// their kin) reading a code-page-437 byte stream: every byte from 0x20 up is
// a glyph, colours are SGR 0, 1 (bright foreground), 5, 7, 30-37 and 40-47,
// the cursor moves by CUP, CUU, CUD, CUF and CUB, the screen and lines are
// erased by ED and EL, the cursor is hidden and shown by DEC mode 25, and
// SyncTERM's DOORWAY mode is set and reset by CSI = 255 h / l. Writing the
// last column moves the cursor to the next line at once, as ANSI.SYS does,
// so a glyph written at the bottom right scrolls the screen.
//
// A terminal that answers as a CTerm (SyncTERM) takes ECH and REP as well.
//
// Whatever such a terminal would not understand (another sequence, another
// SGR parameter, a control byte it would show as a glyph or act on) changes
// nothing here and is kept in faults(), as is every scroll, so that a test
// can require a stream that every ANSI-BBS terminal shows the same.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen_view.h"

// How the terminal answers the queries a door sends.
struct bbs_terminal_answers {
    // The reply to device attributes (CSI c); empty: the terminal says
    // nothing, as many ANSI-BBS terminals do.
    std::string device_attributes;
    // Whether it answers a cursor-position request (CSI 6 n).
    bool cursor_position = true;
};

// SyncTERM's reply: "CTerm" in ASCII codes, then its revision.
inline constexpr std::string_view cterm_device_attributes = "\x1b[=67;84;101;114;109;1;316c";

class bbs_screen : public screen_view {
public:
    // Replies to queries go to reply, in the order the queries came.
    bbs_screen(int columns, int rows, bbs_terminal_answers answers, std::function<void(std::string_view)> reply);

    void feed(std::string_view bytes);

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    char32_t glyph(int column, int row) const override;
    int foreground(int column, int row) const override;
    int background(int column, int row) const override;
    int cursor_column() const override { return cursor_column_; }
    int cursor_row() const override { return cursor_row_; }
    bool cursor_visible() const override { return cursor_visible_; }
    std::string describe_cell(int column, int row) const override;
    std::string screen_dump() const override;
    bool was_shown(std::string_view text) const override;

    // The code-page-437 byte of a cell (a blank if nothing was written).
    unsigned char code(int column, int row) const;
    bool doorway_mode() const { return doorway_mode_; }
    bool doorway_mode_ever_set() const { return doorway_mode_ever_set_; }
    int scrolls() const { return scrolls_; }
    // What this terminal did not understand, each with its bytes.
    const std::vector<std::string>& faults() const { return faults_; }
    int device_attribute_queries() const { return device_attribute_queries_; }
    int cursor_position_queries() const { return cursor_position_queries_; }

private:
    struct cell_state {
        unsigned char code = ' ';
        int foreground = 7;  // ANSI colour 0..7
        int background = 0;  // ANSI colour 0..7
        bool bold = false;
        bool blink = false;
        bool reverse = false;
    };
    enum class parse_state { ground, escape, control_sequence };

    void ground_byte(unsigned char byte);
    void control_sequence_end(unsigned char final_byte);
    void select_graphic_rendition(const std::vector<int>& parameters);
    void put_glyph(unsigned char code);
    void line_feed();
    void erase(int first_column, int first_row, int last_column, int last_row);
    void fault(std::string what);
    // Rows are looked at after every change to them, for was_shown().
    void note_row(int row);
    void note_rows();
    cell_state& at(int column, int row);
    const cell_state& at(int column, int row) const;

    int columns_;
    int rows_;
    bbs_terminal_answers answers;
    std::function<void(std::string_view)> reply;
    std::vector<cell_state> cells;
    cell_state pen;  // the attribute of the next glyph (its code unused)
    int cursor_column_ = 1;
    int cursor_row_ = 1;
    int saved_column = 1;
    int saved_row = 1;
    bool cursor_visible_ = true;
    bool autowrap = true;
    unsigned char last_glyph = 0;  // for REP; 0 when no glyph came before
    bool doorway_mode_ = false;
    bool doorway_mode_ever_set_ = false;
    int scrolls_ = 0;
    int device_attribute_queries_ = 0;
    int cursor_position_queries_ = 0;
    std::vector<std::string> faults_;

    parse_state state = parse_state::ground;
    std::string sequence;  // the control sequence so far, from its ESC

    std::vector<std::string> latest_row_codes;  // per row, as last looked at
    std::vector<std::string> shown_row_codes;   // every row there has been
};
