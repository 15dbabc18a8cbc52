// Music through the real program: a song and BLASTER start our driver, which
// plays while the menu runs (into a WAV file here, since test machines have
// no sound card), and the driver's refusals end the program with their
// messages.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "support/named_case.h"
#include "support/wav_sound.h"

namespace {
using namespace robustness;
using namespace std::chrono_literals;

// Whether the process holds the file open: the ALSA file device keeps its
// file open from the opening of the output to its closing.
bool holds_open(pid_t pid, const std::string& path) {
    struct stat file;
    if (stat(path.c_str(), &file) != 0) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat opened;
        if (stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// What reached the device once more than the given number of bytes has and
// the device is closed again, or when the limit has passed. A device that
// takes samples as fast as they come gets a whole song at once and goes on
// taking silence until the program closes it, which on a busy machine may
// be seconds later: a fixed wait would test the scheduler.
std::string heard_when_closed(const terminal_session& session, const std::string& heard, std::size_t more_than) {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < give_up) {
        std::error_code error;
        if (!holds_open(session.pid(), heard) && std::filesystem::file_size(heard, error) > more_than && !error) break;
        std::this_thread::sleep_for(20ms);
    }
    return read_file(heard).value_or("");
}

// An ALSA configuration whose default device writes what it is given to a
// file (or FIFO) at the path, as 16-bit stereo at 44.1 kHz.
std::string file_device_config(const std::string& path) {
    return "pcm.!default { type plug; slave { pcm \"heard\"; format S16_LE; rate 44100; channels 2 } }\n"
           "pcm.heard { type file; slave { pcm \"null\" }; file \"" +
           path + "\"; format \"raw\" }\n";
}

// What the system's sound is set to take in the test of it below.
constexpr int device_channels = 2;
constexpr int device_rate = 44100;

struct music_run {
    explicit music_run(const std::string& driver_text, const std::string& blaster = good_blaster) {
        write_file(directory.file_path("QUARN.MUS"), song_of_beats(20, 0x60), 0644, false);
        if (!driver_text.empty()) write_file(directory.file_path("QUARN.DAT"), driver_text, 0644, false);
        options = appgen_options(directory, {});
        options.environment["BLASTER"] = blaster;
    }
    scratch_directory directory;
    session_options options;
};

TEST(music, the_song_plays_while_the_menu_runs_and_quit_ends_with_status_zero) {
    scratch_directory output;
    const std::string wav = output.file_path("song.wav");
    music_run run("QUARN MIDI DRIVER 1.00\noutput = file " + wav + "\n");
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    EXPECT_TRUE(menu_marks(session, 1));
    // The synthesizer writes in real time while the menu waits for a key.
    std::this_thread::sleep_for(1s);
    const std::optional<std::string> sound = read_file(wav);
    ASSERT_TRUE(sound.has_value()) << "no WAV file written";
    EXPECT_GT(sound->size(), 44u + 44100u * 2u);  // more than half a second of stereo
    EXPECT_GT(loudest_sample(wav_from_bytes(*sound)), 300)
        << "the WAV file is silent";  // one note at gain 0.2 peaks near 800
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(closing_screen_shown(session));
    // Stopped: nothing more is written after the program has ended.
    const std::size_t final_size = read_file(wav).value_or("").size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(read_file(wav).value_or("").size(), final_size);
}

// The system's sound, through ALSA: the program's home holds an ALSA
// configuration whose default device writes what it is given to a file (no
// sound card needed), and no sound server is reachable. That device takes
// samples as fast as they come, so the song is rendered in far less than its
// time. The song is heard; once it has ended nothing more reaches the
// device; a completed form starts the song again on a newly opened device.
TEST(music, the_system_s_sound_rests_between_songs) {
    music_run run("QUARN MIDI DRIVER 1.00\noutput = audio\n");
    const std::string heard = run.directory.file_path("heard.raw");
    write_file(run.directory.file_path(".asoundrc"), file_device_config(heard), 0644, false);
    write_file(run.directory.file_path("QUARN.MUS"), song_of_beats(4, 0x60), 0644, false);  // two seconds
    run.options.environment["PULSE_SERVER"] = "unix:/nonexistent";  // no sound server: ALSA it is
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    ASSERT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    constexpr std::size_t song_bytes = 44100u * 4 * 2;  // the song's two seconds
    const std::string first = heard_when_closed(session, heard, song_bytes);
    EXPECT_GT(first.size(), song_bytes) << "less than the song's two seconds reached the device";
    EXPECT_FALSE(holds_open(session.pid(), heard)) << "the device stays open after the song";
    EXPECT_GT(loudest_sample(raw_sound(first, device_channels, device_rate)), 300) << "the song was not heard";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(read_file(heard).value_or("").size(), first.size()) << "the output goes on after the song";

    // Each opening of the device starts its file anew: a second play that
    // reaches it shows the output was opened again.
    ASSERT_EQ(truncate(heard.c_str(), 0), 0);
    session.send(std::string("\r") + std::string(21, '\r'));  // a whole form: the song starts again
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    const std::string second = heard_when_closed(session, heard, song_bytes);
    EXPECT_GT(second.size(), song_bytes) << "the second play did not reach the device";
    EXPECT_GT(loudest_sample(raw_sound(second, device_channels, device_rate)), 300) << "the second play was not heard";
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);
}

// The system's sound made a FIFO through ALSA's file device: a device that
// takes sound only while someone reads it.
struct fifo_device_run : music_run {
    fifo_device_run() : music_run("QUARN MIDI DRIVER 1.00\noutput = audio\n") {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        write_file(directory.file_path(".asoundrc"), file_device_config(fifo), 0644, false);
        options.environment["PULSE_SERVER"] = "unix:/nonexistent";  // no sound server: ALSA it is
    }
    const std::string fifo = directory.file_path("heard.fifo");
};

// What waits in a FIFO once nothing more comes for a while: the writer
// blocked with the pipe full. Zero if nothing came within the limit.
int filled_fifo(int reader) {
    int waiting = 0;
    int before = -1;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up && (waiting == 0 || waiting != before)) {
        before = waiting;
        std::this_thread::sleep_for(300ms);
        if (ioctl(reader, FIONREAD, &waiting) != 0) return 0;
    }
    return waiting == before ? waiting : 0;
}

