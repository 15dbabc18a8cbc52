/*
 * Builds compiled terminfo entries byte by byte and checks what the terminal code reads out of
 * them. The first tests hand the bytes straight to the entry parser; the later ones write them
 * into a scratch terminfo database, point the environment at it and ask by type name, so the file
 * lookup is covered too. The counts passed to the builder put a capability inside or outside an
 * entry. The override outlasts the call that sets it, so both tests using it end with
 * environment_use_process.
 */
#include "platform/terminal/terminal_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/system/environment.h"
#include "platform/terminal/terminal_render.h"
#include "support/scratch_directory.h"

namespace {

// A compiled terminfo entry: the header, the names, the booleans, the
// numbers (16 or 32 bits) and the string offsets; cup is string 10.
std::vector<std::uint8_t> entry(unsigned magic, int booleans, int numbers, std::vector<int> strings) {
    std::vector<std::uint8_t> bytes;
    // Words are stored low byte first: 0432, which is 0x11A, becomes the bytes 1A 01.
    const auto word = [&](unsigned value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    const std::string names = "test|a test terminal";
    word(magic);
    // The length includes the NUL pushed after the names: 20 characters and one make 21, so header
    // (12 bytes) and names end at byte 33.
    word(static_cast<unsigned>(names.size() + 1));
    word(static_cast<unsigned>(booleans));
    word(static_cast<unsigned>(numbers));
    word(static_cast<unsigned>(strings.size()));
    // The size in bytes of the string table appended last; it must change with that text.
    word(4);
    bytes.insert(bytes.end(), names.begin(), names.end());
    bytes.push_back(0);
    // Each boolean present is set, so a boolean is true exactly when the count reaches past its
    // index.
    bytes.insert(bytes.end(), static_cast<std::size_t>(booleans), 1);
    // The numbers must start on an even byte. With 3 booleans the size is 33 + 3 = 36 and nothing
    // is added; with 2 it is 35 and one zero byte makes it 36. Without the padding the numbers and
    // offsets would be read one byte off.
    if (bytes.size() % 2) bytes.push_back(0);
    const int number_size = magic == 01036 ? 4 : 2;
    bytes.insert(bytes.end(), static_cast<std::size_t>(numbers * number_size), 0x50);
    // Offsets count from the start of the string table: 0 is "x", 2 is "y". The mask stores -1 as
    // FFFF, the format's mark for an absent string, and -2 as FFFE, its mark for a cancelled one.
    for (int offset : strings) word(static_cast<unsigned>(offset) & 0xFFFF);
    // The length is given because the text holds NULs; without it the string would end after "x".
    for (char c : std::string("x\0y\0", 4)) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

// Thirty strings include index 10 but end before 37 and 121, so such an entry can place the cursor
// yet has neither ech nor rep.
std::vector<int> strings_with_cup(int cup) {
    std::vector<int> strings(30, -1);
    strings[10] = cup;
    return strings;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(terminfo_entry, cursor_addressing_is_string_10) {
    struct entry_case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Holds true or false for a readable entry, and nullopt for bytes that are no entry at
        // all.
        std::optional<bool> places;
    };
    // Ten strings end at index 9, so that entry is valid but lacks cup: false, not nullopt. The
    // cut one ends at byte 40, inside its numbers, which run from 36 to 46. The script line is 12
    // bytes, as long as a header, so its length alone does not rule it out.
    const entry_case cases[] = {
        {"cup present", entry(0432, 3, 5, strings_with_cup(0)), true},
        {"cup absent", entry(0432, 3, 5, strings_with_cup(-1)), false},
        {"cup cancelled", entry(0432, 2, 1, strings_with_cup(-2)), false},
        {"odd names and booleans, padded", entry(0432, 2, 3, strings_with_cup(2)), true},
        {"32-bit numbers", entry(01036, 4, 7, strings_with_cup(0)), true},
        {"32-bit numbers, cup absent", entry(01036, 4, 7, strings_with_cup(-1)), false},
        {"too few strings", entry(0432, 1, 1, std::vector<int>(10, 0)), false},
        {"not an entry", std::vector<std::uint8_t>{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 0, 0},
         std::nullopt},
        {"cut short", cut(entry(0432, 3, 5, strings_with_cup(0)), 40), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const entry_case& entry_case : cases) {
        EXPECT_EQ(terminfo_entry_places_cursor(entry_case.bytes), entry_case.places) << entry_case.what;
    }
}

// The renderer's erases come from bce (boolean 28), ech (string 37) and rep
// (string 121); an entry too short for them has none of them.
TEST(terminfo_entry, erases_are_bce_ech_and_rep) {
    // 122 strings make 121 the last index, so rep is just inside the entry.
    std::vector<int> all(122, -1);
    all[10] = 0;
    all[37] = 0;
    all[121] = 2;
    std::vector<int> only_rep = all;
    only_rep[37] = -2;  // cancelled
    struct facts_case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool bce, ech, rep;
    };
    // Boolean 28 needs a count of 29; with 28 the last index is 27. Cancelling ech must not hide
    // rep, which lies further on in the same table.
    const facts_case cases[] = {
        {"all three", entry(0432, 29, 5, all), true, true, true},
        {"28 booleans: no bce", entry(0432, 28, 5, all), false, true, true},
        {"ech cancelled", entry(01036, 29, 3, only_rep), true, false, true},
        {"30 strings", entry(0432, 29, 5, strings_with_cup(0)), true, false, false},
    };
    for (const facts_case& entry_case : cases) {
        const std::optional<terminfo_facts> facts = terminfo_entry_facts(entry_case.bytes);
        // Ends the test here on an unreadable entry, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE(facts) << entry_case.what;
        EXPECT_TRUE(facts->places_cursor) << entry_case.what;
        EXPECT_EQ(facts->back_colour_erase, entry_case.bce) << entry_case.what;
        EXPECT_EQ(facts->erase_characters, entry_case.ech) << entry_case.what;
        EXPECT_EQ(facts->repeat_character, entry_case.rep) << entry_case.what;
    }
}

TEST(terminal_type, dumb_and_types_without_cup_are_refused) {
    scratch_directory directory{scratch_use::working_directory};
    const std::string database = directory.path() + "/terminfo";
    std::filesystem::create_directories(database + "/n");
    std::filesystem::create_directories(database + "/6c");  // the hex form of the directory, 'l'
    const auto write = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any lookup reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(database + "/n/nocup", entry(0432, 0, 0, strings_with_cup(-1)));
    write(database + "/n/withcup", entry(0432, 0, 0, strings_with_cup(0)));
    write(database + "/6c/lettered", entry(0432, 0, 0, strings_with_cup(-1)));
    environment_override({{"TERMINFO", database}, {"TERMINFO_DIRS", "/nonexistent"}});
    EXPECT_FALSE(terminal_type_places_cursor("dumb"));
    EXPECT_FALSE(terminal_type_places_cursor("nocup"));
    EXPECT_TRUE(terminal_type_places_cursor("withcup"));
    // An unknown type gives true, so false here shows that the entry under "6c" was found and
    // read.
    EXPECT_FALSE(terminal_type_places_cursor("lettered"));
    EXPECT_TRUE(terminal_type_places_cursor("no-such-type-anywhere"));  // spoken to as ECMA-48
    EXPECT_TRUE(terminal_type_places_cursor("../n/nocup"));             // not looked up outside the database
    EXPECT_TRUE(terminal_type_places_cursor(""));
    // The checks above are EXPECTs, which do not leave the test, so this is reached even when one
    // fails.
    environment_use_process();
}

// The renderer takes the erases the type's entry names, none where the type
// has no entry, and the colours from COLORTERM.
TEST(terminal_policy, erases_from_the_entry_and_colours_from_colorterm) {
    scratch_directory directory{scratch_use::working_directory};
    const std::string database = directory.path() + "/terminfo";
    std::filesystem::create_directories(database + "/e");
    std::filesystem::create_directories(database + "/p");
    std::vector<int> all(122, -1);
    all[10] = 0;
    all[37] = 0;
    all[121] = 2;
    const auto write = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(database + "/e/erasing", entry(0432, 29, 5, all));
    write(database + "/p/plain", entry(0432, 29, 5, strings_with_cup(0)));
    const std::map<std::string, std::string> base = {{"TERMINFO", database}, {"TERMINFO_DIRS", "/nonexistent"}};
    struct policy_case {
        const char* type;
        const char* colorterm;
        bool erases, characters, repeat;
        colour_mode colours;
    };
    // "plain" has 29 booleans but 30 strings: bce is there, ech and rep are not. "erasing" appears
    // with and without COLORTERM to show that only the colours change.
    const policy_case cases[] = {
        {"erasing", "truecolor", true, true, true, colour_mode::truecolor},
        {"erasing", nullptr, true, true, true, colour_mode::ansi16},
        {"plain", "24bit", true, false, false, colour_mode::truecolor},
        {"no-such-type-anywhere", nullptr, false, false, false, colour_mode::ansi16},
    };
    for (const policy_case& entry_case : cases) {
        // A fresh copy each round keeps the COLORTERM of one case from reaching the next, which
        // expects it unset.
        std::map<std::string, std::string> environment = base;
        environment["TERM"] = entry_case.type;
        if (entry_case.colorterm) environment["COLORTERM"] = entry_case.colorterm;
        environment_override(environment);
        const line_policy policy = terminal_policy_from_environment();
        EXPECT_EQ(policy.erase_in_colour, entry_case.erases) << entry_case.type;
        EXPECT_EQ(policy.erase_characters, entry_case.characters) << entry_case.type;
        EXPECT_EQ(policy.repeat, entry_case.repeat) << entry_case.type;
        EXPECT_EQ(policy.colours, entry_case.colours) << entry_case.type;
        EXPECT_EQ(policy.encoding, glyph_encoding::utf8) << entry_case.type;
        EXPECT_TRUE(policy.last_cell) << entry_case.type;
    }
    environment_use_process();
}

}  // namespace
