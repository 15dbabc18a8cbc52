// The screen of a board caller whose terminal reads UTF-8 (telnet or ssh
// from a modern terminal emulator): libvterm in UTF-8 mode, which answers
// the cursor-position and device-attributes queries as such terminals do
// (not as a CTerm), and shows bold as the bright colours, as terminals
// that read ANSI-BBS art are set to.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "screen_view.h"

class utf8_caller_screen : public screen_view {
public:
    utf8_caller_screen(int columns, int rows, std::function<void(std::string_view)> reply);
    ~utf8_caller_screen() override;
    utf8_caller_screen(const utf8_caller_screen&) = delete;
    utf8_caller_screen& operator=(const utf8_caller_screen&) = delete;

    // The door's data (telnet taken out).
    void feed(std::string_view bytes);

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    char32_t glyph(int column, int row) const override;
    int foreground(int column, int row) const override;
    int background(int column, int row) const override;
    int cursor_column() const override { return cursor().col + 1; }
    int cursor_row() const override { return cursor().row + 1; }
    bool cursor_visible() const override { return cursor_visible_; }
    std::string describe_cell(int column, int row) const override;
    std::string screen_dump() const override;
    bool was_shown(std::string_view text) const override;

private:
    static int on_damage(VTermRect rectangle, void* user);
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
    static void on_reply(const char* bytes, size_t length, void* user);
    VTermScreenCell cell(int column, int row) const;
    VTermPos cursor() const;

    int columns_;
    int rows_;
    VTerm* terminal;
    VTermScreen* screen;
    std::function<void(std::string_view)> reply_;
    bool cursor_visible_ = true;
    std::vector<std::string> latest_row_texts;
    std::vector<std::string> shown_row_texts;
};
