// A fresh temporary directory that is the working directory for as long as
// the object lives; the old working directory comes back afterwards.
#pragma once

#include <string>

class temp_directory {
public:
    temp_directory();
    ~temp_directory();
    temp_directory(const temp_directory&) = delete;
    temp_directory& operator=(const temp_directory&) = delete;

    const std::string& path() const { return directory; }
    // Writes a file (relative to the directory) with the given bytes.
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;

private:
    std::string directory;
    std::string previous;
};
