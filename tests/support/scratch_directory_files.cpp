// The scratch directory where it is the same on every system; making and
// emptying it, and handing it on, are each system's own.
#include "support/scratch_directory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

// The old directory is saved only for working_directory; otherwise previous stays empty, which
// tells the destructor there is nothing to restore.
scratch_directory::scratch_directory(scratch_use use) : directory(new_scratch_directory()) {
    if (use == scratch_use::working_directory) {
        previous = fs::current_path().string();
        fs::current_path(directory);
    }
}

scratch_directory::~scratch_directory() {
    std::error_code ignored;
    // Goes back first, so that the process is not left standing in the directory about to be
    // removed.
    if (!previous.empty()) fs::current_path(previous, ignored);
    clear();
    // remove takes a directory only when it is empty, so clear has to run before it.
    fs::remove(directory, ignored);
}

void scratch_directory::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream file(file_path(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + file_path(name));
}

std::string scratch_directory::read_file(const std::string& name) const {
    std::ifstream file(file_path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool scratch_directory::has_file(const std::string& name) const {
    std::error_code ignored;
    // An error while looking counts as no such file.
    return fs::exists(file_path(name), ignored);
}
