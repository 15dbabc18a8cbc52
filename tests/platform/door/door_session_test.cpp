// Setting up a door run: the caller's directory name can never leave DIR,
// the directory is made private to the board's group, and every drop file
// or line that cannot be served is refused before anything is sent.
#include "platform/door/door_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace {

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores. The alias is a std::string so that it can hold a NUL byte.
struct alias_case {
    const char* name;
    std::string alias;
    std::string directory;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const alias_case& c, std::ostream* out) { *out << c.name; }

class caller_directory_names : public testing::TestWithParam<alias_case> {};

TEST_P(caller_directory_names, are_the_user_number_and_the_alias_made_safe) {
    EXPECT_EQ(caller_directory_name(42, GetParam().alias), GetParam().directory);
}

// A dot is replaced at the start and straight after a dot that was kept, so ".." never survives:
// "../../etc" becomes "_._.__etc". Slashes, blanks, control bytes and bytes from 0x80 up become
// "_" one for one, which keeps the length. The explicit lengths 8 and 3 count the bytes; without
// the 3 the string would end at its NUL.
const alias_case alias_cases[] = {
    {"plain", "Ace", "42-Ace"},
    {"blanks", "Ace Of Spades", "42-Ace_Of_Spades"},
    {"climbing", "../../etc", "42-_._.__etc"},
    {"dots_only", "..", "42-_."},
    {"leading_dot", ".hidden", "42-_hidden"},
    {"slashes", "a/b\\c", "42-a_b_c"},
    {"control_bytes", std::string("a\x01\x1b[2Jb\x7f", 8), "42-a___2Jb_"},
    {"nul_byte", std::string("a\0b", 3), "42-a_b"},
    {"code_page_437", "Jos\x82", "42-Jos_"},
    {"empty", "", "42-caller"},
    {"long", std::string(100, 'x'), "42-" + std::string(alias_name_limit, 'x')},
};

INSTANTIATE_TEST_SUITE_P(aliases, caller_directory_names, testing::ValuesIn(alias_cases),
                         [](const auto& test) { return std::string(test.param.name); });

std::string door32(const std::string& comm, int handle, const std::string& alias = "Ace",
                   const std::string& minutes = "30") {
    return comm + "\r\n" + std::to_string(handle) + "\r\n38400\r\nBoard\r\n42\r\nReal Name\r\n" + alias + "\r\n10\r\n" +
           minutes + "\r\n1\r\n1\r\n";
}

// Uses lstat, so a link to a directory is not taken for one. Anything that is missing or not a
// directory gives 0, which can never equal the 0750 the tests expect.
mode_t permission_of(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return 0;
    return status.st_mode & 07777;
}

class door_preparation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
        // The umask belongs to the whole process. It is fixed here so that the modes do not depend
        // on who runs the tests, and TearDown puts it back for the tests that follow.
        previous_umask = umask(027);
    }
    void TearDown() override {
        close(sockets[0]);
        close(sockets[1]);
        umask(previous_umask);
    }
    // Writes the drop file anew on each call, so one test can prepare several doors in turn. The
    // apps directory is only named, not made: unless the test made it, door_prepare has to. The
    // request points into local strings, so it is good only for this call.
    bool prepare(const std::string& drop, door_plan& plan, std::string& error, bool stdio = false,
                 bool telnet = false) {
        scratch.write_file("door32.sys", drop);
        const std::string drop_path = scratch.file_path("door32.sys");
        const std::string apps = scratch.file_path("apps");
        door_request request;
        request.drop_file = drop_path.c_str();
        request.app_dir = apps.c_str();
        request.stdio = stdio;
        request.telnet = telnet;
        request.idle_seconds = 120;
        return door_prepare(request, plan, error);
    }

    scratch_directory scratch;
    int sockets[2] = {-1, -1};
    mode_t previous_umask = 0;
};

