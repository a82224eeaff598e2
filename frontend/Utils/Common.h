#pragma once

namespace Utils {

class Common {
public:
    // Stars for a level's best progress (0 to 1): 0 below 0.21, 1 below 0.6, 2 below 0.98,
    // 3 from 0.98 on. Compared in float, so the stored 0.21f is exactly one star.
    static int GetStarCount(float progress);

    Common() = delete;
};

} // namespace Utils
