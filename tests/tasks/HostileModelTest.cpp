// Blade packages made to hurt the device: sizes that wrap around, JSON nested past any stack,
// nodes that loop, files named outside the package. Each is refused when the package opens,
// with a reason, and a cached one is set aside so that the next start goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TaskTestSupport.h"
#include "common/LogCapture.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tasks/Tasks/DownloadAssetBundleTask.h"

namespace taskstest {
namespace {

namespace fs = std::filesystem;
using TaskManager::Misc::ModelPackage;
using TaskManager::Misc::ModelPackageCache;
using TaskManager::Misc::ModelTemplate;
using TaskManager::Tasks::DownloadAssetBundleTask;
using ::testing::Contains;
using ::testing::HasSubstr;

// The pieces of a one-triangle blade's JSON that the cases change; `more` holds further
// top-level members, each with its leading comma.
struct Blade {
    // The fragment has no braces of its own; Json() puts them round it. Three VEC3 of four-byte
    // floats take 3 * 12 = 36 bytes, just the length of view 0.
    std::string positions = R"("bufferView":0,"componentType":5126,"count":3,"type":"VEC3")";
    // Three two-byte indices take 6 bytes, just the length of view 1. Json() writes this accessor
    // second, which is why the primitive calls it 1.
    std::string indices = R"("bufferView":1,"componentType":5123,"count":3,"type":"SCALAR")";
    // The views end at 36 and at 36 + 6 = 42, inside the 64 bytes the buffer declares.
    std::string views = R"({"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6})";
    // Must agree with the size of `bin`, so a case that changes the one has to change the other.
    std::string buffer = R"("byteLength":64)";
    std::string primitive = R"("attributes":{"POSITION":0},"indices":1)";
    // Build() asks the package for a model by this name.
    std::string nodes = R"({"name":"blade","mesh":0})";
    std::string more;
    std::string bin = Triangle();

    // Three corners and the indices 0, 1, 2 in a 64-byte buffer.
    static std::string Triangle() {
        const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const std::uint16_t order[] = {0, 1, 2};
        // Corners and indices fill 42 bytes; the 22 after them stay zero.
        std::string bytes(64, '\0');
        std::memcpy(bytes.data(), corners, sizeof(corners));
        // The indices start at sizeof(corners) = 36, the byteOffset that the default `views` gives
        // for them.
        std::memcpy(bytes.data() + sizeof(corners), order, sizeof(order));
        return bytes;
    }

