// A fresh directory under the system's temporary directory, for one test, one
// run of the program, a fuzz target or a recorded session: removed with
// everything in it when the object goes, even where a test took its
// permissions away.
#pragma once

#include <string>

enum class scratch_use {
    beside,             // the working directory stays: a program is started in the directory
    working_directory,  // it is the working directory while it lives; the old one comes back after
};

// A new empty directory under the system's temporary directory, its path;
// throws std::runtime_error when none can be made.
std::string new_scratch_directory();

class scratch_directory {
public:
    explicit scratch_directory(scratch_use use = scratch_use::beside);
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::string& path() const { return directory; }
    std::string file_path(const std::string& name) const { return directory + "/" + name; }
    // A file (relative to the directory) with the given bytes; throws
    // std::runtime_error when it cannot be written.
    void write_file(const std::string& name, const std::string& bytes) const;
    // The file's bytes; empty when there is no such file.
    std::string read_file(const std::string& name) const;
    bool has_file(const std::string& name) const;
    // Removes everything in it, and makes it writable again.
    void clear() const;
    // Hands the directory to the unprivileged user, so that a program run as
    // that user can create files in it as it could in its own directory.
    void give_to_unprivileged_user() const;

private:
    std::string directory;
    std::string previous;  // the working directory before, when it was changed
};
