/*
 * Runs a program with its output sent into a pipe, reads until the pipe closes and then collects
 * the exit status. python_cp437_text uses this to have Python decode a file. A failure to start
 * the child, or a child that does not exit normally, leaves the status at -1.
 */
#include "support/command_output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

command_result command_output(const std::vector<std::string>& arguments) {
    command_result result;
    int output[2];
    if (arguments.empty() || pipe2(output, O_CLOEXEC) != 0) return result;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null_device = open("/dev/null", O_RDWR);
        dup2(null_device, STDIN_FILENO);
        // The copy made by dup2 does not carry O_CLOEXEC, so it survives execvp while both
        // original pipe ends close.
        dup2(output[1], STDOUT_FILENO);
        dup2(null_device, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held this end open, read would never return 0.
    close(output[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(output[0], buffer, sizeof buffer);
        if (count > 0) {
            result.output.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    close(output[0]);
    int status = 0;
    // Waiting comes after reading, as a child blocked on a full pipe would never exit.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

std::string python_cp437_text(const std::string& path) {
    const command_result python = command_output({"python3", "-c",
                                                  "import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read()"
                                                  ".decode('cp437').replace('\\r\\n\\r', '\\n').encode('utf-8'))",
                                                  path});
    return python.status == 0 ? python.output : "";
}
