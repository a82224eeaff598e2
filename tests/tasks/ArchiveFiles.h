#pragma once
// Zip archives written by the tests themselves.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestFiles.h"

namespace taskstest {

// Entries in order; a name ending in '/' is a folder entry. `stored` keeps the data as it is,
// uncompressed, so that tests can find it in the file and damage it.
inline void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                     bool stored = false) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "zip error " << error;
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // libzip keeps the buffer until the archive is closed, so it gets its own copy.
        void* copy = nullptr;
        if (!content.empty()) {
            copy = std::malloc(content.size());
            std::memcpy(copy, content.data(), content.size());
        }
        zip_source_t* source = zip_source_buffer(archive, copy, content.size(), copy ? 1 : 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << name;
        if (stored) {
            ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Flips a byte in the middle of `stored` data, so that reading that entry fails on its check sum.
inline void DamageStoredData(const std::string& path, const std::string& stored) {
    std::string bytes = testfiles::ReadFile(path);
    const std::size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos) << "the data is not stored as it is";
    bytes[at + stored.size() / 2] ^= 0x5a;
    testfiles::WriteFile(path, bytes);
}

// Makes the entry `name` claim `size` bytes uncompressed, in its local and its central header.
inline void DeclareUncompressedSize(const std::string& path, const std::string& name, std::uint32_t size) {
    std::string bytes = testfiles::ReadFile(path);
    const auto field = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    struct Header {
        std::string signature;
        std::size_t sizeAt, nameLengthAt, nameAt;
    };
    int patched = 0;
    for (const Header& header : {Header{"PK\x03\x04", 22, 26, 30}, Header{"PK\x01\x02", 24, 28, 46}}) {
        for (std::size_t at = bytes.find(header.signature); at != std::string::npos;
             at = bytes.find(header.signature, at + 4)) {
            if (at + header.nameAt > bytes.size() ||
                bytes.compare(at + header.nameAt, field(at + header.nameLengthAt), name) != 0 ||
                field(at + header.nameLengthAt) != name.size())
                continue;
            for (int i = 0; i < 4; ++i) bytes[at + header.sizeAt + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << name;
    testfiles::WriteFile(path, bytes);
}

} // namespace taskstest
