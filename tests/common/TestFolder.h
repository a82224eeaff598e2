#pragma once
// A fresh folder per test under PLEXA_TEST_TMP (or the system's temporary folder), removed
// when it goes. Its name carries the id of the test's process, since ctest runs tests side by
// side and two runs of the suite may share one build.
#include <filesystem>
#include <string>

class TestFolder {
public:
    // Named for the running test.
    TestFolder();
    // Named `name`, for a folder that is not one test's (fixtures made once per process).
    explicit TestFolder(const std::string& name);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Where every test folder goes, made if missing.
    static std::filesystem::path Root();

private:
    std::filesystem::path path_;
};
