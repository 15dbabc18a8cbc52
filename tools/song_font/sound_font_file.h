// A SoundFont 2 file as records: the INFO list's texts, the sample data, and
// the nine tables of the preset data, each with its terminal record, as the
// format lays them out. Read whole and written whole, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using record_name = std::array<char, 20>;

struct info_text {
    std::array<char, 4> id;
    std::vector<std::uint8_t> bytes;  // as stored, with its zero padding
};

struct preset_header {
    record_name name;
    std::uint16_t preset, bank, bag;
    std::uint32_t library, genre, morphology;
};

struct instrument_header {
    record_name name;
    std::uint16_t bag;
};

struct zone_bag {
    std::uint16_t generator, modulator;  // the first of each the zone holds
};

struct modulator {
    std::array<std::uint8_t, 10> bytes;  // copied as they are: nothing in them points elsewhere
};

struct generator {
    std::uint16_t kind;
    std::uint16_t amount;  // a range as its low byte and high byte
};

struct sample_header {
    record_name name;
    std::uint32_t start, end, loop_start, loop_end, rate;
    std::uint8_t pitch;
    std::int8_t correction;
    std::uint16_t link, type;
};

// The generators the selection of zones reads.
constexpr std::uint16_t key_range_generator = 43;
constexpr std::uint16_t velocity_range_generator = 44;
constexpr std::uint16_t instrument_generator = 41;
constexpr std::uint16_t sample_generator = 53;
// Sample types: a sample in ROM is never played from the file.
constexpr std::uint16_t rom_sample_flag = 0x8000;
constexpr std::uint16_t mono_sample = 1;

struct sound_font_file {
    std::vector<info_text> info;
    std::vector<std::uint8_t> samples;     // smpl: 16-bit little-endian sample points
    std::vector<std::uint8_t> extra_bits;  // sm24: the low byte of each point, when present
    std::vector<preset_header> presets;    // with the terminal "EOP" record
    std::vector<zone_bag> preset_bags;     // each table with its terminal record
    std::vector<modulator> preset_modulators;
    std::vector<generator> preset_generators;
    std::vector<instrument_header> instruments;  // with the terminal "EOI" record
    std::vector<zone_bag> instrument_bags;
    std::vector<modulator> instrument_modulators;
    std::vector<generator> instrument_generators;
    std::vector<sample_header> sample_headers;  // with the terminal "EOS" record
};

// The font in the bytes, or nothing with the reason in `error`.
std::optional<sound_font_file> read_sound_font(const std::vector<std::uint8_t>& bytes, std::string& error);

std::vector<std::uint8_t> write_sound_font(const sound_font_file& font);

// The text of an INFO entry without its zeros; empty when the font has none.
std::string info_string(const sound_font_file& font, const char (&id)[5]);
// Replaces the INFO entry, or adds it at the end.
void set_info_string(sound_font_file& font, const char (&id)[5], const std::string& text);
