// Images, songs and model packages loaded by tasks from real files and a real HTTP server.
#include <stb_image_write.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TaskTestSupport.h"
#include "common/LogCapture.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tasks/Policies/CachePolicy.h"
#include "tasks/Tasks/DownloadAssetBundleTask.h"
#include "tasks/Tasks/LoadAudioClipTask.h"
#include "tasks/Tasks/LoadTextureTask.h"
#include "tools/demo/OggVorbisWriter.h"

namespace taskstest {
namespace {

namespace fs = std::filesystem;
using TaskManager::Misc::ModelMaterial;
using TaskManager::Misc::ModelTemplate;
using TaskManager::Misc::Texture2D;
using TaskManager::Misc::TextureTools;
using TaskManager::Tasks::DownloadAssetBundleTask;
using TaskManager::Tasks::LoadAudioClipTask;
using TaskManager::Tasks::LoadTextureTask;
using ::testing::Contains;
using ::testing::HasSubstr;

// RGBA texels from a function of the position.
Texture2D Image(int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& texel) {
    // Texels lie row after row with no padding, four bytes each, so the buffer holds width *
    // height * 4 bytes. At() and the row stride that Png() passes both depend on this layout.
    Texture2D image{"test", width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto value = texel(x, y);
            // The byte offset is (y * width + x) * 4: in an image 8 wide, texel (3, 1) is number
            // 11 and starts at byte 44. The casts come before the multiplication so that it is
            // done in std::size_t rather than int.
            std::memcpy(&image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4], value.data(), 4);
        }
    return image;
}

// Returns a copy of the four channels, which lets a test compare a whole texel with one EXPECT_EQ.
// There is no range check: x and y must lie inside the image.
std::array<std::uint8_t, 4> At(const Texture2D& image, int x, int y) {
    std::array<std::uint8_t, 4> value;
    std::memcpy(value.data(), &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4], 4);
    return value;
}

// One step in either direction flips the parity of x + y, so direct neighbours are always black
// against white. Alpha is 255 throughout, which lets the shrink test notice a filter that disturbs
// it.
Texture2D Checkerboard(int size) {
    return Image(size, size, [](int x, int y) -> std::array<std::uint8_t, 4> {
        const std::uint8_t v = (x + y) % 2 ? 255 : 0;
        return {v, v, v, 255};
    });
}

// ---- textures ----

class TextureTaskTest : public TaskTest {
protected:
    // Writes the image below the test's root folder and returns the path for a task to load.
    // stbi_write_png answers 0 on failure; EXPECT_NE records that and still returns the path,
    // because ASSERT macros can't be used in a function that returns a value.
    std::string Png(const Texture2D& image, const std::string& name = "cover.png") {
        std::string path = (root / name).string();
        EXPECT_NE(stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4), 0);
        return path;
    }
};

// The red channel is x * 30, at most 210 for x = 7, so it fits a byte and marks the column.
// Reading 90 at x = 3 shows that the texels, and not just the size, came through unscaled.
TEST_F(TextureTaskTest, SizesBelowOneKeepTheImageSize) {
    const std::string path = Png(Image(8, 4, [](int x, int) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x * 30), 10, 20, 255};
    }));
    // Pairs are height first, in the order of the constructor. Each has at least one size below
    // one: {-1, 2} and {3, 0} show that one usable size alone does not scale the image, and 0
    // counts the same as -1.
    for (const auto& [h, w] : std::vector<std::pair<int, int>>{{-1, -1}, {-1, 2}, {0, 4}, {3, 0}}) {
        auto task = std::make_shared<LoadTextureTask>(path, h, w);
        ASSERT_EQ(RunToEnd(task), Result::Success) << h << "x" << w;
        ASSERT_TRUE(task->GetTexture());
        EXPECT_EQ(task->GetTexture()->width, 8);
        EXPECT_EQ(task->GetTexture()->height, 4);
        EXPECT_EQ(At(*task->GetTexture(), 3, 1), (std::array<std::uint8_t, 4>{90, 10, 20, 255}));
    }
}

