// The caller's side of a telnet line, as a BBS terminal speaks it: what the
// door sends is taken apart into data and commands, the door's negotiation
// is answered (ECHO and SGA taken, NAWS with the window's size, BINARY where
// both agree, a terminal type when asked), and keys go out with 0xFF
// doubled. It also checks the door's side of the rules: every IAC is
// followed by a command (a data byte 0xFF doubled) and no CR is bare.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telnet {
constexpr unsigned char se = 240;  // end of subnegotiation
constexpr unsigned char nop = 241;
constexpr unsigned char sb = 250;  // subnegotiation
constexpr unsigned char will = 251;
constexpr unsigned char wont = 252;
constexpr unsigned char do_ = 253;
constexpr unsigned char dont = 254;
constexpr unsigned char iac = 255;  // interpret as command

constexpr unsigned char binary = 0;
constexpr unsigned char echo = 1;
constexpr unsigned char suppress_go_ahead = 3;
constexpr unsigned char terminal_type = 24;
constexpr unsigned char window_size = 31;  // NAWS

constexpr unsigned char terminal_type_is = 0;
constexpr unsigned char terminal_type_send = 1;

// IAC, a verb, an option: as bytes.
std::string command(unsigned char verb, unsigned char option);
}  // namespace telnet

struct window_size {
    int columns;
    int rows;
};

struct telnet_caller_options {
    // Told by NAWS when the door asks; nothing: NAWS is refused.
    std::optional<window_size> window;
    bool binary = true;         // agrees to BINARY in both directions
    bool offers_first = false;  // says WILL NAWS (with the size) and DO SGA on connecting
    std::string terminal_type = "ANSI";
};

class telnet_caller {
public:
    // Whatever the caller sends goes to send as bytes for the line.
    telnet_caller(telnet_caller_options options, std::function<void(std::string_view)> send);

    // What the caller offers before the door says anything.
    void start();
    // Bytes from the line: answers what needs an answer and returns the
    // data for the terminal's screen.
    std::string receive(std::string_view bytes);
    // Data for the line, 0xFF doubled.
    static std::string encode(std::string_view data);
    // The window changed: told again if NAWS is on.
    void resize(window_size window);

    // Options as negotiated so far.
    bool door_will(unsigned char option) const { return door_enabled[option]; }
    bool caller_will(unsigned char option) const { return caller_enabled[option]; }
    // How often the door asked for an option or offered it.
    int door_offers(unsigned char verb, unsigned char option) const;
    // CRs from the door followed by anything but LF or NUL.
    int bare_carriage_returns() const { return bare_carriage_returns_; }
    // Breaches of the protocol by the door: an IAC before a byte that is no
    // command (an undoubled 0xFF), an unfinished subnegotiation.
    const std::vector<std::string>& faults() const { return faults_; }

private:
    enum class parse_state { data, command, option, subnegotiation, subnegotiation_command };

    void on_verb(unsigned char verb, unsigned char option);
    void on_subnegotiation();
    bool caller_accepts(unsigned char option) const;
    bool caller_allows_door(unsigned char option) const;
    void send_window_size();
    void data_byte(unsigned char byte, std::string& data);

    telnet_caller_options options;
    std::function<void(std::string_view)> send;
    std::array<bool, 256> door_enabled{};
    std::array<bool, 256> caller_enabled{};
    std::array<bool, 256> asked_door{};            // the caller sent DO, no answer yet
    std::array<bool, 256> offered_door{};          // the caller sent WILL, no answer yet
    std::array<bool, 256> refused_door{};          // a DONT or WONT already sent
    std::array<std::array<int, 256>, 4> offers{};  // by verb WILL..DONT, by option
    parse_state state = parse_state::data;
    unsigned char verb = 0;
    std::string subnegotiation;
    bool after_carriage_return = false;
    int bare_carriage_returns_ = 0;
    std::vector<std::string> faults_;
};
