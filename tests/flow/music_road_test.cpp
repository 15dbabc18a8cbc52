// The main cycle's music road against a recording driver: which driver
// functions are called in which order, and how each failure ends the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "flow/quit_path.h"
#include "flow_test_support.h"
#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "screen/text_console.h"

namespace {

// Answers every function with 0 unless the test says otherwise for the nth
// call of a function; start_output makes the registered status word nonzero.
struct recording_driver {
    std::vector<int> calls;
    std::map<std::pair<int, int>, std::uint16_t> failures;  // (function, nth call from 1) -> result
    std::uint16_t version = 0x0100;
    std::atomic<std::uint16_t>* status = nullptr;
    // Noted as the real driver notes a cause, when a call fails.
    failure_cause cause = failure_cause::none;
    std::string cause_subject;
    std::string cause_reason;
};

recording_driver* driver = nullptr;

std::uint16_t record(const std::uint8_t*, std::size_t, int function, const void* argument, bool& carry) {
    driver->calls.push_back(function);
    int nth = 0;
    for (int call : driver->calls) nth += call == function;
    const auto failure = driver->failures.find({function, nth});
    const std::uint16_t result = failure == driver->failures.end() ? 0 : failure->second;
    if (result != 0 && driver->cause != failure_cause::none)
        note_failure_cause(driver->cause, driver->cause_subject, driver->cause_reason);
    if (function == midi_function::get_version) return driver->version;
    if (function == midi_function::set_status_address && result == 0)
        driver->status = static_cast<std::atomic<std::uint16_t>*>(const_cast<void*>(argument));
    if (function == midi_function::start_output && result == 0 && driver->status) driver->status->store(1);
    if (function == midi_function::stop_output && driver->status) driver->status->store(0);
    if (function == midi_function::terminate) carry = result != 0;
    return result;
}

// Serves the key script, and lets the song end when a given key is read.
class keys_with_song_end : public key_source {
public:
    explicit keys_with_song_end(scripted_keys& script) : keys(script) {}
    std::uint8_t next_key_code() override {
        if (keys.reads == end_song_at_read && driver->status) {
            driver->status->store(0);
            if (remove_song_file) std::remove("QUARN.MUS");
        }
        return keys.next_key_code();
    }
    scripted_keys& keys;
    int end_song_at_read = -1;
    bool remove_song_file = false;  // the song file goes away while it plays
};

struct music_program : silent_program {
    music_program(std::map<std::string, std::string> environment = {{"BLASTER", "A220 I5 D1 T4"}}) {
        environment_override(environment);
        directory.write_file("QUARN.MUS", "MThd song bytes for the recording driver");
        directory.write_file("QUARN.DAT", "QUARN MIDI DRIVER 1.00\n");
        driver = &recorded;
        music.driver = record;
        music.status.store(0);
        console_attach(mc.display, keys, mc.clock);
    }
    ~music_program() {
        reset_music_state();
        driver = nullptr;
    }
    std::string screen_text() const {
        std::string text;
        for (int row = 1; row <= 25; ++row) text += row_text(console.frame, row);
        return text;
    }
    recording_driver recorded;
    keys_with_song_end keys{mc.keys};
};

const std::vector<int> start_up = {0, 2, 3, 5, 7};
const std::vector<int> one_song = {5, 8, 9};

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(music_road, quit_with_music_stops_and_terminates_before_the_closing_screen) {
    music_program program;
    program.mc.keys.add(" q");
    EXPECT_EQ(run_until_keys_run_out(), 0);
    EXPECT_EQ(program.recorded.calls, join({start_up, one_song, {10, 4}}));
    EXPECT_EQ(music.music_active, 1);
    EXPECT_EQ(row_text(console.frame, 2, 26, 27), "Quarn Application Generator");
}

TEST(music_road, midi_variable_is_handed_over_after_blaster) {
    music_program program({{"BLASTER", "A220"}, {"MIDI", "SYNTH:1 MAP:E MODE:0"}});
    program.mc.keys.add(" ");
    EXPECT_FALSE(run_until_keys_run_out());
    EXPECT_EQ(program.recorded.calls, join({{0, 2, 1, 3, 5, 7}, one_song}));
}

TEST(music_road, without_blaster_the_driver_is_never_loaded) {
    music_program program(std::map<std::string, std::string>{});
    program.mc.keys.add(" q");
    EXPECT_EQ(run_until_keys_run_out(), 0);
    EXPECT_TRUE(program.recorded.calls.empty());
    EXPECT_EQ(music.music_active, 0);
}

struct failure_case {
    const char* name;
    int function;
    int nth;
    const char* message;
    std::vector<int> calls;
};

const failure_case failure_cases[] = {
    {"blaster refused", 2, 1, "BLASTER environment is not valid", {0, 2}},
    {"init fails", 3, 1, "Error initialising CTMIDI.DRV driver.", {0, 2, 3}},
    {"device reset fails", 5, 1, "Error resetting MIDI device.", {0, 2, 3, 5, 4}},
    {"status address refused", 7, 1, "Error setting MIDI status address.", {0, 2, 3, 5, 7, 4}},
    {"driver reset fails", 5, 2, "Error resetting MIDI driver.", {0, 2, 3, 5, 7, 5, 4}},
    {"song refused", 8, 1, "Error preparing MIDI output.", {0, 2, 3, 5, 7, 5, 8, 4}},
    {"start refused", 9, 1, "Error outputing music.", {0, 2, 3, 5, 7, 5, 8, 9, 4}},
};

// A failure ends the program with status 1, the cursor visible, the message
// over the title screen, even when the driver terminates cleanly.
TEST(music_road, each_failure_shows_its_message_and_ends_with_status_one) {
    for (const failure_case& c : failure_cases) {
        music_program program;
        program.recorded.failures[{c.function, c.nth}] = 1;
        program.mc.keys.add(" ");
        EXPECT_EQ(run_until_keys_run_out(), 1) << c.name;
        EXPECT_EQ(program.recorded.calls, c.calls) << c.name;
        EXPECT_NE(program.screen_text().find(c.message), std::string::npos) << c.name;
        EXPECT_TRUE(console.frame.cursor_visible) << c.name;
        // Over the title, which a long cause line may have scrolled up a row.
        EXPECT_NE(program.screen_text().find("A P P L"), std::string::npos) << c.name;
    }
}

// The row at which a text begins on the console, or 0.
int row_of(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (row_text(console.frame, row).find(text) != std::string::npos) return row;
    return 0;
}

// The cause stands on the row below the message, from column 1, in the
// message's grey; a message that ends its own line leaves no blank row.
TEST(music_road, the_cause_of_a_failure_follows_its_message_on_a_row_of_its_own) {
    struct placement {
        const char* name;
        std::uint16_t version;
        std::map<std::pair<int, int>, std::uint16_t> failures;
        const char* message;
        const char* cause;
    };
    const placement placements[] = {
        {"message without a final new line",
         0x0100,
         {{{2, 1}, 1}},
         "BLASTER environment is not valid",
         "BLASTER must name the card's port"},
        {"message with a final new line",
         0x00FF,
         {},
         "I need CTMIDI.DRV version 1.00 or higher.",
         "Driver file QUARN.DAT: its first line must be"},
    };
    for (const placement& p : placements) {
        music_program program;
        program.recorded.version = p.version;
        program.recorded.failures = p.failures;
        program.mc.keys.add(" ");
        EXPECT_EQ(run_until_keys_run_out(), 1) << p.name;
        const int message_row = row_of(p.message);
        ASSERT_NE(message_row, 0) << p.name << "\n" << program.screen_text();
        EXPECT_EQ(row_text(console.frame, message_row + 1).rfind(p.cause, 0), 0u) << p.name << "\n"
                                                                                  << program.screen_text();
        EXPECT_EQ(foreground_at(console.frame, 1, message_row + 1), 7) << p.name;
    }
}

// A cause longer than a row goes on over the rows below, broken at blanks
// and never reaching column 80; a word longer than a row is cut at its end.
TEST(music_road, a_long_cause_is_broken_at_blanks_into_rows_short_of_column_80) {
    struct long_cause {
        const char* name;
        failure_cause cause;
        std::string subject;
        std::string reason;
        std::vector<std::string> rows;  // from the row below the message
    };
    const std::string long_word = "/srv/" + std::string(90, 'x') + ".wav";
    const long_cause cases[] = {
        {"no audio output",
         failure_cause::no_audio_output,
         "PulseAudio, ALSA",
         "output = silent or output = file PATH",
         {"No audio output could be opened (PulseAudio, ALSA). Set output = silent or",
          "output = file PATH in {description}."}},
        {"a path longer than a row",
         failure_cause::output_file_unwritable,
         long_word,
         "Permission denied",
         {"Output file " + long_word.substr(0, 67), long_word.substr(67) + ": Permission denied."}},
        {"a path longer than a row after a short word",
         failure_cause::sound_font_unopenable,
         long_word,
         "Permission denied",
         {"Sound font " + long_word.substr(0, 68), long_word.substr(68) + ": Permission denied."}},
    };
    for (const long_cause& c : cases) {
        music_program program;
        program.recorded.failures[{3, 1}] = 1;  // init
        program.recorded.cause = c.cause;
        program.recorded.cause_subject = c.subject;
        program.recorded.cause_reason = c.reason;
        program.mc.keys.add(" ");
        EXPECT_EQ(run_until_keys_run_out(), 1) << c.name;
        const int message_row = row_of("Error initialising CTMIDI.DRV driver.");
        ASSERT_NE(message_row, 0) << c.name << "\n" << program.screen_text();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int row = message_row + 1 + static_cast<int>(i);
            // The driver description is named by its whole path.
            std::string expected = c.rows[i];
            if (const auto mark = expected.find("{description}"); mark != std::string::npos)
                expected.replace(mark, 13, program.directory.file_path("QUARN.DAT"));
            EXPECT_EQ(row_text(console.frame, row), expected + std::string(80 - expected.size(), ' '))
                << c.name << ", row " << row << "\n"
                << program.screen_text();
        }
        const int row_after = message_row + 1 + static_cast<int>(c.rows.size());
        if (row_after <= 25) {  // nothing more, unless the cause ends on the last row
            EXPECT_EQ(row_text(console.frame, row_after), std::string(80, ' ')) << c.name << "\n"
                                                                                << program.screen_text();
        }
    }
}

