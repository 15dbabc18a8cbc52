#include "platform/system/call_supervisor.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The signals a board or an init system ends a door with.
constexpr int passed_on[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

volatile std::sig_atomic_t call_process = 0;

void pass_on(int signal_number) {
    const int saved_errno = errno;
    if (call_process > 0) kill(static_cast<pid_t>(call_process), signal_number);
    errno = saved_errno;
}

sigset_t passed_on_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : passed_on) sigaddset(&set, number);
    return set;
}

}  // namespace

int supervise_call(const std::function<int()>& call) {
    std::fflush(nullptr);  // what is buffered is written once, not by both
    // Held back until the handlers know the child: none is lost meanwhile.
    const sigset_t held = passed_on_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    const pid_t supervisor = getpid();
    const pid_t child = fork();
    if (child < 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return -1;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGHUP);
        if (getppid() != supervisor) raise(SIGHUP);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        std::exit(call());
    }
    call_process = child;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = pass_on;
    for (const int number : passed_on) sigaction(number, &action, nullptr);
    // The call takes the terminal's own signals (a resize, a stop) itself.
    action.sa_handler = SIG_IGN;
    for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(number, &action, nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

void end_like(int wait_status) {
    if (wait_status < 0) std::_Exit(1);
    if (WIFEXITED(wait_status)) std::_Exit(WEXITSTATUS(wait_status));
    const int number = WTERMSIG(wait_status);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    std::_Exit(128 + number);
}
