// Running as the unprivileged user, where permission bits must count: a test
// that runs as root would otherwise open everything.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

constexpr uid_t unprivileged_user = 65534;   // nobody
constexpr gid_t unprivileged_group = 65534;  // nogroup

// Becomes the unprivileged user: drops every supplementary group first (or
// root's group 0 would stay and open what the group bits allow), then takes
// the group, then the user. Async-signal-safe, for a child between fork and
// exec; false, with errno set, when a step fails.
bool become_unprivileged_user();

// Runs body in a child process, as the unprivileged user when asked and the
// test runs as root, and hands back what body returned. A body that throws
// reports "exception"; a child that cannot become the user, or ends badly,
// reports "child ended with status N".
std::string in_child_process(bool unprivileged, const std::function<std::string()>& body);
