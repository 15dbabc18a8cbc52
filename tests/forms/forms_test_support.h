// What the forms tests share: a fresh program state in an empty working
// directory, the bytes of application files, and a child process for the
// cases that need another user or other limits than the test's own.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "flow/main_cycle.h"
#include "forms/form_catalogue.h"
#include "support/memory_console.h"
#include "support/temp_directory.h"

// Answer buffers as at program start, the masks as before every menu, no
// music, keys from a script, files in a directory of their own.
struct form_state {
    form_state() {
        reset_answer_buffers();
        reset_masked_answers();
        music_active = 0;
    }
    temp_directory directory;
    memory_console mc;
};

// The bytes of an application file: every line ends in 0x0D 0x0A 0x0D.
inline std::string application_bytes(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n\r";
    return bytes;
}

// Runs body in a child process, as the user nobody when the test runs as
// root (where permission bits would stop nothing), and hands back what body
// returned. A body that throws reports "exception".
inline std::string in_child_process(bool unprivileged, const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(channel[0]);
        if (unprivileged && geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
            const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
            if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) _exit(3);
        }
        std::string result;
        try {
            result = body();
        } catch (...) {
            result = "exception";
        }
        const ssize_t written = write(channel[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 4);
    }
    close(channel[1]);
    std::string result;
    char chunk[256];
    for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;) result.append(chunk, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return result;
}
