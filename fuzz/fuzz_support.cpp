#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

fuzz_directory::fuzz_directory() {
    char name[] = "/tmp/quarn-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr || chdir(name) != 0) fuzz_fail("cannot make the scratch directory");
    directory = name;
}

namespace {
// Removes everything inside the directory, its subdirectories too.
void empty_directory(const std::string& directory) {
    chmod(directory.c_str(), 0700);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) fuzz_fail("cannot list %s", directory.c_str());
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = directory + "/" + name;
        if (unlink(path.c_str()) == 0) continue;
        empty_directory(path);
        rmdir(path.c_str());
    }
    closedir(listing);
}
}  // namespace

void fuzz_directory::clear() const { empty_directory(directory); }

void fuzz_directory::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream file(directory + "/" + name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) fuzz_fail("cannot write %s", name.c_str());
}

std::string fuzz_directory::read_file(const std::string& name) const {
    std::ifstream file(directory + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool fuzz_directory::has_file(const std::string& name) const {
    struct stat status;
    return stat((directory + "/" + name).c_str(), &status) == 0;
}

std::uint8_t fuzz_key_source::next_key_code() {
    if (next == end) throw fuzz_keys_exhausted{};
    const std::uint8_t code = *next++;
    ++reads;
    if (after_each_read != nullptr) after_each_read();
    return code;
}

void fuzz_key_source::start(const std::uint8_t* bytes, std::size_t size) {
    next = bytes;
    end = bytes + size;
    reads = 0;
}

void fuzz_fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fputs("fuzz invariant broken: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::abort();
}
