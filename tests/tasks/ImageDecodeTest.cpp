// Images that would take more memory than a phone has: refused by their header before they are
// decoded, decoded a few at a time, and scaled without a full-size copy.
#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "TaskTestSupport.h"
#include "common/LogCapture.h"
#include "platform/Settings.h"
#include "tasks/Misc/BackgroundJob.h"
#include "tasks/Misc/ImageLimits.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tasks/Misc/WorkerPool.h"
#include "tasks/Tasks/LoadTextureTask.h"

namespace taskstest {
namespace {

using TaskManager::Misc::BackgroundJob;
using TaskManager::Misc::ImageLimits;
using TaskManager::Misc::Texture2D;
using TaskManager::Misc::TextureTools;
using TaskManager::Misc::WorkerPool;
using TaskManager::Tasks::LoadTextureTask;
using ::testing::Contains;
using ::testing::HasSubstr;

// 1048576 fits an int, so the shift is done before the value is widened to 64 bits.
constexpr std::uint64_t kMiB = 1 << 20;

// ---- the pixel limit ----

struct HostileImage {
    const char* name;
    // A function rather than the bytes themselves, so a large image is built only when its own
    // case runs.
    std::string (*bytes)();
    std::int64_t limit; // 0: the shipped settings' cover limit
    // Decides the expected result, whether a texture exists afterwards and whether the log is
    // searched.
    bool loads;
    const char* reason; // in the "Can't load texture" line when it does not load
};
void PrintTo(const HostileImage& image, std::ostream* out) { *out << image.name; }

// Limits count pixels, not sides: 64 x 65 is 4160 against 4096, and 4096 x 4097 is one row more
// than 16777216. The 1040 bytes are 16 rows of one filter byte and 16 four-byte pixels, 16 * 65.
// An empty reason accepts whatever text follows in the log line.
const HostileImage kHostileImages[] = {
    {"AtTheLimit", [] { return BlackPng(64, 64); }, 64 * 64, true, ""},
    {"OneRowOver", [] { return BlackPng(64, 65); }, 64 * 64, false, "the image is 64x65 pixels, more than the 4096 allowed"},
    // A megabyte of PNG that would take gigabytes: refused from its first 33 bytes.
    {"HeaderOfAGiant", [] { return BlackPng(16384, 16384, 64); }, 0, false,
     "the image is 16384x16384 pixels, more than the 16777216 allowed"},
    {"OneRowOverTheShippedLimit", [] { return BlackPng(4096, 4097); }, 0, false,
     "the image is 4096x4097 pixels, more than the 16777216 allowed"},
    // A 16 x 16 header over a pixel stream that inflates to 64 MiB.
    {"StreamPastItsRows", [] { return BlackPng(16, 16, 64 * kMiB); }, 0, false, "its compressed pixels inflate to more than the 1040 bytes"},
    {"CutOff", [] { return BlackPng(64, 64).substr(0, 60); }, 0, false, ""},
    {"NoPixels", [] { return BlackPng(0, 16); }, 0, false, ""},
};

class HostileImageTest : public TaskTest, public ::testing::WithParamInterface<HostileImage> {};

TEST_P(HostileImageTest, IsRefusedBeforeDecodingOrLoadsWhenWithinTheLimit) {
    const HostileImage& image = GetParam();
    const std::string path = (root / "cover.png").string();
    WriteFile(path, image.bytes());
    auto task = std::make_shared<LoadTextureTask>(path, 225, 225);
    // A case with 0 leaves the task's own limit alone, so it runs against the shipped one.
    if (image.limit > 0) task->SetPixelLimit(image.limit);
    // Drops what was logged so far, so the search below sees only this task's lines.
    LogCapture::Take();
    EXPECT_EQ(RunToEnd(task), image.loads ? Result::Success : Result::Failed);
    // A refused image must leave no texture behind, and a loaded one must have it.
    EXPECT_EQ(task->GetTexture() != nullptr, image.loads);
    if (image.loads) {
        // The image that loads is 64 wide, so 225 shows that it was scaled to the size asked for.
        EXPECT_EQ(task->GetTexture()->width, 225);
    } else {
        EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr("Can't load texture from " + path + " due reason " + image.reason)));
    }
}

