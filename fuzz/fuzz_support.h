// What the fuzz targets share: a scratch working directory, and a headless
// console whose keys come from the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console_io.h"

// A fresh temporary directory made the working directory once per process;
// its files are removed by clear().
class fuzz_directory {
public:
    fuzz_directory();
    const std::string& path() const { return directory; }
    void clear() const;  // removes every file in it, and makes it writable again
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;
    bool has_file(const std::string& name) const;

private:
    std::string directory;
};

// Thrown by the key source when the fuzzer's bytes are used up.
struct fuzz_keys_exhausted {};

// Keeps only the latest frame: a run may present hundreds of thousands.
class last_frame_display : public console_display {
public:
    void present(const screen_frame& frame) override { last = frame; ++presents; }
    void ring_bell() override {}
    screen_frame last{};
    long presents = 0;
};

// Each byte is one key code; after every read the callback may check state.
class fuzz_key_source : public key_source {
public:
    std::uint8_t next_key_code() override;
    void start(const std::uint8_t* bytes, std::size_t size);
    void (*after_each_read)() = nullptr;
    std::size_t reads = 0;

private:
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
};

// Nothing waits: the pauses are only counted.
class counting_clock : public pause_clock {
public:
    void pause(std::chrono::milliseconds duration) override { total += duration; }
    std::chrono::milliseconds total{0};
};

// Aborts with a message: a broken invariant is a finding.
[[noreturn]] void fuzz_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
