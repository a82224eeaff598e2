// Frames drawn off-screen with a real GL ES context and checked by their pixels.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/Screen.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "render/RenderFixture.h"
#include "scenes/GameSceneVisuals.h"

namespace {
using rendertest::GlWindow;

constexpr int kWidth = 180;
constexpr int kHeight = 320;

struct Image {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    glm::vec3 At(int x, int y) const { // y from the top
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
    }
    // Mean colour of a box given in fractions of the image (y from the top).
    glm::vec3 Mean(float x0, float y0, float x1, float y1) const {
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x, ++n) sum += At(x, y);
        return n ? sum / static_cast<float>(n) : sum;
    }
};

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl = std::make_unique<GlWindow>(kWidth, kHeight);
        if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
        engine::Screen::SetSize(kWidth, kHeight);
        engine::render::RenderSettings::Reset();
        engine::render::QualitySettings::Reset();
    }
    void TearDown() override {
        engine::render::RenderSettings::Reset();
        engine::render::QualitySettings::Reset();
    }

    // The small stage: camera in the play view, the track, one cube and one bomb in front.
    void BuildStage() {
        rendertest::LoadScene("Stage", [this] {
            stage.Build(false);
            stage.track->transform().SetPosition(glm::vec3(0.0f));
            scenes::visuals::SetUpLighting();
            scenes::visuals::DressCamera(*stage.camera);
            scenes::visuals::BuildTrack(stage.track);
            scenes::visuals::DressCube(*stage.cubeTemplate);
            scenes::visuals::DressBomb(*stage.bombTemplate);
        });
        cube = &stage.Spawn(*stage.cubeTemplate, -1.0f, 6.0f);
        bomb = &stage.Spawn(*stage.bombTemplate, 1.0f, 6.0f);
    }

    Image Draw(int frames = 2) {
        for (int i = 0; i < frames; ++i) engine.Step(1.0f / 60.0f);
        list.Build(kWidth, kHeight);
        gl->renderer->Render(list, kWidth, kHeight);
        Image image;
        image.width = kWidth;
        image.height = kHeight;
        EXPECT_TRUE(gl->renderer->ReadPixels(kWidth, kHeight, image.rgba));
        return image;
    }

    // Mean colour around where `object` shows on screen, `radius` pixels each way.
    glm::vec3 Around(const Image& image, const engine::GameObject& object, int radius) const {
        const glm::vec3 p = stage.camera->GetComponent<engine::Camera>()->WorldToScreenPoint(object.transform().position());
        const float cx = p.x / kWidth, cy = 1.0f - p.y / kHeight;
        const float rx = static_cast<float>(radius) / kWidth, ry = static_cast<float>(radius) / kHeight;
        return image.Mean(cx - rx, cy - ry, cx + rx, cy + ry);
    }

    std::unique_ptr<GlWindow> gl;
    engine::Engine engine;
    rendertest::LevelStage stage;
    engine::GameObject* cube = nullptr;
    engine::GameObject* bomb = nullptr;
    engine::render::RenderList list;
};

float Luma(const glm::vec3& c) { return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)); }

TEST_F(ScreenshotTest, TrackCubeAndBombShowWhereTheyAre) {
    engine::render::QualitySettings::SetPostProcessingEnabled(false);
    BuildStage();
    const Image image = Draw();
    platform::render::WritePng(rendertest::TempPath("stage.png"), image.width, image.height, image.rgba);

    const glm::vec3 background(scenes::visuals::BackgroundColor());
    const glm::vec3 sky = image.Mean(0.0f, 0.0f, 1.0f, 0.08f);
    EXPECT_LT(glm::length(sky - background), 0.03f) << "the top of the frame is the camera's background";

    // The near track: lit, lined, clearly not the background.
    const glm::vec3 nearTrack = image.Mean(0.35f, 0.88f, 0.65f, 1.0f);
    EXPECT_GT(glm::length(nearTrack - background), 0.05f);

    const glm::vec3 cubeColor = Around(image, *cube, 3);
    const glm::vec3 bombColor = Around(image, *bomb, 3);
    EXPECT_GT(cubeColor.r, cubeColor.g + 0.25f) << "the cube is pink";
    EXPECT_LT(Luma(bombColor), Luma(cubeColor) * 0.6f) << "the bomb is dark beside the cube";
    EXPECT_GT(glm::length(cubeColor - bombColor), 0.3f);
}

} // namespace

namespace {
TEST(LevelLook, WholeLevelSceneDraws) {
    GlWindow gl(540, 960);
    if (!gl.ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    engine::Screen::SetSize(540, 960);
    engine::Engine engine;
    rendertest::LevelStage stage;
    rendertest::LoadScene("GameScene", [&] { stage.Build(true); });
    for (int lane = -2; lane <= 2; ++lane)
        for (int row = 0; row < 12; ++row) {
            if ((lane + row) % 3 == 0) stage.Spawn(*stage.bombTemplate, static_cast<float>(lane), 8.0f + row * 9.0f);
            else if ((lane * 7 + row) % 2 == 0) stage.Spawn(*stage.cubeTemplate, static_cast<float>(lane), 8.0f + row * 9.0f);
        }
    auto* anim = stage.ninja->GetComponent<engine::Animator>();
    anim->SetBool("PlayerRun", true);
    for (int i = 0; i < 20; ++i) engine.Step(1.0f / 60.0f);
    anim->Play("Attack", 1);
    for (int i = 0; i < 6; ++i) engine.Step(1.0f / 60.0f);
    engine::render::RenderList list;
    list.Build(540, 960);
    gl.renderer->Render(list, 540, 960);
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(gl.renderer->ReadPixels(540, 960, rgba));
    platform::render::WritePng(rendertest::TempPath("level.png"), 540, 960, rgba);
    std::printf("draws %d\n", gl.renderer->stats().drawCalls);
}
} // namespace
