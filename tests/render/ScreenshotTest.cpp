// Frames drawn off-screen with a real GL ES context and checked by their pixels.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/Screen.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shapes.h"
#include "render/RenderFixture.h"
#include "scenes/StageDressing.h"
#include "scenes/StageMaterials.h"
#include "scenes/StageMeshes.h"
#include "scenes/StagePalette.h"

namespace {
using rendertest::GlWindow;

// Window, screen size, draw list and read-back all use this one size, so a projected screen point
// maps straight to a pixel of the image.
constexpr int kWidth = 180;
constexpr int kHeight = 320;

// A frame read back as four bytes per pixel, rows from the top. Pixel (10, 2) of a 180 wide image
// starts at byte (2 * 180 + 10) * 4 = 1480. Coordinates have to lie inside the image, as At does
// no range check.
struct Image {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    glm::vec3 At(int x, int y) const { // y from the top
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
    }
    // Mean colour of a box given in fractions of the image (y from the top).
    glm::vec3 Mean(float x0, float y0, float x1, float y1) const {
        // The box edges are cut to whole pixels and the far edge is left out: 0 to 0.08 of 320
        // rows covers rows 0 to 24. A box too thin to hold a pixel gives black instead of a
        // division by zero.
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = static_cast<int>(y0 * static_cast<float>(height)); y < static_cast<int>(y1 * static_cast<float>(height)); ++y)
            for (int x = static_cast<int>(x0 * static_cast<float>(width)); x < static_cast<int>(x1 * static_cast<float>(width)); ++x, ++n) sum += At(x, y);
        return n ? sum / static_cast<float>(n) : sum;
    }
};

// Each test gets a fresh window, engine and stage. A test calls BuildStage, changes settings or
// components, and then compares areas of the image that Draw returns.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl = std::make_unique<GlWindow>(kWidth, kHeight);
        // A skip here also keeps the test body from running, so the tests can use the window and
        // renderer without checking them again.
        if (!gl->ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
        engine::Screen::SetSize(kWidth, kHeight);
        // These settings are global. Resetting them before and after keeps one test's preset or
        // switched-off post-processing from reaching the next.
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
            // Built undressed, then dressed piece by piece, so that only the lighting, camera,
            // track and two templates get their looks.
            stage.Build(false);
            // Build leaves the track at z 10. Back at the origin, the trackZ given to Spawn is
            // also the world z.
            stage.track->transform().SetPosition(glm::vec3(0.0f));
            scenes::visuals::SetUpLighting();
            scenes::visuals::DressCamera(*stage.camera);
            scenes::visuals::BuildTrack(stage.track);
            scenes::visuals::DressCube(*stage.cubeTemplate);
            scenes::visuals::DressBomb(*stage.bombTemplate);
        });
        // Spawned after the templates are dressed, since a copy takes over what its original has
        // at that moment.
        cube = &stage.Spawn(*stage.cubeTemplate, -1.0f, 6.0f);
        bomb = &stage.Spawn(*stage.bombTemplate, 1.0f, 6.0f);
    }

    // Steps the engine, gathers the draw list from the scene, renders it and reads the pixels
    // back. With frames at 0 no time passes, so the same moment is drawn again. The read-back is
    // checked with EXPECT because ASSERT can't be used in a function that returns a value.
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
        // Screen points count y from the bottom and the image from the top, so y is flipped. A
        // point at (90, 80) becomes the fractions 0.5 and 0.75. The object has to be in view with
        // room for the radius, or the box leaves the image.
        const glm::vec3 p = stage.camera->GetComponent<engine::Camera>()->WorldToScreenPoint(object.transform().position());
        const float cx = p.x / kWidth, cy = 1.0f - p.y / kHeight;
        const float rx = static_cast<float>(radius) / kWidth, ry = static_cast<float>(radius) / kHeight;
        return image.Mean(cx - rx, cy - ry, cx + rx, cy + ry);
    }

    // Declared first and so destroyed last: the engine and the draw list go while the GL context
    // still exists.
    std::unique_ptr<GlWindow> gl;
    engine::Engine engine;
    // The stage, cube and bomb are plain pointers into the loaded scene and own nothing.
    rendertest::LevelStage stage;
    engine::GameObject* cube = nullptr;
    engine::GameObject* bomb = nullptr;
    engine::render::RenderList list;
};

