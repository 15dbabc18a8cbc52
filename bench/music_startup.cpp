// The music in the real program, in a pseudo-terminal, in a directory with
// a QUARN.DAT of `output = silent` (real song timing, no sound) or
// `output = file` (the song rendered into a WAV file), and BLASTER set. Each
// round runs the program several ways, one after the other:
//
//   start, music       the shipped QUARN.MUS: title, key, and the end with
//                      SIGTERM as soon as the menu waits for its key; the
//                      processor time of all its threads comes from wait4
//   start, no music    the same without BLASTER: the reference, so the
//                      music's start costs the difference
//   start, run-time's  the music again with OpenMP as it runs by its own
//   own threads        defaults (a thread per core, spinning 300,000 times
//                      before it sleeps), as FluidSynth would use it if the
//                      program did not limit it
//   menu, playing      the shipped song playing while the menu waits
//   menu, song ended   a song of one second, over well before the measuring
//                      (both silent, then both recorded to a file)
//   menu, no music     the reference for them
//   start and menu,    the shipped song with the font made for it beside
//   the song's font    the description, as the program is shipped (the
//                      others play it with the whole TimGM6mb)
//   floors             FluidSynth made and its font loaded by a program
//                      that does nothing else (floor.cpp), with either font:
//                      the least a start of the music costs
//
// In the menu the processor time is that of the live threads over a stay,
// and for a recording the bytes the WAV file grows by meanwhile.
//   music_startup [runs [program]]
#include "bench_support.h"
#include "support/test_songs.h"

using namespace bench;

