// Music files that are hostile or odd, through the real program as the
// unprivileged user: FIFOs and a terminal where files should be, a song of
// 1 GB, songs the synthesizer cannot play, a loud song, and a WAV recording
// that holds a whole run with a restart.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "support/named_case.h"
#include "support/wav_sound.h"
#include "terminal_keys.h"

namespace {
using namespace robustness;
using namespace std::chrono_literals;

const std::string driver_line = "QUARN MIDI DRIVER 1.00\n";
constexpr int role_1_fields = 21;  // the ANSI artist's form

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A song whose one track holds a note and then what the case adds.
std::string song_with(const std::vector<timed_bytes>& extra, int tracks = 1) {
    std::vector<timed_bytes> first = {{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}};
    first.insert(first.end(), extra.begin(), extra.end());
    first.push_back({0, end_of_track});
    std::vector<std::vector<timed_bytes>> all(static_cast<std::size_t>(tracks),
                                              std::vector<timed_bytes>{{0, end_of_track}});
    all[0] = first;
    return as_text(midi_file(all, 96));
}

// A song loud enough to pass full scale at the synthesizer's gain: eight
// channels of four-note chords fortissimo at full volume, held for beats.
std::string loud_song(int beats) {
    std::vector<timed_bytes> track;
    const std::uint8_t programs[] = {30, 61, 48, 81, 33, 19, 0, 56};
    for (std::uint8_t channel = 0; channel < 8; ++channel) {
        track.push_back({0, {static_cast<std::uint8_t>(0xC0 | channel), programs[channel]}});
        track.push_back({0, {static_cast<std::uint8_t>(0xB0 | channel), 7, 127}});
    }
    for (int beat = 0; beat < beats; ++beat) {
        for (std::uint8_t channel = 0; channel < 8; ++channel)
            for (std::uint8_t note = 0; note < 4; ++note)
                track.push_back({0,
                                 {static_cast<std::uint8_t>(0x90 | channel),
                                  static_cast<std::uint8_t>(48 + 2 * channel + 4 * note), 127}});
        track.push_back({96, {0x80, 48, 0}});
        for (std::uint8_t channel = 0; channel < 8; ++channel)
            for (std::uint8_t note = 0; note < 4; ++note)
                track.push_back({0,
                                 {static_cast<std::uint8_t>(0x80 | channel),
                                  static_cast<std::uint8_t>(48 + 2 * channel + 4 * note), 0}});
    }
    track.push_back({0, end_of_track});
    return as_text(midi_file({track}, 96));
}

void make_fifo(const std::string& path) {
    if (mkfifo(path.c_str(), 0666) != 0 || chown(path.c_str(), unprivileged_user, unprivileged_group) != 0)
        throw std::runtime_error("cannot make the FIFO " + path);
}

// Song, driver and BLASTER as they should be; each case spoils one thing.
void arrange_music(const scratch_directory& directory, session_options& options,
                   const std::string& driver = silent_driver) {
    write_file(directory.file_path("QUARN.MUS"), short_song());
    write_file(directory.file_path("QUARN.DAT"), driver);
    options.environment["BLASTER"] = good_blaster;
}

struct music_input {
    const char* name;
    std::function<void(const scratch_directory&, session_options&)> arrange;
    std::string message;  // the program's own message
    std::string cause;    // the start of the line below it
};

void PrintTo(const music_input& input, std::ostream* out) { *out << input.name; }

const std::string init_failed = "Error initialising CTMIDI.DRV driver.";
const std::string not_playable = "Song QUARN.MUS: not a Standard MIDI File with notes";

const music_input music_inputs[] = {
    {"sound_font_a_fifo",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options, driver_line + "soundfont = font.sf2\noutput = silent\n");
         make_fifo(directory.file_path("font.sf2"));
     },
     init_failed, "Sound font font.sf2: not a SoundFont file."},
    {"sound_font_the_terminal",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options, driver_line + "soundfont = /dev/tty\noutput = silent\n");
     },
     init_failed, "Sound font /dev/tty: not a SoundFont file."},
    {"output_file_a_fifo",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options, driver_line + "output = file out.wav\n");
         make_fifo(directory.file_path("out.wav"));
     },
     init_failed, "Output file out.wav: Not a regular file."},
    {"output_file_a_device",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options, driver_line + "output = file /dev/null\n");
     },
     init_failed, "Output file /dev/null: Not a regular file."},
    {"driver_description_a_fifo",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         unlink(directory.file_path("QUARN.DAT").c_str());
         make_fifo(directory.file_path("QUARN.DAT"));
     },
     "Driver file QUARN.DAT does not exist.", "Put QUARN.DAT in this directory"},
    {"song_of_256_tracks",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         write_file(directory.file_path("QUARN.MUS"), song_with({}, 256));
     },
     "Error preparing MIDI output.", not_playable},
    {"song_with_a_tempo_of_0",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         write_file(directory.file_path("QUARN.MUS"),
                    song_with({{0, {0xFF, 0x51, 0x03, 0, 0, 0}}, {96, {0x90, 62, 100}}}));
     },
     "Error preparing MIDI output.", not_playable},
    // A header and a track that says it is 1 GB long, on a sparse file: not
    // read, not allocated.
    {"song_of_1_gb",
     [](const scratch_directory& directory, session_options& options) {
         arrange_music(directory, options);
         std::string song = as_text(header_chunk(0, 1, 96)) + "MTrk" + std::string("\x40\x00\x00\x00", 4);
         write_file(directory.file_path("QUARN.MUS"), song);
         if (truncate(directory.file_path("QUARN.MUS").c_str(), off_t{1} << 30) != 0)
             throw std::runtime_error("truncate");
     },
     "Memory allocation error.", "Song QUARN.MUS: Over 16 MB, more than a song may hold."},
};

