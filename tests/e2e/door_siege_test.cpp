// Callers who stop reading or flood the line: every limit still ends the
// call on time, and what a caller sends before the door reads it costs a
// fixed amount of memory, however much comes.
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "door_setup.h"
#include "support/named_case.h"

namespace {
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// Puts `unit` on the caller's line again and again, reading nothing, until
// the door ends, `until` passes or `most` bytes are sent. Returns the bytes
// sent.
std::size_t flood(door_call& call, const std::string& unit, clock_type::time_point until, std::size_t most = SIZE_MAX) {
    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += unit;
    std::size_t sent = 0;
    const int line = call.board_side().caller();
    while (clock_type::now() < until && sent < most) {
        pollfd watched[2] = {{line, POLLOUT, 0}, {call.board_side().exit_notice(), POLLIN, 0}};
        poll(watched, 2, 10);
        if (watched[1].revents & POLLIN) break;  // the door has ended
        if (!(watched[0].revents & POLLOUT)) continue;
        const std::size_t size = std::min(chunk.size(), most - sent);
        ssize_t written = ::send(line, chunk.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0 && errno == ENOTSOCK) written = write(line, chunk.data(), size);  // a pseudo-terminal
        if (written < 0 && errno != EAGAIN && errno != EINTR) break;                      // the door has gone
        if (written > 0) sent += static_cast<std::size_t>(written);
    }
    return sent;
}

const std::string will_you_do_99 = telnet::command(telnet::do_, 99);

struct stalled_case : named_case {
    door_connection connection;
    drop_file_kind drop;
    int idle_seconds;
    std::optional<int> stall_seconds;  // QUARN_TEST_STALL_LIMIT
    std::optional<int> board_speed;    // QUARN_TEST_BOARD_SPEED, with a minute left
    int status;
    std::chrono::seconds limit;        // the limit that ends the call
    const char* error_line;            // on standard error; "" for nothing there
    const char* flood_unit = nullptr;  // what floods the line: IAC DO 99 when none
    // How long the line takes to fill: a pseudo-terminal's caller reads
    // nothing, so answers nothing, and the door waits for the answers first.
    std::chrono::milliseconds filling{0};
    // With --log: how the log says the call ended; nullptr for no log.
    const char* logged = nullptr;
};

class door_caller_who_reads_nothing : public testing::TestWithParam<stalled_case> {};

// A caller who floods telnet requests (each one answered) and reads nothing
// fills the line; the door, its writes waiting for room, is still ended by
// whichever of its limits comes first, within a second of it.
TEST_P(door_caller_who_reads_nothing, is_ended_by_the_first_limit) {
    const stalled_case& entry = GetParam();
    board_node board;
    door_setup setup;
    setup.connection = entry.connection;
    setup.drop = entry.drop;
    door_call_options options = door_options(board, setup);
    options.launch.idle_seconds = entry.idle_seconds;
    options.launch.line_buffer = 4096;
    if (entry.stall_seconds)
        options.launch.environment["QUARN_TEST_STALL_LIMIT"] = std::to_string(*entry.stall_seconds);
    if (entry.board_speed) {
        options.launch.fields.minutes_left = 1;
        options.launch.environment["QUARN_TEST_BOARD_SPEED"] = std::to_string(*entry.board_speed);
    }
    const std::string log = board.node.file_path("calls.log");
    if (entry.logged) options.launch.arguments = {"--log", log};
    const auto start = clock_type::now();
    door_call call(options);
    flood(call, entry.flood_unit ? entry.flood_unit : will_you_do_99, start + entry.limit + 10s);
    const auto ended_after = clock_type::now() - start;
    ASSERT_TRUE(call.wait_for_exit(5s));
    EXPECT_EQ(call.exit_status(), entry.status);
    EXPECT_GE(ended_after, entry.limit - 100ms);
    EXPECT_LT(ended_after, entry.filling + entry.limit + 1s);
    if (*entry.error_line == '\0') {
        EXPECT_EQ(call.standard_error(), "");
    } else {
        EXPECT_EQ(call.standard_error(), std::string(entry.error_line) + "\n");
    }
    EXPECT_FALSE(call.session_left());
    if (entry.logged) {
        std::ifstream file(log);
        const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find(std::string("]: call ends: ") + entry.logged + ", lasted "), std::string::npos) << logged;
    }
}

