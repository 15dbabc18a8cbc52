// The scratch directory of the Windows edition's tests, through the standard
// library's file system calls: Windows has no user to hand it to.
#include "support/scratch_directory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

scratch_directory::scratch_directory(scratch_use use) {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("quarn-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            directory = candidate.generic_string();
            break;
        }
    }
    if (directory.empty()) throw std::runtime_error("no scratch directory could be made");
    if (use == scratch_use::working_directory) {
        previous = fs::current_path().string();
        fs::current_path(directory);
    }
}

scratch_directory::~scratch_directory() {
    std::error_code error;
    if (!previous.empty()) fs::current_path(previous, error);
    clear();
    fs::remove(directory, error);
}

void scratch_directory::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file_path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) throw std::runtime_error("cannot write " + file_path(name));
}

std::string scratch_directory::read_file(const std::string& name) const {
    std::ifstream in(file_path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool scratch_directory::has_file(const std::string& name) const {
    std::error_code error;
    return fs::exists(file_path(name), error);
}

void scratch_directory::clear() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(entry.path(), error);
    }
}

void scratch_directory::give_to_unprivileged_user() const {}
