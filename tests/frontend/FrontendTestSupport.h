#pragma once
// What the front-end tests share: an engine stepped frame by frame, a scratch folder that the
// content paths point into, a catalogue of numbered levels, a content server that refuses
// every connection (or one that takes them and never answers), the headless audio device and
// empty caches.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/Records.h"
#include "engine/Engine.h"

namespace frontendtest {

// A quarter of a second of a real Ogg Vorbis song.
std::filesystem::path SongFixture();
using testfiles::WriteFile;

// Levels with ids 1..count, each with song "song<id>" and cover "https://cdn.example/covers/<id>.png".
Levels NumberedLevels(int count);

// The lines logged since the last call, as "tag: message", that contain `text`.
std::vector<std::string> LoggedWith(const std::vector<std::string>& lines, const std::string& text);

class FrontendTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    void Frames(int n, float dt = kFrame);
    // Steps frames (letting background decoding progress) until `condition` holds; false
    // after about 10 s of real time.
    [[nodiscard]] bool StepUntil(const std::function<bool()>& condition);
    // Makes `levels` the catalogue in use.
    void UseCatalogue(Levels levels);
    // Puts the fixture song in the package under the level's song name.
    std::string PackageSong(const LevelData& level);
    // From now on the content server takes connections and never answers.
    void SilenceServer();

    TestFolder folder;
    std::filesystem::path root = folder.Path();
    std::filesystem::path package;
    std::filesystem::path data;
    int silentServer = -1; // the listening socket
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
};

} // namespace frontendtest