TEST(music_road, a_failure_the_driver_gives_no_cause_for_has_no_cause_line) {
    music_program program;
    program.recorded.failures[{9, 1}] = 1;
    program.mc.keys.add(" ");
    EXPECT_EQ(run_until_keys_run_out(), 1);
    const int message_row = row_of("Error outputing music.");
    ASSERT_NE(message_row, 0);
    EXPECT_EQ(row_text(console.frame, message_row + 1), std::string(80, ' '));
}

TEST(music_road, old_driver_version_is_refused) {
    music_program program;
    program.recorded.version = 0x00FF;
    program.mc.keys.add(" ");
    EXPECT_EQ(run_until_keys_run_out(), 1);
    EXPECT_EQ(program.recorded.calls, (std::vector<int>{0}));
    EXPECT_NE(program.screen_text().find("Invalid CTMIDI.DRV - I need CTMIDI.DRV version 1.00 or higher."),
              std::string::npos);
}

TEST(music_road, missing_song_file_on_a_replay_ends_with_status_one) {
    music_program program;
    program.keys.end_song_at_read = 2;  // the song ends while the form is filled
    program.mc.keys.add(" 8\r");        // title, up to the distribution site, Enter
    program.mc.keys.add(std::string(12, '\r'));
    program.keys.remove_song_file = true;
    EXPECT_EQ(run_until_keys_run_out(), 1);
    EXPECT_EQ(program.recorded.calls, join({start_up, one_song, {4}}));
    EXPECT_NE(program.screen_text().find("Open QUARN.MUS failed."), std::string::npos);
}

