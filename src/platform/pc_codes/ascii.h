// The ASCII letters and digits of code page 437, whatever the locale says:
// the only codes the program gives a case or a numeric value.
#pragma once

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_letter(int c) { return is_ascii_upper(c) || is_ascii_lower(c); }

// The capital of a lowercase letter, the small letter of a capital; every
// other code as it is.
template <typename code>
constexpr code ascii_upper(code c) {
    return is_ascii_lower(c) ? static_cast<code>(c - 'a' + 'A') : c;
}

template <typename code>
constexpr code ascii_lower(code c) {
    return is_ascii_upper(c) ? static_cast<code>(c - 'A' + 'a') : c;
}
