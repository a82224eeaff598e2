/*
 * Hands an asset copy request to the Java side through one static call.
 */
#include "diagnostics/AndroidNativeUtils.h"

#include "diagnostics/JavaBridge.h"

void AndroidNativeUtils::ExtractAssets(std::string_view targetDir, std::string_view assetPath) {
    JavaBridge::CallStatic(CLASS_NAME, "extractAssets", targetDir, assetPath);
}
