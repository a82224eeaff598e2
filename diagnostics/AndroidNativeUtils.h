#pragma once
#include <string_view>

// Asks the Android side to copy packaged assets into a folder. Throws what the Java side
// throws (see JavaBridge::CallStatic).
class AndroidNativeUtils {
public:
    static constexpr std::string_view CLASS_NAME = "com.fenmoral.plexa.NativeUtils";

    // Copies the asset at `assetPath` inside the application package into `targetDir`.
    static void ExtractAssets(std::string_view targetDir, std::string_view assetPath);

    AndroidNativeUtils() = delete;
};
