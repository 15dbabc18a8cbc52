// Composes the song and writes it as a standard MIDI file.
//   song_generator FILE              the whole song
//   song_generator --part NAME FILE  the tempo track and one part alone (Lead,
//                                    Echo, Strings, Bells, Bass, Pad, Arpeggio,
//                                    Drums), to measure it by itself
//   song_generator --sections        the sections, "START END NAME" in seconds
//   song_generator --timing [NAME]   "FIRST END" in seconds: the first note of
//                                    the song (or of the part NAME) and the end
//                                    of the song with its tail
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/midi_writer.h"
#include "song_score.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: song_generator [--part NAME] FILE | --sections | --timing [NAME]\n");
    return 2;
}

void print_sections(const composed_song& song) {
    for (const section_mark& s : song.sections)
        std::printf("%.3f %.3f %s\n", seconds_at(s.start_tick), seconds_at(s.end_tick), s.name.c_str());
}

// Keeps the tempo track and the part named; false when there is no such part.
bool keep_only(composed_song& song, const char* name) {
    std::vector<midi_track> kept = {song.tracks.front()};
    for (const midi_track& t : song.tracks)
        if (t.name == name) kept.push_back(t);
    song.tracks = std::move(kept);
    return song.tracks.size() == 2;
}

int no_part(const char* name) {
    std::fprintf(stderr, "song_generator: no part named %s\n", name);
    return 2;
}

// Where the first note starts (the end of the song when nothing sounds).
std::uint32_t first_note_tick(const composed_song& song) {
    std::uint32_t first = song.end_tick;
    for (const midi_track& t : song.tracks)
        for (const midi_event& e : t.events)
            if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) first = std::min(first, e.tick);
    return first;
}

int write_file(const char* path, const std::vector<std::uint8_t>& file) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(path);
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    composed_song song = compose_song();
    if (argc == 2 && std::strcmp(argv[1], "--sections") == 0) {
        print_sections(song);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--timing") == 0) {
        if (argc > 3) return usage();
        if (argc == 3 && !keep_only(song, argv[2])) return no_part(argv[2]);
        std::printf("%.3f %.3f\n", seconds_at(first_note_tick(song)), seconds_at(song.end_tick));
        return 0;
    }
    const bool one_part = argc == 4 && std::strcmp(argv[1], "--part") == 0;
    if (argc != 2 && !one_part) return usage();
    if (one_part && !keep_only(song, argv[2])) return no_part(argv[2]);
    try {
        return write_file(argv[argc - 1], write_midi_file(ticks_per_quarter, std::move(song.tracks), song.end_tick));
    } catch (const std::range_error& fault) {
        std::fprintf(stderr, "song_generator: %s\n", fault.what());
        return 1;
    }
}
