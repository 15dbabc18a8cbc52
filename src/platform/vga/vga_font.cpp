/*
 * Turns the bytes of a console font file into the fixed glyph array that the renderer indexes by
 * character code. read_header reduces either header format to one glyph_table, and read_vga_font
 * checks that table against the fixed glyph size and the file's length before it copies all glyphs
 * at once. The font is written only after the last check, so a false return leaves it as it was.
 */
#include "platform/vga/vga_font.h"

#include <cstring>

namespace {
constexpr std::uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr std::uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint8_t psf1_mode_512 = 0x01;  // the font has 512 glyphs
constexpr std::size_t psf1_header_size = 4;
constexpr std::size_t psf2_header_size = 32;

std::uint32_t little_endian_32(const std::uint8_t* bytes) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign
    // bit of an int.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

struct glyph_table {
    std::size_t offset;       // of glyph 0 in the file
    std::size_t count;        // glyphs in the file
    std::size_t glyph_bytes;  // bytes per glyph
    std::uint32_t width;
    std::uint32_t height;
};

// Takes the header at its word: offset and sizes stay unchecked until read_vga_font compares them.
bool read_header(std::span<const std::uint8_t> bytes, glyph_table& table, std::string& error) {
    if (bytes.size() >= psf1_header_size && std::memcmp(bytes.data(), psf1_magic, sizeof psf1_magic) == 0) {
        // A PSF1 row is one byte, so byte 3 gives both the glyph's size and its height.
        table = {psf1_header_size, (bytes[2] & psf1_mode_512) != 0 ? 512u : 256u, bytes[3], 8, bytes[3]};
        return true;
    }
    if (bytes.size() >= psf2_header_size && std::memcmp(bytes.data(), psf2_magic, sizeof psf2_magic) == 0) {
        // Header: magic, version, header size, flags, glyph count, bytes per
        // glyph, height, width; 32-bit little-endian each.
        table = {little_endian_32(&bytes[8]), little_endian_32(&bytes[16]), little_endian_32(&bytes[20]),
                 little_endian_32(&bytes[28]), little_endian_32(&bytes[24])};
        return true;
    }
    error = "not a PC screen font (PSF1 or PSF2)";
    return false;
}
}  // namespace

bool read_vga_font(std::span<const std::uint8_t> file, vga_font& font, std::string& error) {
    glyph_table table{};
    if (!read_header(file, table, error)) return false;
    if (table.width != glyph_width || table.height != glyph_height || table.glyph_bytes != glyph_height) {
        error = "the glyphs are " + std::to_string(table.width) + " x " + std::to_string(table.height) + ", not 8 x 16";
        return false;
    }
    // The offset is compared first because the unsigned subtraction would wrap for one past the
    // end. A PSF1 file needs 4 + 256 * 16 = 4100 bytes to pass.
    if (table.count < glyph_count || table.offset > file.size() ||
        file.size() - table.offset < glyph_count * table.glyph_bytes) {
        error = "fewer than 256 glyphs";
        return false;
    }
    std::memcpy(font.glyphs, &file[table.offset], sizeof font.glyphs);
    return true;
}
