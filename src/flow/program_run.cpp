#include "flow/program_run.h"

#include "flow/main_cycle.h"

int run_program(const program_settings& settings) {
    for (;;) {
        try {
            return main_cycle(settings);
        } catch (const restart_request&) {
            // Everything beneath main_cycle has been abandoned; begin again.
        } catch (const program_end& end) {
            return end.status;
        }
    }
}
