/*
 * Checks the search for songs by a pattern and the loading of one song into memory. The search
 * cases create files, call find_songs and compare its count, the printed text and the prefix and
 * names it leaves in the global music; each name found is then loaded as well. The loading tests
 * compare the bytes and length of the block that load_song returns, or, when it returns null, the
 * printed line and mostly the noted cause too. Paths are relative to the directory the fixture
 * writes in, so the fixture has to exist before the first file or call.
 */
#include "music/song_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/failure_causes.h"
#include "music_test_support.h"

namespace {
// One search with its expected outcome. With a count of 0, dir and first_names are not looked at;
// otherwise first_names may list fewer names than count, but not more.
struct search_case {
    const char* what;
    std::string pattern;
    std::vector<std::string> files;        // created in the directory (paths may hold directories)
    int count;                             // the result of find_songs
    std::string dir;                       // music.song_dir when something was found
    std::vector<std::string> first_names;  // the first entries of music.song_names
    std::string message;                   // what was printed
};

// Counting from 1000 keeps four digits in every name, so the order of the text is the order of the
// numbers: 101 songs run from S1000.MID to S1100.MID, and the first 100 of them end with
// S1099.MID.
std::vector<std::string> numbered_songs(int count) {
    std::vector<std::string> names;
    // Appended, not "S" + std::to_string(...): GCC 12 at -O3 warns falsely
    // (-Wrestrict) inside std::string about the latter.
    for (int i = 0; i < count; ++i) {
        std::string name = "S";
        name += std::to_string(1000 + i);
        name += ".MID";
        names.push_back(std::move(name));
    }
    return names;
}

// Globals of one source file are initialized in the order of their definition, so these strings
// have to stand above search_cases, which copies them.
const std::string dir_61a(61, 'a');
const std::string dir_61b(61, 'b');
const std::string pattern_136 = dir_61a + "/" + dir_61b + "/SONGSONG.MID";  // 61 + 1 + 61 + 1 + 12
// The files are created under the lower-case directories, but the prefix is reported in upper
// case, so the expected dir needs its own strings.
const std::string upper_61a(61, 'A');
const std::string upper_61b(61, 'B');

const search_case search_cases[] = {
    {"the song of the main cycle", "QUARN.MUS", {"QUARN.MUS"}, 1, "", {"QUARN.MUS"}, ""},
    {"a lower-case name on disk is found and reported as it is", "QUARN.MUS", {"quarn.mus"}, 1, "", {"quarn.mus"}, ""},
    {"a lower-case pattern is searched upper-cased", "quarn.mus", {"Quarn.Mus"}, 1, "", {"Quarn.Mus"}, ""},
    {"no song", "QUARN.MUS", {"OTHER.MUS"}, 0, "", {}, "< QUARN.MUS > - no file found.\n"},
    {"the message shows the upper-cased pattern", "quarn.mus", {}, 0, "", {}, "< QUARN.MUS > - no file found.\n"},
    {"no extension gets .MID", "song", {"song.mid"}, 1, "", {"song.mid"}, ""},
    {"an extension without M gets .MID too",
     "SONG.TXT",
     {"SONG.TXT"},
     0,
     "",
     {},
     "< SONG.TXT.MID > - no file found.\n"},
    // clang-format off
    {"the empty pattern searches for .MID", "", {"SONG.MID"}, 0, "", {}, "< .MID > - no file found.\n"},
    {"a dot and an M in the directory part stop the default extension", "X.MUSIC/SONG", {"x.music/song"}, 1,
     "X.MUSIC/", {"song"}, ""},
    {"a dot and an asterisk keep the pattern", "SONG.*", {"SONG.A", "SONG.B", "OTHER.A"}, 2, "", {"SONG.A", "SONG.B"}, ""},
    {"question marks take one character", "S?.MID", {"S1.MID", "S22.MID", "SX.MID"}, 2, "", {"S1.MID", "SX.MID"}, ""},
    {"asterisks take any run, the empty one too", "S*1*.MID", {"S1.MID", "SA1B.MID", "SAB.MID", "S11.MID", "S1.MIDI"},
     3, "", {"S1.MID", "S11.MID", "SA1B.MID"}, ""},
    {"the prefix runs to the last slash and is upper-cased", "music/old/*.mid", {"Music/Old/b.mid", "Music/Old/a.mid"},
     2, "MUSIC/OLD/", {"a.mid", "b.mid"}, ""},
    {"a colon is part of the name on this system", "C:SONG.MID", {"C:SONG.MID"}, 1, "", {"C:SONG.MID"}, ""},
    {"hidden files and directories are not songs", "*.MID", {".HIDDEN.MID", "DIR.MID/SONG.MID", "SONG.MID"}, 1, "",
     {"SONG.MID"}, ""},
    {"names too long for an entry are passed by", "*.MID", {"AVERYLONGNAME.MID", "SHORT.MID", "TWELVE12.MID"}, 2, "",
     {"SHORT.MID", "TWELVE12.MID"}, ""},
    {"101 matches give 100 names in order", "S*.MID", numbered_songs(101), 100, "", numbered_songs(100), ""},
    {"a pattern of 136 characters is accepted", pattern_136, {pattern_136}, 1, upper_61a + "/" + upper_61b + "/",
     {"SONGSONG.MID"}, ""},
    {"a pattern of 137 characters is refused", "/" + pattern_136, {}, 0, "", {},
     "\nPath name too long. Process aborted."},
};
// clang-format on

class song_search : public testing::TestWithParam<search_case> {};

TEST_P(song_search, finds_names_prefix_and_prints) {
    const search_case& c = GetParam();
    music_fixture fixture;
    for (const std::string& file : c.files) fixture.write(file, "song");
    // A marker no search would produce, so that a failed search which writes the prefix shows up
    // below.
    std::strcpy(music.song_dir, "untouched");
    EXPECT_EQ(find_songs(c.pattern.c_str()), c.count);
    EXPECT_EQ(printed_text(), without_final_newline(c.message));
    if (c.count == 0) {
        EXPECT_STREQ(music.song_dir, "untouched") << "a failed search leaves the prefix";
        return;
    }
    EXPECT_EQ(std::string(music.song_dir), c.dir);
    // Bounded by the names listed, not by the count, so that a row may check only the first few.
    for (std::size_t i = 0; i < c.first_names.size(); ++i)
        EXPECT_EQ(std::string(music.song_names[i]), c.first_names[i]);
    // Every name found, after the prefix, is a file that loads.
    for (int i = 0; i < c.count; ++i) {
        const std::string path = std::string(music.song_dir) + music.song_names[i];
        song_block* block = load_song(path.c_str());
        // A null block has to end the test here, as the next line reads through it.
        ASSERT_NE(block, nullptr) << path;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block->bytes), block->length), "song");
        release_song(block);
    }
}