class music_file_input : public testing::TestWithParam<music_input> {};

// The message comes within seconds and the program ends with status 1: no
// open waits on a FIFO or reads the keyboard, nothing is read whole.
TEST_P(music_file_input, is_refused_at_once_with_its_message_and_cause) {
    const music_input& input = GetParam();
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    input.arrange(directory, options);
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_exit(10s)) << "the program hangs\n" << session.screen_dump();
    EXPECT_EQ(session.exit_status(), 1);
    EXPECT_TRUE(session.was_shown(input.message)) << session.screen_dump();
    EXPECT_TRUE(session.was_shown(input.cause)) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(robustness, music_file_input, testing::ValuesIn(music_inputs), case_test_name);

// The largest resident size the process has had, in KiB.
long peak_resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A playable song padded to 1 GB: only the chunks its header declares are
// read, so the program plays it in little memory, also when it is read
// again after a play.
TEST(music_files, a_song_padded_to_1_gb_plays_in_little_memory) {
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    arrange_music(directory, options);
    ASSERT_EQ(truncate(directory.file_path("QUARN.MUS").c_str(), off_t{1} << 30), 0);
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    ASSERT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    std::this_thread::sleep_for(1s);  // the song of one beat has ended: a form's end reads it again
    session.send(std::string(terminal_keys::enter) + std::string(role_1_fields, '\r'));
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    const long peak = peak_resident_kib(session.pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 200 * 1024) << "KiB resident at most";
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);
}

// The song is looked at again after every play: replaced by a FIFO meanwhile,
// it is refused at once, as a song that cannot be opened.
TEST(music_files, a_song_replaced_by_a_fifo_during_the_run_is_refused) {
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    arrange_music(directory, options);
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    ASSERT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    ASSERT_EQ(unlink(directory.file_path("QUARN.MUS").c_str()), 0);
    make_fifo(directory.file_path("QUARN.MUS"));
    std::this_thread::sleep_for(1s);  // the song has ended
    session.send(std::string(terminal_keys::enter) + std::string(role_1_fields, '\r'));
    ASSERT_TRUE(session.wait_for_exit(10s)) << "the program hangs\n" << session.screen_dump();
    EXPECT_EQ(session.exit_status(), 1);
    EXPECT_TRUE(session.was_shown("Open QUARN.MUS failed.")) << session.screen_dump();
    EXPECT_TRUE(session.was_shown("Song QUARN.MUS: Not a regular file.")) << session.screen_dump();
}