// The source is square and the wanted sizes differ, so swapping height and width anywhere on the
// way would give 2 by 4 instead of 4 by 2.
TEST_F(TextureTaskTest, BothSizesGivenScaleTheImageWidthByHeight) {
    auto task = std::make_shared<LoadTextureTask>(Png(Checkerboard(16)), 2, 4); // height 2, width 4
    ASSERT_EQ(RunToEnd(task), Result::Success);
    EXPECT_EQ(task->GetTexture()->width, 4);
    EXPECT_EQ(task->GetTexture()->height, 2);
}

// The four forms are the bare path, a file address with an empty host, one with the local host
// named, and one with no host part. The address goes into the failure messages because a loop
// would otherwise not tell which form broke.
TEST_F(TextureTaskTest, EveryFormOfAFileAddressOpensTheSameCover) {
    const std::string path = Png(Checkerboard(4));
    for (const std::string& address : {path, "file://" + path, "file://localhost" + path, "file:" + path}) {
        auto task = std::make_shared<LoadTextureTask>(address);
        ASSERT_EQ(RunToEnd(task), Result::Success) << address;
        EXPECT_EQ(task->GetTexture()->width, 4) << address;
    }
}

// A waiting task with an equal key would be refused, so the sizes have to be part of the key.
// Without them the whole image and its 64 by 32 version would collide and the count would be 1.
TEST_F(TextureTaskTest, KeysTellSizesApartSoBothCanWait) {
    // No image is written here. The keys are built from the path text, and the paused manager
    // starts neither task.
    const std::string path = (root / "cover.png").string();
    auto small = std::make_shared<LoadTextureTask>(path, 64, 32);
    auto whole = std::make_shared<LoadTextureTask>(path);
    EXPECT_EQ(small->GetKey(), "TaskManager.LoadTextureTask" + path + "_64_32");
    EXPECT_EQ(whole->GetKey(), "TaskManager.LoadTextureTask" + path + "_-1_-1");
    Manager().Pause();
    Manager().AddTask(small);
    Manager().AddTask(whole);
    EXPECT_EQ(Manager().WaitingCount(), 2u);
}

struct ShrinkCase {
    int from;
    int to;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter in failure
// messages; without it the raw bytes of the struct would be printed.
void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.from << " to " << c.to; }

class Shrink : public ::testing::TestWithParam<ShrinkCase> {};

// A checkerboard of single texels averages to grey at any shrink, including scales between
// two mip levels; a nearest or plain bilinear pick would keep black and white texels.
TEST_P(Shrink, CheckerboardBecomesEvenGrey) {
    // The expected grey is (0 + 255) / 2 = 127.5. 12 to 4 is a hard case: a plain 3 by 3 box holds
    // five texels of one colour and four of the other, giving 113.3 or 141.7, both outside the
    // tolerance of 2.
    Texture2D image = Checkerboard(GetParam().from);
    std::string error;
    ASSERT_TRUE(TextureTools::Resize(image, GetParam().to, GetParam().to, error)) << error;
    ASSERT_EQ(image.width, GetParam().to);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            EXPECT_NEAR(At(image, x, y)[0], 127.5, 2.0) << x << "," << y;
            // Alpha is 255 in every source texel, so filter weights that don't add up to one would
            // show here even where the grey stays within its tolerance.
            EXPECT_EQ(At(image, x, y)[3], 255);
        }
}

// Test names may hold only letters, digits and underscores, so the generator joins the sides as
// "16to8" rather than reusing the spaced text of PrintTo.
INSTANTIATE_TEST_SUITE_P(Scales, Shrink, ::testing::Values(ShrinkCase{16, 8}, ShrinkCase{16, 4}, ShrinkCase{12, 4}, ShrinkCase{64, 5}, ShrinkCase{32, 1}),
                         [](const auto& p) { return std::to_string(p.param.from) + "to" + std::to_string(p.param.to); });

