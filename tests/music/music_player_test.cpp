#include "music/music_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUARN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for address_sanitizer sits in an #if of its own because a preprocessor without
// __has_feature could not parse the call, even behind a defined() in the same condition.
#define QUARN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QUARN_ADDRESS_SANITIZER
// From the address sanitizer's run-time library (its header does not come
// with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {
// A driver that records every call and answers as the test says.
struct driver_record {
    std::vector<int> functions;
    // A function with no entry here answers 0, which the player takes as success. An entry for
    // get_version has no effect, since that call is answered from version.
    std::map<int, std::uint16_t> failing;  // answers other than 0, by function
    std::uint16_t version = 0x0100;
    std::string blaster;
    std::string midi;
    const void* status_address = nullptr;
    const void* song = nullptr;
    // Copies, not pointers, so they can still be compared after the player has released or
    // replaced the image.
    std::vector<std::string> image_starts;  // the first bytes of the image each call was made on
};
// Global because the driver is a plain function whose parameters leave no room for a test's own
// context.
driver_record record;

std::uint16_t recording_driver(const std::uint8_t* image, std::size_t image_length, int function, const void* argument,
                               bool& carry) {
    // Noted before the answer is chosen, so refused calls appear in the list too.
    record.functions.push_back(function);
    record.image_starts.emplace_back(reinterpret_cast<const char*>(image), std::min<std::size_t>(image_length, 32));
    const auto failing = record.failing.find(function);
    const std::uint16_t answer = failing == record.failing.end() ? 0 : failing->second;
    switch (function) {
    case midi_function::get_version:
        return record.version;
    case midi_function::set_blaster_env:
        record.blaster = static_cast<const char*>(argument);
        break;
    case midi_function::set_midi_env:
        record.midi = static_cast<const char*>(argument);
        break;
    case midi_function::set_status_address:
        record.status_address = argument;
        break;
    case midi_function::prepare_output:
        record.song = argument;
        break;
    case midi_function::terminate:
        // Terminate is the one call here that writes the carry flag; the others report through the
        // returned word alone.
        carry = answer != 0;
        break;
    }
    return answer;
}

const char* const blaster_text = "A220 I5 D1 T6";
const char* const driver_text = "QUARN MIDI DRIVER 1.00\n";

struct player_fixture : music_fixture {
    // The base class is built first: it makes the scratch directory the working directory and
    // resets the music state. The driver file written here therefore lands in that directory, and
    // the recording driver is set after the reset.
    explicit player_fixture(const std::map<std::string, std::string>& variables = {{"MIDI", "SYNTH:1 MAP:E"}})
        : music_fixture(variables) {
        write("QUARN.DAT", driver_text);
        record = driver_record{};
        music.driver = recording_driver;
    }
    // These bytes are no playable song. The recording driver keeps the address it is given and
    // never reads them.
    std::uint8_t song_bytes[4] = {1, 2, 3, 4};
    song_block song{sizeof song_bytes, song_bytes};
};

TEST(music_player, a_run_calls_the_functions_in_order) {
    // Both answers are tried because play_song must hand on what the menus answered; with 0 alone,
    // that could not be told from its own success value.
    for (const int menu_answer : {0, 1}) {
        player_fixture fixture;
        int menu_runs = 0;
        menus_while_playing = [&] {
            ++menu_runs;
            return menu_answer;
        };
        ASSERT_EQ(start_music(blaster_text), 0);
        ASSERT_EQ(midi_init(), 0);
        ASSERT_EQ(prepare_midi_device(), 0);
        EXPECT_EQ(play_song(&fixture.song, run_menus_while_playing), menu_answer);
        EXPECT_EQ(menu_runs, 1);
        midi_stop_output();  // the quit path
        EXPECT_EQ(midi_terminate(), 0);

        // 0, 2, 1 come from start_music, 3 from midi_init, 5, 7 from prepare_midi_device, 5, 8, 9
        // from play_song, and 10, 4 from quitting. The reset, 5, is thus called twice.
        EXPECT_EQ(record.functions, (std::vector<int>{0, 2, 1, 3, 5, 7, 5, 8, 9, 10, 4}));
        EXPECT_EQ(record.blaster, blaster_text);
        EXPECT_EQ(record.midi, "SYNTH:1 MAP:E");
        EXPECT_EQ(record.status_address, &music.status);
        EXPECT_EQ(record.song, &fixture.song);
        // The file's 23 bytes are below the 32 kept, so equality also shows that the image length
        // passed covers the file and nothing more.
        for (const std::string& start : record.image_starts) EXPECT_EQ(start, driver_text);
        EXPECT_EQ(printed_text(), "");
    }
}