// The Rec. 601 luma weights. They add up to 1, so white gives 1 and the thresholds below are
// fractions of full brightness.
float Luma(const glm::vec3& c) { return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)); }

TEST_F(ScreenshotTest, TrackCubeAndBombShowWhereTheyAre) {
    // Without grading, bloom and vignette the pixels can be held against the palette's colours
    // directly.
    engine::render::QualitySettings::SetPostProcessingEnabled(false);
    BuildStage();
    const Image image = Draw();
    // The pictures are for a person looking into a failure; the checks read the pixels.
    static_cast<void>(platform::render::WritePng(rendertest::TempPath("stage.png"), image.width, image.height, image.rgba));

    const glm::vec3 background(scenes::visuals::BackgroundColor());
    const glm::vec3 sky = image.Mean(0.0f, 0.0f, 1.0f, 0.08f);
    // The distance is taken in RGB with channels from 0 to 1, so 0.03 allows a single channel to
    // be off by about 7 of its 255 steps.
    EXPECT_LT(glm::length(sky - background), 0.03f) << "the top of the frame is the camera's background";

    // The near track: lit, lined, clearly not the background.
    const glm::vec3 nearTrack = image.Mean(0.35f, 0.88f, 0.65f, 1.0f);
    EXPECT_GT(glm::length(nearTrack - background), 0.05f);

    // A radius of 3 pixels keeps the sample within the middle of each object, away from its edges
    // and the track behind it.
    const glm::vec3 cubeColor = Around(image, *cube, 3);
    const glm::vec3 bombColor = Around(image, *bomb, 3);
    EXPECT_GT(cubeColor.r, cubeColor.g + 0.25f) << "the cube is pink";
    // Compared with the cube in the same frame rather than with a fixed value, so a change in the
    // overall light does not upset the check.
    EXPECT_LT(Luma(bombColor), Luma(cubeColor) * 0.6f) << "the bomb is dark beside the cube";
    EXPECT_GT(glm::length(cubeColor - bombColor), 0.3f);
}

TEST_F(ScreenshotTest, EveryQualityPresetDrawsTheSameScene) {
    BuildStage();
    const glm::vec3 background(scenes::visuals::BackgroundColor());
    for (int level = 0; level < engine::render::QualitySettings::kLevelCount; ++level) {
        // The stage is built once and only the preset changes, so each level also has to work on
        // objects and GL resources already used at the level before.
        engine::render::QualitySettings::SetQualityLevel(level);
        const Image image = Draw(1);
        const glm::vec3 cubeColor = Around(image, *cube, 2);
        EXPECT_GT(cubeColor.r, cubeColor.g + 0.2f) << "level " << level;
        // Grading and vignette may shift the sky a little, never to another colour.
        EXPECT_LT(glm::length(image.Mean(0.3f, 0.0f, 0.7f, 0.06f) - background), 0.06f) << "level " << level;
        EXPECT_GT(glm::length(image.Mean(0.35f, 0.88f, 0.65f, 1.0f) - background), 0.05f) << "level " << level;
    }
}

