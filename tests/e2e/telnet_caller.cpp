/*
 * Plays the calling end of a telnet line as a state machine fed one byte at a time. receive()
 * splits what the door sends into screen data, which it returns, and commands, which it answers
 * through the send callback before looking at the next byte. Parser state lives in the object, so
 * a command may be cut anywhere between two calls. The per-option flags decide whether a verb
 * needs an answer, and what start() offered is remembered there, so the door's reply is not
 * answered a second time.
 */
#include "telnet_caller.h"

#include <cstdio>

namespace telnet {
// Built from a list of three characters, so option 0 (BINARY) stays in the string as a real NUL
// byte instead of ending it.
std::string command(unsigned char verb, unsigned char option) {
    return {static_cast<char>(iac), static_cast<char>(verb), static_cast<char>(option)};
}
}  // namespace telnet

namespace {
// Plain bytes beyond this length are dropped, while the parser goes on looking for the closing IAC
// SE.
constexpr std::size_t longest_subnegotiation = 512;
constexpr std::size_t most_faults_kept = 100;

std::string hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}
}  // namespace

telnet_caller::telnet_caller(telnet_caller_options caller_options, std::function<void(std::string_view)> send_bytes)
    : options(std::move(caller_options)), send(std::move(send_bytes)) {}

void telnet_caller::start() {
    if (!options.offers_first) return;
    if (options.window) {
        // Marks the WILL as pending, so on_verb() takes the door's DO as its answer: NAWS goes on
        // without a second WILL and the size follows at once.
        offered_door[telnet::window_size] = true;
        send(telnet::command(telnet::will, telnet::window_size));
    }
    asked_door[telnet::suppress_go_ahead] = true;
    send(telnet::command(telnet::do_, telnet::suppress_go_ahead));
}

// A lone 0xFF would be read as IAC at the other end, so 41 FF 42 goes out as 41 FF FF 42.
std::string telnet_caller::encode(std::string_view data) {
    std::string bytes;
    bytes.reserve(data.size());
    for (const char byte : data) {
        bytes += byte;
        if (static_cast<unsigned char>(byte) == telnet::iac) bytes += byte;
    }
    return bytes;
}

int telnet_caller::door_offers(unsigned char verb_code, unsigned char option) const {
    if (verb_code < telnet::will) return 0;
    // WILL to DONT are consecutive codes, 251 to 254, and map to rows 0 to 3: DO is 253 - 251 = 2.
    return offers[static_cast<std::size_t>(verb_code - telnet::will)][option];
}

// Options the caller switches on at its own end when the door says DO.
bool telnet_caller::caller_accepts(unsigned char option) const {
    switch (option) {
    case telnet::window_size:
        return options.window.has_value();
    case telnet::binary:
        return options.binary;
    case telnet::suppress_go_ahead:
    case telnet::terminal_type:
        return true;
    default:
        return false;
    }
}

// The other direction: options the door may switch on at its end after saying WILL. ECHO is
// accepted only here.
bool telnet_caller::caller_allows_door(unsigned char option) const {
    switch (option) {
    case telnet::echo:
    case telnet::suppress_go_ahead:
        return true;
    case telnet::binary:
        return options.binary;
    default:
        return false;
    }
}

void telnet_caller::send_window_size() {
    if (!options.window) return;
    // Each number is sent as two bytes, high byte first: 80 becomes 00 50 and 300 becomes 01 2C.
    const auto field = [](int value) {
        const auto high = static_cast<char>((value >> 8) & 0xFF);
        const auto low = static_cast<char>(value & 0xFF);
        return std::string(1, high) + std::string(1, low);
    };
    std::string message = {static_cast<char>(telnet::iac), static_cast<char>(telnet::sb),
                           static_cast<char>(telnet::window_size)};
    // Only the payload is encoded: a width of 255 goes out as 00 FF FF, while the framing IACs
    // must stay single to be read as commands.
    message += encode(field(options.window->columns) + field(options.window->rows));
    message += {static_cast<char>(telnet::iac), static_cast<char>(telnet::se)};
    send(message);
}

// The size is stored even while NAWS is off, so a later DO is accepted and answered with the
// newest one.
void telnet_caller::resize(window_size window) {
    options.window = window;
    if (caller_enabled[telnet::window_size]) send_window_size();
}

