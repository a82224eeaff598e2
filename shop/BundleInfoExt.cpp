#include "shop/BundleInfoExt.h"

#include "platform/Settings.h"

namespace {
constexpr const char* kBladePackagePath = "/shared/files/ashenvolt/bundles/android/weapons/";
} // namespace

std::string BundleInfoExt::url(const BundleInfo& info) {
    const std::string host = platform::Settings::Shipped().GetString(platform::Settings::CONTENT_HOST, "");
    return host + kBladePackagePath + info.name;
}