// Each play of the next test lasts at least this long; the file may hold a
// little less of it when looked at, since a loaded machine writes its last
// blocks late.
constexpr auto played_for = 1500ms;
constexpr auto written_late = 300ms;

// output = file: a run that plays a loud song, is restarted with Esc from a
// form and plays it again leaves one WAV file holding both plays, its
// header naming all of it, and never a sample at full scale.
TEST(music_files, the_wav_file_holds_the_whole_run_with_a_restart) {
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    arrange_music(directory, options, driver_line + "output = file out.wav\n");
    write_file(directory.file_path("QUARN.MUS"), loud_song(20));
    terminal_session session(options);
    const auto play_for_a_while = [&session] {
        EXPECT_TRUE(session.wait_for_input_wait());
        session.send(" ");
        EXPECT_TRUE(session.wait_for_input_wait(30s));
        EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
        std::this_thread::sleep_for(played_for);
    };
    play_for_a_while();
    session.send(terminal_keys::enter);  // into the first form
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    session.send(terminal_keys::escape);  // back to the title screen, the song stopped
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    ASSERT_TRUE(title_screen_shown(session)) << session.screen_dump();
    const wav_sound first_play = wav_from_bytes(read_file(directory.file_path("out.wav")).value_or(""));
    play_for_a_while();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);

    const wav_sound wav = read_wav(directory.file_path("out.wav"));
    ASSERT_TRUE(first_play.holds_samples());
    ASSERT_TRUE(wav.holds_samples());
    EXPECT_TRUE(wav.sizes_complete) << "the header does not name every sample";
    const auto first_seconds = first_play.length();
    const auto all_seconds = wav.length();
    EXPECT_GT(first_seconds, played_for - written_late);
    EXPECT_GT(all_seconds - first_seconds, played_for - written_late) << "the second play is not in the file";
    EXPECT_GT(loudest_sample(wav, 0.5s, first_seconds - 0.1s), 20000) << "the first play is not heard";
    EXPECT_GT(loudest_sample(wav, first_seconds + 0.5s, all_seconds), 20000) << "the second play is not heard";
    EXPECT_FALSE(reaches_full_scale(wav)) << "a sample reaches full scale";
}

// How long a file's size has stood still before it counts as no longer
// growing: the recording writes every 20 ms.
constexpr auto growth_stopped = 300ms;

// How much processor time the program must have had while the file stood
// still: rendering a few of its 20 ms steps, each of which would have been
// written. A loaded machine can hold the program back for longer than
// `growth_stopped` anywhere, so time alone does not tell a stopped
// recording from one that was not let run.
constexpr auto rendered_meanwhile = 5ms;

