#include "session_recorder.h"

#include <exception>
#include <optional>

#include "flow/program_run.h"
#include "platform/system/environment.h"
#include "screen/text_console.h"
#include "support/memory_console.h"
#include "support/scratch_directory.h"

namespace {
constexpr std::uint8_t extended_key_prefix = 0;

// Follows the program through the script as it takes its keys: the time the
// screen stands before each key press goes into the timeline as a pause of
// the console would, and the snapshots are taken as their keys are read.
class script_follower {
public:
    script_follower(std::span<const key_step> steps, session_record& into, memory_console& watched)
        : script(steps), record(into), screen(watched) {}

    void key_taken(std::uint8_t code) {
        while (key_in_step >= script[step].keys.size()) {
            ++step;
            key_in_step = 0;
        }
        const key_step& current = script[step];
        // The second code of an extended key belongs to the same key press.
        if (!after_prefix) screen.clock.pause(key_in_step == 0 ? current.hold : current.pace);
        if (key_in_step == 0) {
            if (current.snapshot != nullptr) record.snapshots.push_back({current.snapshot, screen.display.shown()});
            if (current.animation_ends) record.animation_length = screen.clock.pauses.size();
        }
        after_prefix = code == extended_key_prefix;
        ++key_in_step;
    }

private:
    std::span<const key_step> script;
    session_record& record;
    memory_console& screen;
    std::size_t step = 0;
    std::size_t key_in_step = 0;
    bool after_prefix = false;
};

// The program from its title screen on the script's keys, in the
// directory that is the working directory now.
bool run_script(std::span<const key_step> script, session_record& record, std::string& error) {
    memory_console screen(history::latest_only);
    script_follower follower(script, record, screen);
    for (const key_step& step : script) screen.keys.add(std::string(step.keys));
    screen.keys.on_read = [&](std::uint8_t code) { follower.key_taken(code); };
    try {
        record.exit_status = run_program(program_settings{});
    } catch (const keys_exhausted&) {
        error = "the program wanted more keys than the script has";
        return false;
    }
    for (const recorded_pause& pause : screen.clock.pauses) record.timeline.push_back({pause.frame, pause.duration});
    record.final_frame = console.frame;
    if (record.animation_length == 0) record.animation_length = record.timeline.size();
    return true;
}
}  // namespace

bool record_session(std::span<const key_step> script, session_record& record, std::string& error) {
    record = {};
    // The application files the forms write land in a directory of their own.
    std::optional<scratch_directory> directory;
    try {
        directory.emplace(scratch_use::working_directory);
    } catch (const std::exception& failure) {
        error = std::string("cannot make a temporary directory: ") + failure.what();
        return false;
    }
    environment_override({});
    const bool recorded = run_script(script, record, error);
    environment_use_process();
    return recorded;
}