// Slices of a cube, each a mesh of its own, turned and scaled every way: merged into one mesh
// they light and place exactly as when each is its own draw.
TEST_F(ScreenshotTest, MergedSlicesLookAsWhenDrawnOneByOne) {
    BuildStage();
    // The slices and the cube on the track hold this same material handle. That is what lets them
    // merge, and replacing the handles further down is what keeps them apart.
    const engine::render::MaterialHandle& look = scenes::visuals::CubeMaterial();
    std::vector<engine::render::MeshRenderer*> slices;
    for (int i = 0; i < 6; ++i) {
        engine::GameObject& slice = engine::GameObject::Create("Slice");
        slice.transform().SetPosition({-1.5f + 0.6f * static_cast<float>(i), 0.8f + 0.2f * static_cast<float>(i % 2), 4.0f});
        slice.transform().SetEulerAngles({25.0f * static_cast<float>(i), 40.0f, 10.0f * static_cast<float>(i)});
        // One slice mirrored, so the cut faces turn inside out.
        slice.transform().SetLocalScale({i == 3 ? -0.5f : 0.5f, 0.3f + 0.1f * static_cast<float>(i), 0.5f});
        auto& filter = slice.AddComponent<engine::render::MeshFilter>();
        // A copy of the cube's mesh, so no two slices share a mesh object and they cannot pass as
        // repeats of one mesh.
        filter.mesh = std::make_shared<engine::render::Mesh>(*scenes::visuals::CubeMesh());
        auto& renderer = slice.AddComponent<engine::render::MeshRenderer>();
        renderer.materials = {look};
        // One slice has its own tint, so the merged mesh has to carry the colour of each object as
        // well as its place.
        renderer.color = i == 2 ? glm::vec4(0.5f, 1.0f, 0.8f, 1.0f) : glm::vec4(1.0f);
        slices.push_back(&renderer);
    }
    const Image merged = Draw();
    // Guards the comparison: if nothing had merged, both pictures would be drawn the same way and
    // would agree without proving anything.
    ASSERT_EQ(list.mergedCount, 7) << "the six slices and the cube on the track";
    // Each slice gets an equal copy of the material under a handle of its own. The look stays the
    // same, but no two objects share a material now. The cube on the track keeps the original and
    // is left with nothing to merge with.
    for (auto* renderer : slices) renderer->materials = {std::make_shared<engine::render::Material>(*look)};
    // No engine step in between, so any difference comes from the way of drawing and not from
    // movement.
    const Image apart = Draw(0);
    ASSERT_EQ(list.mergedCount, 0);
    int differing = 0;
    // The bytes widen to int before the subtraction, so a negative difference is not lost. A
    // channel may be off by 2 for rounding, and fewer than 20 of the 180 * 320 * 4 = 230400
    // channels may be off by more.
    for (std::size_t i = 0; i < merged.rgba.size(); ++i)
        if (std::abs(merged.rgba[i] - apart.rgba[i]) > 2) ++differing;
    EXPECT_LT(differing, 20) << "of " << merged.rgba.size() << " channels";
}

// The preset's anisotropy reaches every slanted texture, also one uploaded at another preset,
// and never a texture seen face on or one without mipmaps.
TEST_F(ScreenshotTest, SlantedTexturesAreFilteredWithThePresetsAnisotropy) {
    BuildStage();
    // Three textures cover the cases: slanted with mipmaps, not slanted, and slanted without
    // mipmaps. Only the first may get the preset's anisotropy.
    auto floor = engine::render::MakeTexture("Stripes", 32, 32);
    floor->slanted = true;
    auto sprite = engine::render::MakeTexture("Sprite", 32, 32);
    auto flat = engine::render::MakeTexture("Flat", 32, 32);
    flat->slanted = true;
    flat->mipmaps = false;
    for (const auto& texture : {floor, sprite, flat}) {
        engine::GameObject& panel = engine::GameObject::Create(texture->name);
        // The panels may cover one another, since this test reads texture state and not pixels.
        // They only have to be drawn so that their textures get uploaded.
        panel.transform().SetPosition({0.0f, 0.5f, 8.0f});
        panel.AddComponent<engine::render::MeshFilter>().mesh = engine::render::shapes::Quad(glm::vec2(2.0f));
        auto material = engine::render::MakeMaterial(texture->name, engine::render::Shading::Unlit, glm::vec4(1.0f));
        material->texture = texture;
        // With culling off, the panel is drawn whichever way the quad faces.
        material->cull = engine::render::CullMode::None;
        panel.AddComponent<engine::render::MeshRenderer>().materials = {material};
    }
    const int most = gl->renderer->MaxAnisotropy();
    bool uploaded = false;
    // The order goes down, up and back to the first level, so textures uploaded at one preset are
    // checked under lower and higher ones.
    for (int level : {3, 0, 2, 1, 3}) {
        engine::render::QualitySettings::SetQualityLevel(level);
        Draw(1);
        // The driver's limit caps the preset: a preset of 8 on a driver that allows 4 has to give
        // 4.
        const int wanted = std::min(engine::render::QualitySettings::Preset(level).anisotropy, most);
        EXPECT_FLOAT_EQ(gl->renderer->TextureAnisotropy(*floor), static_cast<float>(wanted)) << "level " << level;
        EXPECT_FLOAT_EQ(gl->renderer->TextureAnisotropy(*sprite), 1.0f) << "level " << level;
        EXPECT_FLOAT_EQ(gl->renderer->TextureAnisotropy(*flat), 1.0f) << "level " << level;
        // The first round has to upload the textures. From the second on, they are already there
        // and only their filtering may change.
        if (uploaded) {
            EXPECT_EQ(gl->renderer->stats().textureUploads, 0) << "a new preset sets the filtering, no pixels";
        }
        uploaded = true;
    }
}