INSTANTIATE_TEST_SUITE_P(
    limits, door_caller_who_reads_nothing,
    testing::Values(
        stalled_case{"idle_door", door_connection::door32_socket, drop_file_kind::door32, 2, std::nullopt, std::nullopt,
                     5, 2s, ""},
        stalled_case{"idle_telnet", door_connection::telnet_stdio, drop_file_kind::none, 2, std::nullopt, std::nullopt,
                     5, 2s, ""},
        stalled_case{"time_door", door_connection::door32_socket, drop_file_kind::door32, 60, std::nullopt, 30, 4, 2s,
                     ""},
        stalled_case{"stalled_door", door_connection::door32_socket, drop_file_kind::door32, 60, 2, std::nullopt, 3, 2s,
                     "quarn-appgen: the caller's line took nothing for 2 seconds: the call has ended"},
        // Logged, a stalled line is told apart from a hang-up, and
        // the board is still told a hang-up.
        stalled_case{"stalled_door_logged", door_connection::door32_socket, drop_file_kind::door32, 60, 2, std::nullopt,
                     3, 2s, "quarn-appgen: the caller's line took nothing for 2 seconds: the call has ended", nullptr,
                     0ms, "stalled line (it took nothing for 2 s)"},
        stalled_case{"stalled_telnet", door_connection::telnet_stdio, drop_file_kind::none, 60, 2, std::nullopt, 3, 2s,
                     "quarn-appgen: the caller's line took nothing for 2 seconds: the call has ended"},
        // Keys that make the menu flicker, on a board's pseudo-terminal,
        // which is the door's standard error too: nothing goes there.
        stalled_case{"stalled_terminal", door_connection::stdio_terminal, drop_file_kind::door_sys, 60, 2, std::nullopt,
                     3, 2s, "", "Z", 1500ms}),
    case_test_name);

// The door's peak memory (VmHWM) in KiB; nothing once it has gone.
std::optional<long> peak_memory_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kib = 0;
            if (status >> kib) return kib;
        }
    }
    return std::nullopt;
}

struct flood_case : named_case {
    door_connection connection;
};

class door_probe_flood : public testing::TestWithParam<flood_case> {};

// The most the door may grow by whatever a caller sends. The flood must be
// larger than this for the test to tell anything: a door that kept what it
// read would outgrow it (one under the sanitizers reads some 15 MB in the
// probe's time).
constexpr long memory_growth_bound_kib = 8 * 1024;
constexpr std::size_t flood_most = 200u << 20;
// The door's longest wait for the terminal's answers, and a little more.
constexpr auto probe_window = 1700ms;

// Up to 200 MB sent while the door waits for the terminal's answers at the
// start (a terminal that answers nothing keeps it waiting the whole time),
// of NUL bytes, which are no keys (the door drops them quickly once the
// probe is over): the door ends up no bigger, give or take a fixed amount,
// than after a quiet start, and goes on to the title.
TEST_P(door_probe_flood, costs_a_fixed_amount_of_memory) {
    board_node board;
    door_setup setup;
    setup.connection = GetParam().connection;
    setup.terminal = caller_terminal::silent;
    setup.naws = std::nullopt;
    std::optional<long> quiet_peak;
    {
        door_call quiet(door_options(board, setup));
        ASSERT_TRUE(quiet.wait_for_input_wait());
        quiet_peak = peak_memory_kib(quiet.pid());
    }
    ASSERT_TRUE(quiet_peak);
    door_call call(door_options(board, setup));
    const std::size_t sent = flood(call, std::string(1, '\0'), clock_type::now() + probe_window, flood_most);
    ASSERT_TRUE(call.wait_for_input_wait());
    const std::optional<long> flooded_peak = peak_memory_kib(call.pid());
    ASSERT_TRUE(flooded_peak);
    RecordProperty("flood_bytes", std::to_string(sent));
    RecordProperty("peak_growth_kib", std::to_string(*flooded_peak - *quiet_peak));
    EXPECT_LT(*flooded_peak - *quiet_peak, memory_growth_bound_kib)
        << sent << " bytes sent; peak " << *flooded_peak << " KiB against " << *quiet_peak << " KiB";
    EXPECT_TRUE(title_screen_shown(call)) << call.screen_dump();
    // A machine too busy to send more than the bound in the probe's time
    // cannot tell a door that keeps what it reads from one that does not.
    if (sent <= std::size_t{memory_growth_bound_kib} * 1024) {
        GTEST_SKIP() << "only " << sent << " bytes sent: too few to tell";
    }
}

INSTANTIATE_TEST_SUITE_P(lines, door_probe_flood,
                         // Telnet's filter (a door's socket, as --telnet's) and a plain line.
                         testing::Values(flood_case{"door", door_connection::door32_socket},
                                         flood_case{"stdio", door_connection::stdio_socket}),
                         case_test_name);

}  // namespace