TEST_F(door_preparation, a_telnet_door_takes_the_socket_and_makes_the_callers_directory) {
    door_plan plan;
    std::string error;
    // The alias "../Ace" is made safe as "_._Ace", so the directory stays directly under apps.
    ASSERT_TRUE(prepare(door32("2", sockets[1], "../Ace"), plan, error)) << error;
    EXPECT_FALSE(plan.local);
    EXPECT_EQ(plan.line.input, sockets[1]);
    EXPECT_EQ(plan.line.output, sockets[1]);
    EXPECT_TRUE(plan.line.telnet);
    EXPECT_EQ(plan.line.idle_limit, std::chrono::seconds(120));
    EXPECT_TRUE(plan.line.time_limited);
    EXPECT_EQ(plan.line.time_left, std::chrono::minutes(30));
    EXPECT_EQ(plan.app_directory, scratch.file_path("apps") + "/42-_._Ace");
    struct stat status;
    ASSERT_EQ(lstat(plan.app_directory.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0750u);
}

TEST_F(door_preparation, stdio_overrides_the_handle_and_local_mode_is_the_console) {
    door_plan plan;
    std::string error;
    // No socket stands behind handle 999, so success shows that stdio leaves the handle unread.
    ASSERT_TRUE(prepare(door32("2", 999), plan, error, true)) << error;
    EXPECT_EQ(plan.line.input, 0);
    EXPECT_EQ(plan.line.output, 1);
    EXPECT_FALSE(plan.line.telnet);
    // The same plan is used for all three calls, so the last one also shows that local is set back
    // to false after a local door.
    ASSERT_TRUE(prepare(door32("0", 0), plan, error)) << error;
    EXPECT_TRUE(plan.local);
    // --telnet too makes standard input and output the line, a serial one included.
    ASSERT_TRUE(prepare(door32("1", 0), plan, error, false, true)) << error;
    EXPECT_FALSE(plan.local);
    EXPECT_EQ(plan.line.input, 0);
    EXPECT_TRUE(plan.line.telnet);
}

TEST_F(door_preparation, an_existing_callers_directory_is_put_back_to_0750) {
    ASSERT_EQ(mkdir(scratch.file_path("apps").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(scratch.file_path("apps/42-Ace").c_str(), 0777), 0);
    // mkdir's mode is cut by the umask of 027 from SetUp, so 0777 arrives as 0750. Without this
    // chmod there would be nothing to put back and the test would prove nothing.
    ASSERT_EQ(chmod(scratch.file_path("apps/42-Ace").c_str(), 0777), 0);
    door_plan plan;
    std::string error;
    ASSERT_TRUE(prepare(door32("2", sockets[1]), plan, error)) << error;
    struct stat status;
    ASSERT_EQ(stat(scratch.file_path("apps/42-Ace").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750u);
}

TEST_F(door_preparation, a_callers_directory_that_is_a_link_is_refused) {
    ASSERT_EQ(mkdir(scratch.file_path("apps").c_str(), 0755), 0);
    // Followed, the link would lead the caller's files out of DIR into /tmp, so the last part of
    // the path must be a real directory.
    ASSERT_EQ(symlink("/tmp", scratch.file_path("apps/42-Ace").c_str()), 0);
    door_plan plan;
    std::string error;
    EXPECT_FALSE(prepare(door32("2", sockets[1]), plan, error));
    EXPECT_NE(error.find("cannot open the caller's directory"), std::string::npos) << error;
}

// What DOOR32.SYS's handle leads to.
enum class handle_kind {
    number,  // the case's handle number as it stands
    regular_file,
    listening_tcp,  // a board's listening socket, not the caller's connection
    unconnected_tcp,
    udp,
    datagram_pair,  // socketpair(SOCK_DGRAM)
    packet_pair,    // socketpair(SOCK_SEQPACKET)
};

// The reason is a part of the message that must appear in it, not the whole text.
struct line_refusal {
    const char* name;
    std::string comm;
    handle_kind kind;
    int handle;  // for handle_kind::number
    const char* reason;
};

void PrintTo(const line_refusal& r, std::ostream* out) { *out << r.name; }

// door_preparation is a plain fixture, so the parameter comes in through WithParamInterface.
class door_line_refusals : public door_preparation, public testing::WithParamInterface<line_refusal> {
protected:
    // The descriptors the case opened, closed at its end.
    std::vector<int> opened;
    // The base version has to be called as well: it closes the socket pair and restores the umask.
    void TearDown() override {
        for (const int descriptor : opened) close(descriptor);
        door_preparation::TearDown();
    }
    // Hands the descriptor back so that calls can be nested. A failed -1 is passed on unrecorded,
    // and the test's ASSERT_GE reports it.
    int keep(int descriptor) {
        if (descriptor >= 0) opened.push_back(descriptor);
        return descriptor;
    }
    // The other end is kept open until TearDown, so the returned end still has its peer and only
    // its type can be the ground for refusal.
    int pair_end(int type) {
        int pair[2] = {-1, -1};
        if (socketpair(AF_UNIX, type, 0, pair) != 0) return -1;
        keep(pair[1]);
        return keep(pair[0]);
    }
    // The port is left at 0, so the system picks a free one and test runs side by side do not
    // collide. If bind or listen fails the result is -1, but the descriptor is already recorded
    // and still gets closed.
    int loopback_socket(int type, bool listening) {
        const int descriptor = keep(socket(AF_INET, type, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
        if (listening && listen(descriptor, 1) != 0) return -1;
        return descriptor;
    }
    int open_handle(const line_refusal& r) {
        switch (r.kind) {
        case handle_kind::number:
            // Returned as it stands and not recorded, since the test did not open it and must not
            // close it.
            return r.handle;
        case handle_kind::regular_file:
            scratch.write_file("plain", "x");
            return keep(open(scratch.file_path("plain").c_str(), O_RDONLY));
        case handle_kind::listening_tcp:
            return loopback_socket(SOCK_STREAM, true);
        case handle_kind::unconnected_tcp:
            return keep(socket(AF_INET, SOCK_STREAM, 0));
        case handle_kind::udp:
            return loopback_socket(SOCK_DGRAM, false);
        case handle_kind::datagram_pair:
            return pair_end(SOCK_DGRAM);
        case handle_kind::packet_pair:
            return pair_end(SOCK_SEQPACKET);
        }
        return -1;
    }
};

TEST_P(door_line_refusals, say_why_and_make_nothing) {
    const line_refusal& r = GetParam();
    const int handle = open_handle(r);
    ASSERT_GE(handle, 0) << "the case's handle could not be made";
    door_plan plan;
    std::string error;
    EXPECT_FALSE(prepare(door32(r.comm, handle), plan, error));
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    if (r.comm == "2") {
        // The blank after the number makes the match exact: "handle 98 " would not be found in
        // "handle 987 ".
        EXPECT_NE(error.find("handle " + std::to_string(handle) + " "), std::string::npos) << error;
    }
    // A refusal must come before the caller's directory is made, or refused calls would leave
    // empty ones behind.
    EXPECT_FALSE(scratch.has_file("apps/42-Ace"));
}

// The order counts: the standard input tests further down take entries 3 to 7 of this array by
// position, listening_socket to packet_socketpair. A case added before or among them shifts that
// slice, so its bounds must be changed too.
const line_refusal line_refusals[] = {
    {"serial", "1", handle_kind::number, 3, "serial line (comm type 1)"},
    {"handle_not_open", "2", handle_kind::number, 987, "comm handle 987 is not an open socket"},
    {"handle_a_file", "2", handle_kind::regular_file, 0, "is not an open socket"},
    {"listening_socket", "2", handle_kind::listening_tcp, 0, "is a listening socket"},
    {"unconnected_socket", "2", handle_kind::unconnected_tcp, 0, "connected to no caller"},
    {"udp_socket", "2", handle_kind::udp, 0, "is not a stream socket"},
    {"datagram_socketpair", "2", handle_kind::datagram_pair, 0, "is not a stream socket"},
    {"packet_socketpair", "2", handle_kind::packet_pair, 0, "is not a stream socket"},
};

INSTANTIATE_TEST_SUITE_P(lines, door_line_refusals, testing::ValuesIn(line_refusals),
                         [](const auto& test) { return std::string(test.param.name); });

// --telnet or --stdio, with or without a drop file, where standard input is
// a socket that is no caller's connection: refused with what it is, and no
// directory made.
class door_standard_input_refusals : public door_line_refusals {};

TEST_P(door_standard_input_refusals, say_why_and_make_nothing) {
    const line_refusal& r = GetParam();
    const int handle = open_handle(r);
    ASSERT_GE(handle, 0) << "the case's handle could not be made";
    const std::string apps = scratch.file_path("apps");
    for (const bool with_drop_file : {false, true}) {
        SCOPED_TRACE(with_drop_file ? "with a drop file" : "alone");
        // Standard input belongs to the whole test program, so it is saved here, replaced by the
        // case's handle for one door_prepare call and then put back.
        const int saved_input = dup(STDIN_FILENO);
        ASSERT_GE(saved_input, 0);
        ASSERT_EQ(dup2(handle, STDIN_FILENO), STDIN_FILENO);
        door_plan plan;
        std::string error;
        bool prepared = false;
        if (with_drop_file) {
            // The drop file names a good connected socket, so only standard input can be the
            // reason for the refusal.
            prepared = prepare(door32("2", sockets[1]), plan, error, false, true);
        } else {
            // No drop file is set, so the line can come from standard input alone.
            door_request request;
            request.telnet = true;
            request.app_dir = apps.c_str();
            prepared = door_prepare(request, plan, error);
        }
        // Put back before the results are checked, so the next round and later tests find the real
        // standard input.
        dup2(saved_input, STDIN_FILENO);
        close(saved_input);
        EXPECT_FALSE(prepared);
        // rfind with position 0 tests the start of the string: the message must open with these
        // words, not merely contain them.
        EXPECT_EQ(error.rfind("standard input ", 0), 0u) << error;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        // Stricter than the check for refused handles: not even the apps directory above the
        // caller's may exist.
        EXPECT_FALSE(scratch.has_file("apps")) << "a directory was made";
    }
}

// The sockets among the refused handles (listening_socket to packet_socketpair).
INSTANTIATE_TEST_SUITE_P(lines, door_standard_input_refusals, testing::ValuesIn(line_refusals + 3, line_refusals + 8),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(door_preparation, a_time_left_of_years_is_kept_to_a_week) {
    door_plan plan;
    std::string error;
    ASSERT_TRUE(prepare(door32("2", sockets[1], "Ace", "999999999"), plan, error)) << error;
    // The limit is 7 * 24 * 60 = 10080 minutes. A larger value in the drop file is cut to it and
    // not refused.
    EXPECT_EQ(plan.line.time_left, std::chrono::minutes(7 * 24 * 60));
}

TEST_F(door_preparation, a_caller_without_time_is_refused) {
    door_plan plan;
    std::string error;
    EXPECT_FALSE(prepare(door32("2", sockets[1], "Ace", "0"), plan, error));
    EXPECT_NE(error.find("no time left"), std::string::npos) << error;
}

struct connection_name_case {
    const char* name;
    std::string peer;
    std::string directory;
};

void PrintTo(const connection_name_case& c, std::ostream* out) { *out << c.name; }

class connection_directory_names : public testing::TestWithParam<connection_name_case> {};

// 2027-01-04 22:35:19 UTC.
constexpr std::time_t call_start = 1799102119;

// The expected names are in UTC, so the result must not change with the time zone of the machine.
TEST_P(connection_directory_names, are_the_start_time_and_the_peer_made_safe) {
    EXPECT_EQ(connection_directory_name(call_start, GetParam().peer), GetParam().directory);
}

// Colons, "%" and "/" become "_" while dots stay, so an IPv4 address remains readable. The ".." in
// the scoped case does no harm, because without a slash the name is a single path part. Without a
// peer the name ends after the time, with no dash left over.
const connection_name_case connection_name_cases[] = {
    {"ipv4", "192.0.2.7", "20270104-223519-192.0.2.7"},
    {"ipv6", "2001:db8::1", "20270104-223519-2001_db8__1"},
    {"scoped", "fe80::1%eth0/../x", "20270104-223519-fe80__1_eth0_.._x"},
    {"no_peer", "", "20270104-223519"},
};

INSTANTIATE_TEST_SUITE_P(peers, connection_directory_names, testing::ValuesIn(connection_name_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(line_peers, are_the_far_end_of_a_tcp_socket_and_nothing_otherwise) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // bind was given port 0, so the port the system chose has to be read back before the caller
    // can connect to it.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The system completes the connection from the listen queue, so connect returns before accept
    // is called and one thread is enough.
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int line = accept(listener, nullptr, nullptr);
    ASSERT_GE(line, 0);
    sockaddr_in caller_end{};
    // getsockname writes to size as well as reading it, so it is set again for the second address.
    size = sizeof caller_end;
    ASSERT_EQ(getsockname(caller, reinterpret_cast<sockaddr*>(&caller_end), &size), 0);
    const line_peer peer = peer_of(line);
    EXPECT_EQ(peer.address, "127.0.0.1");
    // The caller's own end is the far end as the accepted socket sees it. Ports are stored in
    // network byte order, hence ntohs.
    EXPECT_EQ(peer.port, ntohs(caller_end.sin_port));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // A Unix socket pair has no IP address and 987 is no open descriptor; both give an empty
    // address and not an error.
    EXPECT_EQ(peer_of(pair[0]).address, "");
    EXPECT_EQ(peer_of(987).address, "");
    for (const int descriptor : {listener, caller, line, pair[0], pair[1]}) close(descriptor);
}

// inetd's callers, one after another within the same second: each gets a
// directory no one had before, and a name already taken, by a link too, is
// passed over.
TEST_F(door_preparation, a_line_without_a_drop_file_gives_each_connection_a_new_directory) {
    const std::string apps = scratch.file_path("apps");
    ASSERT_EQ(mkdir(apps.c_str(), 0750), 0);
    // Works out the name the first call would choose, made from the current second and no peer. If
    // the clock has moved on by then, the checks below hold all the same.
    const std::string taken = apps + "/" + connection_directory_name(std::time(nullptr), "");
    ASSERT_EQ(symlink("/tmp", taken.c_str()), 0);
    // With the plain name and its "-2" both taken, a call in the same second has to go on to a
    // further name.
    ASSERT_EQ(mkdir((taken + "-2").c_str(), 0750), 0);
    door_request request;
    request.telnet = true;
    request.app_dir = apps.c_str();
    std::set<std::string> made;
    for (int call = 0; call < 3; ++call) {
        door_plan plan;
        std::string error;
        ASSERT_TRUE(door_prepare(request, plan, error)) << error;
        EXPECT_EQ(plan.app_directory.rfind(apps + "/", 0), 0u) << plan.app_directory;
        // permission_of gives 0 for a link, so this also shows that a real directory was made.
        EXPECT_EQ(permission_of(plan.app_directory), 0750u) << plan.app_directory;
        made.insert(plan.app_directory);
    }
    // A set drops duplicates, so three entries mean that no two calls shared a directory.
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(made.count(taken), 0u);
    EXPECT_EQ(made.count(taken + "-2"), 0u);
}

}  // namespace
