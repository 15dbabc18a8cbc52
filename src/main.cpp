// The program's entry: bring the terminal (or a board caller's line) up, run
// the program on it, and hand it back whatever way the program ends.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "flow/command_line.h"
#include "flow/program_run.h"
#include "flow/program_settings.h"
#include "forms/application_review.h"
#include "music/substitute_driver.h"
#include "platform/audio/library_output.h"
#include "platform/system/call_log.h"
#include "platform/system/call_supervisor.h"
#include "platform/system/descriptor_write.h"
#include "platform/system/notice_command.h"
#include "platform/system/text_file_writer.h"
#include "platform/door/door_session.h"
#include "platform/door/line_console.h"
#ifdef QUARN_CRASH_SWITCH
#include "platform/terminal/crash_switch.h"
#endif
#ifdef QUARN_FAST_CLOCK
#include "platform/terminal/fast_clock.h"
#endif
#include "platform/terminal/terminal_console.h"
#include "screen/text_console.h"

namespace {

// The caller reads the closing screen for up to this long, or until a key:
// the board draws its own menu over it as soon as the door ends.
constexpr std::chrono::milliseconds closing_read_limit{30'000};

// The applications hold names, addresses and telephone numbers: on a board
// they are for the sysop's group only.
constexpr mode_t door_umask = 027;

// Runs the program on the console's display, keys and clock, which the
// test program wraps: its keys can crash it on purpose, and its pauses can
// run faster.
int run_attached(const program_settings& settings, console_display& display, key_source& line_keys_source,
                 pause_clock& line_pauses) {
#ifdef QUARN_CRASH_SWITCH
    crash_switch_keys keys(line_keys_source);
#else
    key_source& keys = line_keys_source;
#endif
#ifdef QUARN_FAST_CLOCK
    fast_clock clock(line_pauses, fast_clock_speed());
#else
    pause_clock& clock = line_pauses;
#endif
    console_attach(display, keys, clock);
    const int status = run_program(settings);
    console_present();
    return status;
}

// After the program's own ending, below its last screen: a recording of
// the music that stopped on the way is not passed over in silence.
int with_recording_report(int status) {
    const std::string stopped = stopped_recording_line();
    if (stopped.empty()) return status;
    std::printf("%s\n", stopped.c_str());
    std::fflush(stdout);
    return status == 0 ? exit_recording_stopped : status;
}

int run_in_terminal(const program_settings& settings) {
    // What libraries print must not land on the terminal the program holds.
    // Started before the terminal is taken, so that at exit what it kept is
    // written after the terminal has been handed back.
    library_output_capture_start();
    std::string error;
    if (!terminal_open(error)) {
        library_output_capture_stop();
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        return 1;
    }
    const int status = run_attached(settings, terminal_display(), terminal_keys(), terminal_clock());
    terminal_close();
    library_output_capture_stop();
    library_output_discard();  // the program said what mattered on its screen
    return with_recording_report(status & 0xFF);
}

int run_on_line(program_settings settings, line_options line) {
    std::string error;
    if (!line_open(line, error)) {
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        return 1;
    }
    settings.music_wanted = false;  // the board's sound card is not the caller's
    const int status = run_attached(settings, line_display(), line_keys(), line_clock());
    if (status == 0) {
        std::chrono::milliseconds reading = closing_read_limit;
#ifdef QUARN_FAST_CLOCK
        reading /= fast_clock_speed();  // a wait of the program's, as its pauses are
#endif
        line_wait_key(reading);
    }
    line_close();
    return status & 0xFF;
}

// The applications' directory is opened once, before the first screen, and
// every file of the run is made in what was opened then.
bool hold_app_directory(application_settings& applications) {
    if (applications.directory_descriptor >= 0) return true;
    const char* path = applications.directory.empty() ? "." : applications.directory.c_str();
    applications.directory_descriptor = text_file_open_directory(path);
    if (applications.directory_descriptor >= 0) return true;
    std::fprintf(stderr, "quarn-appgen: cannot open the application directory %s: %s\n", path, std::strerror(errno));
    return false;
}

// The group is told of each application completed: in the log, and by the
// notice command.
void tell_the_group(program_settings& settings, const program_options& options) {
    if (!call_log_active() && !options.on_application) return;
    const std::string command = options.on_application ? options.on_application : "";
    settings.applications.completed = [command](role which, const std::string& path) {
        std::error_code failure;
        std::string where = std::filesystem::absolute(path, failure).lexically_normal().string();
        if (failure) where = path;
        call_log_event(std::string("application completed: ") + role_review_name(which) + ", " + call_log_text(where));
        if (!command.empty()) notice_start(command, where);
    };
}

// With a log, the call runs in a process of its own and this one waits, so
// that its end is logged however it comes (the line's limits and hang-ups
// end the call where it stands), and then ends as the call did.
int run_logged(door_plan& plan, const std::function<int()>& call) {
    if (!call_log_active()) return call();
    call_log_event(call_beginning_event(plan));
    const auto began = std::chrono::steady_clock::now();
    const int status = supervise_call([&] {
        plan.line.stall_told_apart = true;  // in the watched call's process alone
        return call();
    });
    if (status < 0) {
        call_log_event("call ends: not watched (no process could be made); it runs unlogged");
        return call();
    }
    const auto lasted = std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    call_log_event(call_ending_event(status, lasted, plan.line.stall_limit));
    if (WIFEXITED(status) && WEXITSTATUS(status) == exit_line_stalled) std::_Exit(exit_carrier_lost);
    end_like(status);
}

int run_door(program_settings settings, const program_options& options) {
    door_request request;
    request.drop_file = options.door_file;
    request.stdio = options.stdio;
    request.telnet = options.telnet;
    request.app_dir = options.app_dir;
    request.doorway = options.doorway;
    if (options.caller_charset == program_options::charset::utf8) request.charset = line_charset::utf8;
    if (options.caller_charset == program_options::charset::cp437) request.charset = line_charset::cp437;
    request.idle_seconds = options.idle_seconds;
    umask(door_umask);
    door_plan plan;
    std::string error;
    if (!door_prepare(request, plan, error)) {
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        call_log_event("call refused: " + call_log_text(error));
        return 1;
    }
    settings.applications.directory = plan.app_directory;
    settings.applications.directory_descriptor = plan.app_directory_descriptor;
    if (!hold_app_directory(settings.applications)) return 1;
    // A caller's application appears when it is complete, never before.
    settings.applications.empty_file_at_start = false;
    tell_the_group(settings, options);
#ifdef QUARN_FAST_CLOCK
    // The test program's faster limits, known to the log's process as well.
    plan.line.time_speed = board_time_speed();
    if (const std::optional<int> stall = line_stall_limit_seconds())
        plan.line.stall_limit = std::chrono::seconds(*stall);
#endif
    return run_logged(plan, [&] { return plan.local ? run_in_terminal(settings) : run_on_line(settings, plan.line); });
}

}  // namespace

int main(int argc, char** argv) {
    fill_closed_standard_descriptors();
    program_options options;
    if (const std::optional<int> answered = command_line_answer(argc, argv, options)) return *answered;
    // A file-size limit makes writes fail with an error the forms report,
    // and a standard error whose reader has gone (a pipe into head) makes the
    // forwarding of what libraries say stop, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    if (options.log_file) call_log_open(options.log_file);
    program_settings settings;
    if (door_requested(options)) return run_door(settings, options);
    if (options.app_dir) {
        std::string error;
        if (!prepare_app_directory(options.app_dir, error)) {
            std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
            call_log_event("call refused: " + call_log_text(error));
            return 1;
        }
        settings.applications.directory = options.app_dir;
    }
    if (!hold_app_directory(settings.applications)) return 1;
    tell_the_group(settings, options);
    door_plan at_console;
    at_console.local = true;
    at_console.app_directory = settings.applications.directory;
    return run_logged(at_console, [&] { return run_in_terminal(settings); });
}
