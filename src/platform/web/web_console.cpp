/*
 * Runs the console on a browser page: frames become RGBA rectangles, key codes pass through a ring
 * buffer, and pauses sleep towards a deadline. present compares each frame with the one kept in
 * shown_, so only rows with a change reach the page. next_key_code and pause give control back to
 * the browser while they wait, and that is when the page's handlers can push codes or read shown_.
 */
#include "platform/web/web_console.h"

#include <emscripten.h>

#include "platform/web/page_bridge.h"

namespace {
constexpr int rgba_bytes = 4;
constexpr std::chrono::milliseconds long_timer{10};

// A cursor that moves changes two cells whose contents stay equal, the one it left and the one it
// entered, so its presence is compared as well.
bool cell_changed(const screen_frame& now, const screen_frame& before, int column, int row) {
    if (now.cells[row - 1][column - 1] != before.cells[row - 1][column - 1]) return true;
    const auto cursor_here = [column, row](const screen_frame& frame) {
        return frame.cursor_visible && frame.cursor_column == column && frame.cursor_row == row;
    };
    return cursor_here(now) != cursor_here(before);
}

void copy_colours(const indexed_image& indexed, std::vector<std::uint8_t>& rgba, int left, int top, int right,
                  int bottom) {
    // Right and bottom are exclusive.
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const rgb_colour& colour = vga_palette[indexed.at(x, y)];
            std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * image_width + x) * rgba_bytes)];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = 0xFF;
        }
    }
}
}  // namespace

web_display::web_display(const vga_font& font)
    : font_(font), rgba_(static_cast<std::size_t>(image_width * image_height * rgba_bytes)) {}

void web_display::present(const screen_frame& frame) {
    const double start = emscripten_get_now();
    bool drawn = false;
    // Row by row, the span of cells that changed is drawn and handed over.
    for (int row = 1; row <= screen_rows; ++row) {
        int first_column = 0, last_column = 0;
        for (int column = 1; column <= screen_columns; ++column) {
            // The first frame draws every cell, since shown_ does not yet describe anything on the
            // page.
            if (!first_ && !cell_changed(frame, shown_, column, row)) continue;
            render_cell(frame, column, row, font_, indexed_);
            if (first_column == 0) first_column = column;
            last_column = column;
        }
        if (first_column == 0) continue;
        // Changes in columns 3 and 5 give left 18 and right 45. Column 4 goes along undrawn, its
        // pixels still right in indexed_ from an earlier frame.
        const int left = (first_column - 1) * cell_width, right = last_column * cell_width;
        const int top = (row - 1) * cell_height, bottom = row * cell_height;
        copy_colours(indexed_, rgba_, left, top, right, bottom);
        page_show_pixels(rgba_.data(), left, top, right - left, bottom - top);
        drawn = true;
    }
    shown_ = frame;
    first_ = false;
    if (drawn) page_frame_drawn(emscripten_get_now() - start);
}

void web_display::ring_bell() { page_ring_bell(); }

bool web_keys::push(const std::uint8_t* codes, int count) {
    // All or nothing, so a two-byte extended key is never queued as a lone prefix.
    if (count < 0 || count_ + static_cast<std::size_t>(count) > capacity) return false;
    // The index wraps: with first_ 8190 and count_ 3, the next code lands in slot 1.
    for (int i = 0; i < count; ++i) codes_[(first_ + count_++) % capacity] = codes[i];
    return true;
}

std::uint8_t web_keys::next_key_code() {
    bool first = true;
    // The page is told even when codes are pending, and a wait that ends with the queue still
    // empty is repeated.
    do {
        page_wait_for_key(static_cast<int>(count_), first);
        first = false;
    } while (count_ == 0);
    const std::uint8_t code = codes_[first_];
    first_ = (first_ + 1) % capacity;
    --count_;
    return code;
}

void web_pause_clock::pause(std::chrono::milliseconds duration) {
    using clock = std::chrono::steady_clock;
    // Without a restart the new deadline is worked out from the previous one, not just from the
    // present time.
    deadline_ = restarted_ ? clock::now() + duration : next_pause_deadline(deadline_, clock::now(), duration);
    restarted_ = false;
    for (;;) {
        // Rounded up, so 0.3 ms left still sleeps 1 ms and the pause cannot end early. With 50 ms
        // left the loop sleeps 40, then whatever remains.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - clock::now());
        if (left.count() <= 0) break;
        // The browser lets a long timer fire several milliseconds late
        // (it batches wake-ups); a short one it keeps closely. So a long
        // pause sleeps to shortly before its deadline, then the rest.
        emscripten_sleep(static_cast<unsigned>((left > long_timer ? left - long_timer : left).count()));
    }
    const std::chrono::duration<double, std::milli> late = clock::now() - deadline_;
    page_pause_ended(static_cast<int>(duration.count()), late.count());
}
