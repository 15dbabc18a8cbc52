/*
 * Describes the image to libpng's simplified API, which then creates the whole file in one call.
 */
#include "png_writer.h"

#include <png.h>

#include <cstring>

bool write_png(const std::string& path, const indexed_image& image, std::string& error) {
    png_image description;
    // libpng expects every field it is not given, its internal pointer included, to be zero.
    std::memset(&description, 0, sizeof description);
    description.version = PNG_IMAGE_VERSION;
    description.width = image_width;
    description.height = image_height;
    description.format = PNG_FORMAT_RGB_COLORMAP;
    // With 16 entries libpng writes a palette image of 4 bits per pixel.
    description.colormap_entries = palette_size;
    // The stride equals the width because the rows are packed.
    if (png_image_write_to_file(&description, path.c_str(), 0, image.pixels.data(), image_width, vga_palette) == 0) {
        error = path + ": " + description.message;
        png_image_free(&description);
        return false;
    }
    return true;
}