    // Pastes the fragments together unchecked, so a case can break any one of them while the rest
    // stays well formed. The scene starts at node 0, and `more` comes after the closed node list,
    // hence its leading comma.
    std::string Json() const {
        return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"accessors":[{)" + positions + "},{" + indices +
               R"(}],"bufferViews":[)" + views + R"(],"buffers":[{)" + buffer + R"(}],"meshes":[{"primitives":[{)" + primitive +
               R"(}]}],"nodes":[)" + nodes + "]" + more + "}";
    }

    // The glTF binary: header, the JSON chunk padded with spaces, the binary chunk with zeros.
    std::vector<std::uint8_t> Glb() const {
        std::string json = Json();
        // Chunks have to end on a multiple of four: 421 characters would become (421 + 3) / 4 * 4
        // = 424. This comes before the lengths are written, as they count the padding.
        json.resize((json.size() + 3) / 4 * 4, ' ');
        std::string payload = bin;
        payload.resize((payload.size() + 3) / 4 * 4, '\0');
        std::string out = "glTF";
        // Copies the value as it lies in memory, so the file is right only where the machine is
        // little-endian, as glTF requires. Values must fit in 32 bits, since the cast drops the
        // rest.
        const auto word = [&out](std::size_t value) {
            const auto v = static_cast<std::uint32_t>(value);
            out.append(reinterpret_cast<const char*>(&v), sizeof(v));
        };
        word(2);
        // The total counts the 12-byte header and 8 bytes of length and type before each chunk.
        // With an empty `bin` the second chunk is left out here and below alike, so the two
        // conditions must stay the same.
        word(12 + 8 + json.size() + (payload.empty() ? 0 : 8 + payload.size()));
        word(json.size());
        out += "JSON" + json;
        if (!payload.empty()) {
            word(payload.size());
            // The explicit length keeps the zero byte that ends the chunk type; a plain literal
            // would stop before it.
            out += std::string("BIN\0", 4) + payload;
        }
        return {out.begin(), out.end()};
    }
};

// Turns each three bytes into four digits. The 64 bytes of a triangle make 21 full groups and one
// of a single byte, so 22 * 4 = 88 characters that end in "==".
std::string Base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (i + k < bytes.size() ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        // With r bytes left, r + 1 digits carry data and the rest are '='. For one byte left, k =
        // 0 and 1 give digits, k = 2 and 3 give padding.
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= bytes.size() - i ? digits[group >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

// Loads a model and blocks until the request is done, with no time limit. The result is null when
// it is not a ModelTemplate, so callers check it before use.
std::shared_ptr<const ModelTemplate> Build(const ModelPackage& package, const std::string& name) {
    auto request = package.LoadAssetAsync(name);
    while (!request->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // An ASSERT can't be used in a function that returns a value, so a failure is noted here and
    // the caller stops on the null.
    EXPECT_EQ(request->Error(), "");
    return std::dynamic_pointer_cast<const ModelTemplate>(request->TakeResult());
}

struct HostileCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must not repeat.
    const char* name;
    // The package; files it names go under `scratch`.
    Blade (*make)(const fs::path& scratch);
    // Looked for inside the error text, so a blade refused for some other cause still fails its
    // case.
    const char* reason;
};

// HostileModelDownload serves the first entry and expects its reason in the log, so a new case
// goes after it. The lambdas capture nothing, which lets them be kept as plain function pointers.
const HostileCase kHostileCases[] = {
    // 3 * 6148914691236517206 wraps to 2: the span came out at 8 bytes and 12-byte copies
    // went into a two-float vector.
    {"CountNearAThirdOfTwoTo64", [](const fs::path&) {
         Blade blade;
         blade.positions = R"("bufferView":0,"componentType":5126,"count":6148914691236517206,"type":"VEC3")";
         return blade;
     },
     "accessor reaches past its buffer"},
    {"StrideTimesCountWrapsToZero", [](const fs::path&) {
         Blade blade;
         blade.views = R"({"buffer":0,"byteLength":64,"byteStride":16},{"buffer":0,"byteOffset":36,"byteLength":6})";
         // The count is 2^60 + 1. The stride of 16 times the 2^60 steps before the last vertex is
         // 2^64, which wraps to 0 and leaves a span of one vertex.
         blade.positions = R"("bufferView":0,"componentType":5126,"count":1152921504606846977,"type":"VEC3")";
         return blade;
     },
     "accessor reaches past its buffer"},
    {"IndexCountWraps", [](const fs::path&) {
         Blade blade;
         blade.views = R"({"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":28})";
         // The count is 2^62 + 1, and times four bytes that is 2^64 + 4, which wraps to 4. The
         // view above is widened to 28 bytes, a whole number of four-byte indices.
         blade.indices = R"("bufferView":1,"componentType":5125,"count":4611686018427387905,"type":"SCALAR")";
         return blade;
     },
     "accessor reaches past its buffer"},
    {"ViewOffsetWrapsAround", [](const fs::path&) {
         Blade blade;
         // The offset is 2^64 - 16. Adding the length of 64 wraps to 48, which looks inside the
         // buffer, and the accessor's own offset of 16 below would wrap back to byte 0.
         blade.views = R"({"buffer":0,"byteOffset":18446744073709551600,"byteLength":64},{"buffer":0,"byteOffset":36,"byteLength":6})";
         blade.positions = R"("bufferView":0,"byteOffset":16,"componentType":5126,"count":3,"type":"VEC3")";
         return blade;
     },
     "a buffer view reaches past its buffer"},
    {"JsonNested200000Deep", [](const fs::path&) {
         Blade blade;
         // Every bracket is closed, so the text is valid JSON and only its depth is left to refuse
         // it.
         blade.more = R"(,"extras":)" + std::string(200000, '[') + std::string(200000, ']');
         return blade;
     },
     "the model's JSON nests deeper than 64"},
    {"BufferFromAnAbsolutePath", [](const fs::path& scratch) {
         Blade blade;
         // The file is there with the right 64 bytes, so the refusal can't come from a missing or
         // short file.
         WriteFile(scratch / "blade.bin", blade.bin);
         blade.buffer = R"("byteLength":64,"uri":")" + (scratch / "blade.bin").string() + R"(")";
         return blade;
     },
     "outside file"},
    {"BufferFromARelativePath", [](const fs::path&) {
         Blade blade;
         // No file is written for this one; the reason has to quote the name as the JSON gives it.
         blade.buffer = R"("byteLength":64,"uri":"blade.bin")";
         return blade;
     },
     "outside file 'blade.bin'"},
    {"ImageFromAnAbsolutePath", [](const fs::path& scratch) {
         Blade blade;
         WriteFile(scratch / "steel.png", CoverPngBytes());
         blade.more = R"(,"images":[{"uri":")" + (scratch / "steel.png").string() + R"("}])";
         return blade;
     },
     "outside file"},
    // The parser hands an image's view to the decoder without checking it against the buffer.
    {"ImageViewPastItsBuffer", [](const fs::path&) {
         Blade blade;
         // This becomes view 2, which no accessor uses; only the image below leads to it.
         blade.views += R"(,{"buffer":0,"byteOffset":4096,"byteLength":4096})";
         blade.more = R"(,"images":[{"bufferView":2,"mimeType":"image/png"}])";
         return blade;
     },
     "a buffer view reaches past its buffer"},
    {"NodeItsOwnGrandparent", [](const fs::path&) {
         Blade blade;
         // Node 0 holds node 1 and node 1 holds node 0, so a walk down from the scene's root would
         // never end.
         blade.nodes = R"({"name":"blade","mesh":0,"children":[1]},{"name":"hilt","children":[0]})";
         return blade;
     },
     "bad node hierarchy"},
    // Each node holding the next one twice: building the first would visit 2^40 nodes.
    {"ChildOfTwoParents", [](const fs::path&) {
         Blade blade;
         // The loop writes its own node 0, so the default one has to go or every child number
         // would be off by one.
         blade.nodes.clear();
         for (int n = 0; n < 40; ++n)
             blade.nodes += R"({"name":"n)" + std::to_string(n) + R"(","mesh":0,"children":[)" + std::to_string(n + 1) + "," +
                            std::to_string(n + 1) + "]},";
         blade.nodes += R"({"name":"tip","mesh":0})";
         return blade;
     },
     "bad node hierarchy"},
    // 65536 vertices and their 65536 implied indices, placed by 41 nodes: 5.4 million values.
    {"MeshPlacedPastTheBudget", [](const fs::path&) {
         Blade blade;
         blade.bin.assign(65536 * 12, '\0');
         blade.buffer = R"("byteLength":786432)";
         blade.views = R"({"buffer":0,"byteLength":786432})";
         blade.positions = R"("bufferView":0,"componentType":5126,"count":65536,"type":"VEC3")";
         // Nothing refers to this accessor any more, but Json() still writes it. It is pointed at
         // view 0 because view 1 is gone.
         blade.indices = R"("bufferView":0,"componentType":5121,"count":1,"type":"SCALAR")";
         blade.primitive = R"("attributes":{"POSITION":0})";
         blade.nodes = R"({"name":"blade","mesh":0,"children":[)";
         for (int n = 1; n <= 40; ++n) blade.nodes += std::to_string(n) + (n < 40 ? "," : "]}");
         // Each of these nodes has one parent, so the hierarchy is sound and only the size is left
         // to refuse.
         for (int n = 1; n <= 40; ++n) blade.nodes += R"(,{"mesh":0})";
         return blade;
     },
     "the models are too large"},
};

// GoogleTest finds this by its argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const HostileCase& hostileCase, std::ostream* out) { *out << hostileCase.name; }

class HostileModel : public ::testing::TestWithParam<HostileCase> {
protected:
    TestFolder folder;
};

TEST_P(HostileModel, IsRefusedWhenThePackageOpens) {
    // The case is made inside the test, so the files it writes lie in this test's own folder,
    // which lasts until after the parse.
    const std::vector<std::uint8_t> glb = GetParam().make(folder.Path()).Glb();
    std::string error;
    EXPECT_EQ(ModelPackageCache::Parse(glb, error), nullptr);
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Packages, HostileModel, ::testing::ValuesIn(kHostileCases),
                         [](const auto& hostileCase) { return std::string(hostileCase.param.name); });

// The counterpart of the refusals: the same pieces without damage must open, which shows that it
// is the change in each case that gets it refused.
TEST(HostileModelFixture, TheUntouchedBladeAndItsEmbeddedKindsStillOpen) {
    Blade plain;
    Blade dataAddress; // the buffer as a data address inside the JSON
    dataAddress.buffer = R"("byteLength":64,"uri":"data:application/octet-stream;base64,)" +
                         Base64(dataAddress.bin) + R"(")";
    // Cleared only after it was encoded above. Glb() then leaves out the binary chunk, so the
    // triangle can come from the data address alone.
    dataAddress.bin.clear();
    Blade textured; // a PNG in a buffer view, after the triangle
    textured.bin += CoverPngBytes();
    // Covers the triangle's 64 bytes and the PNG; the view below starts at 64, where the PNG was
    // appended.
    textured.buffer = R"("byteLength":)" + std::to_string(textured.bin.size());
    textured.views += R"(,{"buffer":0,"byteOffset":64,"byteLength":)" + std::to_string(CoverPngBytes().size()) + "}";
    textured.more = R"(,"images":[{"bufferView":2,"mimeType":"image/png"}])";
    for (const Blade* blade : {&plain, &dataAddress, &textured}) {
        std::string error;
        const std::shared_ptr<ModelPackage> package = ModelPackageCache::Parse(blade->Glb(), error);
        ASSERT_NE(package, nullptr) << error;
        const auto model = Build(*package, "blade");
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->meshes.size(), 1u);
        EXPECT_EQ(model->meshes[0].positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    }
}

// A FIFO named by a buffer would hold the loading thread for good: nobody may open it.
TEST(HostileModelFixture, AFifoNamedByTheModelIsNeverOpened) {
    TestFolder folder;
    const fs::path fifo = folder / "blade.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Blade blade;
    blade.buffer = R"("byteLength":64,"uri":")" + fifo.string() + R"(")";
    const std::vector<std::uint8_t> glb = blade.Glb();
    std::string error;
    std::atomic<bool> done{false};
    // Runs on its own thread because opening a FIFO for reading waits for a writer, which would
    // leave the test stuck.
    std::thread parse([&] {
        EXPECT_EQ(ModelPackageCache::Parse(glb, error), nullptr);
        done = true;
    });
    // A writer opens without waiting only while a reader holds the FIFO; opening it lets that
    // reader go, so the test ends either way.
    bool opened = false;
    while (!done) {
        // Without a reader this fails at once with ENXIO instead of waiting, so a descriptor is
        // proof that somebody opened the other end.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            opened = true;
            ::close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The other thread writes `error`, so it may be read only after the join.
    parse.join();
    EXPECT_FALSE(opened);
    EXPECT_THAT(error, HasSubstr("outside file"));
}

class HostileModelDownload : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        http.server().Get("/bundles/blade.glb", [this](const httplib::Request& request, httplib::Response& response) {
            http.Note(request);
            response.set_content(std::string(hostile.begin(), hostile.end()), "model/gltf-binary");
        });
        http.Start();
    }
    Result Start() { return RunToEnd(std::make_shared<DownloadAssetBundleTask<>>(http.Url("/bundles/blade.glb"), "blade", 1)); }

