// The blade packages the demo tools write, read back as the game reads a downloaded one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tasks/Misc/ModelPackageCache.h"
#include "tools/demo/BladeModel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BladeModelTest, APackageHoldsANamedBladeModel) {
    const Bytes glb = demo::BladeGlb(2);
    std::string error;
    auto package = TaskManager::Misc::ModelPackageCache::Parse(glb, error);
    ASSERT_TRUE(package) << error;
    auto request = package->LoadAssetAsync("target");
    while (!request->isDone()) {
    }
    auto model = std::dynamic_pointer_cast<const TaskManager::Misc::ModelTemplate>(request->TakeResult());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 1u);
    EXPECT_EQ(model->meshes[0].indices.size(), 108u); // three boxes
    EXPECT_GT(model->boundsMax[1] - model->boundsMin[1], 1.0f); // a blade is long
}

} // namespace
