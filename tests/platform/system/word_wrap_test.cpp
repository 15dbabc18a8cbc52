/*
 * Checks how wrap_words splits a text into lines of a given width. A table pins the exact lines
 * for chosen texts and widths, then a sweep over many widths checks what must hold wherever the
 * breaks fall.
 */
#include "platform/system/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct wrap_case {
    const char* what;
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
};

TEST(word_wrap, breaks_at_blanks_keeps_sizes_whole_and_cuts_only_words_wider_than_a_line) {
    const std::string path = "/srv/" + std::string(20, 'x') + ".wav";  // 29 characters
    // The size case shows the rule best: at width 12 "at least 80" would fit with 11 characters,
    // but the break comes before the 80 so that "80 x 24;" stays whole.
    const wrap_case cases[] = {
        {"a text that fits", "Put QUARN.DAT here.", 19, {"Put QUARN.DAT here."}},
        {"broken at the last blank that fits", "one two three four", 13, {"one two three", "four"}},
        {"nothing", "", 10, {}},
        {"blanks at a break dropped, between words kept", "one  two   three", 8, {"one  two", "three"}},
        {"a size never parted", "at least 80 x 24; this one", 12, {"at least", "80 x 24;", "this one"}},
        {"a size wider than a line falls back to its words", "1000 x 2000", 6, {"1000 x", "2000"}},
        {"a word wider than a line goes on from where the line has room",
         "Output file " + path,
         20,
         {"Output file /srv/xxx", "xxxxxxxxxxxxxxxxx.wa", "v"}},
        {"a wide word first", path + " end", 20, {"/srv/xxxxxxxxxxxxxxx", "xxxxx.wav end"}},
        {"a wide word after a full line starts the next",
         "abcd " + path,
         5,
         {"abcd", "/srv/", "xxxxx", "xxxxx", "xxxxx", "xxxxx", ".wav"}},
    };
    for (const wrap_case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.what;
}

TEST(word_wrap, no_line_is_wider_than_asked_and_every_character_is_kept) {
    const std::string text =
        "Sound font /usr/share/sounds/sf2/a-rather-long-name-for-a-font.sf2: FluidSynth could "
        "not load it: no reason given.";
    // Starts at 1, since no line could be both non-empty and within width 0, and ends one past the
    // text's length, where all of it fits on one line.
    for (std::size_t width = 1; width <= text.size() + 1; ++width) {
        std::string joined;
        for (const std::string& line : wrap_words(text, width)) {
            EXPECT_LE(line.size(), width);
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        std::string without_blanks;
        // Blanks are left out on both sides because those at a break are dropped; the table's
        // double blank covers the kept ones.
        for (char c : text)
            if (c != ' ') without_blanks += c;
        std::erase(joined, ' ');
        EXPECT_EQ(joined, without_blanks) << "at width " << width;
    }
}

}  // namespace
