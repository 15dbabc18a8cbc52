/*
 * Makes a uniquely named directory and takes it away again through remove_contents, which clear()
 * shares with the destructor. The destructor first restores the working directory if the
 * constructor changed it, then empties the directory and removes it. Cleanup ignores errors, while
 * creating, writing and changing the owner throw.
 */
#include "support/scratch_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "support/unprivileged_user.h"

namespace fs = std::filesystem;

namespace {
// Empties a directory, giving back to its owner any permission a test took
// from it or from a directory inside it.
void remove_contents(const fs::path& directory) {
    std::error_code ignored;
    // Comes before the listing, because reading a directory and unlinking in it need the owner's
    // permissions.
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator entry(directory, ignored), end; entry != end; entry.increment(ignored)) {
        // is_directory follows links, so without the second test a link to a directory elsewhere
        // would have its target emptied. remove_all then deletes just the link itself.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) remove_contents(entry->path());
        fs::remove_all(entry->path(), ignored);
    }
}
}  // namespace

scratch_directory::scratch_directory(scratch_use use) {
    // mkdtemp replaces the six X in place, so the string holds the real path afterwards.
    std::string name = (fs::temp_directory_path() / "quarn-scratch-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp failed: ") + strerror(errno));
    directory = name;
    if (use == scratch_use::working_directory) {
        previous = fs::current_path().string();
        fs::current_path(directory);
    }
}

scratch_directory::~scratch_directory() {
    std::error_code ignored;
    // Empty for scratch_use::beside, where there is nothing to go back to.
    if (!previous.empty()) fs::current_path(previous, ignored);
    remove_contents(directory);
    fs::remove(directory, ignored);
}

void scratch_directory::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream file(file_path(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this check covers it.
    if (!file) throw std::runtime_error("cannot write " + file_path(name));
}

std::string scratch_directory::read_file(const std::string& name) const {
    std::ifstream file(file_path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool scratch_directory::has_file(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(file_path(name), ignored);
}

void scratch_directory::clear() const { remove_contents(directory); }

void scratch_directory::give_to_unprivileged_user() const {
    if (chown(directory.c_str(), unprivileged_user, unprivileged_group) != 0) {
        throw std::runtime_error("chown " + directory + " failed: " + strerror(errno));
    }
}
