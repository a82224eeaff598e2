#pragma once
// The Java bridge over JNI, for the Android build only. The Android entry point of the game's
// native library (its JNI_OnLoad) calls InstallJniJavaBridge(vm) before anything logs.
#ifdef __ANDROID__
#include <jni.h>

namespace platform {

// Remembers `vm` and the class loader of the application's own Java classes, and installs the
// JNI bridge process-wide (JavaBridge::Install). Call on the thread that runs JNI_OnLoad.
void InstallJniJavaBridge(JavaVM* vm);

} // namespace platform
#endif
