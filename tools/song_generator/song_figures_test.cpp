// song_figures against a render built here: the song's first play found
// behind the silence the driver's output may hold before it, and measured
// alone, not the silence or the second play after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {
constexpr int rate = 44100;

struct render {
    std::vector<std::int16_t> samples;  // two channels, interleaved
    // Silence with the dither of a synthesizer's quiet output: -1, 0 or 1.
    void add_silence(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
            const auto dither = static_cast<std::int16_t>(i * 7 % 3 - 1);
            samples.insert(samples.end(), {dither, dither});
        }
    }
    void add_tone(double seconds, double hertz, double peak_dbfs) {
        const double amplitude = 32768 * std::pow(10, peak_dbfs / 20);
        for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
            const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hertz * i / rate)));
            samples.insert(samples.end(), {v, v});
        }
    }
    // A WAV whose sizes were never filled in, as a run cut short leaves it.
    void write(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        auto put = [&](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i) & 0xFF));
        };
        out << "RIFF";
        put(0, 4);
        out << "WAVEfmt ";
        put(16, 4), put(1, 2), put(2, 2), put(rate, 4), put(rate * 4, 4), put(4, 2), put(16, 2);
        out << "data";
        put(0, 4);
        for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
    }
};

std::string output_of(const std::string& command) {
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
    return text;
}

TEST(song_figures, measures_only_the_first_play_behind_the_silence_before_it) {
    const scratch_directory dir;
    // The song: its first note 0.25 s in, a second of 1 kHz at -20 dBFS, an
    // end 1.5 s after its start. The render: 0.5 s of silence before the first
    // note, and after the song the same tone again, louder, as a second play.
    render r;
    r.add_silence(0.5);
    r.add_tone(1.0, 1000, -20);
    r.add_silence(1.0);
    r.add_tone(1.0, 1000, -6);
    r.write(dir.file_path("render.wav"));
    std::ofstream(dir.file_path("sections")) << "0.000 0.250 lead-in\n0.250 1.250 tone\n1.250 1.500 tail\n";

    const std::string figures = output_of(std::string(SONG_FIGURES_PATH) + " " + dir.file_path("render.wav") + " " +
                                          dir.file_path("sections") + " 0.25 1.5");
    EXPECT_NE(figures.find("song from 0.25 s to 1.75 s of a render of 3.5 s"), std::string::npos) << figures;
    EXPECT_NE(figures.find("sound from 0.25 s to 1.25 s of the song: 1.0 s"), std::string::npos) << figures;
    EXPECT_NE(figures.find("peak -20.00 dBFS, 0 samples at full scale, RMS -23.0 dBFS, spectral centroid 1000 Hz"),
              std::string::npos)
        << figures;
    EXPECT_NE(figures.find("| tone | 0.2-1.2 s | -23.0 dBFS | -20.0 dBFS | 1000 Hz |"), std::string::npos) << figures;
    EXPECT_NE(figures.find("| tail | 1.2-1.5 s | -9"), std::string::npos) << figures;  // the silence after it
}

TEST(song_figures, refuses_a_render_without_sound) {
    const scratch_directory dir;
    render r;
    r.add_silence(1.0);
    r.write(dir.file_path("render.wav"));
    std::ofstream(dir.file_path("sections")) << "0.000 1.000 all\n";
    const std::string command = std::string(SONG_FIGURES_PATH) + " " + dir.file_path("render.wav") + " " +
                                dir.file_path("sections") + " 0 1 >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
}
}  // namespace