TEST(music_road, the_song_is_started_again_after_it_has_ended) {
    music_program program;
    program.keys.end_song_at_read = 2;
    program.mc.keys.add(" 8\r");
    program.mc.keys.add(std::string(12, '\r'));
    EXPECT_FALSE(run_until_keys_run_out());
    EXPECT_EQ(program.recorded.calls, join({start_up, one_song, one_song}));
    // Back in the menu, on its first item.
    EXPECT_EQ(foreground_at(console.frame, 32, 13), 11);
}

TEST(music_road, a_song_still_playing_keeps_the_menu_going_without_a_reload) {
    music_program program;
    program.mc.keys.add(" 8\r");
    program.mc.keys.add(std::string(12, '\r'));
    EXPECT_FALSE(run_until_keys_run_out());
    EXPECT_EQ(program.recorded.calls, join({start_up, one_song}));
}

TEST(music_road, esc_in_a_field_stops_the_music_and_starts_it_anew_after_the_title) {
    music_program program;
    program.mc.keys.add(" \r\x1b ");
    EXPECT_FALSE(run_until_keys_run_out());
    EXPECT_EQ(program.recorded.calls, join({start_up, one_song, {10, 4}, start_up, one_song}));
    EXPECT_EQ(music.music_active, 1);
}

}  // namespace