// The source is one row of two texels, 0 and 200 in red. Enlarged to 8 by 2, the outer columns
// must keep those two values, and reading the last one from row 1 shows that the single row fills
// both new rows.
TEST(TextureResize, EnlargingInterpolatesAndRefusesSizesOutOfRange) {
    Texture2D image = Image(2, 1, [](int x, int) -> std::array<std::uint8_t, 4> {
        return {static_cast<std::uint8_t>(x ? 200 : 0), 0, 0, 255};
    });
    std::string error;
    ASSERT_TRUE(TextureTools::Resize(image, 8, 2, error));
    EXPECT_EQ(At(image, 0, 0)[0], 0);
    EXPECT_EQ(At(image, 7, 1)[0], 200);
    // The ramp is only required not to fall from left to right, so the exact blend weights can
    // change without breaking this test.
    for (int x = 1; x < 8; ++x) EXPECT_GE(At(image, x, 0)[0], At(image, x - 1, 0)[0]); // a smooth ramp
    // Zero and one above kMaxSide are the nearest widths outside the accepted range; the height of
    // 4 is valid in both calls, so the width alone causes the refusal.
    EXPECT_FALSE(TextureTools::Resize(image, 0, 4, error));
    EXPECT_FALSE(TextureTools::Resize(image, TextureTools::kMaxSide + 1, 4, error));
    // A refused resize must leave the image as it was: the width is still 8 from the successful
    // call above.
    EXPECT_EQ(image.width, 8);
}

// ---- songs ----

class AudioTaskTest : public TaskTest {};

// The song is 22050 mono samples at 22050 samples a second, which makes exactly one second. The
// length check allows 0.01 seconds, about 220 samples, either way.
TEST_F(AudioTaskTest, DecodesASongFileIntoAClip) {
    const std::string path = (root / "song.ogg").string();
    demo::OggVorbisSettings settings;
    settings.channels = 1;
    settings.frequency = 22050;
    ASSERT_TRUE(demo::WriteOggVorbis(path, std::vector<float>(22050, 0.25f), settings));
    auto task = std::make_shared<LoadAudioClipTask>(path, true);
    // The second constructor argument ends up in the key as "True" or "False" with a capital
    // letter, and leaving it out means False. Streamed and unstreamed loads of one song therefore
    // count as different tasks.
    EXPECT_EQ(task->GetKey(), "TaskManager.LoadAudioClipTask" + path + ":stream=True");
    EXPECT_EQ(LoadAudioClipTask(path).GetKey(), "TaskManager.LoadAudioClipTask" + path + ":stream=False");
    ASSERT_EQ(RunToEnd(task), Result::Success);
    ASSERT_TRUE(task->GetClip());
    EXPECT_EQ(task->GetClip()->channels(), 1);
    EXPECT_EQ(task->GetClip()->frequency(), 22050);
    EXPECT_NEAR(task->GetClip()->length(), 1.0f, 0.01f);
}

// ---- load failures of both media kinds ----

// A kind of media load: its task on a path, and what the task gave when it ended.
struct MediaKind {
    // Also used as the suffix of the test name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    const char* fileName;
    // Plain function pointers are enough because the lambdas in the table capture nothing.
    TaskPtr (*make)(const std::string& path);
    // Tells whether the task holds a texture or clip. It must be given a task from the make of the
    // same entry, since the cast inside is static and checks nothing.
    bool (*produced)(const TaskPtr& task);
    const char* failureLine; // the "Can't ..." line a file that is not of the kind leaves, or null
};
void PrintTo(const MediaKind& kind, std::ostream* out) { *out << kind.name; }

// Entries fill MediaKind by position, so the order of values must follow the order of its fields.
// A new kind of media needs just one more entry here to get the failure tests below.
const MediaKind kMediaKinds[] = {
    {"Texture", "cover.png", [](const std::string& path) -> TaskPtr { return std::make_shared<LoadTextureTask>(path); },
     [](const TaskPtr& task) { return static_cast<bool>(std::static_pointer_cast<LoadTextureTask>(task)->GetTexture()); },
     "Can't load texture from "},
    {"AudioClip", "song.ogg", [](const std::string& path) -> TaskPtr { return std::make_shared<LoadAudioClipTask>(path); },
     [](const TaskPtr& task) { return static_cast<bool>(std::static_pointer_cast<LoadAudioClipTask>(task)->GetClip()); },
     nullptr},
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one TaskTest already has.
class MediaLoadFailure : public TaskTest, public ::testing::WithParamInterface<MediaKind> {};

// A missing file fails at once; a file that is not of the kind fails and gives nothing.
TEST_P(MediaLoadFailure, MissingFileFailsAtOnceAndAFileOfAnotherKindFails) {
    const MediaKind& kind = GetParam();
    // The folder "none" is never created, so the path can't exist. The task is started directly
    // instead of through RunToEnd, and must be done by the time RunSync returns.
    TaskPtr missing = kind.make((root / "none" / kind.fileName).string());
    engine::RunSync(missing->Start());
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->GetResult(), Result::Failed);
    EXPECT_FALSE(kind.produced(missing));

    const std::string bad = (root / kind.fileName).string();
    WriteFile(bad, "this is neither a picture nor a song");
    // Drops what has been logged so far, including anything from the missing file, so that the
    // line matched below comes from the bad file.
    LogCapture::Take();
    TaskPtr task = kind.make(bad);
    EXPECT_EQ(RunToEnd(task), Result::Failed);
    EXPECT_FALSE(kind.produced(task));
    // The audio entry has null here, and building a std::string from null is undefined, so the log
    // is checked only for kinds that name a line.
    if (kind.failureLine) {
        EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr(std::string(kind.failureLine) + bad + " due reason ")));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MediaLoadFailure, ::testing::ValuesIn(kMediaKinds),
                         [](const auto& kindInfo) { return std::string(kindInfo.param.name); });