    // Member initialisers run before SetUp(). The first case ignores the folder it is given, so
    // `root` need not be ready here. Declared before `http`, the bytes outlive the server whose
    // handler reads them.
    std::vector<std::uint8_t> hostile = kHostileCases[0].make(root).Glb();
    LocalHttpServer http;
};

TEST_F(HostileModelDownload, IsSetAsideSoEveryLaterStartGoesOnWithTheServerGone) {
    ModelPackageCache cache;
    const std::string url = http.Url("/bundles/blade.glb");
    const std::string path = cache.PackagePath(url);
    const std::string hostileBytes(hostile.begin(), hostile.end());
    // The first start fetches the package from the server, finds that it can't be opened and must
    // leave its bytes under the ".bad" name.
    EXPECT_EQ(Start(), Result::Failed);
    EXPECT_FALSE(cache.IsCached(url, 1));
    EXPECT_EQ(ReadFile(path + ".bad"), hostileBytes);
    EXPECT_THAT(LogCapture::Take(), Contains(HasSubstr("Can't open the blade package '" + path + "' of '" + url + "': accessor reaches past its buffer")));

    // As an older build left it: cached with its version, and the server no longer there.
    http.Stop();
    // Removed so that the check in the loop can only be met by a file set aside anew.
    fs::remove(path + ".bad");
    WriteFile(path, hostileBytes);
    // The version file takes the place of the package's extension, while ".bad" is added after it.
    WriteFile(fs::path(path).replace_extension(".version"), "1\n" + url + "\n");
    // Makes sure the hand-written files count as a cached package; otherwise the loop would not
    // test one.
    ASSERT_TRUE(cache.IsCached(url, 1));
    // The first round meets the cached package and sets it aside; the second finds nothing cached
    // and no server, and must leave the ".bad" file as it is.
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(Start(), Result::Failed);
        EXPECT_FALSE(cache.IsCached(url, 1));
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(ReadFile(path + ".bad"), hostileBytes);
    }
    // The one request is that of the first start, before the server was stopped.
    EXPECT_EQ(http.Count("/bundles/blade.glb"), 1);
}

} // namespace
} // namespace taskstest
