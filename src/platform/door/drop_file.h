// The drop file a board writes for a door: who the caller is, how they are
// connected and how long they may stay. Two kinds are read, told apart by
// their content: DOOR32.SYS (11 lines, the first the comm type 0, 1 or 2)
// and DOOR.SYS (52 lines, the first the port, "COM0:" to "COM9:" and the
// like). Lines end in CR LF or LF. The file comes from outside: anything
// else is refused with a one-line reason. Pure: the bytes are handed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class drop_file_kind : std::uint8_t { door32_sys, door_sys };

enum class drop_comm : std::uint8_t {
    local,   // the sysop at the console
    serial,  // a serial port: not served on this system
    telnet,  // the caller is the socket of `handle`
};

// Lines longer than this are refused: no board writes one.
constexpr std::size_t drop_line_limit = 255;
// Files longer than this are refused before they are read.
constexpr std::size_t drop_file_limit = 64 * 1024;

struct drop_file {
    drop_file_kind kind = drop_file_kind::door32_sys;
    drop_comm comm = drop_comm::local;
    int handle = -1;       // the socket's descriptor (DOOR32.SYS, telnet)
    long user_number = 0;  // the caller's record on the board, 1 or more
    std::string alias;     // the caller's handle as the board has it
    std::string real_name;
    long minutes_left = 0;  // time left on this call
    long node = 0;          // 0 when the file does not say
    int page_length = 0;    // screen rows (DOOR.SYS); 0 when not said
};

// Reads the file's bytes. True with `drop` filled in; false with `error`
// naming the line and what is wrong with it.
bool drop_file_read(std::span<const std::uint8_t> bytes, drop_file& drop, std::string& error);

// Reads the file from the disk (at most drop_file_limit bytes) and then as
// drop_file_read does.
bool drop_file_load(const char* path, drop_file& drop, std::string& error);