// ---- model packages ----

// A glTF binary: node "blades" holding "target" (a triangle), which holds "guard" (the same
// triangle one unit along x); and a material "steel".
std::string BladePackage() {
    tinygltf::Model model;
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t indices[] = {0, 1, 2};
    tinygltf::Buffer buffer;
    // Nine floats take 36 bytes and three 16-bit indices take 6, 42 in all. With the positions
    // first, the indices start at byte 36, which suits the alignment of both component types.
    buffer.data.resize(sizeof(positions) + sizeof(indices));
    std::memcpy(buffer.data.data(), positions, sizeof(positions));
    std::memcpy(buffer.data.data() + sizeof(positions), indices, sizeof(indices));
    // push_back copies the buffer, so its bytes have to be in place before this line.
    model.buffers.push_back(buffer);
    tinygltf::BufferView vertexView;
    vertexView.buffer = 0;
    vertexView.byteLength = sizeof(positions);
    vertexView.target = TINYGLTF_TARGET_ARRAY_BUFFER;
    tinygltf::BufferView indexView;
    indexView.buffer = 0;
    indexView.byteOffset = sizeof(positions);
    indexView.byteLength = sizeof(indices);
    indexView.target = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
    // glTF parts refer to each other by position in these lists: view 0 is the vertices and view 1
    // the indices. Reordering a list means changing the numbers that point into it.
    model.bufferViews = {vertexView, indexView};
    tinygltf::Accessor vertices;
    vertices.bufferView = 0;
    vertices.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    vertices.count = 3;
    vertices.type = TINYGLTF_TYPE_VEC3;
    // glTF requires minimum and maximum on a POSITION accessor. They must match the positions
    // above, so moving a vertex means updating them too.
    vertices.minValues = {0, 0, 0};
    vertices.maxValues = {1, 1, 0};
    tinygltf::Accessor triangle;
    triangle.bufferView = 1;
    triangle.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    triangle.count = 3;
    triangle.type = TINYGLTF_TYPE_SCALAR;
    model.accessors = {vertices, triangle};
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = 0;
    primitive.indices = 1;
    primitive.material = 0;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.name = "blade_mesh";
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);
    tinygltf::Material steel;
    steel.name = "steel";
    // Four different components, so that a test reading one of them back notices swapped channels.
    steel.pbrMetallicRoughness.baseColorFactor = {0.5, 0.6, 0.7, 1.0};
    model.materials.push_back(steel);
    tinygltf::Node root;
    root.name = "blades";
    // Children are positions in model.nodes as filled below: 0 is "blades", 1 is "target", 2 is
    // "guard".
    root.children = {1};
    tinygltf::Node target;
    target.name = "target";
    target.mesh = 0;
    target.translation = {5, 5, 5}; // its place in the package, not part of the model
    target.children = {2};
    tinygltf::Node guard;
    guard.name = "guard";
    // Shares mesh 0 with "target", so the vertices of the two can differ only through the
    // translation of this node.
    guard.mesh = 0;
    guard.translation = {1, 0, 0};
    model.nodes = {root, target, guard};
    tinygltf::Scene scene;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    model.asset.version = "2.0";
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The last two arguments turn pretty printing off and the binary container on. The buffer has
    // no address of its own, so its bytes travel inside the stream and the package needs no second
    // file.
    EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, true));
    return out.str();
}

