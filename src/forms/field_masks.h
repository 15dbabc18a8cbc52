// The masks of the telephone and date fields: the template a masked answer
// starts from before every menu, and the separators the field editor places
// while digits are typed.
#pragma once

// Each with its terminating zero; 0xFA, the middle dot, marks a place not yet
// typed.
inline constexpr char phone_template[14] = "(\xFA\xFA\xFA)\xFA\xFA\xFA-\xFA\xFA\xFA\xFA";
inline constexpr char date_template[9] = "\xFA\xFA/\xFA\xFA/\xFA\xFA";

// When the editor places a separator: in front of the digit typed at the
// separator's own place, or behind the digit typed just before it.
enum class separator_placing { before_digit, after_digit };

struct mask_separator {
    int index;  // its place in the answer buffer, 0-based
    char character;
    separator_placing placing;
};

// In the order the editor tests them; a key places at most one.
inline constexpr mask_separator phone_separators[] = {
    {0, '(', separator_placing::before_digit},  // before the first digit
    {4, ')', separator_placing::after_digit},   // after the third
    {8, '-', separator_placing::after_digit},   // after the sixth
};

inline constexpr mask_separator date_separators[] = {
    {2, '/', separator_placing::before_digit},  // before the third digit
    {5, '/', separator_placing::before_digit},  // before the fifth
};
