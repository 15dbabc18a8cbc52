// The scratch directory of the Windows edition's tests made and emptied
// through the standard library's file system calls: Windows has no user to
// hand it to.
#include "support/scratch_directory.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

std::string new_scratch_directory() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("quarn-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate.generic_string();
    }
    throw std::runtime_error("no scratch directory could be made");
}

void scratch_directory::clear() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(entry.path(), error);
    }
}

void scratch_directory::give_to_unprivileged_user() const {}