std::chrono::nanoseconds processor_time(pid_t program) {
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(program, &clock) != 0 || clock_gettime(clock, &used) != 0) return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The size of a file once it has stopped growing at no less than `at_least`
// bytes while its program ran on, or nothing.
std::optional<std::uintmax_t> size_once_still(const std::string& path, pid_t program, std::uintmax_t at_least,
                                              std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    std::uintmax_t last = 0;
    auto still_since = std::chrono::steady_clock::now();
    auto used_since = processor_time(program);
    while (std::chrono::steady_clock::now() < give_up) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size != last) {
            last = error ? 0 : size;
            still_since = std::chrono::steady_clock::now();
            used_since = processor_time(program);
        } else if (size >= at_least && std::chrono::steady_clock::now() - still_since > growth_stopped &&
                   processor_time(program) - used_since > rendered_meanwhile) {
            return size;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// output = file on a disk that fills (a 256 KB tmpfs, about a second and a
// half of music): the program goes on without the recording, which stays a
// whole WAV up to where it stopped, and the end of the run says which file
// stopped, after how much music and why, with an exit status of its own.
TEST(music_files, a_recording_that_fills_the_disk_stops_and_the_end_says_so) {
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    const std::string disk = directory.file_path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    small_file_system small(disk, "size=256k,mode=0777");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    const std::string wav_path = disk + "/out.wav";
    arrange_music(directory, options, driver_line + "output = file " + wav_path + "\n");
    write_file(directory.file_path("QUARN.MUS"), loud_song(20));
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    // It stops where the disk is full: within a write or two of its size.
    constexpr std::uintmax_t disk_size = 256u * 1024u;
    const std::optional<std::uintmax_t> stopped_at = size_once_still(wav_path, session.pid(), disk_size * 3 / 4, 20s);
    ASSERT_TRUE(stopped_at.has_value()) << "the recording never stopped where the disk was full";
    EXPECT_LT(*stopped_at, disk_size);
    // The program goes on: the menu still takes keys.
    session.send(terminal_keys::down);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(menu_marks(session, 2)) << session.screen_dump();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 6);
    EXPECT_NE(session.row_text(8).find("Upload Your Application To:"), std::string::npos) << session.screen_dump();

    const wav_sound wav = read_wav(wav_path);
    ASSERT_TRUE(wav.holds_samples());
    EXPECT_TRUE(wav.sizes_complete) << "the header does not name every byte of the file";
    EXPECT_GT(wav.length(), 1s);
    EXPECT_GT(loudest_sample(wav, 0.2s, wav.length()), 20000) << "the recording is not heard";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", wav.length().count());
    const std::string report = "The recording " + wav_path + " stopped after " + seconds +
                               " s of music: No space left on device. What it holds until then plays.";
    const std::size_t said = session.transcript().find(report);
    ASSERT_NE(said, std::string::npos) << session.screen_dump();
    EXPECT_GT(said, session.transcript().rfind("\x1b[?7h")) << "said before the terminal was handed back";
    EXPECT_EQ(session.row_text(11).rfind("The recording ", 0), 0u) << "not just below the closing screen\n"
                                                                   << session.screen_dump();
}

// Two copies in one directory recording to one WAV: the second refuses to
// record into the file the first is recording, with the reason on the line
// below its message, and leaves the first's recording whole.
TEST(music_files, a_second_copy_refuses_the_wav_the_first_records) {
    scratch_directory directory;
    session_options options = unprivileged_options(directory);
    arrange_music(directory, options, driver_line + "output = file out.wav\n");
    write_file(directory.file_path("QUARN.MUS"), loud_song(20));
    terminal_session first(options);
    ASSERT_TRUE(first.wait_for_input_wait());
    first.send(" ");
    ASSERT_TRUE(first.wait_for_input_wait(30s));
    std::this_thread::sleep_for(500ms);

    terminal_session second(options);
    ASSERT_TRUE(second.wait_for_input_wait());
    second.send(" ");
    ASSERT_TRUE(second.wait_for_exit(30s));
    EXPECT_EQ(second.exit_status(), 1);
    EXPECT_TRUE(second.was_shown(init_failed)) << second.screen_dump();
    EXPECT_TRUE(second.was_shown("Output file out.wav: Another copy of the program is recording into it."))
        << second.screen_dump();

    std::this_thread::sleep_for(500ms);
    first.send("q");
    ASSERT_TRUE(first.wait_for_exit(30s));
    EXPECT_EQ(first.exit_status(), 0);
    const wav_sound wav = read_wav(directory.file_path("out.wav"));
    ASSERT_TRUE(wav.holds_samples());
    EXPECT_TRUE(wav.sizes_complete) << "the header does not name every byte of the file";
    EXPECT_GT(wav.length(), 0.9s) << "the first copy's recording was cut";
}
}  // namespace
