#include "common/TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A death test's child runs the test again in a process of its own; it inherits this process's
// id through the environment, and so finds the same folder.
const std::string runId = [] {
    if (const char* inherited = std::getenv("PLEXA_TEST_RUN"); inherited && *inherited) return std::string(inherited);
    const std::string id = std::to_string(::getpid());
    ::setenv("PLEXA_TEST_RUN", id.c_str(), 1);
    return id;
}();

std::string RunningTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "outside-a-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_'); // parameterised tests have slashes
    return name;
}

} // namespace

TestFolder::TestFolder() : TestFolder(RunningTestName()) {}

TestFolder::TestFolder(const std::string& name) {
    path_ = Root() / (name + "-" + runId);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TestFolder::Root() {
    const char* configured = std::getenv("PLEXA_TEST_TMP");
    const std::filesystem::path root = configured && *configured ? std::filesystem::path(configured) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    return root;
}
