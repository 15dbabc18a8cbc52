/*
 * Gives up root's rights, and runs a function in a forked child whose string comes back through a
 * pipe. The parent returns that string only if the child exits with 0.
 */
#include "support/unprivileged_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Exit statuses of the child that are not body's result.
constexpr int cannot_become_user = 3;
constexpr int cannot_report = 4;
}  // namespace

bool become_unprivileged_user() {
    // setuid comes last: once root is given up, setgid would be refused.
    return setgroups(0, nullptr) == 0 && setgid(unprivileged_group) == 0 && setuid(unprivileged_user) == 0;
}

std::string in_child_process(bool unprivileged, const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(channel[0]);
        if (unprivileged && geteuid() == 0 && !become_unprivileged_user()) _exit(cannot_become_user);
        std::string result;
        try {
            result = body();
        } catch (...) {
            result = "exception";
        }
        const ssize_t written = write(channel[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : cannot_report);
    }
    // While the parent held this end open, its read loop would never see the end of the file.
    close(channel[1]);
    std::string result;
    char chunk[256];
    // Drained before waitpid, since a child with more to write than the pipe holds could not end.
    for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The raw wait status is shown: on Linux exit status 3 reads as 768 (3 * 256).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended with status " + std::to_string(status);
    return result;
}
