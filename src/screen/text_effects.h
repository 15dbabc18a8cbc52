// Animated text: centre-out reveals, glow text, sliding labels, the pulsing
// highlight, and the three-band colour rule. Effects change only the
// foreground of the current attribute and read no keys.
#pragma once

#include <chrono>

constexpr std::chrono::milliseconds reveal_step_pause{10};
constexpr std::chrono::milliseconds pulse_step_pause{200};

struct band_colours {
    int first;
    int second;
    int third;
};

constexpr band_colours label_bands{15, 11, 3};  // form labels
constexpr band_colours field_bands{15, 7, 8};   // what a field shows

// Colour of character i of a text whose length is taken as n.
int band_colour(int i, int n, band_colours bands);

void reveal_centre_out(int colour, int column, int row, const char* text);
void glow_text(int dark, int middle, int bright, int column, int row, const char* text, int trim_step);
void slide_in_label(int column, int row, const char* text);
void pulse_highlight(int column, int row, const char* text);
