// Writes the C++ source of the page's VGA font from a PC screen font file
// (uncompressed), read by the VGA layer's own reader:
//   font_source FONT.psf OUTPUT.cpp
// Run at build time; a font the reader refuses stops the build.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vga/vga_font.h"

namespace {
bool write_source(const char* path, const char* font_path, const vga_font& font) {
    std::ofstream out(path);
    out << "// Generated at build time from " << font_path << "; not edited by hand.\n"
        << "#include \"platform/vga/vga_font.h\"\n\n"
        << "extern const vga_font web_vga_font;\n"
        << "const vga_font web_vga_font = {{\n";
    char hex[8];
    for (const auto& glyph : font.glyphs) {
        out << "    {";
        for (const std::uint8_t row : glyph) {
            std::snprintf(hex, sizeof hex, "0x%02x,", row);
            out << hex;
        }
        out << "},\n";
    }
    out << "}};\n";
    out.close();
    return !out.fail();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_source FONT.psf OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "font_source: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        std::fprintf(stderr, "font_source: cannot read %s\n", argv[1]);
        return 1;
    }
    vga_font font;
    std::string error;
    if (!read_vga_font(bytes, font, error)) {
        std::fprintf(stderr, "font_source: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!write_source(argv[2], argv[1], font)) {
        std::fprintf(stderr, "font_source: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
