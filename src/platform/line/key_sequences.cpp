#include "platform/line/key_sequences.h"

namespace {

// Every sequence, without the leading ESC. Sequences of the form
// "[1;<m>A", "O<m>P", "[<n>;<m>~" (xterm's modifier parameter) and
// "[<n>$", "[<n>^", "[<n>@" (rxvt's Shift, Ctrl, Ctrl+Shift endings) are
// looked up by their plain form below, "[A", "OP", "[<n>~", with the
// modifier added; ESC before a whole sequence adds Alt.
// ESC [25~ to ESC [34~ have two readings, chosen by the terminal's family.
constexpr key_sequence_row sequences[] = {
    {"[A", pc_key::up, 0},          // ESC [A    xterm and nearly all: Up
    {"[B", pc_key::down, 0},        // ESC [B    xterm and nearly all: Down
    {"[C", pc_key::right, 0},       // ESC [C    xterm and nearly all: Right
    {"[D", pc_key::left, 0},        // ESC [D    xterm and nearly all: Left
    {"[H", pc_key::home, 0},        // ESC [H    xterm: Home
    {"[F", pc_key::end, 0},         // ESC [F    xterm: End
    {"[E", pc_key::begin, 0},       // ESC [E    xterm: keypad 5
    {"[G", pc_key::begin, 0},       // ESC [G    Linux console: keypad 5
    {"OA", pc_key::up, 0},          // ESC OA    application cursor mode: Up
    {"OB", pc_key::down, 0},        // ESC OB    application cursor mode: Down
    {"OC", pc_key::right, 0},       // ESC OC    application cursor mode: Right
    {"OD", pc_key::left, 0},        // ESC OD    application cursor mode: Left
    {"OH", pc_key::home, 0},        // ESC OH    application cursor mode: Home
    {"OF", pc_key::end, 0},         // ESC OF    application cursor mode: End
    {"OE", pc_key::begin, 0},       // ESC OE    application cursor mode: keypad 5
    {"OP", pc_key::f1, 0},          // ESC OP    xterm: F1
    {"OQ", pc_key::f2, 0},          // ESC OQ    xterm: F2
    {"OR", pc_key::f3, 0},          // ESC OR    xterm: F3
    {"OS", pc_key::f4, 0},          // ESC OS    xterm: F4
    {"[P", pc_key::f1, 0},          // ESC [P    xterm: F1, seen only modified (ESC [1;2P Shift+F1)
    {"[Q", pc_key::f2, 0},          // ESC [Q    xterm: F2, seen only modified (ESC [1;2Q Shift+F2)
    {"[R", pc_key::f3, 0},          // ESC [R    xterm: F3, seen only modified (ESC [1;5R Ctrl+F3)
    {"[S", pc_key::f4, 0},          // ESC [S    xterm: F4, seen only modified (ESC [1;3S Alt+F4)
    {"[1~", pc_key::home, 0},       // ESC [1~   tmux, screen, Linux console: Home
    {"[4~", pc_key::end, 0},        // ESC [4~   tmux, screen, Linux console: End
    {"[7~", pc_key::home, 0},       // ESC [7~   rxvt: Home
    {"[8~", pc_key::end, 0},        // ESC [8~   rxvt: End
    {"[2~", pc_key::insert, 0},     // ESC [2~   all: Insert (rxvt Shift+Insert ESC [2$)
    {"[3~", pc_key::del, 0},        // ESC [3~   all: Delete
    {"[5~", pc_key::page_up, 0},    // ESC [5~   all: Page Up
    {"[6~", pc_key::page_down, 0},  // ESC [6~   all: Page Down
    {"[11~", pc_key::f1, 0},        // ESC [11~  rxvt, VT220 style: F1 (rxvt Ctrl+F1 ESC [11^)
    {"[12~", pc_key::f2, 0},        // ESC [12~  rxvt, VT220 style: F2
    {"[13~", pc_key::f3, 0},        // ESC [13~  rxvt, VT220 style: F3
    {"[14~", pc_key::f4, 0},        // ESC [14~  rxvt, VT220 style: F4
    {"[15~", pc_key::f5, 0},        // ESC [15~  xterm, rxvt: F5 (xterm Ctrl+F5 ESC [15;5~)
    {"[17~", pc_key::f6, 0},        // ESC [17~  all: F6
    {"[18~", pc_key::f7, 0},        // ESC [18~  all: F7
    {"[19~", pc_key::f8, 0},        // ESC [19~  all: F8
    {"[20~", pc_key::f9, 0},        // ESC [20~  all: F9
    {"[21~", pc_key::f10, 0},       // ESC [21~  all: F10
    {"[23~", pc_key::f11, 0},       // ESC [23~  all: F11 (rxvt Shift+F11 ESC [23$)
    {"[24~", pc_key::f12, 0},       // ESC [24~  all: F12 (rxvt Shift+F12 ESC [24$)
    {"[[A", pc_key::f1, 0},         // ESC [[A   Linux console: F1
    {"[[B", pc_key::f2, 0},         // ESC [[B   Linux console: F2
    {"[[C", pc_key::f3, 0},         // ESC [[C   Linux console: F3
    {"[[D", pc_key::f4, 0},         // ESC [[D   Linux console: F4
    {"[[E", pc_key::f5, 0},         // ESC [[E   Linux console: F5
    {"[25~", pc_key::f1, key_shift, row_family::standard_only},  // ESC [25~  Linux console: Shift+F1 (its F13)
    {"[26~", pc_key::f2, key_shift, row_family::standard_only},  // ESC [26~  Linux console: Shift+F2 (its F14)
    {"[28~", pc_key::f3, key_shift, row_family::standard_only},  // ESC [28~  Linux console: Shift+F3 (its F15)
    {"[29~", pc_key::f4, key_shift, row_family::standard_only},  // ESC [29~  Linux console: Shift+F4 (its F16)
    {"[31~", pc_key::f5, key_shift, row_family::standard_only},  // ESC [31~  Linux console: Shift+F5 (its F17)
    {"[32~", pc_key::f6, key_shift, row_family::standard_only},  // ESC [32~  Linux console: Shift+F6 (its F18)
    {"[33~", pc_key::f7, key_shift, row_family::standard_only},  // ESC [33~  Linux console: Shift+F7 (its F19)
    {"[34~", pc_key::f8, key_shift, row_family::standard_only},  // ESC [34~  Linux console: Shift+F8 (its F20)
    {"[25~", pc_key::f3, key_shift, row_family::rxvt_only},      // ESC [25~  rxvt: Shift+F3
    {"[26~", pc_key::f4, key_shift, row_family::rxvt_only},      // ESC [26~  rxvt: Shift+F4
    {"[28~", pc_key::f5, key_shift, row_family::rxvt_only},      // ESC [28~  rxvt: Shift+F5
    {"[29~", pc_key::f6, key_shift, row_family::rxvt_only},      // ESC [29~  rxvt: Shift+F6
    {"[31~", pc_key::f7, key_shift, row_family::rxvt_only},      // ESC [31~  rxvt: Shift+F7
    {"[32~", pc_key::f8, key_shift, row_family::rxvt_only},      // ESC [32~  rxvt: Shift+F8
    {"[33~", pc_key::f9, key_shift, row_family::rxvt_only},      // ESC [33~  rxvt: Shift+F9
    {"[34~", pc_key::f10, key_shift, row_family::rxvt_only},     // ESC [34~  rxvt: Shift+F10
    {"[a", pc_key::up, key_shift},                               // ESC [a    rxvt: Shift+Up
    {"[b", pc_key::down, key_shift},                             // ESC [b    rxvt: Shift+Down
    {"[c", pc_key::right, key_shift},                            // ESC [c    rxvt: Shift+Right
    {"[d", pc_key::left, key_shift},                             // ESC [d    rxvt: Shift+Left
    {"Oa", pc_key::up, key_ctrl},                                // ESC Oa    rxvt: Ctrl+Up
    {"Ob", pc_key::down, key_ctrl},                              // ESC Ob    rxvt: Ctrl+Down
    {"Oc", pc_key::right, key_ctrl},                             // ESC Oc    rxvt: Ctrl+Right
    {"Od", pc_key::left, key_ctrl},                              // ESC Od    rxvt: Ctrl+Left
    {"[Z", pc_key::shift_tab, 0},                                // ESC [Z    all: Shift+Tab
};

bool holds_for(row_family rows, key_family family) {
    switch (rows) {
    case row_family::every:
        return true;
    case row_family::standard_only:
        return family == key_family::standard;
    case row_family::rxvt_only:
        return family == key_family::rxvt;
    }
    return false;
}
}  // namespace

const key_sequence_row* find_key_sequence(std::string_view bytes, key_family family) {
    for (const key_sequence_row& row : sequences) {
        if (row.bytes == bytes && holds_for(row.family, family)) return &row;
    }
    return nullptr;
}
