/*
 * Names the folder after the running test and the process id, so test programs running side by
 * side don't share one. It can only be created while a test is running, for example as a fixture
 * member, because the name comes from GoogleTest's current test.
 */
#pragma once
// A fresh folder per test under PLEXA_TEST_TMP (or the system's temporary folder), removed
// when the test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TestFolder {
public:
    TestFolder() {
        const char* root = std::getenv("PLEXA_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + std::to_string(::getpid());
        // An empty PLEXA_TEST_TMP counts as unset.
        path_ = (root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) / name;
        // Clears what a crashed run with the same process id may have left.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        // With an error code, a failed removal is ignored instead of throwing from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
