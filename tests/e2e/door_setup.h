// Starting the application generator as a board's door for one caller, and
// the checks that several door tests share.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "door_call.h"
#include "support/scratch_directory.h"

// The caller's terminal.
enum class caller_terminal {
    cterm,   // SyncTERM or fTelnet: names itself a CTerm, so DOORWAY mode is used
    ansi,    // an ANSI-BBS terminal that does not answer device attributes
    silent,  // answers neither device attributes nor the cursor position
};

// The door tests' fast clock: the test program's fastest. Their subjects
// are screens, files, keys, lines and endings; the Escape wait and the
// caller's limits keep the real clock's time whatever the pauses' speed.
constexpr int door_fast_speed = 1000;

struct door_setup {
    door_connection connection = door_connection::door32_socket;
    drop_file_kind drop = drop_file_kind::door32;
    caller_terminal terminal = caller_terminal::cterm;
    std::optional<window_size> naws = window_size{80, 25};  // nothing: NAWS refused
    program_clock clock = program_clock::fast;
};

// The door's keys, as a CP437 terminal sends them.
namespace door_keys {
constexpr std::string_view enter = "\r";
constexpr std::string_view escape = "\x1b";
// DOORWAY mode: NUL and the PC scan code.
constexpr std::string_view doorway_up{"\0\x48", 2};
constexpr std::string_view doorway_down{"\0\x50", 2};
constexpr std::string_view doorway_left{"\0\x4B", 2};
constexpr std::string_view doorway_page_down{"\0\x51", 2};
// SyncTERM's keys without DOORWAY mode.
constexpr std::string_view ansi_up = "\x1b[A";
constexpr std::string_view ansi_down = "\x1b[B";
constexpr std::string_view ansi_left = "\x1b[D";
constexpr std::string_view ansi_page_down = "\x1b[U";
constexpr std::string_view ansi_end = "\x1b[K";
}  // namespace door_keys

// The node's directory (where the drop file goes and the door starts) and,
// inside it, the application directory of --app-dir.
struct board_node {
    board_node();
    scratch_directory node;
    std::string app_dir;
    // The caller's directory for this user number and the alias as it is
    // made safe ("<number>-<alias>" for a plain alias).
    std::string caller_directory(int user_number, const std::string& alias) const {
        return app_dir + "/" + std::to_string(user_number) + "-" + alias;
    }
};

door_call_options door_options(const board_node& board, const door_setup& setup = {});

// Callers started on nodes of their own, all keeping their applications in
// one board's application directory: caller i on node i + 1, as user i + 1
// named "caller<i>", the options adjusted as asked before each start.
struct callers_on_nodes {
    callers_on_nodes(const board_node& board, int count,
                     const std::function<void(door_call_options&)>& adjust = nullptr);
    std::vector<std::unique_ptr<board_node>> nodes;
    std::vector<std::unique_ptr<door_call>> calls;
    door_call& call(int caller) { return *calls[static_cast<std::size_t>(caller)]; }
};

// Runs each caller's part, 0 to count - 1, on a thread of its own, all at
// once: what each part said went wrong ("" for nothing), in that order.
std::vector<std::string> all_at_once(int count, const std::function<std::string(int)>& part);

// Sends keys and waits for the door to wait for the next one.
testing::AssertionResult door_keys_sent(door_call& call, std::string_view keys);

// The stream was one that every ANSI-BBS terminal shows the same, on a
// telnet line by the rules of telnet: nothing the screen did not know, no
// scroll, no bare CR, every 0xFF doubled.
testing::AssertionResult ansi_bbs_stream(const door_call& call);

// The caller's terminal handed back: cursor shown, DOORWAY mode off, the
// colours reset.
testing::AssertionResult terminal_handed_back(const door_call& call);

std::string file_bytes(const std::string& path);
std::set<std::string> directory_entries(const std::string& path);
// Every file and directory below a directory, relative to it.
std::set<std::string> tree_entries(const std::string& path);
// Lines of an application file, each ending in 0x0D 0x0A 0x0D.
std::string application_bytes(const std::vector<std::string>& lines);
mode_t permission_bits(const std::string& path);
// A connection's directory of a line without a drop file: its start,
// "YYYYMMDD-HHMMSS", then "-" and the peer's address, and perhaps "-N".
bool connection_directory_named(const std::string& name, const std::string& peer);

// The distribution site's form (Up from the first role) as the door's
// tests fill it: the answers typed, and the file they make.
std::vector<std::string> distribution_site_answers();
std::string distribution_site_application();
