// The file services' parts that are the same on every system.
#include "platform/system/file_search.h"

#include <cerrno>

#include "platform/system/system_files.h"

// Also delivers the first name, as find_first_file ends by calling it. At the end name_out is left
// as it was.
bool find_next_file(file_search& search, std::string& name_out) {
    if (search.next >= search.names.size()) return false;
    name_out = search.names[search.next++];
    return true;
}

const char* open_failure_reason(int error) { return error == EINVAL ? "Not a regular file" : system_error_text(error); }

int read_file(int handle, void* buffer, std::size_t count, std::size_t& count_read) {
    // The null offset selects read, which moves the file's position; an offset selects pread,
    // which does not.
    return read_fully(handle, nullptr, buffer, count, count_read);
}

int read_file_at(int handle, std::uint64_t offset, void* buffer, std::size_t count, std::size_t& count_read) {
    return read_fully(handle, &offset, buffer, count, count_read);
}
