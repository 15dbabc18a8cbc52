// FluidSynth loaded only when the driver starts, and the driver's start
// failing cleanly when it cannot be loaded. Each check runs in a fresh process
// of its own (a death test's), where nothing has loaded the library yet.
#include "platform/audio/synth_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/music_player.h"
#include "music/music_test_support.h"

namespace {
const char* const silent_description = "QUARN MIDI DRIVER 1.00\noutput = silent\n";

bool fluidsynth_mapped() {
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), {}};
    return text.find("libfluidsynth") != std::string::npos;
}

// Standard output and error into a file, for the process's remaining life;
// the test's own error output stays reachable for the reasons of a failure.
struct captured_output {
    captured_output() {
        char path[] = "/tmp/quarn-said-XXXXXX";
        file = mkstemp(path);
        unlink(path);
        test_errors = dup(2);
        std::fflush(nullptr);
        dup2(file, 1);
        dup2(file, 2);
    }
    bool empty() const {
        std::fflush(nullptr);
        return lseek(file, 0, SEEK_END) == 0;
    }
    // Ends the process: 0 when the check held, else 1 with the reason.
    [[noreturn]] void end(bool held, const std::string& reason) const {
        if (!held && write(test_errors, reason.data(), reason.size()) < 0) std::_Exit(2);
        std::_Exit(held ? 0 : 1);
    }
    int file = -1;
    int test_errors = -1;
};

// What went wrong, or nothing.
std::string load_on_start() {
    music_fixture fixture;
    fixture.write("QUARN.DAT", silent_description);
    if (fluidsynth_mapped()) return "FluidSynth was mapped before the driver started";
    if (start_music("A220") != 0) return "the driver did not load";
    if (fluidsynth_mapped()) return "loading the driver file mapped FluidSynth";
    if (midi_init() != 0) return "midi_init failed with FluidSynth installed";
    if (!fluidsynth_mapped()) return "FluidSynth was not mapped after midi_init";
    return "";
}

void check_in_this_process(const std::function<std::string()>& check) {
    const captured_output said;
    const std::string failure = check();
    if (!failure.empty()) said.end(false, failure);
    said.end(said.empty(), "something was written to standard output or error");
}

TEST(synth_library, fluidsynth_is_mapped_only_once_the_driver_starts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_in_this_process(load_on_start), testing::ExitedWithCode(0), "");
}

// The threads of this process.
int thread_count() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// What the user may have set for the synthesizer's OpenMP run-time, and what
// the synthesizer must then be given. Null: not set.
struct thread_environment {
    const char* what;
    const char* threads_set;
    const char* policy_set;
    const char* threads_given;
    const char* policy_given;
};

const thread_environment thread_environments[] = {
    {"nothing_set", nullptr, nullptr, "1", "passive"},
    {"threads_set", "3", nullptr, "3", "passive"},
    {"policy_set", nullptr, "active", "1", "active"},
    {"both_set", "2", "active", "2", "active"},
    {"set_empty", "", "", "1", "passive"},  // the run-time would complain about empty values
};

void PrintTo(const thread_environment& environment, std::ostream* out) { *out << environment.what; }

