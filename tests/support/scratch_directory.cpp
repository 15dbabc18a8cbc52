/*
 * Makes, empties and hands over a scratch directory through POSIX calls. Emptying passes over
 * errors, whereas a failed mkdtemp or chown throws with the errno text.
 */
#include "support/scratch_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "support/unprivileged_user.h"

namespace fs = std::filesystem;

namespace {
// Empties a directory, giving back to its owner any permission a test took
// from it or from a directory inside it.
void remove_contents(const fs::path& directory) {
    std::error_code ignored;
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator entry(directory, ignored), end; entry != end; entry.increment(ignored)) {
        // is_directory follows links, so without the symlink test the recursion could change
        // permissions and delete files in a link's target outside the scratch directory.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) remove_contents(entry->path());
        fs::remove_all(entry->path(), ignored);
    }
}
}  // namespace

std::string new_scratch_directory() {
    // mkdtemp overwrites the six X's in place, so the name has to be a writable string.
    std::string name = (fs::temp_directory_path() / "quarn-scratch-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp failed: ") + strerror(errno));
    return name;
}

void scratch_directory::clear() const { remove_contents(directory); }

void scratch_directory::give_to_unprivileged_user() const {
    if (chown(directory.c_str(), unprivileged_user, unprivileged_group) != 0) {
        throw std::runtime_error("chown " + directory + " failed: " + strerror(errno));
    }
}