// Cases are named by their index because GoogleTest takes no blanks in a test name, and the what
// texts are full of them. The first row is case_0, so a new row in the middle renames those after
// it.
INSTANTIATE_TEST_SUITE_P(cases, song_search, testing::ValuesIn(search_cases),
                         [](const testing::TestParamInfo<search_case>& test) {
                             return "case_" + std::to_string(test.index);
                         });

// The bytes 0, 1, 2, ... 250, 0, 1, ...: a read out of place shows.
std::string patterned_bytes(std::size_t length) {
    std::string bytes(length, '\0');
    // 251 does not divide the read size: byte 32,768 has the value 138, not the 0 of the first
    // byte, so a block read twice or put in the wrong place changes the text.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A song of exactly the given length: a header and one track of patterned
// bytes (the loader reads; it does not check).
std::string song_of_length(std::size_t length) {
    // The header chunk takes 14 bytes and the head of the track chunk 8. A length below 22 would
    // wrap around to a huge body; 22 itself gives an empty track.
    const std::size_t body = length - 22;
    const std::string track = patterned_bytes(body);
    std::vector<std::uint8_t> song = header_chunk(0, 1, 480);
    const std::vector<std::uint8_t> chunk = midi_chunk("MTrk", {track.begin(), track.end()});
    song.insert(song.end(), chunk.begin(), chunk.end());
    return as_text(song);
}

// The parameter is the length of the song in bytes. The plain tests below may share the suite
// name, since the instantiated ones are registered under sizes/song_loading.
class song_loading : public testing::TestWithParam<std::size_t> {};

TEST_P(song_loading, reads_the_whole_song) {
    music_fixture fixture;
    const std::string bytes = song_of_length(GetParam());
    fixture.write("SONG.MID", bytes);
    song_block* block = load_song("SONG.MID");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->length, bytes.size());
    // Compared as a bool, so a mismatch does not print two texts of up to 100,000 bytes.
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(block->bytes), block->length) == bytes);
    EXPECT_EQ(printed_text(), "");
    release_song(block);
}

// Around the read size of 32,768 bytes, and a song of an empty track.
INSTANTIATE_TEST_SUITE_P(sizes, song_loading, testing::Values(22, 32767, 32768, 32769, 65536, 100000));

