/*
 * Sets up calls to a door program and checks what they leave behind. A board_node and a setup
 * become the options a door_call is built from, either singly or as a group of callers sharing one
 * application directory. Tests then send keys and wait for the door to want input before they look
 * at the screen. The remaining helpers check the byte stream and the terminal's final state, read
 * files and directories, and supply form answers with the application expected from them.
 */
#include "door_setup.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

// The path is built from node, so node has to be declared before app_dir: members are initialised
// in declaration order.
board_node::board_node() : app_dir(node.path() + "/applications") {}

door_call_options door_options(const board_node& board, const door_setup& setup) {
    door_call_options options;
    options.launch.program = setup.clock == program_clock::fast ? QUARN_APPGEN_CRASH_PATH : QUARN_APPGEN_PATH;
    options.launch.environment = board_environment(board.node.path());
    // The fast clock takes two settings together, the other program chosen above and the speed in
    // its environment.
    if (setup.clock == program_clock::fast) {
        options.launch.environment["QUARN_TEST_SPEED"] = std::to_string(door_fast_speed);
    }
    options.launch.working_directory = board.node.path();
    options.launch.connection = setup.connection;
    options.launch.drop = setup.drop;
    options.launch.app_dir = board.app_dir;
    options.telnet.window = setup.naws;
    switch (setup.terminal) {
    case caller_terminal::cterm:
        options.answers = {std::string(cterm_device_attributes), true};
        break;
    case caller_terminal::ansi:
        options.answers = {"", true};
        break;
    case caller_terminal::silent:
        options.answers = {"", false};
        break;
    }
    return options;
}

// Every caller gets a board_node of its own, but all write applications under the one board's
// app_dir. Node and user numbers start at 1 and aliases at 0, so the first caller is node 1, user
// 1, "caller0".
callers_on_nodes::callers_on_nodes(const board_node& board, int count,
                                   const std::function<void(door_call_options&)>& adjust) {
    for (int caller = 0; caller < count; ++caller) {
        nodes.push_back(std::make_unique<board_node>());
        door_call_options options = door_options(*nodes.back());
        options.launch.app_dir = board.app_dir;
        options.launch.fields.node = caller + 1;
        options.launch.fields.user_number = caller + 1;
        options.launch.fields.alias = "caller" + std::to_string(caller);
        // Runs after the defaults and before the door_call is built, so a test can override any of
        // them.
        if (adjust) adjust(options);
        calls.push_back(std::make_unique<door_call>(options));
    }
}

std::vector<std::string> all_at_once(int count, const std::function<std::string(int)>& part) {
    // Sized before any thread starts: each thread writes only its own element, so the vector never
    // reallocates and needs no lock.
    std::vector<std::string> outcomes(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (int caller = 0; caller < count; ++caller) {
        // The caller number is captured by value because the loop goes on changing it; the rest is
        // by reference, which holds because every thread is joined before the return. An exception
        // escaping part would end the whole test program.
        threads.emplace_back([&, caller] { outcomes[static_cast<std::size_t>(caller)] = part(caller); });
    }
    for (std::thread& thread : threads) thread.join();
    return outcomes;
}

testing::AssertionResult door_keys_sent(door_call& call, std::string_view keys) {
    call.send(keys);
    return call.wait_for_input_wait();
}

testing::AssertionResult ansi_bbs_stream(const door_call& call) {
    const bbs_screen& screen = call.screen();
    if (!screen.faults().empty()) {
        return testing::AssertionFailure() << "the caller's terminal did not understand " << screen.faults().size()
                                           << " things, the first: " << screen.faults().front();
    }
    if (call.board_side().telnet_line()) {
        if (!call.telnet().faults().empty()) {
            return testing::AssertionFailure() << "telnet broken: " << call.telnet().faults().front();
        }
        // Telnet wants a CR followed by LF or NUL, so this is checked only where the line speaks
        // telnet.
        if (call.telnet().bare_carriage_returns() != 0) {
            return testing::AssertionFailure() << call.telnet().bare_carriage_returns() << " bare CRs on the line";
        }
    }
    return testing::AssertionSuccess();
}

namespace {
// The parameters of the last SGR sequence in the bytes; nothing if none.
std::optional<std::string> last_colour_setting(const std::string& data) {
    std::optional<std::string> last;
    for (std::size_t at = data.find("\x1b["); at != std::string::npos; at = data.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < data.size() && ((data[end] >= '0' && data[end] <= '9') || data[end] == ';')) ++end;
        // Only a sequence ending in m counts; "\x1b[2J" or one cut off by the end of the data is
        // passed over. "\x1b[0m\x1b[1;33m" yields "1;33", and "\x1b[m" yields an empty string,
        // which differs from no value.
        if (end < data.size() && data[end] == 'm') last = data.substr(at + 2, end - at - 2);
    }
    return last;
}
}  // namespace

