/*
 * Creates a unique directory under /tmp, enters it, and on destruction goes back and removes it.
 * File names are joined to the stored absolute path, so reads and writes do not depend on the
 * current working directory.
 */
#include "support/temp_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

temp_directory::temp_directory() {
    previous = std::filesystem::current_path().string();
    char name[] = "/tmp/quarn-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory = name;
    std::filesystem::current_path(directory);
}

temp_directory::~temp_directory() {
    std::error_code ignored;
    // The error_code overloads report failure without throwing, which would end the program in a
    // destructor.
    std::filesystem::current_path(previous, ignored);
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(directory, ignored);
}

void temp_directory::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out << bytes;
}

std::string temp_directory::read_file(const std::string& name) const {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    // If the file could not be opened, the iterator equals the end at once and the result is
    // empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
