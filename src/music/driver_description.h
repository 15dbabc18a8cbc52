// What our substitute MIDI driver reads from its image, "QUARN.DAT": a small
// text. Its first line is "QUARN MIDI DRIVER x.yy"; then come "key = value"
// lines (blank lines and lines starting with "#" are passed by):
//   soundfont = PATH      the General MIDI sound font (default: the standard ones)
//   output = audio        the system's sound (the default)
//   output = silent       no sound, the song still taking its real time
//   output = file PATH    a WAV file written in real time
//   gain = N              the synthesizer's loudness, 0 to 10 (default 0.2)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/synth_player.h"

struct driver_description {
    std::string sound_font;  // empty: the standard General MIDI fonts
    synth_output_kind output = synth_output_kind::audio;
    std::string output_file;  // for the file output
    double gain = default_synth_gain;
};

// The version word of the first line, major in the high byte and minor (the
// two digits after the point, a decimal number) in the low: "1.00" gives
// 0x0100. 0 when the first line is not the driver's.
std::uint16_t description_version(std::string_view image);

// The settings, or nothing when the first line is not the driver's or a line
// has an unknown key or value; that line then goes to refused_line, if given.
std::optional<driver_description> read_description(std::string_view image, std::string* refused_line = nullptr);
