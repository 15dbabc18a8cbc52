// A fresh temporary directory for one run of the program, removed with its
// contents afterwards. Unlike the unit tests' helper it does not change the
// test's own working directory: the program is started in it instead.
#pragma once

#include <string>

class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::string& path() const { return directory; }
    std::string file_path(const std::string& name) const { return directory + "/" + name; }
    // Hands the directory to the unprivileged user, so that a program run as
    // that user can create files in it as it could in its own directory.
    void give_to_unprivileged_user() const;

private:
    std::string directory;
};
