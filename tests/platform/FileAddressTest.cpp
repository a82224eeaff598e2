#include "platform/FileAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FileAddressPath;

TEST(FileAddress, EveryFormOfAnAddressNamesOneFile) {
    const struct {
        const char* address;
        const char* path;
    } cases[] = {
        {"file:///data/x.ogg", "/data/x.ogg"},
        {"file://localhost/data/x.ogg", "/data/x.ogg"},
        {"file:/data/x.ogg", "/data/x.ogg"},
        // The game puts "file://" before whatever path it has, relative ones too.
        {"file://songs/x.ogg", "songs/x.ogg"},
        {"file:songs/x.ogg", "songs/x.ogg"},
        {"/data/x.ogg", "/data/x.ogg"},
        {"songs/x.ogg", "songs/x.ogg"},
        {"/data/file:x.ogg", "/data/file:x.ogg"},
        {"file://localhost", "localhost"},
        {"file://localhostess/x.ogg", "localhostess/x.ogg"},
        {"file://", ""},
        {"", ""},
        {"https://cdn.example/x.ogg", "https://cdn.example/x.ogg"},
        {"jar:file:///app.apk!/x.ogg", "jar:file:///app.apk!/x.ogg"},
        {"/data/level%201.ogg", "/data/level%201.ogg"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileAddressPath(c.address), c.path) << c.address;
}

} // namespace
