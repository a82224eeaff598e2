#pragma once
// Zip archives written by the tests themselves.
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace taskstest {

// Entries in order; a name ending in '/' is a folder entry.
inline void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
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
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace taskstest