// A device that stops taking sound (here a FIFO nobody reads: the sound
// driver's thread blocks in its write) holds neither the menus nor the
// quit: Q ends the program with status 0.
TEST(music, a_device_that_stops_taking_sound_does_not_hold_the_quit) {
    fifo_device_run run;
    const int reader = open(run.fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, and never read
    ASSERT_GE(reader, 0);
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    EXPECT_GT(filled_fifo(reader), 0) << "the song never reached the device";
    session.send("q");
    EXPECT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);
    close(reader);
}

// A device that never opens (a FIFO with no reader: opening it for writing
// blocks) is given up as one that cannot be opened: the driver's start says
// so and the program ends with status 1, instead of hanging.
TEST(music, a_device_that_never_opens_is_given_up) {
    fifo_device_run run;
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 1);
    EXPECT_TRUE(session.was_shown("Error initialising CTMIDI.DRV driver.")) << session.screen_dump();
    EXPECT_TRUE(session.was_shown("No audio output could be opened")) << session.screen_dump();
}

TEST(music, the_driver_is_found_in_the_sound_directory) {
    scratch_directory sound;
    ASSERT_EQ(mkdir(sound.file_path("DRV").c_str(), 0755), 0);
    write_file(sound.file_path("DRV/QUARN.DAT"), silent_driver, 0644, false);
    music_run run("");
    run.options.environment["SOUND"] = sound.path();
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_input_wait(30s));
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    session.send("x");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 0);
}

struct refusal {
    const char* name;
    std::string driver_text;  // empty: no driver file at all
    std::string blaster;
    std::string message;
    std::string cause;  // the start of the line below the message
};

void PrintTo(const refusal& r, std::ostream* out) { *out << r.name; }

const std::string driver_line = "QUARN MIDI DRIVER 1.00\n";