TEST_F(ScreenshotTest, GradingSkipsObjectsExcludedFromPostProcessing) {
    BuildStage();
    auto* volume = engine::FindObjectOfType<engine::render::PostProcessVolume>();
    ASSERT_NE(volume, nullptr);
    volume->saturation = 0.0f; // a grey frame shows at a glance where grading applied
    // Without bloom, light from the ungraded cube can't spill onto the track and tint the area
    // measured below.
    volume->bloomIntensity = 0.0f;
    // The cube is drawn by its solid mesh child, so the flag has to be set on that child's
    // renderer and not on the cube itself.
    auto* cubeRenderer = cube->transform().Find(scenes::visuals::kSolidMeshName)->gameObject().GetComponent<engine::render::MeshRenderer>();
    for (bool excluded : {false, true}) {
        cubeRenderer->postProcessing = !excluded;
        const Image image = Draw(1);
        const glm::vec3 cubeColor = Around(image, *cube, 2);
        // One check serves both rounds. Graded, the cube is grey, red does not exceed green, and
        // false matches false. Excluded, it stays pink and true matches true.
        EXPECT_EQ(cubeColor.r > cubeColor.g + 0.2f, excluded) << (excluded ? "excluded" : "graded");
        const glm::vec3 track = image.Mean(0.35f, 0.88f, 0.65f, 1.0f);
        EXPECT_LT(std::abs(track.r - track.b), 0.02f) << "the track is greyed either way";
    }
}

TEST_F(ScreenshotTest, GlowAddsLightAroundBrightThings) {
    BuildStage();
    auto* volume = engine::FindObjectOfType<engine::render::PostProcessVolume>();
    ASSERT_NE(volume, nullptr);
    // Vignette off and contrast and saturation at their neutral 1, so the bloom intensity is the
    // only thing that changes between the two measurements.
    volume->vignette = 0.0f;
    volume->contrast = 1.0f;
    volume->saturation = 1.0f;
    // Sets the bloom, draws one more frame and gives the mean brightness of the whole picture,
    // from 0 to 1.
    auto total = [&](float intensity) {
        volume->bloomIntensity = intensity;
        const Image image = Draw(1);
        return Luma(image.Mean(0.0f, 0.0f, 1.0f, 1.0f));
    };
    const float without = total(0.0f);
    // The mean covers the whole frame, so even clear glows move it little: 0.005 is a bit over one
    // step of 255.
    EXPECT_GT(total(2.0f), without + 0.005f);
}

} // namespace

