#pragma once
// The results panel of a won level. For now only what the level list reads after a level:
// the gems the level just earned, counted up on the list's gems counter and cleared there.
#include <cstdint>

class WinScreenManager {
public:
    static inline std::int32_t GEMS = 0;
    WinScreenManager() = delete;
};