testing::AssertionResult terminal_handed_back(const door_call& call) {
    if (!call.cursor_visible()) return testing::AssertionFailure() << "the cursor is hidden";
    if (call.screen().doorway_mode()) return testing::AssertionFailure() << "DOORWAY mode is still on";
    const std::optional<std::string> colours = last_colour_setting(call.data_bytes());
    // A bare "\x1b[m" resets as 0 does, and a stream that never set a colour passes. The text is
    // compared whole, so "0;37" fails.
    if (colours && *colours != "0" && !colours->empty()) {
        return testing::AssertionFailure() << "the colours were left at SGR " << *colours;
    }
    return testing::AssertionSuccess();
}

// A file that cannot be opened reads as empty, the same as an empty file.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> directory_entries(const std::string& path) {
    std::set<std::string> names;
    std::error_code error;
    // With the error code, a missing directory gives an empty set instead of throwing, so "no
    // entries" also holds before the directory is made.
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) names.insert(entry.path().filename());
    return names;
}

std::set<std::string> tree_entries(const std::string& path) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
        // Names are relative to the root, so a nested file appears as "sub/name", and directories
        // are listed too.
        names.insert(std::filesystem::relative(entry.path(), path).string());
    }
    return names;
}

std::string application_bytes(const std::vector<std::string>& lines) {
    std::string bytes;
    // Each line, the last included, ends in CR LF CR: "a" and "b" give "a\r\n\rb\r\n\r".
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}

mode_t permission_bits(const std::string& path) {
    struct stat status {};
    // lstat looks at a symbolic link itself, not its target. A failure returns 0, as would a file
    // with no permission bits.
    if (lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

bool connection_directory_named(const std::string& name, const std::string& peer) {
    // The lazy group leaves a trailing number to the optional suffix: "12345678-123456-host-2" has
    // the peer "host".
    static const std::regex form("[0-9]{8}-[0-9]{6}-(.*?)(-[0-9]+)?");
    std::smatch parts;
    return std::regex_match(name, parts, form) && parts[1] == peer;
}

// One answer per form field, in the order the form asks; distribution_site_application holds the
// result of exactly these, so change both together.
std::vector<std::string> distribution_site_answers() {
    return {
        "caf\x82 hut",  // Board Name: a CP437 terminal types é as 0x82
        "zed",          // SysOp Handle
        "jos\x82 n\xA4"
        "ez",           // SysOp Name: ñ is 0xA4
        "springfield",  // City
        "ca",           // State
        "5551234567",   // BBS Phone Number
        "renegade",     // BBS Software
        "2",            // Number Of Nodes
        "1.2 gb",       // Hard Drive Size
        "quarn",        // the first of the other affiliations
        "",
        "",
    };
}

// Most answers come back capitalised and the phone number punctuated, while the drive size and
// affiliation stay as typed. An empty affiliation still gets its ": " line.
std::string distribution_site_application() {
    return application_bytes({"Board Name: Caf\x82 Hut", "Sysop Handle: Zed",
                              "Sysop Real Name: Jos\x82 N\xA4"
                              "ez",
                              "Board City: Springfield", "     State: Ca", "Phone Number: (555)123-4567",
                              "BBS Software: Renegade", "Number of Nodes: 2", "Hard Drive Size: 1.2 gb",
                              "Other Affils:", ": quarn", ": ", ": "});
}