namespace {
TEST(LevelLook, TheDressedLevelDrawsWithinItsBudgetAndShowsTheRunner) {
    GlWindow gl(270, 480);
    if (!gl.ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    engine::Screen::SetSize(270, 480);
    engine::render::QualitySettings::Reset();
    engine::Engine engine;
    rendertest::LevelStage stage;
    rendertest::LoadScene("GameScene", [&] { stage.Build(true); });
    // 40 rows of 5 lanes make 200 targets, from 8 to 203 along the track. The check on the
    // instance count below rests on this number.
    for (int row = 0; row < 40; ++row)
        for (int lane = -2; lane <= 2; ++lane) {
            // Row 0 has its bomb in lane 0, row 1 in lane -1, row 2 in lanes -2 and 2, and row 3
            // in lane 1, then the pattern repeats. A negative sum is no problem, as only a
            // remainder of zero counts.
            if ((lane + row) % 4 == 0) stage.Spawn(*stage.bombTemplate, static_cast<float>(lane), 8.0f + static_cast<float>(row) * 5.0f);
            else stage.Spawn(*stage.cubeTemplate, static_cast<float>(lane), 8.0f + static_cast<float>(row) * 5.0f);
        }
    auto* anim = stage.ninja->GetComponent<engine::Animator>();
    anim->SetBool("PlayerRun", true);
    // Slash particles and a swing on layer 1 are started as well, so the budget is measured with
    // the run's effects going.
    stage.ninja->transform().Find("Slash")->gameObject().GetComponent<engine::ParticleSystem>()->Play();
    anim->Play("Attack", 1);
    engine::render::RenderList list;
    std::vector<std::uint8_t> withRunner, withoutRunner;
    // This lambda returns nothing, which is what allows ASSERT inside it. A failure there leaves
    // only the lambda, not the test.
    auto draw = [&](std::vector<std::uint8_t>& out) {
        for (int i = 0; i < 6; ++i) engine.Step(1.0f / 60.0f);
        list.Build(270, 480);
        gl.renderer->Render(list, 270, 480);
        ASSERT_TRUE(gl.renderer->ReadPixels(270, 480, out));
    };
    draw(withRunner);
    static_cast<void>(platform::render::WritePng(rendertest::TempPath("level.png"), 270, 480, withRunner));
    // Copied now, because the second draw replaces the renderer's figures.
    const platform::render::FrameStats stats = gl.renderer->stats();
    // At most 50 calls for at least 200 instances can only be met when targets with the same look
    // are drawn together.
    EXPECT_LE(stats.drawCalls, 50);
    EXPECT_GE(stats.instances, 200);

    stage.ninja->SetActive(false);
    draw(withoutRunner);
    // A point 1.1 above the origin, where the avatar's body is. Its height is then flipped,
    // because the image counts rows from the top.
    const glm::vec3 at = stage.camera->GetComponent<engine::Camera>()->WorldToScreenPoint({0.0f, 1.1f, 0.0f});
    const int cx = static_cast<int>(at.x), cy = 480 - static_cast<int>(at.y);
    int changed = 0;
    // A window of 25 rows by 13 columns, 325 pixels, of which more than 80 have to change when the
    // runner is hidden.
    for (int y = cy - 12; y <= cy + 12; ++y)
        for (int x = cx - 6; x <= cx + 6; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * 270 + static_cast<std::size_t>(x)) * 4;
            // Red and green differences are added, and a sum up to 12 is ignored so that slight
            // changes between the two moments do not count.
            if (std::abs(withRunner[i] - withoutRunner[i]) + std::abs(withRunner[i + 1] - withoutRunner[i + 1]) > 12) ++changed;
        }
    EXPECT_GT(changed, 80) << "the runner stands where the avatar is";
}
} // namespace

#include "content/JsonHandler.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/render/UiBridge.h"
#include "engine/ui/Font.h"
#include "gameplay/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/text/GlyphAtlas.h"
#include "scenes/GameScene.h"

