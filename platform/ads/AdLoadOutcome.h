#pragma once
#include "platform/ads/AdNetwork.h"

namespace platform::ads {

// How one load of the local ad network ends: filled, or failed with an error code.
struct AdLoadOutcome {
    bool fill = true;
    int errorCode = ErrorCode::NoFill;
    static AdLoadOutcome Fill() { return {}; }
    static AdLoadOutcome Fail(int code = ErrorCode::NoFill) { return {false, code}; }
};

} // namespace platform::ads
