#pragma once
// Where a blade's model package is on the content server.
#include <string>

#include "content/Records.h"

class BundleInfoExt {
public:
    // The content host, the blade package folder (the same platform folder on every
    // platform) and the blade's package name.
    static std::string url(const BundleInfo& info);

    BundleInfoExt() = delete;
};
