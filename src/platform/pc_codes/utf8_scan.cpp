#include "platform/pc_codes/utf8_scan.h"

utf8_scan scan_utf8(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {utf8_state::incomplete, 0, 0};
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) return {utf8_state::complete, 1, lead};
    std::size_t length = 0;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
    } else {
        return {utf8_state::invalid, 1, 0};  // a stray continuation byte, or a lead byte of no shortest form
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {utf8_state::incomplete, 0, 0};
        const std::uint8_t next = bytes[i];
        // The second byte's range also rules out overlong forms, surrogates
        // and characters past U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;
        if (i == 1 && lead == 0xE0) low = 0xA0;
        if (i == 1 && lead == 0xED) high = 0x9F;
        if (i == 1 && lead == 0xF0) low = 0x90;
        if (i == 1 && lead == 0xF4) high = 0x8F;
        if (next < low || next > high) return {utf8_state::invalid, i, 0};
        character = (character << 6) | (next & 0x3F);
    }
    return {utf8_state::complete, length, character};
}
