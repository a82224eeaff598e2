#pragma once
// Scratch files for the audio tests: a fresh folder per test and test songs written with
// the game's own encoder.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/demo/OggVorbisWriter.h"

namespace audiotest {

inline std::filesystem::path FreshFolder(const std::string& name) {
    const char* root = std::getenv("PLEXA_TEST_TMP");
    std::filesystem::path folder = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path() / "plexa";
    folder /= name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::vector<float> Sine(int channels, int frequency, double seconds, double hz, double amplitude) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * frequency));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(
                amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / frequency));
    return samples;
}

inline std::filesystem::path WriteSong(const std::filesystem::path& path, int channels, int frequency, double seconds) {
    demo::OggVorbisSettings settings;
    settings.channels = channels;
    settings.frequency = frequency;
    std::string error;
    EXPECT_TRUE(demo::WriteOggVorbis(path.string(), Sine(channels, frequency, seconds, 440.0, 0.5), settings, &error))
        << error;
    return path;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a short mono song, made once per process.
inline const std::string& SongBytes() {
    static const std::string bytes = [] {
        const std::filesystem::path folder = FreshFolder("song-bytes-" + std::to_string(::getpid()));
        std::string song = ReadBytes(WriteSong(folder / "song.ogg", 1, 22050, 0.25));
        std::filesystem::remove_all(folder);
        return song;
    }();
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace audiotest
