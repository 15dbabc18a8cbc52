// The music's part of the way from the title key to the menu: the song
// search, the driver loaded and started, the song read and its playing begun,
// with our driver's silent output (real song timing, no sound). Then the
// peak memory once the song has played a while, and the same start again as
// after a restart.
//   music_startup [restarts]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "music/midi_driver.h"
#include "music/music_player.h"
#include "music/song_list.h"

namespace {
using clock_type = std::chrono::steady_clock;
using milliseconds = std::chrono::duration<double, std::milli>;

long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

struct phase_times {
    milliseconds search, driver, init, prepare, load, start;
    milliseconds total() const { return search + driver + init + prepare + load + start; }
};

// The main cycle's steps 6 to 11 up to the first menu, as play_song takes them.
bool start_the_music(phase_times& times) {
    auto mark = clock_type::now();
    const auto lap = [&mark](milliseconds& into) {
        const auto now = clock_type::now();
        into = now - mark;
        mark = now;
    };
    const bool found = find_songs("QUARN.MUS") == 1;
    lap(times.search);
    const bool started = found && start_music("A220 I5 D1 H5 T6") == 0;
    lap(times.driver);
    const bool ready = started && midi_init() == 0;
    lap(times.init);
    const bool prepared = ready && prepare_midi_device() == 0;
    lap(times.prepare);
    const std::string path = std::string(song_dir) + song_names[0];
    song_block* song = prepared ? load_song(path.c_str()) : nullptr;
    lap(times.load);
    const bool playing = song != nullptr && midi_reset() == 0 && midi_prepare_output(song) == 0 &&
                         midi_start_output() == 0 && midi_status.load() != 0;
    lap(times.start);
    release_song(song);
    return playing;
}

void print_times(const char* what, const phase_times& t) {
    std::printf("%-9s total %7.2f ms  (search %.2f, driver %.2f, init %.2f, device %.2f, song %.2f, start %.2f)\n",
                what, t.total().count(), t.search.count(), t.driver.count(), t.init.count(), t.prepare.count(),
                t.load.count(), t.start.count());
}
}  // namespace

int main(int argc, char** argv) {
    const int restarts = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::filesystem::path song = std::filesystem::path(__FILE__).parent_path() / "../data/QUARN.MUS";
    char directory[] = "/tmp/quarn-music-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr) return 1;
    std::filesystem::copy_file(song, std::filesystem::path(directory) / "QUARN.MUS");
    std::ofstream(std::filesystem::path(directory) / "QUARN.DAT") << "QUARN MIDI DRIVER 1.00\noutput = silent\n";
    std::filesystem::current_path(directory);

    const long before_kib = status_kib("VmHWM:");
    phase_times first{};
    if (!start_the_music(first)) {
        std::fprintf(stderr, "music_startup: the music did not start\n");
        return 1;
    }
    print_times("first", first);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("peak memory (VmHWM): %.1f MB with the song playing, %.1f MB before the music\n",
                status_kib("VmHWM:") / 1024.0, before_kib / 1024.0);

    milliseconds fastest{1e9}, slowest{0}, sum{0};
    for (int i = 0; i < restarts; ++i) {
        midi_stop_output();  // the restart's stop_music
        midi_terminate();
        phase_times again{};
        if (!start_the_music(again)) return 1;
        fastest = std::min(fastest, again.total());
        slowest = std::max(slowest, again.total());
        sum += again.total();
    }
    if (restarts > 0)
        std::printf("restart   fastest %.2f ms, mean %.2f ms, slowest %.2f ms over %d\n", fastest.count(),
                    sum.count() / restarts, slowest.count(), restarts);
    std::printf("peak memory (VmHWM) after the restarts: %.1f MB\n", status_kib("VmHWM:") / 1024.0);
    midi_stop_output();
    midi_terminate();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(directory);
    return 0;
}