namespace {
constexpr auto menu_stay = 2000ms;
constexpr auto short_song_margin = 1500ms;  // from the menu on, past the short song's end
const std::string blaster = "BLASTER=A220 I5 D1 H5 T6";
const std::string silent_driver = "QUARN MIDI DRIVER 1.00\noutput = silent\n";
const std::string recording = "out.wav";
const std::string whole_font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// The run-time limits the program sets for FluidSynth, given to the floor.
const std::vector<std::string> one_thread = {"OMP_NUM_THREADS=1", "OMP_WAIT_POLICY=passive"};

// The processor time of the floor program loading the font, in ms.
double floor_start_ms(const scratch_directory& directory, const std::string& font) {
    program_in_pty run({QUARN_FLOOR_PATH, "fluidsynth", font}, directory.path(), terminal_environment(one_thread));
    run.wait_end(30000ms);
    return run.reap() * 1e3;
}

std::string recording_driver(const scratch_directory& directory) {
    return "QUARN MIDI DRIVER 1.00\noutput = file " + directory.file_path(recording) + "\n";
}

double recorded_bytes(const scratch_directory& directory) {
    std::error_code error;
    const auto size = std::filesystem::file_size(directory.file_path(recording), error);
    return error ? 0 : static_cast<double>(size);
}

// Two beats of 0.5 s at the standard tempo, one note each.
const std::string song_of_one_second = song_of_beats(2, 0x60);

struct start_figures {
    double processor_ms = 0;
    double key_to_menu_ms = 0;  // the title key to the menu's last frame
    double threads = 0;         // in the menu
    bool reached_menu = false;
};

// Title, key, menu, and the end at once.
start_figures start(const std::string& program, const scratch_directory& directory,
                    const std::vector<std::string>& environment) {
    program_in_pty run({program}, directory.path(), terminal_environment(environment));
    start_figures figures;
    if (!run.settle()) return figures;
    const auto key = steady::now();
    run.type(" ");
    figures.reached_menu = run.settle();
    figures.key_to_menu_ms = milliseconds(run.reads.back().time - key).count();
    figures.threads = static_cast<double>(status_field(run.pid, "Threads"));
    figures.processor_ms = run.end_with(SIGTERM) * 1e3;
    return figures;
}

struct menu_figures {
    double percent_of_a_core = 0;
    double recorded_kib_a_second = 0;
    double threads = 0;
    double peak_kib = 0;
    bool reached_menu = false;
};

// The menu waiting for its key, from `wait_first` after it has come.
menu_figures stay_in_menu(const std::string& program, const scratch_directory& directory,
                          const std::vector<std::string>& environment, std::chrono::milliseconds wait_first) {
    program_in_pty run({program}, directory.path(), terminal_environment(environment));
    run.keep_reads = false;
    menu_figures figures;
    run.settle();
    run.type(" ");
    figures.reached_menu = run.settle();
    run.read_for(wait_first);
    const double before_ns = cpu_ns(run.pid);
    const double before_bytes = recorded_bytes(directory);
    const auto from = steady::now();
    run.read_for(menu_stay);
    const double stay_ns = std::chrono::duration<double, std::nano>(steady::now() - from).count();
    figures.percent_of_a_core = 100.0 * (cpu_ns(run.pid) - before_ns) / stay_ns;
    figures.recorded_kib_a_second = (recorded_bytes(directory) - before_bytes) / 1024 / (stay_ns / 1e9);
    figures.threads = static_cast<double>(status_field(run.pid, "Threads"));
    figures.peak_kib = static_cast<double>(status_field(run.pid, "VmHWM"));
    run.end_with(SIGTERM);
    return figures;
}

struct table {
    std::vector<double> start_ms, key_to_menu_ms, threads;
    void add(const start_figures& figures) {
        start_ms.push_back(figures.processor_ms);
        key_to_menu_ms.push_back(figures.key_to_menu_ms);
        threads.push_back(figures.threads);
    }
};

struct menu_table {
    std::vector<double> percent, recorded, threads, peak_kib;
    void add(const menu_figures& figures) {
        percent.push_back(figures.percent_of_a_core);
        recorded.push_back(figures.recorded_kib_a_second);
        threads.push_back(figures.threads);
        peak_kib.push_back(figures.peak_kib);
    }
};

void print_start(const char* what, const table& figures) {
    std::printf("start, %-26s processor time %s ms, key to menu %s ms, threads in the menu %s\n", what,
                describe(spread_of(figures.start_ms)).c_str(), describe(spread_of(figures.key_to_menu_ms)).c_str(),
                describe(spread_of(figures.threads), "%.0f").c_str());
}

void print_menu(const char* what, const menu_table& figures) {
    std::printf(
        "menu, %-26s %s %% of a core, threads %s, peak memory %s KiB, recorded %s KiB a second\n", what,
        describe(spread_of(figures.percent), "%.3f").c_str(), describe(spread_of(figures.threads), "%.0f").c_str(),
        describe(spread_of(figures.peak_kib), "%.0f").c_str(), describe(spread_of(figures.recorded), "%.1f").c_str());
}

std::vector<double> difference(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> values;
    for (std::size_t i = 0; i < a.size(); ++i) values.push_back(a[i] - b[i]);
    return values;
}

std::vector<double> quotient(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> values;
    for (std::size_t i = 0; i < a.size(); ++i) values.push_back(a[i] / b[i]);
    return values;
}
}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string program = argc > 2 ? argv[2] : QUARN_APPGEN_PATH;
    const scratch_directory shipped, short_song, shipped_recorded, short_recorded, own_font;
    std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path() / "../data/QUARN.MUS",
                               shipped.file_path("QUARN.MUS"));
    shipped.write_file("QUARN.DAT", silent_driver);
    short_song.write_file("QUARN.MUS", song_of_one_second);
    short_song.write_file("QUARN.DAT", silent_driver);
    std::filesystem::copy_file(shipped.file_path("QUARN.MUS"), shipped_recorded.file_path("QUARN.MUS"));
    shipped_recorded.write_file("QUARN.DAT", recording_driver(shipped_recorded));
    short_recorded.write_file("QUARN.MUS", song_of_one_second);
    short_recorded.write_file("QUARN.DAT", recording_driver(short_recorded));
    std::filesystem::copy_file(shipped.file_path("QUARN.MUS"), own_font.file_path("QUARN.MUS"));
    std::filesystem::copy_file(QUARN_MADE_SOUND_FONT_PATH, own_font.file_path("QUARN.SF2"));
    own_font.write_file("QUARN.DAT", silent_driver);
    const std::vector<std::string> runtime_defaults = {
        blaster, "OMP_NUM_THREADS=" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)), "GOMP_SPINCOUNT=300000"};

    std::printf("%s, before the runs\n", machine_load().c_str());
    table music, silent, unlimited, own;
    menu_table playing, ended, playing_recorded, ended_recorded, no_music, own_playing;
    std::vector<double> floor_whole, floor_own;
    for (int i = 0; i < count; ++i) {
        const start_figures with = start(program, shipped, {blaster});
        const start_figures without = start(program, shipped, {});
        const start_figures defaults = start(program, shipped, runtime_defaults);
        const menu_figures play = stay_in_menu(program, shipped, {blaster}, 0ms);
        const menu_figures end = stay_in_menu(program, short_song, {blaster}, short_song_margin);
        const menu_figures play_recorded = stay_in_menu(program, shipped_recorded, {blaster}, 0ms);
        const menu_figures end_recorded = stay_in_menu(program, short_recorded, {blaster}, short_song_margin);
        const menu_figures none = stay_in_menu(program, shipped, {}, 0ms);
        const start_figures with_own = start(program, own_font, {blaster});
        const menu_figures play_own = stay_in_menu(program, own_font, {blaster}, 0ms);
        floor_whole.push_back(floor_start_ms(shipped, whole_font));
        floor_own.push_back(floor_start_ms(own_font, own_font.file_path("QUARN.SF2")));
        if (!with_own.reached_menu || !play_own.reached_menu || !with.reached_menu || !without.reached_menu ||
            !defaults.reached_menu || !play.reached_menu || !end.reached_menu || !play_recorded.reached_menu ||
            !end_recorded.reached_menu || !none.reached_menu) {
            std::fprintf(stderr, "music_startup: the menu did not come\n");
            return 1;
        }
        music.add(with);
        silent.add(without);
        unlimited.add(defaults);
        playing.add(play);
        ended.add(end);
        playing_recorded.add(play_recorded);
        ended_recorded.add(end_recorded);
        no_music.add(none);
        own.add(with_own);
        own_playing.add(play_own);
    }
    std::printf("%s, after %d rounds (min / median / max)\n", machine_load().c_str(), count);
    print_start("music", music);
    print_start("no music", silent);
    print_start("run-time's own threads", unlimited);
    std::printf("the music's start (music - no music): %s ms of processor time, %s ms from key to menu, %s threads\n",
                describe(spread_of(difference(music.start_ms, silent.start_ms))).c_str(),
                describe(spread_of(difference(music.key_to_menu_ms, silent.key_to_menu_ms))).c_str(),
                describe(spread_of(difference(music.threads, silent.threads)), "%.0f").c_str());
    std::printf("processor time of the start, music / no music %s, run-time's own threads / music %s\n",
                describe(spread_of(quotient(music.start_ms, silent.start_ms)), "%.2f").c_str(),
                describe(spread_of(quotient(unlimited.start_ms, music.start_ms)), "%.2f").c_str());
    print_menu("song playing", playing);
    print_menu("song ended", ended);
    print_menu("song playing, recorded", playing_recorded);
    print_menu("song ended, recorded", ended_recorded);
    print_menu("no music", no_music);
    print_start("music, the song's own font", own);
    print_menu("song playing, its own font", own_playing);
    std::printf("floor, FluidSynth with the song's own font: %s ms; with the whole TimGM6mb: %s ms\n",
                describe(spread_of(floor_own)).c_str(), describe(spread_of(floor_whole)).c_str());
    std::printf("the music's start (music - no music), the song's own font: %s ms\n",
                describe(spread_of(difference(own.start_ms, silent.start_ms))).c_str());
    std::printf(
        "the music's start over its floor: the song's own font %s, the whole TimGM6mb %s\n",
        describe(spread_of(quotient(difference(own.start_ms, silent.start_ms), floor_own)), "%.2f").c_str(),
        describe(spread_of(quotient(difference(music.start_ms, silent.start_ms), floor_whole)), "%.2f").c_str());
    std::printf("start with music over no music: the song's own font %s, the whole TimGM6mb %s\n",
                describe(spread_of(quotient(own.start_ms, silent.start_ms)), "%.2f").c_str(),
                describe(spread_of(quotient(music.start_ms, silent.start_ms)), "%.2f").c_str());
    std::printf("the song's own font against the whole: start %s, key to menu %s, peak memory %s\n",
                describe(spread_of(quotient(own.start_ms, music.start_ms)), "%.2f").c_str(),
                describe(spread_of(quotient(own.key_to_menu_ms, music.key_to_menu_ms)), "%.2f").c_str(),
                describe(spread_of(quotient(own_playing.peak_kib, playing.peak_kib)), "%.2f").c_str());
    std::printf("(in the menu over %lld ms; the song ended from %lld ms after the menu came)\n",
                static_cast<long long>(menu_stay.count()), static_cast<long long>(short_song_margin.count()));
    return 0;
}
