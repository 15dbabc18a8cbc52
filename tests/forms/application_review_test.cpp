// Reading the application files back: each role's file, typed with every
// code a field can hold, is known for its role and converted to UTF-8
// exactly as an independent table (Python's cp437 codec) converts it; a
// file of any other shape is no application.
#include "forms/application_review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "forms/application_files.h"
#include "forms_test_support.h"
#include "support/command_output.h"
#include "support/named_case.h"

namespace {

struct role_form {
    role which;
    int fields;
};

constexpr role_form role_forms[] = {
    {role::ansi_artist, 21}, {role::vga_artist, 20}, {role::coder, 21},
    {role::courier, 22},     {role::musician, 22},   {role::distribution_site, 12},
};

// The codes a field stores: code page 437 from the blank up, no controls.
std::vector<char> storable_codes() {
    std::vector<char> codes;
    for (int code = 0x20; code <= 0xFF; ++code)
        if (code != 0x7F) codes.push_back(static_cast<char>(code));
    return codes;
}

TEST(application_review, reads_each_roles_file_as_pythons_cp437_table_does) {
    const std::vector<char> codes = storable_codes();
    std::size_t next = 0;
    std::set<unsigned char> written;
    for (const role_form& form : role_forms) {
        const char* name = facts_of(form.which).file_name;
        SCOPED_TRACE(name);
        form_state state;
        std::string keys;
        for (int field = 0; field < form.fields; ++field) {
            for (int typed = 0; typed < 40; ++typed) keys += codes[next++ % codes.size()];
            keys += '\r';
        }
        state.mc.keys.add(keys);
        run_application_form(form.which, {});
        const std::string bytes = state.directory.read_file(name);
        for (const char byte : bytes) written.insert(static_cast<unsigned char>(byte));
        std::string reason;
        EXPECT_EQ(application_role(bytes, reason), form.which) << reason;
        EXPECT_EQ(application_utf8(bytes), python_cp437_text(state.directory.file_path(name)));
    }
    for (const char code : codes) EXPECT_EQ(written.count(static_cast<unsigned char>(code)), 1u) << int(code);
}

struct not_an_application : named_case {
    std::string bytes;
    const char* reason;
};

class application_refusals : public testing::TestWithParam<not_an_application> {};

TEST_P(application_refusals, name_why) {
    std::string reason;
    EXPECT_EQ(application_role(GetParam().bytes, reason), std::nullopt);
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
}

std::string distribution_site(const std::string& changed_line = "", int at = -1) {
    std::vector<std::string> lines = {"Board Name: Hut",
                                      "Sysop Handle: Zed",
                                      "Sysop Real Name: Jo",
                                      "Board City: X",
                                      "     State: Ca",
                                      "Phone Number: (",
                                      "BBS Software: R",
                                      "Number of Nodes: 1",
                                      "Hard Drive Size: 1",
                                      "Other Affils:",
                                      ": a",
                                      ": ",
                                      ": "};
    if (at >= 0) lines[static_cast<std::size_t>(at)] = changed_line;
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    files, application_refusals,
    testing::Values(
        not_an_application{"empty", "", "empty"},
        not_an_application{"unix_lines", "Board Name: Hut\n", "does not end in 0D 0A 0D"},
        not_an_application{"dos_lines", "Board Name: Hut\r\nSysop Handle: Zed\r\n", "does not end in 0D 0A 0D"},
        not_an_application{"a_bare_line_feed", "Board Name: H\nut\r\n\r", "another kind"},
        not_an_application{"a_line_short", distribution_site().substr(0, distribution_site().size() - 5),
                           "not those of any role"},
        not_an_application{"heading_changed", distribution_site("Other Affiliations:", 9), "not those of any role"},
        not_an_application{"control_code", distribution_site("BBS Software: R\x1b[2J", 6), "not those of any role"},
        not_an_application{"too_large", std::string(application_size_limit + 1, 'x'), "larger"},
        not_an_application{"text", "Dear sysop,\r\n\rplease let me in.\r\n\r", "not those of any role"}),
    case_test_name);

TEST(application_review, takes_the_distribution_site_it_was_given) {
    std::string reason;
    EXPECT_EQ(application_role(distribution_site(), reason), role::distribution_site) << reason;
    EXPECT_EQ(application_utf8(distribution_site("Board Name: Caf\x82 \xB0\xDB", 0)).substr(0, 25),
              "Board Name: Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x88\n");
}

// What the reviewer's listing finds under a directory: the applications of
// every caller's directory down to three levels, newest first; a role's file
// that is no application named with its reason, an empty one (a form left
// in the terminal edition) passed over quietly; links not followed.
TEST(application_listing, finds_the_applications_newest_first_and_names_what_it_leaves_out) {
    namespace fs = std::filesystem;
    scratch_directory apps;
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        std::chrono::hours age;
    } written[] = {{"old/QUARNDIS.APP", std::chrono::hours(48)},
                   {"QUARNDIS.APP", std::chrono::hours(24)},
                   {"new/QUARNDIS.APP", std::chrono::hours(1)},
                   {"a/b/c/QUARNDIS.APP", std::chrono::hours(72)},
                   {"a/b/c/d/QUARNDIS.APP", std::chrono::hours(2)}};
    for (const auto& file : written) {
        fs::create_directories(fs::path(apps.file_path(file.name)).parent_path());
        apps.write_file(file.name, distribution_site());
        fs::last_write_time(apps.file_path(file.name), now - file.age);
    }
    fs::create_directory(apps.file_path("bad"));
    fs::create_directory(apps.file_path("left"));
    apps.write_file("bad/QUARNCOD.APP", "Handle: x\r\n");
    apps.write_file("left/QUARNANS.APP", "");
    fs::create_directory_symlink(apps.file_path("new"), apps.file_path("link"));

    std::vector<application_entry> found;
    std::vector<std::string> left_out;
    std::string error;
    ASSERT_TRUE(find_applications(apps.path(), found, left_out, error)) << error;
    std::vector<std::string> callers;
    for (const application_entry& entry : found) {
        callers.push_back(entry.caller);
        EXPECT_EQ(entry.which, role::distribution_site);
        EXPECT_EQ(entry.size, distribution_site().size());
        EXPECT_EQ(entry.path, apps.path() + "/" + (entry.caller == "." ? "" : entry.caller + "/") + "QUARNDIS.APP");
    }
    EXPECT_EQ(callers, (std::vector<std::string>{"new", ".", "old", "a/b/c"}));
    ASSERT_EQ(left_out.size(), 1u) << testing::PrintToString(left_out);
    EXPECT_EQ(left_out[0].rfind(apps.file_path("bad/QUARNCOD.APP") + ": not an application (", 0), 0u) << left_out[0];

    const std::string json = application_listing(found, true);
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 4);
    EXPECT_EQ(json.rfind("{\"completed\":\"", 0), 0u) << json;
    EXPECT_NE(json.find("\"caller\":\"new\",\"role\":\"distribution site\",\"role_number\":6,"), std::string::npos)
        << json;
    const std::string table = application_listing(found, false);
    EXPECT_EQ(table.substr(0, table.find('\n')), "COMPLETED             ROLE                  SIZE  CALLER  FILE");

    EXPECT_FALSE(find_applications(apps.file_path("none"), found, left_out, error));
    EXPECT_EQ(error, "cannot read " + apps.file_path("none") + ": No such file or directory");
    EXPECT_FALSE(find_applications(apps.file_path("QUARNDIS.APP"), found, left_out, error));
    EXPECT_EQ(error, apps.file_path("QUARNDIS.APP") + " is not a directory");
}

}  // namespace