INSTANTIATE_TEST_SUITE_P(Images, HostileImageTest, ::testing::ValuesIn(kHostileImages),
                         [](const auto& image) { return std::string(image.param.name); });

TEST(ImageLimitsTest, ComeFromTheSettingsOrTheirDefaults) {
    // Parses the text as a settings file would be, so the cases need no file on disk.
    const auto limits = [](const std::string& text) { return ImageLimits::FromSettings(platform::Settings::Parse(text, "test")); };
    EXPECT_EQ(limits("").coverPixels, 4096 * 4096);
    EXPECT_EQ(limits("").modelTexturePixels, 2048 * 2048);
    // Two different values, so that reading one setting into the other's field would show.
    const ImageLimits set = limits("image.max_cover_pixels = 65536\nimage.max_model_texture_pixels = 1024\n");
    EXPECT_EQ(set.coverPixels, 65536);
    EXPECT_EQ(set.modelTexturePixels, 1024);
    // Zero, a negative number, a word and a number too large for 32 bits: each must leave the
    // default in place for both settings.
    for (const char* bad : {"0", "-4", "lots", "99999999999"}) {
        const ImageLimits kept =
            limits(std::string("image.max_cover_pixels = ") + bad + "\nimage.max_model_texture_pixels = " + bad);
        EXPECT_EQ(kept.coverPixels, ImageLimits::kDefaultCoverPixels) << bad;
        EXPECT_EQ(kept.modelTexturePixels, ImageLimits::kDefaultModelTexturePixels) << bad;
    }
}

// ---- textures inside a model package ----

// A package holding one image, embedded in its binary chunk.
std::vector<std::uint8_t> PackageWithImage(const std::string& png) {
    tinygltf::Model model;
    tinygltf::Buffer buffer;
    buffer.data.assign(png.begin(), png.end());
    model.buffers.push_back(buffer);
    tinygltf::BufferView view;
    view.buffer = 0;
    // The view covers the whole PNG; its offset keeps the default of 0.
    view.byteLength = png.size();
    model.bufferViews.push_back(view);
    tinygltf::Image image;
    // Naming a view instead of an address keeps the image's bytes in the buffer.
    image.bufferView = 0;
    image.mimeType = "image/png";
    model.images.push_back(image);
    tinygltf::Node node;
    node.name = "target";
    model.nodes.push_back(node);
    model.asset.version = "2.0";
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The last two arguments turn pretty printing off and the binary form on, the form in which
    // the buffer travels as a chunk.
    EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, true));
    const std::string glb = out.str();
    return {glb.begin(), glb.end()};
}

TEST(ModelTextureTest, ATextureOverTheModelLimitRefusesThePackage) {
    std::string error;
    // The small image goes first to show that a package built this way opens, so the refusal below
    // is due to the size.
    const auto small = TaskManager::Misc::ModelPackageCache::Parse(PackageWithImage(BlackPng(4, 4)), error);
    EXPECT_NE(small, nullptr) << error;

    // 2048 x 2049 is 4196352 pixels, one row of 2048 over the limit of 2048 * 2048 = 4194304.
    const auto giant = TaskManager::Misc::ModelPackageCache::Parse(PackageWithImage(BlackPng(2048, 2049)), error);
    EXPECT_EQ(giant, nullptr);
    EXPECT_THAT(error, HasSubstr("image 0 of the package can't be used: the image is 2048x2049 pixels, more than the 4194304 allowed"));
}

// ---- scaling ----

