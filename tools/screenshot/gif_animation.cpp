/*
 * Turns a timeline of screens into GIF frames and writes them with giflib. gif_frames_of merges
 * equal and very short frames and converts milliseconds to centiseconds. write_gif renders each
 * frame to palette pixels and stores the rectangle that differs from the previous one, so a frame
 * can be shown correctly only on top of those before it. The first failure stops the writing, and
 * its giflib code becomes the error text.
 */
#include "gif_animation.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/vga/vga_render.h"

namespace {
constexpr int colour_resolution_bits = 4;  // 16 palette entries
constexpr int longest_gif_delay = 0xFFFF;  // the delay field is 16 bits wide

struct region {
    int left, top, width, height;
};

// The smallest rectangle holding every pixel that differs; at least one pixel,
// since every frame of a GIF has an image.
region changed_region(const indexed_image& before, const indexed_image& after) {
    // The bounds start crossed over, so the first differing pixel sets all four. If right is still
    // -1 afterwards, the images are equal.
    int left = image_width, right = -1, top = image_height, bottom = -1;
    for (int y = 0; y < image_height; ++y) {
        for (int x = 0; x < image_width; ++x) {
            if (before.at(x, y) == after.at(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {0, 0, 1, 1};
    // Both edges are included, hence the 1: columns 8 to 15 are 8 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

// Played over and over, as the program's screens would be watched.
bool put_loop_extension(GifFileType* gif) {
    static const char application[] = "NETSCAPE2.0";
    static const GifByteType repeat_forever[3] = {1, 0, 0};  // sub-block 1, repeat count 0
    // The block length 11 leaves out the string's terminating zero.
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof repeat_forever, repeat_forever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Each frame draws only what changed over the frame before, which stays.
bool put_frame(GifFileType* gif, indexed_image& image, const region& area, centiseconds delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // A longer delay is cut to 65535 hundredths, about 655 seconds, since it would not fit the
    // field.
    control.DelayTime = static_cast<int>(std::min<long>(delay.count(), longest_gif_delay));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extension_length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension) != GIF_OK)
        return false;
    // No colour map is given, so the image uses the global one from the screen descriptor.
    if (EGifPutImageDesc(gif, area.left, area.top, area.width, area.height, false, nullptr) != GIF_OK) return false;
    for (int y = area.top; y < area.top + area.height; ++y) {
        // Rows lie image_width pixels apart in the whole image, however narrow the area is. giflib
        // takes a non-const pointer, which is why image is not const.
        GifPixelType* line = &image.pixels[static_cast<std::size_t>(y * image_width + area.left)];
        if (EGifPutLine(gif, line, area.width) != GIF_OK) return false;
    }
    return true;
}

// giflib has no text for some codes (success among them).
std::string gif_error_text(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "GIF error " + std::to_string(code);
}

// Leaving out a short frame can bring two equal pictures together. With A for 100 ms, B for 10 and
// A for 100, B is dropped and its time goes to the second A, which joins the first for 21
// hundredths in all.
void add_frame(std::vector<gif_frame>& frames, const screen_frame& frame, centiseconds delay) {
    if (!frames.empty() && same_picture(frames.back().frame, frame))
        frames.back().delay += delay;
    else
        frames.push_back({frame, delay});
}
}  // namespace

bool same_picture(const screen_frame& a, const screen_frame& b) {
    if (!std::equal(&a.cells[0][0], &a.cells[0][0] + screen_rows * screen_columns, &b.cells[0][0])) return false;
    if (a.cursor_visible != b.cursor_visible) return false;
    // A hidden cursor's position does not show, so it makes no difference.
    return !a.cursor_visible || (a.cursor_column == b.cursor_column && a.cursor_row == b.cursor_row);
}

std::vector<gif_frame> gif_frames_of(const std::vector<shown_frame>& timeline) {
    // Equal neighbours are joined before lengths are judged: the same picture shown twice for 15
    // ms counts as 30 and is not taken for a short one.
    std::vector<shown_frame> joined;
    for (const shown_frame& shown : timeline) {
        if (!joined.empty() && same_picture(joined.back().frame, shown.frame))
            joined.back().shown += shown.shown;
        else
            joined.push_back(shown);
    }
    std::vector<gif_frame> frames;
    std::chrono::milliseconds group{0};
    std::chrono::milliseconds elapsed{0};
    centiseconds written{0};
    for (std::size_t i = 0; i < joined.size(); ++i) {
        group += joined[i].shown;
        // The last frame passes even when short; otherwise the time gathered in group would be
        // lost.
        if (group < shortest_gif_frame && i + 1 < joined.size()) continue;
        elapsed += group;
        group = std::chrono::milliseconds{0};
        // Rounding the running total, not each delay, keeps the sum exact.
        const centiseconds end = std::chrono::round<centiseconds>(elapsed);
        // Three frames of 24 ms end at 24, 48 and 72 ms, rounded to 2, 5 and 7, so the delays are
        // 2, 3 and 2. Rounded one by one they would add up to 6.
        add_frame(frames, joined[i].frame, end - written);
        written = end;
    }
    return frames;
}

bool write_gif(const std::string& path, const std::vector<gif_frame>& frames, const vga_font& font,
               std::string& error) {
    // giflib would create the file readable by its owner only.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    int error_code = 0;
    GifFileType* gif = EGifOpenFileHandle(descriptor, &error_code);
    if (gif == nullptr) {
        close(descriptor);
        error = path + ": " + gif_error_text(error_code);
        return false;
    }
    // Comes before the screen descriptor, because the version is written to the file with it.
    EGifSetGifVersion(gif, true);
    GifColorType colours[palette_size];
    for (int i = 0; i < palette_size; ++i) colours[i] = {vga_palette[i].red, vga_palette[i].green, vga_palette[i].blue};
    ColorMapObject* map = GifMakeMapObject(palette_size, colours);
    bool written = map != nullptr &&
                   EGifPutScreenDesc(gif, image_width, image_height, colour_resolution_bits, 0, map) == GIF_OK &&
                   put_loop_extension(gif);
    indexed_image previous, current;
    for (std::size_t i = 0; written && i < frames.size(); ++i) {
        render_vga_frame(frames[i].frame, font, current);
        // The first frame has nothing to be compared with and covers the whole screen.
        const region area = i == 0 ? region{0, 0, image_width, image_height} : changed_region(previous, current);
        written = put_frame(gif, current, area, frames[i].delay);
        // Keeps the image just written as the one the next frame is compared with.
        std::swap(previous, current);
    }
    // Taken before the close, which frees gif.
    if (!written) error_code = gif->Error;
    GifFreeMapObject(map);
    int close_error = 0;
    // Closes the descriptor as well. A close error counts only if nothing failed earlier, so the
    // first cause is the one reported.
    if (EGifCloseFile(gif, &close_error) != GIF_OK && written) {
        written = false;
        error_code = close_error;
    }
    if (!written) error = path + ": " + gif_error_text(error_code);
    return written;
}