void set_or_unset(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

std::string value_or_unset(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "(not set)" : "\"" + std::string(value) + "\"";
}

// The death test's process inherits this one's environment, in which an
// earlier test may have loaded the synthesizer: the variables are set as the
// case says before anything loads it here.
std::string start_with_environment(const thread_environment& environment) {
    set_or_unset("OMP_NUM_THREADS", environment.threads_set);
    set_or_unset("OMP_WAIT_POLICY", environment.policy_set);
    music_fixture fixture;
    fixture.write("QUARN.DAT", silent_description);
    const int threads_before = thread_count();
    if (start_music("A220") != 0) return "the driver did not load";
    if (midi_init() != 0) return "midi_init failed with FluidSynth installed";
    const std::string threads = value_or_unset("OMP_NUM_THREADS");
    const std::string policy = value_or_unset("OMP_WAIT_POLICY");
    if (threads != "\"" + std::string(environment.threads_given) + "\"")
        return "OMP_NUM_THREADS is " + threads + ", not \"" + environment.threads_given + "\"";
    if (policy != "\"" + std::string(environment.policy_given) + "\"")
        return "OMP_WAIT_POLICY is " + policy + ", not \"" + environment.policy_given + "\"";
    // The silent output keeps the song's time on one thread of its own; the
    // sound font's loading must have added none that stay.
    const int added = thread_count() - threads_before;
    if (environment.threads_given == std::string("1") && added > 1)
        return "the synthesizer left " + std::to_string(added) + " threads running";
    return "";
}

class synth_library_threads : public testing::TestWithParam<thread_environment> {};

TEST_P(synth_library_threads, are_limited_where_the_user_has_not_said) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const thread_environment environment = GetParam();
    EXPECT_EXIT(check_in_this_process([environment] { return start_with_environment(environment); }),
                testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(environments, synth_library_threads, testing::ValuesIn(thread_environments),
                         [](const testing::TestParamInfo<thread_environment>& test) { return test.param.what; });

// What stands where FluidSynth should be.
struct missing_library {
    const char* what;
    const char* path;
};

const missing_library missing_libraries[] = {
    {"no_such_file", "/no/such/dir/libfluidsynth.so.3"},
    {"a_text_file", "./NOTES.TXT"},                 // written by the test
    {"a_library_without_fluidsynth", "libm.so.6"},  // loads, but has none of the functions
};

void PrintTo(const missing_library& library, std::ostream* out) { *out << library.what; }

std::string start_without_the_library(const char* path) {
    music_fixture fixture;
    fixture.write("QUARN.DAT", silent_description);
    fixture.write("NOTES.TXT", "Only a few words, not a library.\n");
    synth_library_path_override(path);
    if (start_music("A220") != 0) return "the driver did not load";
    if (midi_init() != 1) return "midi_init succeeded without FluidSynth";
    if (midi_init() != 1) return "a second midi_init succeeded without FluidSynth";
    if (midi_terminate() != 1) return "the driver counts as started";
    if (printed_text() != "") return "printed on the console: " + printed_text();
    if (noted_failure_cause() != failure_cause::synthesizer_missing)
        return "the cause noted is not the missing FluidSynth";
    return "";
}

// A font with a SoundFont's header and nothing after it makes FluidSynth
// and libinstpatch complain; the complaints are kept for the cause line,
// never printed.
std::string refuse_a_broken_sound_font() {
    music_fixture fixture;
    fixture.write("QUARN.DAT", "QUARN MIDI DRIVER 1.00\nsoundfont = broken.sf2\noutput = silent\n");
    fixture.write("broken.sf2", std::string("RIFF\x04\x00\x00\x00sfbk", 12));
    if (start_music("A220") != 0) return "the driver did not load";
    if (midi_init() != 1) return "midi_init took the broken font";
    if (noted_failure_cause() != failure_cause::sound_font_refused) return "the cause noted is not the refused font";
    return "";
}

TEST(synth_library, what_the_libraries_say_about_a_broken_sound_font_is_not_printed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_in_this_process(refuse_a_broken_sound_font), testing::ExitedWithCode(0), "");
}

class synth_library_missing : public testing::TestWithParam<missing_library> {};

TEST_P(synth_library_missing, makes_midi_init_fail_silently) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* path = GetParam().path;
    EXPECT_EXIT(check_in_this_process([path] { return start_without_the_library(path); }), testing::ExitedWithCode(0),
                "");
}

INSTANTIATE_TEST_SUITE_P(libraries, synth_library_missing, testing::ValuesIn(missing_libraries),
                         [](const testing::TestParamInfo<missing_library>& test) { return test.param.what; });
}  // namespace
