/*
 * Reads a font file into memory, unpacking gzip on the way, and gives the bytes to read_vga_font.
 * Each failure ends in false with a message that names the path.
 */
#include "font_file.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {
// Console fonts are a few kilobytes; anything far larger is not one.
constexpr std::size_t largest_font_file = 1 << 20;

// gzread also passes an uncompressed file through unchanged.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::uint8_t chunk[4096];
    int count = 0;
    // Stops at the end, on an error (a negative count) or once the limit is passed. At most one
    // chunk beyond the limit is held, enough for the size check below to notice.
    while ((count = gzread(file, chunk, sizeof chunk)) > 0 && bytes.size() <= largest_font_file)
        bytes.insert(bytes.end(), chunk, chunk + count);
    const bool failed = count < 0;
    gzclose(file);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    if (bytes.size() > largest_font_file) {
        error = path + " is too large for a console font";
        return false;
    }
    return true;
}
}  // namespace

bool load_vga_font(const std::string& path, vga_font& font, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(path, bytes, error)) return false;
    if (!read_vga_font(bytes, font, error)) {
        // Puts the path before the reason that read_vga_font left in error.
        error = path + ": " + error;
        return false;
    }
    return true;
}