// What follows the declared chunks stays in the file; a file that is no
// song gives its first bytes, which the driver then refuses.
TEST(song_loading, reads_only_what_the_header_declares) {
    music_fixture fixture;
    const std::string song = song_of_length(1000);
    fixture.write("PADDED.MID", song + std::string(200000, 'p'));
    fixture.write("TEXT.MID", "This is not a song, only some text that came along.");
    fixture.write("EMPTY.MID", "");
    // The 1,000 bytes of the song come back without the 200,000 after them. The text gives 14
    // bytes, the size of a MIDI header, and the empty file gives a block of length 0, not null.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"PADDED.MID", song}, {"TEXT.MID", "This is not a "}, {"EMPTY.MID", ""}};
    for (const auto& c : cases) {
        song_block* block = load_song(c.name);
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block->bytes), block->length), c.bytes) << c.name;
        release_song(block);
    }
    EXPECT_EQ(printed_text(), "");
}

// A song over 16 MB is refused before anything of it is read; the file here
// is sparse, so the test costs nothing.
TEST(song_loading, a_song_over_16_mb_is_refused) {
    music_fixture fixture;
    const std::size_t length = largest_song + 1;
    // Only the two chunk heads are written, and they still declare the full length; truncate then
    // extends the file to that length with zeros that take no room on disk.
    fixture.write("HUGE.MID", song_of_length(length).substr(0, 22));
    ASSERT_EQ(truncate("HUGE.MID", static_cast<off_t>(length)), 0);
    EXPECT_EQ(load_song("HUGE.MID"), nullptr);
    EXPECT_EQ(printed_text(), "\nMemory allocation error.");
    EXPECT_EQ(failure_cause_line(), "Song HUGE.MID: Over 16 MB, more than a song may hold.");
    // The limit itself is still accepted, so the two files differ by a single byte in length and
    // in outcome.
    fixture.write("LARGEST.MID", song_of_length(largest_song).substr(0, 22));
    ASSERT_EQ(truncate("LARGEST.MID", static_cast<off_t>(largest_song)), 0);
    song_block* block = load_song("LARGEST.MID");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->length, largest_song);
    release_song(block);
}

TEST(song_loading, finds_the_file_whatever_the_case_of_its_path) {
    music_fixture fixture;
    fixture.write("Songs/Quarn.mus", "tune");
    // The directory and the name both differ in case from what is on disk.
    song_block* block = load_song("SONGS/QUARN.MUS");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block->bytes), block->length), "tune");
    release_song(block);
}

TEST(song_loading, a_missing_file_cannot_be_opened) {
    music_fixture fixture;
    EXPECT_EQ(load_song("NOPE.MUS"), nullptr);
    EXPECT_EQ(printed_text(), "\nOpen NOPE.MUS failed.");
    EXPECT_EQ(failure_cause_line(), "Song NOPE.MUS: No such file or directory.");
}

TEST(song_loading, an_unreadable_file_cannot_be_opened) {
    music_fixture fixture;
    fixture.write("LOCKED.MUS", "tune");
    // Mode 0 does not keep root out, so the load below runs through passes_as_nobody, and its
    // checks are folded into the one bool that is handed back.
    chmod("LOCKED.MUS", 0);
    fixture.open_to_everyone();
    EXPECT_TRUE(passes_as_nobody([] {
        return load_song("LOCKED.MUS") == nullptr && printed_text() == "\nOpen LOCKED.MUS failed." &&
               failure_cause_line() == "Song LOCKED.MUS: Permission denied.";
    }));
}

// Only a regular file is read: a directory, a FIFO (never waited on) or a
// terminal fails to open.
TEST(song_loading, what_is_not_a_regular_file_cannot_be_opened) {
    music_fixture fixture;
    std::filesystem::create_directory("FOLDER.MUS");
    ASSERT_EQ(mkfifo("FIFO.MUS", 0644), 0);
    // A FIFO without a writer would block an ordinary open for reading, and /dev/zero would
    // deliver bytes without end.
    for (const char* path : {"FOLDER.MUS", "FIFO.MUS", "/dev/tty", "/dev/zero"}) {
        EXPECT_EQ(load_song(path), nullptr) << path;
        EXPECT_EQ(printed_text(), std::string("\nOpen ") + path + " failed.");
        // Without a controlling terminal /dev/tty does not even open.
        if (std::string(path) != "/dev/tty") {
            EXPECT_EQ(failure_cause_line(), std::string("Song ") + path + ": Not a regular file.");
        }
        // Each round expects its own message alone, so the text of this path has to go before the
        // next one.
        clear_screen();
    }
}
}  // namespace
