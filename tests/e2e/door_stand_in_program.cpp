// A small stand-in for a door, used to check the board stand-in and the
// telnet caller themselves. It takes the caller's line as a door does (the
// socket of DOOR32.SYS's line 2, or standard input and output with --stdio
// or --telnet), offers ECHO, SGA and BINARY and asks for NAWS where it
// speaks telnet, asks for the device attributes, draws one line of code
// page 437 in bright cyan, and then reports what arrives: each key byte,
// each window size, the attributes reply. It ends on "q" with status 3 and
// when the line closes with status 4.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {
constexpr unsigned char iac = 255;
constexpr unsigned char sb = 250;
constexpr unsigned char se = 240;
constexpr unsigned char naws = 31;

int input_fd = 0;
int output_fd = 1;
bool telnet = false;

void put(const std::string& bytes) {
    std::string line;
    for (const char byte : bytes) {
        line += byte;
        if (telnet && static_cast<unsigned char>(byte) == iac) line += byte;
    }
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = write(output_fd, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) std::exit(5);
        done += static_cast<std::size_t>(written);
    }
}

void put_command(const std::string& bytes) {
    if (write(output_fd, bytes.data(), bytes.size()) < 0) std::exit(5);
}

void report(const char* format, unsigned value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    put(text);
}
}  // namespace

int main(int argc, char** argv) {
    bool stdio = false;
    const char* drop_file = nullptr;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--door" && index + 1 < argc) drop_file = argv[++index];
        if (argument == "--stdio") stdio = true;
        if (argument == "--telnet") telnet = true;
    }
    if (drop_file && !stdio && !telnet) {
        std::ifstream file(drop_file);
        int comm_type = 0;
        int handle = -1;
        file >> comm_type >> handle;
        if (comm_type != 2 || handle < 0) {
            std::fputs("no socket in the drop file\n", stderr);
            return 1;
        }
        input_fd = output_fd = handle;
        telnet = true;
    }
    signal(SIGHUP, SIG_IGN);  // the end of the line is seen as its end
    termios saved{};
    const bool terminal = isatty(input_fd) == 1;
    if (terminal) {
        tcgetattr(input_fd, &saved);
        termios raw = saved;
        cfmakeraw(&raw);
        tcsetattr(input_fd, TCSANOW, &raw);
    }
    if (telnet) {
        // WILL ECHO, WILL SGA, DO NAWS, WILL BINARY, DO BINARY
        put_command(std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x1F\xFF\xFB\x00\xFF\xFD\x00", 15));
    }
    put("\x1b[c\x1b[2J\x1b[1;1H\x1b[1;36mcaf\x82 \xFF|\x1b[0m\r\n");

    enum { data, command, option, subnegotiation, subnegotiation_command } state = data;
    std::string held;  // a subnegotiation, or an escape sequence from the terminal
    bool in_sequence = false;
    int status = 4;
    for (bool running = true; running;) {
        pollfd input{input_fd, POLLIN, 0};
        if (poll(&input, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        unsigned char buffer[256];
        const ssize_t count = read(input_fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        for (ssize_t index = 0; index < count && running; ++index) {
            const unsigned char byte = buffer[index];
            if (telnet) {
                if (state == command) {
                    // IAC IAC is the data byte 0xFF; anything else a command.
                    state = byte == iac ? data : byte == sb ? subnegotiation : byte >= 251 ? option : data;
                    if (byte == sb) held.clear();
                    if (byte != iac) continue;
                } else if (state == option) {
                    state = data;
                    continue;
                } else if (state == subnegotiation) {
                    if (byte == iac) {
                        state = subnegotiation_command;
                    } else {
                        held += static_cast<char>(byte);
                    }
                    continue;
                } else if (state == subnegotiation_command) {
                    if (byte == se) {
                        state = data;
                        if (held.size() == 5 && static_cast<unsigned char>(held[0]) == naws) {
                            const auto at = [&](int i) {
                                return static_cast<unsigned char>(held[static_cast<std::size_t>(i)]);
                            };
                            char text[48];
                            std::snprintf(text, sizeof text, "size %ux%u\r\n", at(1) * 256u + at(2),
                                          at(3) * 256u + at(4));
                            put(text);
                        }
                    } else {
                        held += static_cast<char>(byte);
                        state = subnegotiation;
                    }
                    continue;
                } else if (byte == iac) {
                    state = command;
                    continue;
                }
            }
            if (in_sequence) {
                held += static_cast<char>(byte);
                if (held.size() > 2 && byte >= 0x40 && byte <= 0x7E) {
                    in_sequence = false;
                    put("reply " + held.substr(1) + "\r\n");
                }
                continue;
            }
            if (byte == 0x1b) {
                in_sequence = true;
                held.assign(1, '\x1b');
                continue;
            }
            report("key %02X\r\n", byte);
            if (byte == 'q') {
                status = 3;
                running = false;
            }
        }
    }
    if (terminal) tcsetattr(input_fd, TCSANOW, &saved);
    return status;
}