const refusal refusals[] = {
    {"missing_driver_file", "", good_blaster, "Driver file QUARN.DAT does not exist.",
     "Put QUARN.DAT in this directory, or set SOUND to the directory whose DRV/ holds it."},
    {"driver_version_0_99", "QUARN MIDI DRIVER 0.99\noutput = silent\n", good_blaster,
     "Invalid CTMIDI.DRV - I need CTMIDI.DRV version 1.00 or higher.",
     "Driver file QUARN.DAT: its first line must be \"QUARN MIDI DRIVER 1.00\"."},
    {"not_a_driver_description", "MZ\x90\x00 a DOS image\n", good_blaster,
     "Invalid CTMIDI.DRV - I need CTMIDI.DRV version 1.00 or higher.",
     "Driver file QUARN.DAT: its first line must be \"QUARN MIDI DRIVER 1.00\"."},
    {"blaster_without_an_address", silent_driver, "I5 D1 T4", "BLASTER environment is not valid",
     "BLASTER must name the card's port, for example BLASTER=\"A220 I5 D1 T4\"; unset it to"},
    {"unknown_output", driver_line + "output = speakers\n", good_blaster, "Error initialising CTMIDI.DRV driver.",
     "Driver file QUARN.DAT: it takes no \"output = speakers\"; its settings are soundfont = PATH,"},
    {"missing_sound_font", driver_line + "soundfont = /no/such.sf2\noutput = silent\n", good_blaster,
     "Error initialising CTMIDI.DRV driver.", "Sound font /no/such.sf2: No such file or directory."},
    {"directory_as_sound_font", driver_line + "soundfont = /tmp\noutput = silent\n", good_blaster,
     "Error initialising CTMIDI.DRV driver.", "Sound font /tmp: a directory, not a SoundFont file."},
    {"text_as_sound_font", driver_line + "soundfont = QUARN.DAT\noutput = silent\n", good_blaster,
     "Error initialising CTMIDI.DRV driver.", "Sound font QUARN.DAT: not a SoundFont file."},
    {"unwritable_output_file", driver_line + "output = file /no/such/dir/out.wav\n", good_blaster,
     "Error initialising CTMIDI.DRV driver.", "Output file /no/such/dir/out.wav: No such file or directory."},
};

class music_refusal : public testing::TestWithParam<refusal> {};

// The message stays over the title screen with its cause on the row below,
// the cursor is shown again at the start of a line below them, and the exit
// status is 1.
TEST_P(music_refusal, ends_with_its_message_its_cause_and_status_one) {
    const refusal& r = GetParam();
    music_run run(r.driver_text, r.blaster);
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 1);
    int message_row = 0;
    for (int row = 1; row <= session.rows() && message_row == 0; ++row)
        if (session.row_text(row).find(r.message) != std::string::npos) message_row = row;
    ASSERT_NE(message_row, 0) << session.screen_dump();
    // The cause may take more than one row, broken at a blank.
    std::string cause;
    for (int row = message_row + 1; row <= session.rows(); ++row) {
        std::string text = session.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.empty()) break;
        cause += (cause.empty() ? "" : " ") + text;
    }
    EXPECT_EQ(cause.rfind(r.cause, 0), 0u) << session.screen_dump();
    EXPECT_EQ(session.foreground(1, message_row + 1), 7);
    // Over the title screen (which a message ending in a new line on the last
    // row, and the shell's line below it, may have scrolled up).
    EXPECT_NE(session.screen_dump().find("A P P L I C A T I O N"), std::string::npos) << session.screen_dump();
    EXPECT_TRUE(session.cursor_visible());
    EXPECT_EQ(session.cursor_column(), 1);
}

INSTANTIATE_TEST_SUITE_P(music, music_refusal, testing::ValuesIn(refusals), case_test_name);

// A recording target that is one of the program's own files, whatever name
// or link leads to it, and whether the file is there yet or not.
struct kept_target {
    const char* name;
    std::string target;  // after "output = file "
    std::string extra_settings;
    std::vector<std::string> arguments;
    std::function<void(const scratch_directory&)> prepare;
    std::string cause;
    // Run as the unprivileged user: the file is the system's, which a fault
    // must not be able to overwrite.
    bool unprivileged = false;
};

void PrintTo(const kept_target& k, std::ostream* out) { *out << k.name; }

std::string minimal_sound_font() { return std::string("RIFF\x04\x00\x00\x00sfbk", 12); }

