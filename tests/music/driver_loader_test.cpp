/*
 * Loads the driver file from small directory trees built for each case and checks which copy is
 * taken, how the image lies in memory and what is said when loading fails. A fixture sets up the
 * variables and files, load_driver is called with the bare file name, and then the printed text,
 * the noted cause and the returned pointers are compared. The cause outlives a call, so the table
 * test clears it first. A block that was loaded in this process is freed by the test that asked
 * for it.
 */
#include "music/driver_loader.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "music/failure_causes.h"
#include "music_test_support.h"

namespace {
struct placed_file {
    std::string path;
    std::string bytes;
};

// Where a case has two copies their bytes differ, so the loaded text tells which file was read.
struct loader_case {
    const char* what;
    // No value and an empty value are different cases: the first leaves SOUND out altogether, the
    // second sets it to an empty text.
    std::optional<std::string> sound;  // the value of SOUND, if set
    std::vector<placed_file> files;
    // Nothing means refused; an empty text means a file of 0 bytes, which does load.
    std::optional<std::string> loaded;  // the image's bytes, or nothing when refused
    std::string message;
};

const std::string sound_85(85, 's');  // with "/DRV/QUARN.DAT" exactly 99 characters
// One character more makes the candidate 100 long. It is then passed by without a message, and the
// copy in the current directory is taken.
const std::string sound_86(86, 's');

// The last two rows stand on both sides of the limit: 65,535 bytes load, 65,536 are refused. The
// file "QUARN.DAT/inner" is there only to make QUARN.DAT a directory.
const loader_case loader_cases[] = {
    {"SOUND set and both copies there: the one under DRV",
     "snd",
     {{"snd/DRV/QUARN.DAT", "sound copy"}, {"QUARN.DAT", "current copy"}},
     "sound copy",
     ""},
    // clang-format off
    {"SOUND set but the file only here", "snd", {{"QUARN.DAT", "current copy"}}, "current copy", ""},
    {"SOUND not set: only the current directory", std::nullopt,
     {{"snd/DRV/QUARN.DAT", "sound copy"}, {"QUARN.DAT", "current copy"}}, "current copy", ""},
    {"SOUND not set and no file here", std::nullopt, {{"snd/DRV/QUARN.DAT", "sound copy"}}, std::nullopt,
     "\nDriver file QUARN.DAT does not exist."},
    {"neither place holds it", "snd", {{"snd/QUARN.DAT", "not under DRV"}}, std::nullopt,
     "\nDriver file QUARN.DAT does not exist."},
    {"names are matched without regard to case", "SND", {{"snd/drv/Quarn.Dat", "sound copy"}}, "sound copy", ""},
    {"a lower-case name here", std::nullopt, {{"quarn.dat", "current copy"}}, "current copy", ""},
    {"a SOUND value ending in a slash", "snd/", {{"snd/DRV/QUARN.DAT", "sound copy"}}, "sound copy", ""},
    {"SOUND set to the empty text looks under /DRV", "", {{"QUARN.DAT", "current copy"}}, "current copy", ""},
    {"the longest SOUND value that fits the candidate", sound_85,
     {{sound_85 + "/DRV/QUARN.DAT", "sound copy"}, {"QUARN.DAT", "current copy"}}, "sound copy", ""},
    {"a SOUND value one longer is passed by", sound_86,
     {{sound_86 + "/DRV/QUARN.DAT", "sound copy"}, {"QUARN.DAT", "current copy"}}, "current copy", ""},
    {"a directory of the name is not a driver file", std::nullopt, {{"QUARN.DAT/inner", "x"}}, std::nullopt,
     "\nDriver file QUARN.DAT does not exist."},
    {"an empty file is an empty image", std::nullopt, {{"QUARN.DAT", ""}}, "", ""},
    {"the largest driver file", std::nullopt, {{"QUARN.DAT", std::string(65535, 'd')}}, std::string(65535, 'd'), ""},
    {"a driver file over 65,535 bytes is refused", "snd", {{"snd/DRV/QUARN.DAT", std::string(65536, 'd')}},
     std::nullopt, "\nDriver file snd/DRV/QUARN.DAT is too large."},
};
// clang-format on

class driver_loading : public testing::TestWithParam<loader_case> {};

TEST_P(driver_loading, finds_and_loads_or_refuses) {
    const loader_case& c = GetParam();
    std::map<std::string, std::string> variables;
    if (c.sound) variables["SOUND"] = *c.sound;
    music_fixture fixture(variables);
    for (const placed_file& file : c.files) fixture.write(file.path, file.bytes);

    // Without this, a cause noted by an earlier case could be mistaken for one of this call.
    note_failure_cause(failure_cause::none);
    const loaded_driver driver = load_driver("QUARN.DAT");
    std::uint8_t* const image = driver.image;
    std::uint8_t* const block = driver.block;
    EXPECT_EQ(printed_text(), without_final_newline(c.message));
    // A refusal hands back no memory at all, so this branch returns with nothing to free.
    if (!c.loaded) {
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(driver.length, 0u);
        // There are two kinds of refusal in the table, and the expected message tells which cause
        // belongs to the case.
        const bool too_large = c.message.find("too large") != std::string::npos;
        EXPECT_EQ(noted_failure_cause(), too_large ? failure_cause::driver_too_large : failure_cause::driver_not_found);
        return;
    }
    EXPECT_EQ(noted_failure_cause(), failure_cause::none);
    ASSERT_NE(image, nullptr);
    // Built from the length and not up to a zero, so an empty image works and any extra or missing
    // byte shows.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image), driver.length), *c.loaded);
    // The image begins on a 16-byte boundary, at most 15 bytes into a block
    // that has room for it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image) % 16, 0u);
    EXPECT_GE(image, block);
    EXPECT_LE(image - block, 15);
    // The image may begin up to 15 bytes into the block, so the block needs the file's size plus
    // 15 even when the file is empty. The usable size can be larger than what was asked for, hence
    // only a lower bound.
    EXPECT_GE(malloc_usable_size(block), c.loaded->size() + 15);
    // It is the block that must be freed: the image may point into its middle.
    std::free(block);
}

INSTANTIATE_TEST_SUITE_P(cases, driver_loading, testing::ValuesIn(loader_cases),
                         [](const testing::TestParamInfo<loader_case>& test) {
                             // The descriptions contain spaces and punctuation, which a test name
                             // cannot. The index counts the rows from 0, so case_14 is the file
                             // that is too large.
                             return "case_" + std::to_string(test.index);
                         });

// A file that is there but cannot be opened is named by its full candidate
// path, not the bare name.
struct unreadable_case {
    std::optional<std::string> sound;
    std::string path;
};

class unreadable_driver : public testing::TestWithParam<unreadable_case> {};

TEST_P(unreadable_driver, names_the_candidate_path) {
    const unreadable_case& c = GetParam();
    std::map<std::string, std::string> variables;
    if (c.sound) variables["SOUND"] = *c.sound;
    music_fixture fixture(variables);
    fixture.write(c.path, "QUARN MIDI DRIVER 1.00\n");
    // Takes away all permissions. They do not hold back root, which is why the check below runs as
    // another user.
    chmod(c.path.c_str(), 0);
    fixture.open_to_everyone();
    // That user must be able to pass through both directories; otherwise the path would fail
    // before the mode of the file itself came into play.
    if (c.sound) {
        chmod("snd", 0755);
        chmod("snd/DRV", 0755);
    }
    const std::string expected = "Open " + c.path + " error.";
    // The check hands back a single truth value, so all conditions are joined in it. The printed
    // line gives only the path; the reason, "Permission denied", belongs to the cause line.
    EXPECT_TRUE(passes_as_nobody([&] {
        const loaded_driver driver = load_driver("QUARN.DAT");
        return driver.image == nullptr && driver.block == nullptr && printed_text() == expected &&
               failure_cause_line() == "Driver file " + c.path + ": Permission denied.";
    }));
}

INSTANTIATE_TEST_SUITE_P(places, unreadable_driver,
                         testing::Values(unreadable_case{std::nullopt, "QUARN.DAT"},
                                         unreadable_case{"snd", "snd/DRV/QUARN.DAT"}));

// What to change in the driver description is said of the one that was read,
// by its whole path, wherever it was found; before any was, by its name.
TEST(driver_description_named, by_the_whole_path_of_the_one_read) {
    // Has to come before the loop: once load_driver has read a file, these texts give its whole
    // path instead of the bare name.
    EXPECT_NE(failure_cause_text(failure_cause::no_audio_output, {}, {}).find(" in QUARN.DAT."), std::string::npos);
    for (const unreadable_case& c :
         {unreadable_case{std::nullopt, "QUARN.DAT"}, unreadable_case{"snd", "snd/DRV/QUARN.DAT"}}) {
        std::map<std::string, std::string> variables;
        if (c.sound) variables["SOUND"] = *c.sound;
        music_fixture fixture(variables);
        fixture.write(c.path, "QUARN MIDI DRIVER 1.00\n");
        const loaded_driver driver = load_driver("QUARN.DAT");
        ASSERT_NE(driver.image, nullptr) << c.path;
        // The file is asked for by its bare name, but the text must give the path from the
        // fixture's directory down, with or without SOUND.
        const std::string whole_path = fixture.directory.file_path(c.path);
        for (const failure_cause cause : {failure_cause::no_audio_output, failure_cause::no_standard_sound_font})
            EXPECT_NE(failure_cause_text(cause, {}, {}).find(" in " + whole_path + "."), std::string::npos)
                << failure_cause_text(cause, {}, {});
        std::free(driver.block);
    }
}
}  // namespace
