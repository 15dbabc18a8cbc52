#include "session_recorder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "flow/program_run.h"
#include "platform/environment.h"
#include "screen/text_console.h"

namespace {
// Thrown from the key source when the script is used up, to stop the program.
struct key_script_ended {};

constexpr std::uint8_t extended_key_prefix = 0;

class session_console : public console_display, public key_source, public pause_clock {
public:
    session_console(std::span<const key_step> script, session_record& record) : script(script), record(record) {}

    void present(const screen_frame& frame) override { shown = frame; }
    void ring_bell() override {}

    void pause(std::chrono::milliseconds duration) override { record.timeline.push_back({shown, duration}); }

    std::uint8_t next_key_code() override {
        while (step < script.size() && key_in_step >= script[step].keys.size()) {
            ++step;
            key_in_step = 0;
        }
        if (step == script.size()) throw key_script_ended{};
        const key_step& current = script[step];
        const auto code = static_cast<std::uint8_t>(current.keys[key_in_step]);
        // The second code of an extended key belongs to the same key press.
        if (!after_prefix) record.timeline.push_back({shown, key_in_step == 0 ? current.hold : current.pace});
        if (key_in_step == 0) {
            if (current.snapshot != nullptr) record.snapshots.push_back({current.snapshot, shown});
            if (current.animation_ends) record.animation_length = record.timeline.size();
        }
        after_prefix = code == extended_key_prefix;
        ++key_in_step;
        return code;
    }

private:
    std::span<const key_step> script;
    session_record& record;
    screen_frame shown{};
    std::size_t step = 0;
    std::size_t key_in_step = 0;
    bool after_prefix = false;
};

// The application files the forms write land in a directory of their own.
class scratch_directory {
public:
    explicit scratch_directory(std::string& error) : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarn-screenshot-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = "cannot make a temporary directory";
            return;
        }
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~scratch_directory() {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    bool made() const { return !path.empty(); }

private:
    std::filesystem::path previous;
    std::filesystem::path path;
};
}  // namespace

bool record_session(std::span<const key_step> script, session_record& record, std::string& error) {
    record = {};
    scratch_directory directory(error);
    if (!directory.made()) return false;
    environment_override({});
    session_console recorder(script, record);
    console_attach(recorder, recorder, recorder);
    try {
        record.exit_status = run_program();
    } catch (const key_script_ended&) {
        environment_use_process();
        error = "the program wanted more keys than the script has";
        return false;
    }
    environment_use_process();
    record.final_frame = console.frame;
    if (record.animation_length == 0) record.animation_length = record.timeline.size();
    return true;
}
