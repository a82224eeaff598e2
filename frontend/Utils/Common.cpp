#include "frontend/Utils/Common.h"

namespace Utils {

int Common::GetStarCount(float progress) {
    if (progress >= 0.98f) {
        return 3;
    }
    if (progress >= 0.6f) {
        return 2;
    }
    if (progress >= 0.21f) {
        return 1;
    }
    return 0; // also for a progress that is not a number
}

} // namespace Utils
