#pragma once
// Frame rate and quality. This first version applies the target frame rate.
class PerfManager {
public:
    static constexpr int TargetFrameRate = 60;
    static void ApplyTargetFramerate();
    static int targetFrameRate();
    static bool vSync();
};