// Answers only what changes an option's state, so that two sides that both
// answer every message never loop.
void telnet_caller::on_verb(unsigned char verb_code, unsigned char option) {
    // Counted before any early return, so repeated requests show in door_offers() even when they
    // get no answer.
    ++offers[static_cast<std::size_t>(verb_code - telnet::will)][option];
    switch (verb_code) {
    case telnet::will:
        if (door_enabled[option]) return;
        if (caller_allows_door(option)) {
            door_enabled[option] = true;
            // If the caller had asked with DO, this WILL is the reply and needs no further DO.
            if (!asked_door[option]) send(telnet::command(telnet::do_, option));
            asked_door[option] = false;
        } else if (!refused_door[option]) {
            refused_door[option] = true;
            send(telnet::command(telnet::dont, option));
        }
        return;
    case telnet::wont:
        // A WONT in reply to a pending DO only clears the request; DONT goes out only if the
        // option was on.
        asked_door[option] = false;
        if (!door_enabled[option]) return;
        door_enabled[option] = false;
        send(telnet::command(telnet::dont, option));
        return;
    case telnet::do_:
        if (caller_enabled[option]) return;
        if (caller_accepts(option)) {
            caller_enabled[option] = true;
            if (!offered_door[option]) send(telnet::command(telnet::will, option));
            offered_door[option] = false;
            // The size must come after the WILL, which is what announces that NAWS is in use.
            if (option == telnet::window_size) send_window_size();
        } else if (!refused_door[option]) {
            refused_door[option] = true;
            send(telnet::command(telnet::wont, option));
        }
        return;
    case telnet::dont:
        offered_door[option] = false;
        if (!caller_enabled[option]) return;
        caller_enabled[option] = false;
        send(telnet::command(telnet::wont, option));
        return;
    default:
        return;
    }
}

void telnet_caller::on_subnegotiation() {
    // Answers only a SEND request, and only once the door's DO has switched the option on; other
    // subnegotiations are ignored.
    if (subnegotiation.size() >= 2 && static_cast<unsigned char>(subnegotiation[0]) == telnet::terminal_type &&
        static_cast<unsigned char>(subnegotiation[1]) == telnet::terminal_type_send &&
        caller_enabled[telnet::terminal_type]) {
        std::string answer = {static_cast<char>(telnet::iac), static_cast<char>(telnet::sb),
                              static_cast<char>(telnet::terminal_type), static_cast<char>(telnet::terminal_type_is)};
        answer += encode(options.terminal_type);
        answer += {static_cast<char>(telnet::iac), static_cast<char>(telnet::se)};
        send(answer);
    }
}

void telnet_caller::data_byte(unsigned char byte, std::string& data) {
    // CR LF and CR NUL count nothing; in CR CR LF the second CR counts the first as bare. The flag
    // outlives the call, so a pair split between two reads is still judged correctly.
    if (after_carriage_return && byte != '\n' && byte != '\0') ++bare_carriage_returns_;
    after_carriage_return = byte == '\r';
    data += static_cast<char>(byte);
}

std::string telnet_caller::receive(std::string_view bytes) {
    std::string data;
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        switch (state) {
        case parse_state::data:
            if (byte == telnet::iac) {
                state = parse_state::command;
            } else {
                data_byte(byte, data);
            }
            break;
        case parse_state::command:
            // Set first as the default, so a two-byte command such as IAC NOP is swallowed and
            // data resumes after it.
            state = parse_state::data;
            if (byte == telnet::iac) {
                data_byte(byte, data);
            } else if (byte >= telnet::will) {
                // Kept in the object because the option byte may only arrive with the next call.
                verb = byte;
                state = parse_state::option;
            } else if (byte == telnet::sb) {
                subnegotiation.clear();
                state = parse_state::subnegotiation;
            } else if (byte < telnet::se) {
                // A client drops both bytes: the door sent a 0xFF undoubled.
                if (faults_.size() < most_faults_kept) faults_.push_back("IAC followed by " + hex(byte));
            }
            break;
        case parse_state::option:
            on_verb(verb, byte);
            state = parse_state::data;
            break;
        case parse_state::subnegotiation:
            if (byte == telnet::iac) {
                state = parse_state::subnegotiation_command;
            } else if (subnegotiation.size() < longest_subnegotiation) {
                subnegotiation += character;
            }
            break;
        case parse_state::subnegotiation_command:
            if (byte == telnet::se) {
                on_subnegotiation();
                state = parse_state::data;
            } else if (byte == telnet::iac) {
                // A doubled IAC inside a subnegotiation stands for one data byte 0xFF, and
                // collecting goes on.
                subnegotiation += character;
                state = parse_state::subnegotiation;
            } else {
                if (faults_.size() < most_faults_kept) faults_.push_back("subnegotiation broken by IAC " + hex(byte));
                // What was collected goes unanswered, and the next SB clears it.
                state = parse_state::data;
            }
            break;
        }
    }
    return data;
}