const kept_target kept_targets[] = {
    {"the_song", "QUARN.MUS", "", {}, {}, "Output file QUARN.MUS is the song QUARN.MUS:"},
    {"the_song_by_a_hard_link",
     "other.mid",
     "",
     {},
     [](const scratch_directory& d) {
         std::filesystem::create_hard_link(d.file_path("QUARN.MUS"), d.file_path("other.mid"));
     },
     "Output file other.mid is the song QUARN.MUS:"},
    {"the_description_by_its_full_path", "", "", {}, {}, "is the driver description QUARN.DAT:"},
    {"the_named_sound_font_through_a_link",
     "font-link.sf2",
     "soundfont = font.sf2\n",
     {},
     [](const scratch_directory& d) {
         write_file(d.file_path("font.sf2"), minimal_sound_font(), 0644, false);
         std::filesystem::create_symlink("font.sf2", d.file_path("font-link.sf2"));
     },
     "Output file font-link.sf2 is the sound font font.sf2:"},
    {"the_made_sound_font",
     "QUARN.SF2",
     "",
     {},
     [](const scratch_directory& d) { write_file(d.file_path("QUARN.SF2"), minimal_sound_font(), 0644, false); },
     "Output file QUARN.SF2 is the sound font QUARN.SF2:"},
    {"an_earlier_application",
     "QUARNANS.APP",
     "",
     {},
     [](const scratch_directory& d) { write_file(d.file_path("QUARNANS.APP"), "Handle: Ace\r\n\r", 0644, false); },
     "Output file QUARNANS.APP is the application file QUARNANS.APP:"},
    {"an_application_not_yet_written_through_a_link",
     "rec.wav",
     "",
     {},
     [](const scratch_directory& d) { std::filesystem::create_symlink("QUARNVGA.APP", d.file_path("rec.wav")); },
     "Output file rec.wav is the application file QUARNVGA.APP:"},
    {"an_application_in_the_application_directory",
     "apps/QUARNMUS.APP",
     "",
     {"--app-dir", "apps"},
     [](const scratch_directory& d) { std::filesystem::create_directory(d.file_path("apps")); },
     "Output file apps/QUARNMUS.APP is the application file apps/QUARNMUS.APP:"},
    {"a_standard_sound_font_through_a_link",
     "gm.sf2",
     "",
     {},
     [](const scratch_directory& d) {
         std::filesystem::create_symlink("/usr/share/sounds/sf2/TimGM6mb.sf2", d.file_path("gm.sf2"));
     },
     "Output file gm.sf2 is the sound font /usr/share/sounds/sf2/TimGM6mb.sf2:",
     true},
};

// Every entry under the directory, with what a file holds and where a link
// leads.
std::map<std::string, std::string> tree_of(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            tree[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            tree[name] = read_file(entry.path().string()).value_or("?");
        else
            tree[name] = "(directory)";
    }
    return tree;
}

class kept_recording_target : public testing::TestWithParam<kept_target> {};

// The program ends as for any other refusal of the driver, with a cause line
// naming the file; nothing in its directory has changed.
TEST_P(kept_recording_target, is_refused_and_nothing_is_written) {
    const kept_target& k = GetParam();
    music_run run("");
    // No target: the description names itself, by its full path.
    const std::string target = k.target.empty() ? run.directory.file_path("QUARN.DAT") : k.target;
    write_file(run.directory.file_path("QUARN.DAT"), driver_line + k.extra_settings + "output = file " + target + "\n",
               0644, false);
    if (k.prepare) k.prepare(run.directory);
    if (k.unprivileged) {
        const std::map<std::string, std::string> environment = run.options.environment;
        run.options = unprivileged_options(run.directory);
        run.options.environment = environment;
    }
    run.options.arguments = k.arguments;
    const std::map<std::string, std::string> before = tree_of(run.directory.path());
    terminal_session session(run.options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(" ");
    ASSERT_TRUE(session.wait_for_exit(30s));
    EXPECT_EQ(session.exit_status(), 1);
    std::string shown;
    for (int row = 1; row <= session.rows(); ++row) {
        std::string text = session.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        shown += text + " ";
    }
    EXPECT_NE(shown.find("Error initialising CTMIDI.DRV driver."), std::string::npos) << session.screen_dump();
    EXPECT_NE(shown.find(k.cause), std::string::npos) << session.screen_dump();
    EXPECT_EQ(tree_of(run.directory.path()), before);
}

INSTANTIATE_TEST_SUITE_P(music, kept_recording_target, testing::ValuesIn(kept_targets), case_test_name);

}  // namespace
