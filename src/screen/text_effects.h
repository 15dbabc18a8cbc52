// Animated text: centre-out reveals, glow text, sliding labels, the pulsing
// highlight, and the three-band colour rule. Effects change only the
// foreground of the current attribute and read no keys.
#pragma once

#include <chrono>

constexpr std::chrono::milliseconds reveal_step_pause{10};
constexpr std::chrono::milliseconds pulse_step_pause{200};

#include "platform/console_io.h"

// Three colours in the order an effect uses them: the three bands of a text
// from its start; the layers of a glow from the outer, dark one in; the
// steps of a pulse.
struct band_colours {
    pc_colour first;
    pc_colour second;
    pc_colour third;
};

constexpr band_colours label_bands{pc_colour::white, pc_colour::light_cyan, pc_colour::cyan};  // form labels
constexpr band_colours field_bands{pc_colour::white, pc_colour::light_grey,
                                   pc_colour::dark_grey};  // what a field shows
constexpr band_colours grey_glow{pc_colour::dark_grey, pc_colour::light_grey, pc_colour::white};
constexpr band_colours cyan_glow{pc_colour::dark_grey, pc_colour::cyan, pc_colour::light_cyan};

// Colour of character i of a text whose length is taken as n.
pc_colour band_colour(int i, int n, band_colours bands);

void reveal_centre_out(pc_colour colour, int column, int row, const char* text);
// Layers in the first (dark), second and third (bright) colour.
void glow_text(band_colours layers, int column, int row, const char* text, int trim_step);
void slide_in_label(int column, int row, const char* text);
// The text drawn in the first, second and third colour in turn.
void pulse_highlight(band_colours steps, int column, int row, const char* text);
