// The caller's line as bytes: telnet's commands taken out of what the caller
// types and answered, Enter in its three telnet forms made one, and the
// bytes for the caller escaped as telnet wants them. Pure: bytes in, bytes
// out, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr std::uint8_t telnet_iac = 255;  // interpret as command
constexpr std::uint8_t telnet_dont = 254;
constexpr std::uint8_t telnet_do = 253;
constexpr std::uint8_t telnet_wont = 252;
constexpr std::uint8_t telnet_will = 251;
constexpr std::uint8_t telnet_sb = 250;  // subnegotiation begins
constexpr std::uint8_t telnet_se = 240;  // subnegotiation ends

constexpr std::uint8_t telnet_binary = 0;
constexpr std::uint8_t telnet_echo = 1;
constexpr std::uint8_t telnet_sga = 3;    // suppress go-ahead
constexpr std::uint8_t telnet_naws = 31;  // negotiate about window size

enum class telnet_phase : std::uint8_t {
    data,
    command,         // after IAC
    option,          // after IAC WILL/WONT/DO/DONT: the option byte comes
    subnegotiation,  // inside IAC SB ... IAC SE
    sub_command,     // IAC inside a subnegotiation
};

// One option on one side of the line: in effect, and whether our request
// for it waits for its answer (an answer is never answered again).
struct telnet_side {
    bool on = false;
    bool asked = false;
};

// The longest subnegotiation kept; the window size needs 5 bytes (more when
// a size byte is 255 and doubled, which the filter undoes).
constexpr std::size_t telnet_sub_capacity = 16;

struct telnet_filter {
    telnet_phase phase = telnet_phase::data;
    std::uint8_t verb = 0;                       // WILL, WONT, DO or DONT
    std::uint8_t sub[telnet_sub_capacity] = {};  // the subnegotiation so far
    std::size_t sub_count = 0;
    bool sub_overflow = false;  // longer than we keep: ignored
    telnet_side ours[256];      // options we do (WILL): ECHO, SGA, BINARY
    telnet_side theirs[256];    // options the caller does (DO): NAWS, SGA, BINARY
    int width = 0;              // the caller's window by NAWS; 0 until told
    int height = 0;
    bool size_changed = false;  // set when NAWS tells a size; the reader clears it
};

// Our opening requests: WILL ECHO, WILL SGA, WILL BINARY, DO SGA, DO NAWS,
// DO BINARY.
void telnet_start(telnet_filter& filter, std::string& replies);

// Takes bytes from the line: the caller's data is appended to `data`, the
// answers to its negotiation to `replies`. A command may span calls.
void telnet_take(telnet_filter& filter, std::span<const std::uint8_t> bytes, std::string& data, std::string& replies);

// Both sides send 8-bit data unchanged (BINARY agreed each way).
bool telnet_binary_both(const telnet_filter& filter);

// Appends bytes for the caller in telnet's form: 0xFF doubled, and a CR not
// followed by LF in the same bytes sent as CR NUL (unless we send BINARY).
void telnet_escape(const telnet_filter& filter, std::string_view bytes, std::string& out);

// Enter arrives as CR NUL, CR LF or CR alone: each is one CR. The byte right
// after a CR is dropped when it is LF or NUL, on every line: some callers pad
// CR with NUL in BINARY too, and a DOORWAY key (NUL and its scan code) right
// after Enter in the same breath is rarer than they are.
struct enter_fold {
    bool after_cr = false;
};

// Appends the folded bytes to `out`.
void fold_enter(enter_fold& fold, std::string_view bytes, std::string& out);
