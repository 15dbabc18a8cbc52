#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/wav_file.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"
#include "support/wav_sound.h"

namespace {

// A tenth of a second of a stereo ramp.
std::vector<std::int16_t> some_samples() {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(wav_sample_rate / 10) * wav_channels);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i % 20000);
    return samples;
}

// A file-size limit part-way through an append: the recording stops with
// the reason, and the file is a whole WAV of what came before.
TEST(wav_file, a_failed_append_stops_the_recording_and_leaves_a_whole_file) {
    scratch_directory directory{scratch_use::working_directory};
    const std::vector<std::int16_t> samples = some_samples();
    const std::size_t block_bytes = samples.size() * sizeof(std::int16_t);
    const std::string outcome = in_child_process(false, [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t room = 44 + 2 * block_bytes + block_bytes / 2;  // two blocks and a half
        const rlimit limit{room, room};
        setrlimit(RLIMIT_FSIZE, &limit);
        wav_file file;
        if (wav_open(file, "out.wav") != 0) return std::string("not opened");
        for (int block = 0; block < 4; ++block) wav_append(file, samples.data(), samples.size());
        const std::string result = std::string(file.failed ? "failed " : "going ") + std::to_string(file.failure) +
                                   " after " + std::to_string(wav_seconds(file)) + " s";
        wav_close(file);
        return result;
    });
    EXPECT_EQ(outcome, "failed " + std::to_string(EFBIG) + " after 0.200000 s");
    const wav_sound sound = read_wav(directory.path() + "/out.wav");
    ASSERT_TRUE(sound.holds_samples());
    EXPECT_TRUE(sound.sizes_complete) << "the file holds more than its header names";
    ASSERT_EQ(sound.samples.size(), 2 * samples.size());
    EXPECT_EQ(sound.samples[samples.size() + 5], samples[5]);
    EXPECT_STREQ(wav_reason(EFBIG), "File too large");
}

// A file another program holds locked is neither taken nor emptied.
TEST(wav_file, a_file_another_program_records_is_refused_and_left_as_it_is) {
    scratch_directory directory{scratch_use::working_directory};
    wav_file first;
    ASSERT_EQ(wav_open(first, "out.wav"), 0);
    const std::vector<std::int16_t> samples = some_samples();
    wav_append(first, samples.data(), samples.size());
    // Another open file description, as another process's would be.
    wav_file second;
    EXPECT_EQ(wav_open(second, "out.wav"), wav_in_use);
    EXPECT_STREQ(wav_reason(wav_in_use), "Another copy of the program is recording into it");
    EXPECT_FALSE(wav_is_open_at(second, "out.wav"));
    EXPECT_EQ(read_wav("out.wav").samples.size(), samples.size());
    wav_close(first);
    EXPECT_EQ(wav_open(second, "out.wav"), 0) << "the lock outlived the first file";
    wav_close(second);
}

}  // namespace
