#pragma once
// Short vibrations, fired without waiting. The backend is the device's (SDL rumble later);
// without one, impacts are only counted, which is what tests read.
#include <memory>

namespace platform {

class IHapticsBackend {
public:
    virtual ~IHapticsBackend() = default;
    virtual void Light() = 0;
    virtual void Heavy() = 0;
};

class Haptics {
public:
    static void Install(std::unique_ptr<IHapticsBackend> backend);
    static void Initialize();
    static void Release();
    static bool initialized();
    static void LightImpact();
    static void HeavyImpact();
    static int lightCount();
    static int heavyCount();
    static void ResetCounts();
};

} // namespace platform
