#include "platform/terminal/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/line/line_signals.h"
#include "platform/system/descriptor_write.h"

namespace {

// Signals whose default action ends the program: the terminal is handed
// back first. The real-time signals, which end it too, are added to these
// at run time (SIGRTMIN is not a constant). SIGPIPE and SIGXFSZ are not
// here: the program ignores them, and a failed write says so itself.
constexpr int ending_signals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT, SIGXCPU,
    SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGIO,   SIGSTKFLT,
};

// Faults raised by the processor: returning from the handler runs the
// faulting instruction again, which now meets the previous disposition.
bool is_fault(int signal_number) {
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL;
}

// Signals the program's own instructions raise (the faults, a breakpoint, a
// refused system call): blocking them would let the kernel end the program
// without the handler.
bool is_synchronous(int signal_number) {
    return is_fault(signal_number) || signal_number == SIGTRAP || signal_number == SIGSYS;
}

// Every signal handed to the ending handler, the real-time ones included.
template <typename visit>
void for_each_ending_signal(visit&& each) {
    for (int signal_number : ending_signals) each(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) each(signal_number);
}

// The bytes written at an ending. Two buffers: the program fills the one not
// in use and then switches, so a handler always sees a whole text.
struct restore_text {
    char bytes[128];
    std::size_t length;
};

restore_text texts[2];
volatile sig_atomic_t current_text = 0;

volatile sig_atomic_t terminal_held = 0;  // the program's modes are on the terminal
volatile sig_atomic_t repaint_wanted = 0;

int input_fd = -1;
int output_fd = -1;
termios original_modes{};
termios program_modes_saved{};

struct saved_action {
    int signal_number;
    struct sigaction action;
    bool installed;
};

saved_action previous_actions[NSIG];  // every signal at most once
std::size_t previous_count = 0;

// Room for the handlers of a stack overflow.
alignas(16) char alternate_stack[64 * 1024];

// An action that runs the handler (or SIG_DFL) with no other signal blocked
// meanwhile. Async-signal-safe.
struct sigaction action_of(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return action;
}

const struct sigaction* previous_action(int signal_number) {
    for (std::size_t i = 0; i < previous_count; ++i) {
        if (previous_actions[i].signal_number == signal_number) return &previous_actions[i].action;
    }
    return nullptr;
}

void on_ending_signal(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    terminal_signals_hand_back();
    // Let the signal take the course it would have had without the program's
    // handler: the default action, or a handler that was there before.
    const struct sigaction* previous = previous_action(signal_number);
    const bool previous_handler =
        previous != nullptr && previous->sa_handler != SIG_IGN && previous->sa_handler != SIG_DFL;
    const struct sigaction next = previous_handler ? *previous : action_of(SIG_DFL, 0);
    sigaction(signal_number, &next, nullptr);
    if (is_fault(signal_number) && info != nullptr && info->si_code > 0) {
        errno = saved_errno;
        return;
    }
    raise(signal_number);  // delivered at once: the handler runs with SA_NODEFER
    errno = saved_errno;
}

void install_stop_handler();

// After a stop or a continue: whoever had the terminal meanwhile may have
// changed its modes, and its screen.
void take_terminal_again() {
    tcsetattr(input_fd, TCSANOW, &program_modes_saved);
    repaint_wanted = 1;
    line_wake();
}

void on_stop(int) {
    const int saved_errno = errno;
    const bool held = terminal_held != 0;
    if (held) {
        const restore_text& text = texts[current_text];
        write_all(output_fd, text.bytes, text.length);
        tcsetattr(input_fd, TCSANOW, &original_modes);
    }
    // Stop for real, with the default action, then come back here.
    const struct sigaction stop_default = action_of(SIG_DFL, 0);
    sigaction(SIGTSTP, &stop_default, nullptr);
    raise_unblocked(SIGTSTP);
    // Continued.
    install_stop_handler();
    if (held) take_terminal_again();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    if (terminal_held) take_terminal_again();
    errno = saved_errno;
}

void install_stop_handler() {
    const struct sigaction stop = action_of(on_stop, SA_RESTART);
    sigaction(SIGTSTP, &stop, nullptr);
}

// Installs a handler, remembering the previous one. A signal the program was
// started with ignored (nohup, a background job) stays ignored.
void install(int signal_number, const struct sigaction& action) {
    saved_action& saved = previous_actions[previous_count];
    saved.signal_number = signal_number;
    saved.installed = false;
    if (sigaction(signal_number, nullptr, &saved.action) != 0) return;
    ++previous_count;
    if (saved.action.sa_handler == SIG_IGN) return;
    saved.installed = sigaction(signal_number, &action, nullptr) == 0;
}

void set_up_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one is there
    stack_t ours{};
    ours.ss_sp = alternate_stack;
    ours.ss_size = sizeof alternate_stack;
    sigaltstack(&ours, nullptr);
}

void copy_text(restore_text& text, std::string_view bytes) {
    text.length = std::min(bytes.size(), sizeof text.bytes);
    std::memcpy(text.bytes, bytes.data(), text.length);
}

}  // namespace

bool terminal_signals_install(int input, int output, const termios& original, const termios& program_modes) {
    input_fd = input;
    output_fd = output;
    original_modes = original;
    program_modes_saved = program_modes;
    texts[0].length = 0;
    texts[1].length = 0;
    current_text = 0;
    repaint_wanted = 0;
    line_signals_take_resize();
    if (!line_wake_open()) return false;
    set_up_alternate_stack();

    previous_count = 0;
    struct sigaction ending = action_of(SIG_DFL, SA_SIGINFO | SA_NODEFER | SA_ONSTACK);
    ending.sa_sigaction = on_ending_signal;
    for_each_ending_signal([&](int signal_number) { install(signal_number, ending); });
    install(SIGTSTP, action_of(on_stop, SA_RESTART));
    install(SIGCONT, action_of(on_continue, SA_RESTART));
    install(SIGWINCH, action_of(line_signal_note_resize, SA_RESTART));

    terminal_held = 1;
    return true;
}

void terminal_signals_set_text(std::string_view bytes) {
    const int next = 1 - current_text;
    copy_text(texts[next], bytes);
    current_text = next;
}

void terminal_signals_hand_back() {
    if (!terminal_held) return;
    terminal_held = 0;
    const restore_text& text = texts[current_text];
    write_all(output_fd, text.bytes, text.length);
    tcsetattr(input_fd, TCSANOW, &original_modes);
}

void terminal_signals_uninstall() {
    terminal_signals_hand_back();
    for (std::size_t i = 0; i < previous_count; ++i) {
        if (previous_actions[i].installed)
            sigaction(previous_actions[i].signal_number, &previous_actions[i].action, nullptr);
    }
    previous_count = 0;
    line_wake_close();
}

bool terminal_signals_take_repaint() {
    if (!repaint_wanted) return false;
    repaint_wanted = 0;
    return true;
}

signal_block_guard::signal_block_guard() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for_each_ending_signal([&](int signal_number) {
        if (!is_synchronous(signal_number)) sigaddset(&blocked, signal_number);
    });
    for (int signal_number : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &previous_);
}

signal_block_guard::~signal_block_guard() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
