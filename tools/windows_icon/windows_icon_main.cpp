// quarn-windows-icon FONT OUTPUT: the Windows edition's icon, made from the
// title picture's art: its first letter, as the VGA text mode draws it,
// scaled to the icon sizes Windows shows (48, 32 and 16 pixels square) and
// written as an .ico file of 32-bit images. scripts/make-windows-icon runs
// it; the icon it made is kept in data/ for the cross build, which cannot
// run this program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "font_file.h"
#include "platform/vga/vga_render.h"
#include "screen/screen_images.h"

namespace {
// The title's first letter: columns 1-14 of rows 3-13 (126 x 176 pixels).
constexpr int first_column = 1, last_column = 14, first_row = 3, last_row = 13;
constexpr int icon_sizes[] = {48, 32, 16};

screen_frame title_frame() {
    screen_frame frame{};
    for (int cell = 0; cell < title_image_cells; ++cell) {
        frame.cells[cell / screen_columns][cell % screen_columns] = {title_image[cell * 2], title_image[cell * 2 + 1]};
    }
    for (int cell = title_image_cells; cell < screen_rows * screen_columns; ++cell)
        frame.cells[cell / screen_columns][cell % screen_columns] = {' ', 0x07};
    frame.cursor_visible = false;
    frame.cursor_column = frame.cursor_row = 1;
    return frame;
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One icon image: a BITMAPINFOHEADER, the pixels bottom row first as BGRA
// (black is transparent, the letter stands on the desktop), and the mask.
std::vector<std::uint8_t> icon_image(const indexed_image& picture, int size) {
    const int left = (first_column - 1) * cell_width, top = (first_row - 1) * cell_height;
    const int width = (last_column - first_column + 1) * cell_width;
    const int height = (last_row - first_row + 1) * cell_height;
    const int side = std::max(width, height);
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<unsigned>(size));
    put32(out, static_cast<unsigned>(size * 2));  // the colours and the mask
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            // The average of the pixels this one covers, centred in the square.
            double red = 0, green = 0, blue = 0, shown = 0, count = 0;
            for (int sy = y * side / size; sy < (y + 1) * side / size; ++sy) {
                for (int sx = x * side / size; sx < (x + 1) * side / size; ++sx) {
                    const int px = sx - (side - width) / 2, py = sy - (side - height) / 2;
                    ++count;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const std::uint8_t index = picture.at(left + px, top + py);
                    if (index == 0) continue;
                    red += vga_palette[index].red;
                    green += vga_palette[index].green;
                    blue += vga_palette[index].blue;
                    ++shown;
                }
            }
            const double alpha = count > 0 ? shown / count : 0;
            const auto channel = [&](double sum) { return static_cast<std::uint8_t>(shown > 0 ? sum / shown : 0); };
            out.push_back(channel(blue));
            out.push_back(channel(green));
            out.push_back(channel(red));
            out.push_back(static_cast<std::uint8_t>(alpha * 255 + 0.5));
        }
    }
    const int mask_row = ((size + 31) / 32) * 4;
    out.insert(out.end(), static_cast<std::size_t>(mask_row * size), 0);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quarn-windows-icon FONT OUTPUT.ico\n");
        return 2;
    }
    vga_font font{};
    std::string error;
    if (!load_vga_font(argv[1], font, error)) {
        std::fprintf(stderr, "quarn-windows-icon: %s\n", error.c_str());
        return 1;
    }
    indexed_image picture;
    render_vga_frame(title_frame(), font, picture);
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : icon_sizes) images.push_back(icon_image(picture, size));
    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, static_cast<unsigned>(images.size()));
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = icon_sizes[i];
        file.push_back(static_cast<std::uint8_t>(size));
        file.push_back(static_cast<std::uint8_t>(size));
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<unsigned>(images[i].size()));
        put32(file, offset);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.good()) {
        std::fprintf(stderr, "quarn-windows-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
