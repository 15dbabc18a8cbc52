/*
 * Makes a uniquely named directory under the system's temporary path on construction and deletes
 * the whole tree on destruction, so its lifetime is that of the object.
 */
#include "scratch_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "terminal_session.h"

scratch_directory::scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarn-e2e-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer with its own terminating
    // NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp failed: ") + strerror(errno));
    }
    directory = name.data();
}

scratch_directory::~scratch_directory() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void scratch_directory::give_to_unprivileged_user() const {
    if (chown(directory.c_str(), unprivileged_user, unprivileged_group) != 0) {
        throw std::runtime_error("chown " + directory + " failed: " + strerror(errno));
    }
}
