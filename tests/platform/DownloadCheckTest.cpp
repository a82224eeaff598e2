// What a downloaded body must be before it takes its file's name: the answer whole, by its
// status and its Content-Length, and the file whole, by what its name says it is.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http/DownloadCheck.h"

namespace {

using platform::DownloadCheck;
using Bytes = std::vector<std::uint8_t>;

struct AnswerCase {
    const char* what;
    long status;
    std::map<std::string, std::string> headers;
    std::uint64_t bodyBytes;
    bool rangeAsked;
    const char* refusal; // empty: the body may be kept
};

TEST(DownloadCheckAnswer, OnlyAWholeAnswerIsKept) {
    const std::vector<AnswerCase> cases = {
        {"200 without a length", 200, {}, 10, false, ""},
        {"200 of its length", 200, {{"content-length", "10"}}, 10, false, ""},
        {"a body short of its length", 200, {{"content-length", "10"}}, 9, false, "body of 9 bytes, Content-Length 10"},
        {"a body past its length", 200, {{"content-length", "10"}}, 11, false, "body of 11 bytes, Content-Length 10"},
        {"two copies that agree", 200, {{"content-length", "10, 10"}}, 10, false, ""},
        {"two copies that disagree", 200, {{"content-length", "10, 12"}}, 10, false, "Content-Length '10, 12' is not a byte count"},
        {"a length that is no number", 200, {{"content-length", "ten"}}, 10, false, "Content-Length 'ten' is not a byte count"},
        {"chunks, whatever the length says", 200, {{"content-length", "99"}, {"transfer-encoding", "chunked"}}, 10, false, ""},
        {"206 to a range asked for", 206, {{"content-length", "10"}}, 10, true, ""},
        {"206 to no range", 206, {{"content-length", "10"}}, 10, false, "status 206"},
        {"an error page", 404, {{"content-length", "10"}}, 10, false, "status 404"},
        {"a redirect's body", 302, {}, 10, false, "status 302"},
    };
    for (const AnswerCase& c : cases)
        EXPECT_EQ(DownloadCheck::Answer(c.status, c.headers, c.bodyBytes, c.rangeAsked), c.refusal) << c.what;
}

// A 1x1 PNG, whole.
const Bytes kPng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
                    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
                    0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
constexpr std::size_t kPngPixelsAt = 41; // the first byte of the IDAT chunk's data

// A glTF binary of a JSON chunk and a 4-byte BIN chunk; `declared` is the length its header gives.
Bytes Glb(std::uint32_t declared, bool withBin) {
    Bytes out;
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::string json = R"({"asset":{"version":"2.0"}} )"; // padded with a blank to 28 bytes
    put32(0x46546c67);
    put32(2);
    put32(declared);
    put32(static_cast<std::uint32_t>(json.size()));
    put32(0x4e4f534a);
    out.insert(out.end(), json.begin(), json.end());
    if (withBin) {
        put32(4);
        put32(0x004e4942);
        put32(0x01020304);
    }
    return out;
}
constexpr std::uint32_t kGlbWhole = 12 + 8 + 28 + 8 + 4;

TEST(DownloadCheckContent, ADamagedOrCutFileIsRefusedByItsKind) {
    EXPECT_EQ(DownloadCheck::Content("cover.png", kPng), "");
    EXPECT_EQ(DownloadCheck::Content("COVER.PNG", kPng), "") << "the name's case does not matter";
    Bytes damaged = kPng;
    damaged[kPngPixelsAt + 4] ^= 0x10; // a pixel byte changed on the way
    EXPECT_EQ(DownloadCheck::Content("cover.png", damaged), "the PNG chunk IDAT at byte 33 fails its checksum");
    EXPECT_EQ(DownloadCheck::Content("Cover.Png", damaged), "the PNG chunk IDAT at byte 33 fails its checksum");
    EXPECT_EQ(DownloadCheck::Content("cover.txt", damaged), "") << "a name of no checked kind takes anything";

    ASSERT_EQ(Glb(kGlbWhole, true).size(), kGlbWhole);
    EXPECT_EQ(DownloadCheck::Content("katana.glb", Glb(kGlbWhole, true)), "");
    // Cut where its JSON chunk ends: every chunk left is whole, but the header promised more.
    EXPECT_EQ(DownloadCheck::Content("katana.glb", Glb(kGlbWhole, false)), "the glTF binary declares 60 bytes and has 48");
    EXPECT_EQ(DownloadCheck::Content("katana.glb", Glb(48, true)), "the glTF binary declares 48 bytes and has 60");
}

} // namespace
