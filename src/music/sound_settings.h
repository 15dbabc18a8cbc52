// The texts of the "BLASTER" and "MIDI" environment variables, as our
// substitute MIDI driver reads them.
#pragma once

// "BLASTER": blank-separated settings, each a letter and a number of at most
// 16 bits (A, P, M and E hexadecimal; I, D, H and T decimal; letters in either
// case), among them an A setting. Anything else, the empty text included, is
// not valid.
bool blaster_text_valid(const char* text);

// "MIDI": blank-separated settings NAME:VALUE (SYNTH:1 MAP:E MODE:0), each of
// letters and digits. The driver plays the same either way.
bool midi_text_valid(const char* text);
