// song_font: makes the sound font for one song, holding only the presets,
// instruments, zones and samples of a whole General MIDI font that the
// song's notes reach (font_subset.h says how a note reaches them).
//
//   song_font SONG SOURCE.sf2 OUT.sf2 [COPYRIGHT]
//
// The made font's comment names the song by its hash (music/song_font.h),
// and COPYRIGHT, when given, becomes its copyright text. The same song and
// source make the same bytes every time. OUT.sf2 is written whole or not at
// all.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_subset.h"
#include "music/song_font.h"
#include "sound_font_file.h"

namespace {
bool read_whole(const char* path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool write_whole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

int fail(const char* what, const std::string& why) {
    std::fprintf(stderr, "song_font: %s: %s\n", what, why.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: song_font SONG SOURCE.sf2 OUT.sf2 [COPYRIGHT]\n");
        return 2;
    }
    std::vector<std::uint8_t> song;
    std::vector<std::uint8_t> source_bytes;
    if (!read_whole(argv[1], song)) return fail(argv[1], std::strerror(errno));
    if (!read_whole(argv[2], source_bytes)) return fail(argv[2], std::strerror(errno));
    std::string error;
    const std::optional<sound_font_file> source = read_sound_font(source_bytes, error);
    if (!source) return fail(argv[2], error);
    const std::optional<std::vector<played_notes>> notes = notes_by_preset(*source, song.data(), song.size(), error);
    if (!notes) return fail(argv[1], error);

    sound_font_file made = font_subset(*source, *notes);
    std::string source_name = info_string(*source, "INAM");
    if (source_name.empty()) source_name = argv[2];
    set_info_string(made, "ICMT", made_font_comment(song_hash(song.data(), song.size()), source_name));
    if (argc == 5) set_info_string(made, "ICOP", argv[4]);
    const std::vector<std::uint8_t> bytes = write_sound_font(made);
    if (!write_whole(argv[3], bytes)) return fail(argv[3], std::strerror(errno));
    std::printf("song_font: %s: %zu of %zu presets, %zu of %zu instruments, %zu of %zu samples, %zu bytes\n", argv[3],
                made.presets.size() - 1, source->presets.size() - 1, made.instruments.size() - 1,
                source->instruments.size() - 1, made.sample_headers.size() - 1, source->sample_headers.size() - 1,
                bytes.size());
    return 0;
}
