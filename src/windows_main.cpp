// The Windows edition's entry: bring the console up, run the program on it,
// and hand it back whatever way the program ends; as a board's door, for
// the sysop at the console.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "flow/command_line.h"
#include "flow/program_run.h"
#include "flow/program_settings.h"
#include "platform/door/door_session.h"
#include "platform/door/drop_file.h"
#include "platform/system/text_file_writer.h"
#include "music/substitute_driver.h"
#ifdef QUARN_FAST_CLOCK
#include "platform/terminal/fast_clock.h"
#endif
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_text.h"
#include "screen/text_console.h"

namespace {

// Runs the program on the console's display, keys and clock; the test
// program's pauses can run faster.
int run_attached(const program_settings& settings, console_display& display, key_source& keys,
                 pause_clock& console_pauses) {
#ifdef QUARN_FAST_CLOCK
    fast_clock clock(console_pauses, fast_clock_speed());
#else
    pause_clock& clock = console_pauses;
#endif
    console_attach(display, keys, clock);
    const int status = run_program(settings);
    console_present();
    return status;
}

int run_in_console(const program_settings& settings) {
    std::string error;
    if (!windows_console_open(error)) {
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        return 1;
    }
    const int status =
        run_attached(settings, windows_console_display(), windows_console_keys(), windows_console_clock());
    windows_console_close();
    return status & 0xFF;
}

// The applications go to DIR, made when it is not there.
bool prepare_application_directory(const char* path, std::string& error) {
    const std::wstring wide = windows_wide(path);
    if (CreateDirectoryW(wide.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = std::string("cannot make the application directory ") + path + ": " +
                windows_errno_text(windows_errno(GetLastError()));
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = std::string("the application directory ") + path + " is not a directory";
        return false;
    }
    return true;
}

// The directory of a door's files, made when it is not there; held for the
// run (a link or junction in its place is not followed). Prints why not.
bool hold_door_directory(const std::string& path, const char* what, int& held) {
    std::string error;
    if (!prepare_application_directory(path.c_str(), error)) {
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        return false;
    }
    held = text_file_open_directory(path.c_str(), false);
    if (held >= 0) return true;
    std::fprintf(stderr, "quarn-appgen: cannot open %s %s: %s\n", what, path.c_str(), windows_errno_text(errno));
    return false;
}

// A board's door: the drop file read, and the caller's applications kept
// in a directory of their own, "<user number>-<alias>" in --app-dir (or
// here). The sysop at the console (comm type 0) runs it in the console; a
// caller's line is not served by this edition yet.
int run_door(program_settings settings, const program_options& options) {
    if (options.door_file == nullptr) {
        std::fprintf(stderr,
                     "quarn-appgen: --stdio and --telnet are not part of the Windows edition; "
                     "a board starts it with --door DOOR32.SYS\n");
        return 1;
    }
    drop_file drop;
    std::string error;
    if (!drop_file_load(options.door_file, drop, error)) {
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        return 1;
    }
    if (drop.minutes_left <= 0) {
        std::fprintf(stderr, "quarn-appgen: the drop file gives the caller no time left\n");
        return 1;
    }
    if (drop.comm == drop_comm::serial) {
        std::fprintf(stderr, "quarn-appgen: %s names a serial line, which this door cannot serve\n",
                     drop.kind == drop_file_kind::door32_sys ? "DOOR32.SYS" : "DOOR.SYS");
        return 1;
    }
    if (drop.comm == drop_comm::telnet) {
        std::fprintf(stderr,
                     "quarn-appgen: DOOR32.SYS hands the door a caller's socket (comm type 2), which the "
                     "Windows edition does not serve yet; comm type 0 runs it for the sysop at the console\n");
        return 1;
    }
    const std::string app_dir = options.app_dir ? options.app_dir : ".";
    int parent = -1;
    if (!hold_door_directory(app_dir, "the application directory", parent)) return 1;
    const std::string caller = app_dir + "\\" + caller_directory_name(drop.user_number, drop.alias);
    int held = -1;
    if (!hold_door_directory(caller, "the caller's directory", held)) return 1;
    settings.applications.directory = caller;
    settings.applications.directory_descriptor = held;
    // A caller's application appears when it is complete, never before.
    settings.applications.empty_file_at_start = false;
    return run_in_console(settings);
}

// The command line's answers (the reader's text, the help) are UTF-8. A
// console is given them as UTF-16, which it shows whatever its code page;
// a pipe or a file gets the bytes as they are.
bool write_answer(std::string_view text) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    }
    std::wstring wide;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        wide += windows_wide(std::string(text.substr(start, end - start)).c_str());
        if (end == text.size()) break;
        wide += L"\r\n";
        start = end + 1;
    }
    DWORD written = 0;
    for (std::size_t done = 0; done < wide.size(); done += written) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
        if (!WriteConsoleW(output, wide.data() + done, part, &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    program_options options;
    command_line_answer_writer(write_answer);
    if (const std::optional<int> answered = command_line_answer(argc, argv, options)) return *answered;
    // The log of calls and the command told of each application run on the
    // terminal edition's process calls; here they are refused rather than
    // left undone without a word.
    const std::pair<const char*, const char*> not_here[] = {{options.log_file, "--log"},
                                                            {options.on_application, "--on-application"}};
    for (const auto& [given, name] : not_here) {
        if (given != nullptr) {
            std::fprintf(stderr, "quarn-appgen: %s is not part of the Windows edition yet\n", name);
            return 2;
        }
    }
    program_settings settings;
    if (door_requested(options)) return run_door(settings, options);
    if (options.app_dir) {
        std::string error;
        if (!prepare_application_directory(options.app_dir, error)) {
            std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
            return 1;
        }
        settings.applications.directory = options.app_dir;
    }
    // The applications' directory is held for the whole run: every file of
    // the run is made in the one opened now.
    const char* directory = options.app_dir ? options.app_dir : ".";
    settings.applications.directory_descriptor = text_file_open_directory(directory);
    if (settings.applications.directory_descriptor < 0) {
        std::fprintf(stderr, "quarn-appgen: cannot open the application directory %s: %s\n", directory,
                     windows_errno_text(errno));
        return 1;
    }
    return run_in_console(settings);
}