// Scaling as it was done with a float copy of the whole mip chain, to hold the new one to.
Texture2D ReferenceScale(const Texture2D& image, int width, int height) {
    // One size of the image, with four floats for each texel, row after row. In a level 5 wide,
    // texel (2, 1) starts at (1 * 5 + 2) * 4 = 28.
    struct Level {
        int w;
        int h;
        std::vector<float> t;
        float at(int x, int y, int c) const {
            return t[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)];
        }
    };
    std::vector<Level> chain{{image.width, image.height, std::vector<float>(image.pixels.begin(), image.pixels.end())}};
    // The side that shrinks more decides the level. From 100x60 to 30x29 the ratios are 3.33 and
    // 2.07, so the level is log2(3.33), about 1.74.
    const float scale = std::max(static_cast<float>(image.width) / static_cast<float>(width),
                                 static_cast<float>(image.height) / static_cast<float>(height));
    // An enlarged image stays at level 0, where the logarithm would be negative.
    const float lod = scale > 1.0f ? std::log2(scale) : 0.0f;
    // Builds up to level ceil(lod), or stops at 1x1. For 1.74 that is level 2, so the chain is
    // 100x60, 50x30 and 25x15.
    while (static_cast<int>(chain.size()) <= static_cast<int>(std::ceil(lod)) && (chain.back().w > 1 || chain.back().h > 1)) {
        const Level& s = chain.back();
        // Halving rounds down but never below 1, so one side can reach 1 while the other goes on.
        // A side of 37 becomes 18, and its last column goes into no texel.
        Level half{std::max(1, s.w / 2), std::max(1, s.h / 2), {}};
        for (int y = 0; y < half.h; ++y)
            for (int x = 0; x < half.w; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The clamp matters once a side is 1: there both coordinates are 0 and the
                    // same texel counts twice, so the sum of four still divides by 4.
                    const int x0 = std::min(2 * x, s.w - 1), x1 = std::min(2 * x + 1, s.w - 1);
                    const int y0 = std::min(2 * y, s.h - 1), y1 = std::min(2 * y + 1, s.h - 1);
                    half.t.push_back((s.at(x0, y0, c) + s.at(x1, y0, c) + s.at(x0, y1, c) + s.at(x1, y1, c)) * 0.25f);
                }
        // `s` points into the chain and may dangle after this, since the vector can move its
        // levels as it grows.
        chain.push_back(std::move(half));
    }
    const int last = static_cast<int>(chain.size()) - 1;
    const int lower = std::min(static_cast<int>(lod), last);
    const int upper = std::min(lower + 1, last);
    // How far to go from the lower level to the upper: 0.74 for a level of 1.74. From 33x17 to 1x1
    // the level is about 5.04 but the chain ends at 5, so both are the same level and nothing is
    // blended.
    const float blend = upper == lower ? 0.0f : lod - static_cast<float>(lower);
    // Reads a level at a position from 0 to 1, weighing the four nearest texels. Clamping repeats
    // the border texel for positions outside the outermost centres.
    const auto sample = [](const Level& l, float u, float v, int c) {
        // Texel centres lie at halves, hence the 0.5. In a level 4 wide, u = 0.5 gives 1.5, midway
        // between texels 1 and 2.
        const float fx = std::clamp(u * static_cast<float>(l.w) - 0.5f, 0.0f, static_cast<float>(l.w - 1));
        const float fy = std::clamp(v * static_cast<float>(l.h) - 0.5f, 0.0f, static_cast<float>(l.h - 1));
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const int x1 = std::min(x0 + 1, l.w - 1), y1 = std::min(y0 + 1, l.h - 1);
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        const float top = l.at(x0, y0, c) + (l.at(x1, y0, c) - l.at(x0, y0, c)) * tx;
        const float bottom = l.at(x0, y1, c) + (l.at(x1, y1, c) - l.at(x0, y1, c)) * tx;
        return top + (bottom - top) * ty;
    };
    Texture2D out{"reference", width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                // The centre of the target texel: the first of five lies at 0.5 / 5 = 0.1,
                // whatever level is read.
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
                const float a = sample(chain[static_cast<std::size_t>(lower)], u, v, c);
                const float value = blend > 0.0f ? a + (sample(chain[static_cast<std::size_t>(upper)], u, v, c) - a) * blend : a;
                // Rounds once, at the very end; the levels before it stay in floats, so no
                // rounding adds up from one to the next.
                out.pixels.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
            }
    return out;
}

