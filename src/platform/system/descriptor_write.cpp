#include "platform/system/descriptor_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

int write_all(int fd, const void* bytes, std::size_t length) {
    const char* next = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = write(fd, next, length);
        if (written > 0) {
            next += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else {
            return written < 0 ? errno : EIO;  // nothing taken: do not spin
        }
    }
    return 0;
}