TEST(music_player, without_midi_the_midi_text_is_never_handed_over) {
    // The empty map replaces the fixture's default, which sets MIDI.
    player_fixture fixture(std::map<std::string, std::string>{});
    ASSERT_EQ(start_music(blaster_text), 0);
    EXPECT_EQ(record.functions, (std::vector<int>{0, 2}));
}

TEST(music_player, a_refused_midi_text_does_not_stop_the_music) {
    player_fixture fixture;
    // Unlike a refused BLASTER text, which ends the start with a message, this refusal leaves the
    // result 0 and prints nothing.
    record.failing[midi_function::set_midi_env] = 1;
    EXPECT_EQ(start_music(blaster_text), 0);
    EXPECT_EQ(record.functions, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(printed_text(), "");
}

TEST(music_player, the_terminate_result_comes_from_the_carry_flag) {
    player_fixture fixture;
    ASSERT_EQ(start_music(blaster_text), 0);
    record.failing[midi_function::terminate] = 0x1234;
    // The word 0x1234 sets the carry, and the result is 1, not the word itself.
    EXPECT_EQ(midi_terminate(), 1);
}

TEST(music_player, versions_from_1_00_on_are_accepted_as_unsigned_words) {
    // Read as signed 16-bit numbers, 0x8000 and 0xFFFF would be negative and fall below the
    // minimum of 0x0100.
    const std::uint16_t versions[] = {0x0100, 0x0200, 0x8000, 0xFFFF};
    for (const std::uint16_t version : versions) {
        player_fixture fixture;
        record.version = version;
        EXPECT_EQ(start_music(blaster_text), 0) << std::hex << version;
    }
}

TEST(music_player, without_a_driver_file_no_driver_is_called) {
    player_fixture fixture;
    std::filesystem::remove("QUARN.DAT");
    EXPECT_EQ(start_music(blaster_text), 1);
    EXPECT_EQ(printed_text(), "\nDriver file QUARN.DAT does not exist.");
    EXPECT_TRUE(record.functions.empty());
}

// Listed in the order the player needs; the failure test runs them in this order up to the failing
// one.
enum class stage { start, prepare, play };

struct failure_case {
    const char* what;
    stage failing_stage;
    int function;  // the function that answers 1 (or the version when it is 0)
    std::uint16_t version;
    std::vector<int> calls;  // the calls of the failing stage
    std::string message;
};

// The reset is called in both prepare and play and has a different message in each, so a case
// needs its stage as well as its function.
const failure_case failure_cases[] = {
    {"version 0.FF",
     stage::start,
     0,
     0x00FF,
     {0},
     "\nInvalid CTMIDI.DRV - I need CTMIDI.DRV version 1.00 or higher.\n"},
    {"version 0", stage::start, 0, 0x0000, {0}, "\nInvalid CTMIDI.DRV - I need CTMIDI.DRV version 1.00 or higher.\n"},
    {"BLASTER refused",
     stage::start,
     midi_function::set_blaster_env,
     0x0100,
     {0, 2},
     "\nBLASTER environment is not valid"},
    {"device reset", stage::prepare, midi_function::reset, 0x0100, {5}, "\nError resetting MIDI device."},
    {"status address",
     stage::prepare,
     midi_function::set_status_address,
     0x0100,
     {5, 7},
     "\nError setting MIDI status address."},
    {"driver reset", stage::play, midi_function::reset, 0x0100, {5}, "\nError resetting MIDI driver."},
    {"prepare output", stage::play, midi_function::prepare_output, 0x0100, {5, 8}, "\nError preparing MIDI output."},
    {"start output", stage::play, midi_function::start_output, 0x0100, {5, 8, 9}, "\nError outputing music."},
};

class player_failure : public testing::TestWithParam<failure_case> {};

TEST_P(player_failure, prints_its_message_and_stops_there) {
    const failure_case& c = GetParam();
    player_fixture fixture;
    bool menus_ran = false;
    menus_while_playing = [&] {
        menus_ran = true;
        return 0;
    };
    record.version = c.version;
    // Each stage before the failing one succeeds; the failure is set just
    // before the failing stage runs.
    const auto run = [&](stage s) {
        // Clearing the list leaves just this stage's calls to compare. In the "driver reset" case,
        // a failure set any earlier would already stop prepare_midi_device, which must succeed
        // there.
        if (s == c.failing_stage) {
            record.functions.clear();
            if (c.function != 0) record.failing[c.function] = 1;
        }
        switch (s) {
        case stage::start:
            return start_music(blaster_text);
        case stage::prepare:
            return prepare_midi_device();
        case stage::play:
            return play_song(&fixture.song, run_menus_while_playing);
        }
        return -1;
    };
    for (stage s : {stage::start, stage::prepare, stage::play}) {
        const int result = run(s);
        if (s != c.failing_stage) {
            ASSERT_EQ(result, 0);
            continue;
        }
        EXPECT_EQ(result, 1);
        break;
    }
    EXPECT_EQ(record.functions, c.calls);
    // printed_text drops newlines at the end, so the expected message loses them too. The leading
    // newline stays, as an empty first row.
    EXPECT_EQ(printed_text(), without_final_newline(c.message));
    EXPECT_FALSE(menus_ran);
    EXPECT_NE(music.driver_entry, nullptr) << "nothing is undone after a failure";
}

INSTANTIATE_TEST_SUITE_P(cases, player_failure, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<failure_case>& test) {
                             // The index serves as the name because test names may not hold the
                             // blanks and dots found in what: "version 0.FF" becomes case_0.
                             return "case_" + std::to_string(test.index);
                         });