struct ScaleCase {
    int fromW, fromH, toW, toH;
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH; }

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// Odd sides, a side that reaches one texel before the other, scales between two levels and
// past the last one, and enlarging: each texel as the float chain gave it, give or take one.
TEST_P(ScaleTest, MatchesTheFullMipChain) {
    const ScaleCase& c = GetParam();
    Texture2D image{"noise", c.fromW, c.fromH, std::vector<std::uint8_t>(static_cast<std::size_t>(c.fromW) * static_cast<std::size_t>(c.fromH) * 4)};
    std::uint32_t seed = 12345;
    // A fixed seed gives the same noise on every run, so a failure can be repeated. The product
    // wraps at 32 bits by the rules for unsigned numbers, and the top byte is taken because the
    // low bits of such a sequence repeat soon.
    for (std::uint8_t& texel : image.pixels) texel = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // Taken before Resize(), which replaces the pixels of `image` itself; the PNG below has to be
    // written before it too.
    const Texture2D expected = ReferenceScale(image, c.toW, c.toH);

    std::string error;
    std::vector<std::uint8_t> png;
    // The writer hands its output to this callback, which appends, so it works for one piece or
    // several. PNG loses nothing, so the decoded image starts from the same texels.
    stbi_write_png_to_func([](void* out, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    },
                           &png, image.width, image.height, 4, image.pixels.data(), image.width * 4);
    std::string resizeError;
    const std::optional<Texture2D> decoded = TextureTools::DecodeScaled(png, 1 << 20, c.toW, c.toH, error, resizeError);
    ASSERT_TRUE(decoded) << error;
    ASSERT_TRUE(TextureTools::Resize(image, c.toW, c.toH, error)) << error;
    // The image scaled in place and the one scaled while decoding are held to the same reference.
    for (const Texture2D* scaled : {static_cast<const Texture2D*>(&image), &*decoded}) {
        ASSERT_EQ(scaled->width, c.toW);
        ASSERT_EQ(scaled->height, c.toH);
        for (std::size_t i = 0; i < expected.pixels.size(); ++i)
            ASSERT_NEAR(scaled->pixels[i], expected.pixels[i], 1) << "texel " << i / 4 << " channel " << i % 4;
    }
}

// 50x3 reaches a height of 1 after one halving while the width still has several to go. 48x48 to
// 36x36 has a ratio of 1.33, so it blends levels 0 and 1, and 9x6 to 13x13 enlarges.
INSTANTIATE_TEST_SUITE_P(Sizes, ScaleTest,
                         ::testing::Values(ScaleCase{37, 23, 7, 5}, ScaleCase{64, 64, 5, 5}, ScaleCase{100, 60, 30, 29},
                                           ScaleCase{40, 1, 3, 1}, ScaleCase{1, 40, 1, 3}, ScaleCase{50, 3, 2, 2},
                                           ScaleCase{33, 17, 1, 1}, ScaleCase{9, 6, 13, 13}, ScaleCase{48, 48, 36, 36}),
                         [](const auto& size) {
                             const ScaleCase& c = size.param;
                             // Joined by letters only, since a test's name may not hold spaces or
                             // signs.
                             return std::to_string(c.fromW) + "x" + std::to_string(c.fromH) + "to" + std::to_string(c.toW) + "x" +
                                    std::to_string(c.toH);
                         });

// ---- the decoding pool ----

