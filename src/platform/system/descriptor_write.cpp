/*
 * Both write calls share one loop that keeps going after short writes, interruptions and full
 * non-blocking descriptors until the bytes are all taken or an errno is returned, while the
 * start-up routine separately walks descriptors 0 to 2 upwards and opens /dev/null on the closed
 * ones.
 */
#include "platform/system/descriptor_write.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {
// The one write loop, at `offset` when one is given.
int write_fully(int fd, const void* bytes, std::size_t length, const std::uint64_t* offset) {
    const char* next = static_cast<const char*>(bytes);
    std::uint64_t done = 0;
    while (length > 0) {
        // pwrite leaves the file position alone, so the progress is added by hand: at offset 100,
        // after a short write of 30, the next one goes to 130.
        const ssize_t written =
            offset == nullptr ? write(fd, next, length) : pwrite(fd, next, length, static_cast<off_t>(*offset + done));
        if (written > 0) {
            next += written;
            done += static_cast<std::uint64_t>(written);
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            // Sleeps without a time limit until there is room, instead of spinning on EAGAIN.
            poll(&ready, 1, -1);
        } else {
            return written < 0 ? errno : EIO;  // nothing taken: do not spin
        }
    }
    return 0;
}
}  // namespace

int write_all(int fd, const void* bytes, std::size_t length) { return write_fully(fd, bytes, length, nullptr); }

int write_all_at(int fd, const void* bytes, std::size_t length, std::uint64_t offset) {
    return write_fully(fd, bytes, length, &offset);
}

void fill_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, as those below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return;
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
