// A libvterm screen read as a screen_view: the terminal edition's pty and a
// UTF-8 board caller both show what they get through one of these. Every
// row is looked at after every change to it, for was_shown().
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "screen_view.h"

struct vterm_screen_options {
    // Bold shown as the bright colours, as terminals that read ANSI-BBS art
    // are set to.
    bool bold_highbright = false;
    // Whether DEC mode 1049 switches to a second screen, as xterm's does.
    bool alternate_screen = false;
};

// How much of the bytes is whole UTF-8 characters: all but a character cut
// off at the end (a read can end inside one). The libvterm we test with
// loses a character split between two writes and misplaces what follows it,
// which a terminal does not, so the rest of it waits for the next read.
std::size_t utf8_whole_characters(std::string_view bytes);

class vterm_screen : public screen_view {
public:
    // Answers to queries (cursor position reports and the like) go to reply.
    vterm_screen(int columns, int rows, vterm_screen_options options, std::function<void(std::string_view)> reply);
    ~vterm_screen() override;
    vterm_screen(const vterm_screen&) = delete;
    vterm_screen& operator=(const vterm_screen&) = delete;

    // What the terminal is sent.
    void feed(std::string_view bytes);
    void resize(int columns, int rows);

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    char32_t glyph(int column, int row) const override;
    int foreground(int column, int row) const override;
    int background(int column, int row) const override;
    VTermScreenCell cell(int column, int row) const;  // libvterm's own
    int cursor_column() const override { return cursor().col + 1; }
    int cursor_row() const override { return cursor().row + 1; }
    bool cursor_visible() const override { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
    bool alternate_screen_active() const { return alternate_screen_active_; }
    bool alternate_screen_ever_used() const { return alternate_screen_ever_used_; }
    std::string describe_cell(int column, int row) const override;
    std::string screen_dump() const override;
    bool was_shown(std::string_view text) const override;
    // The same for what was shown from a point on: `shown_so_far()` then.
    std::size_t shown_so_far() const { return shown_row_texts.size(); }
    bool was_shown_since(std::size_t point, std::string_view text) const;

protected:
    // The rows of screen_dump(), then where the cursor is (no line end).
    std::string rows_dump() const;
    std::string cursor_summary() const;

private:
    static int on_damage(VTermRect rectangle, void* user);
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
    static void on_reply(const char* bytes, size_t length, void* user);
    VTermPos cursor() const;

    int columns_;
    int rows_;
    VTerm* terminal;
    VTermScreen* screen;
    std::function<void(std::string_view)> reply_;
    std::string cut_character;  // the start of a character the last feed ended inside
    bool cursor_visible_ = true;
    int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool alternate_screen_active_ = false;
    bool alternate_screen_ever_used_ = false;
    std::vector<std::string> latest_row_texts;  // per row, as last looked at
    std::vector<std::string> shown_row_texts;   // every row text there has been
};

// Maps a libvterm colour back to the PC colour number 0..15: an ANSI index
// 0..15 (in ANSI order) or one of the 16 VGA RGB values; -1 for anything
// else, the terminal's default colours included.
int pc_colour(const VTermColor& colour);

// What screen_view reads of a libvterm cell: its character (a blank for an
// empty cell) and its colours as PC colours, reverse video undone.
char32_t cell_glyph(const VTermScreenCell& cell);
int cell_foreground(const VTermScreenCell& cell);
int cell_background(const VTermScreenCell& cell);