// Gives each test its own server with a good and a damaged package. Both routes note the request
// before answering, and the tests count those notes to tell a download from a cache hit.
class BundleTaskTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        // Built before the server starts, because the handler reads this string while serving
        // requests.
        glb = BladePackage();
        http.server().Get("/bundles/katana.glb", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.set_content(glb, "model/gltf-binary");
        });
        http.server().Get("/bundles/damaged.glb", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            // The reply is an ordinary success and even begins with the four letters that open a
            // binary glTF file, so the download itself works and the failure has to come from
            // opening the package.
            response.set_content("glTF but not really", "model/gltf-binary");
        });
        http.Start();
    }
    // Makes a new task on each call, so when two equal calls lead to one download, the saving
    // comes from the cache and not from the task object.
    std::shared_ptr<DownloadAssetBundleTask<>> Blade(int version, const std::string& target = "target",
                                                     const std::string& path = "/bundles/katana.glb") {
        return std::make_shared<DownloadAssetBundleTask<>>(http.Url(path), target, version);
    }

    // Declared before http and so destroyed after it, which keeps the string alive for as long as
    // the server whose handler reads it.
    std::string glb;
    LocalHttpServer http;
};

// The guard's vertices are the triangle moved by (1, 0, 0): (1, 0, 0) becomes (2, 0, 0) and (0, 1,
// 0) becomes (1, 1, 0), hence the upper bound (2, 1, 0). The target's own translation of (5, 5, 5)
// must not appear in either mesh.
TEST_F(BundleTaskTest, TargetBecomesAModelTemplateWithItsChildrenBakedIn) {
    auto task = Blade(1);
    // The key holds the address but neither the target nor the version, so two tasks for different
    // targets of one package count as duplicates while waiting.
    EXPECT_EQ(task->GetKey(), "TaskManager.DownloadAssetBundleTask:" + http.Url("/bundles/katana.glb"));
    ASSERT_EQ(RunToEnd(task), Result::Success);
    ASSERT_TRUE(task->Asset);
    EXPECT_EQ(task->Asset->name, "target");
    ASSERT_EQ(task->Asset->meshes.size(), 2u);
    EXPECT_EQ(task->Asset->meshes[0].positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(task->Asset->meshes[1].positions, (std::vector<float>{1, 0, 0, 2, 0, 0, 1, 1, 0}));
    // Indices are widened from 16 to 32 bits and count from 0 within their own mesh; they are not
    // shifted by the three vertices of the first one.
    EXPECT_EQ(task->Asset->meshes[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(task->Asset->boundsMax, (std::array<float, 3>{2, 1, 0}));
}

TEST_F(BundleTaskTest, PackageIsDownloadedOncePerVersion) {
    ASSERT_EQ(RunToEnd(Blade(1)), Result::Success);
    ASSERT_EQ(RunToEnd(Blade(1)), Result::Success); // from the cache
    EXPECT_EQ(http.Count("/bundles/katana.glb"), 1);
    // A cache object made here sees what the tasks stored, so the record of packages and versions
    // is not tied to one object.
    TaskManager::Misc::ModelPackageCache cache;
    EXPECT_TRUE(cache.IsCached(http.Url("/bundles/katana.glb"), 1));
    EXPECT_FALSE(cache.IsCached(http.Url("/bundles/katana.glb"), 2));

    ASSERT_EQ(RunToEnd(Blade(2)), Result::Success); // a new version downloads again
    EXPECT_EQ(http.Count("/bundles/katana.glb"), 2);
    ASSERT_EQ(RunToEnd(Blade(2)), Result::Success);
    EXPECT_EQ(http.Count("/bundles/katana.glb"), 2);
    EXPECT_TRUE(cache.IsCached(http.Url("/bundles/katana.glb"), 2));
}

TEST_F(BundleTaskTest, MissingTargetOrATargetOfAnotherTypeFails) {
    // The package itself opens in this test; what fails is finding the name, or finding it as the
    // type asked for. In both cases Asset must stay empty.
    auto missing = Blade(1, "no_such_blade");
    EXPECT_EQ(RunToEnd(missing), Result::Failed);
    EXPECT_FALSE(missing->Asset);
    auto material = Blade(1, "steel"); // a material, not a model
    EXPECT_EQ(RunToEnd(material), Result::Failed);
    EXPECT_FALSE(material->Asset);
    // Asked for as a material, it is one.
    auto asMaterial = std::make_shared<DownloadAssetBundleTask<ModelMaterial>>(http.Url("/bundles/katana.glb"), "steel", 1);
    ASSERT_EQ(RunToEnd(asMaterial), Result::Success);
    EXPECT_FLOAT_EQ(asMaterial->Asset->baseColor[1], 0.6f);
}

// Two failures are told apart: an address with no route, which the server answers with an error,
// and a download that succeeds but can't be opened. Neither may leave a package that a later task
// would take for a good one.
TEST_F(BundleTaskTest, FailedOrDamagedDownloadsAreNotKept) {
    LogCapture::Take();
    EXPECT_EQ(RunToEnd(Blade(1, "target", "/bundles/none.glb")), Result::Failed);
    EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr("Can't load asset bundle due reason: ")));
    EXPECT_EQ(RunToEnd(Blade(1, "target", "/bundles/damaged.glb")), Result::Failed);
    EXPECT_EQ(RunToEnd(Blade(1, "target", "/bundles/damaged.glb")), Result::Failed);
    EXPECT_EQ(http.Count("/bundles/damaged.glb"), 2); // the damaged copy did not serve the second time
    EXPECT_FALSE(TaskManager::Misc::ModelPackageCache().IsCached(http.Url("/bundles/damaged.glb"), 1));
}

TEST_F(BundleTaskTest, CachePolicyHoldsTheTaskUntilTheCacheIsReady) {
    // Derives from the real cache and overrides only the readiness, so once the gate opens, the
    // download and storage run as usual.
    class Gate : public TaskManager::Misc::ModelPackageCache {
    public:
        bool IsReady() const override { return open; }
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    // The policy below is built without arguments and finds its cache through the shared one, so
    // the gate has to be in place before the task is queued.
    TaskManager::Misc::ModelPackageCache::SetShared(gate);
    auto task = Blade(1);
    task->WithPriority(Priority::ExtraHight).WithRestrictionPolicy(std::make_shared<TaskManager::Policies::CachePolicy>());
    Completions done(Manager());
    Manager().AddTask(task);
    // Longer than the five seconds between the manager's delayed checks, so the closed gate has
    // been asked again at least once. Even the high priority must not get the task past its
    // policy.
    Seconds(6.0f);
    EXPECT_EQ(http.Count("/bundles/katana.glb"), 0);
    gate->open = true;
    // Setting the flag notifies nobody, so the task starts when a later check asks the policy
    // again; hence stepping until done instead of a fixed number of frames.
    ASSERT_TRUE(StepUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(done.entries[0].result, Result::Success);
}

} // namespace
} // namespace taskstest

namespace taskstest {
namespace {

// Overwrites the stored package but not its recorded version, so the cache still takes it for
// current and the damage shows only on opening. The same task must then recover and succeed
// without being queued again.
TEST_F(BundleTaskTest, ACachedPackageThatFailsToOpenIsSetAsideAndFetchedAgain) {
    ASSERT_EQ(RunToEnd(Blade(1)), Result::Success);
    TaskManager::Misc::ModelPackageCache cache;
    const std::string path = cache.PackagePath(http.Url("/bundles/katana.glb"));
    // The second round finds a ".bad" file already there, so setting a package aside has to
    // replace the older copy.
    for (const std::string damage : {"damaged on the device", "damaged once more"}) {
        WriteFile(path, damage);
        ASSERT_EQ(RunToEnd(Blade(1)), Result::Success);
        EXPECT_EQ(ReadFile(path), glb);
        EXPECT_EQ(ReadFile(path + ".bad"), damage); // only the newest damaged copy
    }
    // One download fills the cache and each of the two damaged copies costs one more: 1 + 2 = 3.
    EXPECT_EQ(http.Count("/bundles/katana.glb"), 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.Folder()), {}), 3); // package, version, set aside
}

} // namespace
} // namespace taskstest
