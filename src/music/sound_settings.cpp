#include "music/sound_settings.h"

#include <cstring>

#include "platform/pc_codes/ascii.h"

namespace {
// The letters of the BLASTER settings and the base of their numbers.
struct blaster_letter {
    char letter;
    int base;
};
const blaster_letter blaster_letters[] = {
    {'A', 16},  // port address of the card
    {'P', 16},  // port of the MIDI interface
    {'M', 16},  // port of the mixer
    {'E', 16},  // port of the wave-table synthesizer
    {'I', 10},  // interrupt line
    {'D', 10},  // 8-bit DMA channel
    {'H', 10},  // 16-bit DMA channel
    {'T', 10},  // card type
};
constexpr unsigned long largest_setting = 0xFFFF;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_alphanumeric(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

int digit_value(char c) {
    const char u = ascii_upper(c);
    if (is_ascii_digit(c)) return c - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 99;
}

int base_of(char letter) {
    for (const blaster_letter& entry : blaster_letters)
        if (entry.letter == ascii_upper(letter)) return entry.base;
    return 0;
}

// One setting from start to end: its letter and a number in its base.
bool blaster_setting_valid(const char* start, const char* end) {
    const int base = base_of(*start);
    if (base == 0 || end - start < 2) return false;
    unsigned long value = 0;
    for (const char* c = start + 1; c < end; ++c) {
        const int digit = digit_value(*c);
        if (digit >= base) return false;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        if (value > largest_setting) return false;
    }
    return true;
}

// Calls check on every blank-separated word; false at the first it refuses.
template <typename check_word>
bool all_words(const char* text, check_word check) {
    const char* at = text;
    while (*at != '\0') {
        if (is_blank(*at)) {
            ++at;
            continue;
        }
        const char* end = at;
        while (*end != '\0' && !is_blank(*end)) ++end;
        if (!check(at, end)) return false;
        at = end;
    }
    return true;
}
}  // namespace

bool blaster_text_valid(const char* text) {
    bool has_address = false;
    const bool well_formed = all_words(text, [&](const char* start, const char* end) {
        if (ascii_upper(*start) == 'A') has_address = true;
        return blaster_setting_valid(start, end);
    });
    return well_formed && has_address;
}

bool midi_text_valid(const char* text) {
    return all_words(text, [](const char* start, const char* end) {
        const char* colon = static_cast<const char*>(std::memchr(start, ':', static_cast<std::size_t>(end - start)));
        if (colon == nullptr || colon == start || colon + 1 == end) return false;
        for (const char* c = start; c < end; ++c)
            if (c != colon && !is_alphanumeric(*c)) return false;
        return true;
    });
}
