// Figures of a rendered song, as a listener hears it: the length of the sound,
// its peak and clipped samples, and the loudness (RMS) and brightness
// (spectral centroid) of the whole song and of each section.
//
//   song_figures RENDER.wav [SECTIONS [FIRST END]]
//
// SECTIONS is the map that `song_generator --sections` prints: one line per
// section, "START END NAME", in seconds from the start of the song. FIRST and
// END are what `song_generator --timing` prints: where the song's first note
// starts and where the song ends, with its tail. The render may hold silence
// before the song (the driver's output can open before the song starts) and
// more after it (silence, or the song again), so the render's first sound is
// taken as the first note and only the song's first play is measured. Without
// FIRST and END the song starts with the render and runs to its end.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/wav_sound.h"

namespace {
constexpr double full_scale = 32768.0;
constexpr double audible_level = 0.001;       // -60 dBFS: where the song's sound begins and ends
constexpr double onset_level = 0.0003;        // -70 dBFS: the song's first stroke, well above the dither of silence
constexpr std::size_t spectrum_frame = 4096;  // samples per analysed frame, 93 ms at 44.1 kHz

struct section {
    double start, end;  // seconds
    std::string name;
};

std::vector<section> read_sections(const char* path) {
    std::vector<section> sections;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        section s;
        if (fields >> s.start >> s.end >> s.name) sections.push_back(s);
    }
    return sections;
}

double decibels(double level) { return level > 0 ? 20 * std::log10(level) : -999.0; }

// In place, radix 2; the size is a power of two.
void fourier_transform(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(length));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> even = x[i + k], odd = x[i + k + length / 2] * w;
                x[i + k] = even + odd;
                x[i + k + length / 2] = even - odd;
            }
        }
    }
}

struct span_figures {
    double rms_db, peak_db, centroid_hz;
    long clipped;
};

// The power-weighted mean frequency of the span's summed spectrum
// (Hann-windowed frames of the channels' mean).
double spectral_centroid(const wav_sound& s, std::size_t first, std::size_t last) {
    std::vector<double> power(spectrum_frame / 2, 0.0);
    std::vector<std::complex<double>> frame(spectrum_frame);
    const auto channels = static_cast<std::size_t>(s.channels);
    for (std::size_t start = first; start + spectrum_frame <= last; start += spectrum_frame) {
        for (std::size_t i = 0; i < spectrum_frame; ++i) {
            double mono = 0;
            for (std::size_t c = 0; c < channels; ++c) mono += s.samples[(start + i) * channels + c];
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / spectrum_frame);
            frame[i] = mono / static_cast<double>(channels) / full_scale * window;
        }
        fourier_transform(frame);
        for (std::size_t bin = 1; bin < spectrum_frame / 2; ++bin) power[bin] += std::norm(frame[bin]);
    }
    double weighted = 0, total = 0;
    for (std::size_t bin = 1; bin < spectrum_frame / 2; ++bin) {
        weighted += power[bin] * static_cast<double>(bin) * s.rate / spectrum_frame;
        total += power[bin];
    }
    return total > 0 ? weighted / total : 0;
}

span_figures figures_of(const wav_sound& s, std::size_t first, std::size_t last) {
    const auto channels = static_cast<std::size_t>(s.channels);
    double squares = 0, peak = 0;
    long clipped = 0;
    for (std::size_t i = first * channels; i < last * channels; ++i) {
        const double v = s.samples[i] / full_scale;
        squares += v * v;
        peak = std::fmax(peak, std::fabs(v));
        if (s.samples[i] >= 32767 || s.samples[i] <= -32767) ++clipped;
    }
    const double count = static_cast<double>((last - first) * channels);
    return {decibels(count > 0 ? std::sqrt(squares / count) : 0), decibels(peak), spectral_centroid(s, first, last),
            clipped};
}

// The first frame from which any channel is louder than the level, or the
// end of the sound.
std::size_t first_frame_above(const wav_sound& s, double level) {
    const double threshold = level * full_scale;
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        if (std::abs(s.samples[i]) >= threshold) return i / static_cast<std::size_t>(s.channels);
    return s.frames();
}