// Jobs that hold their thread until the gate opens, counting how many run at once.
struct Gate {
    // Guards the three values below; `changed` is signalled after each change to them.
    std::mutex mutex;
    std::condition_variable changed;
    // Once set it stays set, so jobs that start later pass straight through.
    bool open = false;
    int running = 0;
    // The highest value `running` ever had, kept because it may have dropped again by the time a
    // test looks.
    int most = 0;

    // The body of a job. It counts itself in, waits for the gate, counts itself out and returns 1
    // so that the test can tell it ran to its end.
    int Hold() {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        // Wakes a test waiting in Within(), which would otherwise not see the new count until its
        // second is over.
        changed.notify_all();
        // The wait lets go of the mutex, so other jobs can enter and be counted while this one is
        // held.
        changed.wait(lock, [this] { return open; });
        --running;
        changed.notify_all();
        return 1;
    }
    // Whether `condition` came true within a second.
    bool Within(const std::function<bool()>& condition) {
        // The condition is called with the mutex held, so it may read the counts directly but must
        // not call Hold() or Open(), which would lock it again.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(1), condition);
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Made after the pool, so that the pool's threads never wait on a closed gate as it goes.
    struct OpenOnExit {
        Gate& gate;
        ~OpenOnExit() { gate.Open(); }
    };
};

// Whether the job ended within ten seconds.
bool Ends(const std::shared_ptr<BackgroundJob<int>>& job) {
    // Uses the steady clock, which a change of the system time does not move.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!job->isDone() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked once more, so a job that ended just at the deadline still counts.
    return job->isDone();
}

TEST(WorkerPoolTest, NoMoreJobsRunAtOnceThanThePoolHasThreads) {
    // Declared before the pool, so the gate still exists while the pool's threads finish with it.
    Gate gate;
    WorkerPool pool(2);
    Gate::OpenOnExit opener{gate};
    std::vector<std::shared_ptr<BackgroundJob<int>>> jobs;
    // Six jobs for two threads, so four must wait in the queue while the gate is shut.
    for (int i = 0; i < 6; ++i) jobs.push_back(BackgroundJob<int>::RunOn(pool, [&gate] { return gate.Hold(); }));
    EXPECT_TRUE(gate.Within([&] { return gate.running >= 2; }));
    // When all is well this takes the full second: it gives a third job time to start, which it
    // must not do.
    EXPECT_FALSE(gate.Within([&] { return gate.running > 2; }));
    gate.Open();
    for (const auto& job : jobs) {
        ASSERT_TRUE(Ends(job));
        EXPECT_EQ(job->TakeResult(), 1);
    }
    // Covers the whole run, including the jobs that went through after the gate opened. It is read
    // without the mutex because all jobs have ended.
    EXPECT_EQ(gate.most, 2);
}

TEST(WorkerPoolTest, AJobNobodyWaitsForAnyMoreIsNeverRun) {
    Gate gate;
    // Atomic because a pool thread would write it while the test reads it.
    std::atomic<bool> droppedRan{false};
    // With a single thread, the held job keeps those queued after it from starting.
    WorkerPool pool(1);
    Gate::OpenOnExit opener{gate};
    auto holder = BackgroundJob<int>::RunOn(pool, [&gate] { return gate.Hold(); });
    auto dropped = BackgroundJob<int>::RunOn(pool, [&droppedRan] {
        droppedRan = true;
        return 1;
    });
    auto kept = BackgroundJob<int>::RunOn(pool, [] { return 2; });
    // The holder must be seen running first; then the only thread is taken and the dropped job is
    // certainly still in the queue.
    ASSERT_TRUE(gate.Within([&] { return gate.running == 1; }));
    dropped.reset(); // its task was stopped while the job still queued
    gate.Open();
    // The job queued last is waited for before the flag is read, and its result shows that the
    // pool goes on working after a drop.
    ASSERT_TRUE(Ends(kept));
    EXPECT_EQ(kept->TakeResult(), 2);
    EXPECT_FALSE(droppedRan);
}

} // namespace
} // namespace taskstest
