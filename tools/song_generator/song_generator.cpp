// Composes the song and writes it as a standard MIDI file.
#include <cstdio>
#include <utility>

#include "midi_writer.h"
#include "song_score.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: song_generator <output file>\n");
        return 2;
    }
    std::uint32_t end_tick = 0;
    std::vector<midi_track> tracks = compose_song(end_tick);
    const std::vector<std::uint8_t> file = write_midi_file(ticks_per_quarter, std::move(tracks), end_tick);

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