// The first and one past the last frame of [from, to) louder than the
// audible level.
void audible_span(const wav_sound& s, std::size_t from, std::size_t to, std::size_t& first, std::size_t& last) {
    const double threshold = audible_level * full_scale;
    const auto channels = static_cast<std::size_t>(s.channels);
    first = to;
    last = from;
    for (std::size_t i = from * channels; i < to * channels; ++i) {
        if (std::abs(s.samples[i]) < threshold) continue;
        const std::size_t at = i / channels;
        if (at < first) first = at;
        last = at + 1;
    }
    if (last < first) first = last = from;
}

// Where the song's first play lies in the render: from the first sound, less
// the time of the first note, for the song's length or to the render's end.
// False when the render holds no sound that late.
bool find_first_play(const wav_sound& s, double first_note, double length, std::size_t& start, std::size_t& end) {
    const std::size_t onset = first_frame_above(s, onset_level);
    const auto lead_in = static_cast<std::size_t>(first_note * s.rate);
    if (onset == s.frames() || onset < lead_in) return false;
    start = onset - lead_in;
    const std::size_t song_frames = static_cast<std::size_t>(length * s.rate);
    end = std::min(s.frames(), start + song_frames);
    if (end < start + song_frames)
        std::printf("the render ends %.1f s before the song does\n",
                    static_cast<double>(start + song_frames - end) / s.rate);
    return true;
}

void print_row(const char* name, double start, double end, const span_figures& f) {
    std::printf("| %s | %.1f-%.1f s | %.1f dBFS | %.1f dBFS | %.0f Hz |\n", name, start, end, f.rms_db, f.peak_db,
                f.centroid_hz);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc == 4 || argc > 5) {
        std::fprintf(stderr, "usage: song_figures RENDER.wav [SECTIONS [FIRST END]]\n");
        return 2;
    }
    const wav_sound s = read_wav(argv[1]);
    if (!s.holds_samples()) {
        std::fprintf(stderr, "song_figures: %s is not a WAV of 16-bit samples\n", argv[1]);
        return 1;
    }
    const double rate = s.rate;
    std::size_t song_start = 0, song_end = s.frames();
    if (argc == 5) {
        const double first_note = std::atof(argv[3]), length = std::atof(argv[4]);
        if (first_note < 0 || length <= first_note) {
            std::fprintf(stderr, "song_figures: %s and %s are not a first note and an end in seconds\n", argv[3],
                         argv[4]);
            return 2;
        }
        if (!find_first_play(s, first_note, length, song_start, song_end)) {
            std::fprintf(stderr, "song_figures: %s holds no sound %.2f s or more after its start\n", argv[1],
                         first_note);
            return 1;
        }
    }
    std::size_t first = 0, last = 0;
    audible_span(s, song_start, song_end, first, last);
    const span_figures whole = figures_of(s, first, last);
    const auto seconds = [rate](std::size_t frames) { return static_cast<double>(frames) / rate; };
    std::printf("song from %.2f s to %.2f s of a render of %.1f s\n", seconds(song_start), seconds(song_end),
                seconds(s.frames()));
    std::printf("sound from %.2f s to %.2f s of the song: %.1f s\n", seconds(first - song_start),
                seconds(last - song_start), seconds(last - first));
    std::printf("peak %.2f dBFS, %ld samples at full scale, RMS %.1f dBFS, spectral centroid %.0f Hz\n", whole.peak_db,
                whole.clipped, whole.rms_db, whole.centroid_hz);
    if (argc < 3) return 0;
    std::printf("\n| section | time | RMS | peak | centroid |\n|---|---|---|---|---|\n");
    for (const section& part : read_sections(argv[2])) {
        const std::size_t from = song_start + static_cast<std::size_t>(part.start * rate);
        const std::size_t to = std::min(song_start + static_cast<std::size_t>(part.end * rate), song_end);
        if (from < to) print_row(part.name.c_str(), part.start, part.end, figures_of(s, from, to));
    }
    return 0;
}