std::size_t heap_in_use() {
#ifdef QUARN_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    // uordblks leaves out blocks that malloc maps separately. The images of about 60,000 bytes
    // stay under glibc's default threshold of 128 KiB for that, so they are counted.
    return mallinfo2().uordblks;
#endif
}

TEST(music_player, a_restart_loads_the_driver_afresh_and_holds_no_second_image) {
    player_fixture fixture(std::map<std::string, std::string>{});
    const std::string large_driver = "QUARN MIDI DRIVER 2.00\n" + std::string(60000, '#');
    fixture.write("QUARN.DAT", large_driver);
    ASSERT_EQ(start_music(blaster_text), 0);
    // Same length as the first driver, so replacing one image with the other does not change the
    // heap's size. Finding 3.00 at the end shows that the file was read again.
    fixture.write("QUARN.DAT", "QUARN MIDI DRIVER 3.00\n" + std::string(60000, '#'));
    record.image_starts.clear();
    // Measured with one image loaded. A single extra image of 60,023 bytes would already break the
    // limit of 60,000; the recorder's own lists also grow in the loop and count towards it.
    const std::size_t heap_before = heap_in_use();
    for (int restart = 0; restart < 20; ++restart) {
        midi_stop_output();
        midi_terminate();
        ASSERT_EQ(start_music(blaster_text), 0);
    }
    const std::size_t heap_after = heap_in_use();
    EXPECT_LT(heap_after, heap_before + 60000) << "every start keeps only its own image";
    EXPECT_EQ(record.image_starts.back().substr(0, 23), "QUARN MIDI DRIVER 3.00\n");
}
// A second run in the same process starts from nothing of the first: no
// songs found, no driver file or song path to name in a cause, no cause
// noted, no driver loaded, the status word 0, music allowed again.
TEST(music_player, a_reset_leaves_nothing_of_the_run_before) {
    music_fixture fixture;
    fixture.write("QUARN.DAT", "QUARN MIDI DRIVER 1.00\noutput = silent\n");
    fixture.write("SONGS/ONE.MID", "not a song");
    ASSERT_EQ(start_music(blaster_text), 0);
    ASSERT_EQ(find_songs("SONGS/*.MID"), 1);
    // The failed load is what leaves a song path and a noted cause behind for the reset to clear.
    EXPECT_EQ(load_song("SONGS/GONE.MID"), nullptr);
    music.music_active = 0;
    music.status.store(1);
    // These checks come before the reset because the ones after it would prove nothing if the
    // values had been empty all along.
    ASSERT_STRNE(driver_file_path(), "");
    ASSERT_STRNE(song_file_path(), "");
    ASSERT_NE(noted_failure_cause(), failure_cause::none);

    reset_music_state();
    EXPECT_EQ(music.music_active, 1);
    EXPECT_STREQ(music.song_dir, "");
    EXPECT_STREQ(music.song_names[0], "");
    EXPECT_STREQ(driver_file_path(), "");
    EXPECT_STREQ(song_file_path(), "");
    EXPECT_EQ(noted_failure_cause(), failure_cause::none);
    EXPECT_EQ(music.driver_entry, nullptr);
    EXPECT_EQ(music.driver_block, nullptr);
    EXPECT_EQ(music.status.load(), 0);
    EXPECT_EQ(midi_init(), 1) << "no driver is loaded";
}
}  // namespace
