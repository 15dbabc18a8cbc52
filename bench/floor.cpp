// The floor programs the benchmarks measure beside the program, in the same
// run and the same way (a pseudo-terminal, the processor time from wait4):
// each does only what no program doing the same job could leave out, so that
// a figure's ratio to its floor holds on a busy machine and a quiet one alike
// where the figure itself does not.
//
//   floor fluidsynth FONT          FluidSynth made as the program makes it
//                                  (one core, 44.1 kHz) with the sound font
//                                  loaded: the least a start of the music costs
//   floor wakes COUNT MS BYTES     COUNT wake-ups MS milliseconds apart, each
//                                  writing BYTES bytes: the least an animation
//                                  of COUNT steps costs
#include <fluidsynth.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int load_font(const char* font) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings, "synth.sample-rate", 44100);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth == nullptr || fluid_synth_sfload(synth, font, 1) == FLUID_FAILED) {
        std::fprintf(stderr, "floor: FluidSynth could not load %s\n", font);
        return 1;
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return 0;
}

int wake(long count, long milliseconds, std::size_t bytes) {
    const std::string step(bytes, 'x');
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (long i = 0; i < count; ++i) {
        deadline.tv_nsec += milliseconds * 1000000L;
        deadline.tv_sec += deadline.tv_nsec / 1000000000L;
        deadline.tv_nsec %= 1000000000L;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        if (write(STDOUT_FILENO, step.data(), step.size()) < 0) return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "fluidsynth") == 0) return load_font(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "wakes") == 0)
        return wake(std::atol(argv[2]), std::atol(argv[3]), static_cast<std::size_t>(std::atol(argv[4])));
    std::fprintf(stderr, "usage: floor fluidsynth FONT | floor wakes COUNT MS BYTES\n");
    return 2;
}