namespace {

// The real level scene, UI included, a few seconds into a run: the frame a player sees.
TEST(LevelLook, TheLevelSceneShowsItsTrackAndItsScore) {
    constexpr int w = 270, h = 480;
    GlWindow gl(w, h);
    if (!gl.ok()) GTEST_SKIP() << "no GL ES 3 context can be made on this machine";
    platform::text::GlyphAtlas atlas;
    if (!atlas.LoadFace(engine::ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont))
        GTEST_SKIP() << "no font on this machine";
    EXPECT_TRUE(atlas.LoadFace(engine::ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
    engine::ui::Fonts::Install(&atlas);
    engine::Screen::SetSize(w, h);
    engine::render::QualitySettings::Reset();
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    engine::Input::Reset();
    {
        // The engine has a block of its own, so it is gone before the level data and the fonts are
        // taken away at the end of the test.
        engine::Engine engine;
        platform::AudioSystem::Instance().Bind(engine);
        Levels levels;
        LevelData level;
        level.bpm = 120;
        // Forty notes at equal distances, at ticks 96, 192 and so on up to 3840.
        for (int i = 0; i < 40; ++i) {
            NoteData n;
            n.ticks = 96 * (i + 1);
            n.midi = 2;
            n.velocity = 0.9f;
            level.notes.push_back(n);
        }
        levels.levels.push_back(level);
        JsonHandler::GetInstance().Reset();
        JsonHandler::GetInstance().SetData(std::move(levels));
        scenes::RegisterGameScene();
        engine::SceneManager::LoadScene(scenes::kGameScene);
        engine::Input::PointerDown({w * 0.5f, h * 0.3f});
        // 240 steps of a sixtieth make four seconds of play, or eight beats at 120 per minute.
        for (int i = 0; i < 240; ++i) engine.Step(1.0f / 60.0f);
        // Makes sure the run is really under way and has scored before any pixels are judged.
        ASSERT_GT(GameManager::Instance->score, 0);

        engine::render::RenderList list;
        engine::render::UiBridge bridge;
        // Draws without stepping the engine, so the two pictures show the same moment and differ
        // only by the UI. Without it, RenderUi still runs but gets an empty list.
        auto draw = [&](bool withUi) {
            list.Build(w, h);
            gl.renderer->Render(list, w, h);
            engine::render::UiDrawList ui;
            if (withUi) bridge.Build(ui);
            gl.renderer->RenderUi(ui, w, h);
            Image image;
            image.width = w;
            image.height = h;
            EXPECT_TRUE(gl.renderer->ReadPixels(w, h, image.rgba));
            return image;
        };
        const Image frame = draw(true);
        static_cast<void>(platform::render::WritePng(rendertest::TempPath("level-ui.png"), w, h, frame.rgba));
        const Image bare = draw(false);

        // Not a blank frame: the picture varies.
        glm::vec3 mean = frame.Mean(0, 0, 1, 1), spread(0.0f);
        // Adds up how far every fourth pixel in each direction lies from the mean colour. A frame
        // of one flat colour would give 0.
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4) spread += glm::abs(frame.At(x, y) - mean);
        EXPECT_GT(Luma(spread / static_cast<float>((w / 4) * (h / 4))), 0.03f);
        // The track fills the lower middle with its lit lanes, brighter than the sky's corners.
        EXPECT_GT(Luma(frame.Mean(0.3f, 0.75f, 0.7f, 0.95f)), Luma(frame.Mean(0.0f, 0.0f, 0.1f, 0.05f)));
        // The score's white digits near the top: only the frame with the UI has them.
        int whiter = 0;
        // Looks at a box from 5 to 20 percent down and 30 to 70 percent across. A pixel counts
        // when the UI makes it brighter by more than 0.3, so bright scenery present in both
        // pictures does not count.
        for (int y = static_cast<int>(0.05f * h); y < static_cast<int>(0.2f * h); ++y)
            for (int x = static_cast<int>(0.3f * w); x < static_cast<int>(0.7f * w); ++x)
                if (Luma(frame.At(x, y)) > Luma(bare.At(x, y)) + 0.3f) ++whiter;
        EXPECT_GT(whiter, 60) << "the score text shows";
    }
    JsonHandler::GetInstance().Reset();
    engine::ui::Fonts::Install(nullptr);
}

} // namespace
