// The Windows edition's entry: bring the console up, run the program on it,
// and hand it back whatever way the program ends.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "flow/command_line.h"
#include "flow/program_run.h"
#include "flow/program_settings.h"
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

}  // namespace

int main(int argc, char** argv) {
    program_options options;
    if (const std::optional<int> answered = command_line_answer(argc, argv, options)) return *answered;
    if (door_requested(options)) {
        std::fprintf(stderr, "quarn-appgen: the door is not part of the Windows edition yet\n");
        return 1;
    }
    program_settings settings;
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
