#pragma once
// The process-wide Java bridge and the one way the game calls through it.
//
// The Android start-up installs the JNI bridge before anything logs; until then (and on every
// other platform) a bridge that does nothing is in place. Install() is meant for start-up and
// tests: replacing the bridge while another thread calls through it is safe (the caller keeps
// the old bridge alive for its call), but that call still goes to the old one.
#include <memory>
#include <string_view>

#include "diagnostics/IJavaBridge.h"

class JavaBridge {
public:
    // Puts `bridge` in place; null restores the bridge that does nothing.
    static void Install(std::unique_ptr<IJavaBridge> bridge);

    static std::shared_ptr<IJavaBridge> Current();

    // Calls the static void method `method` of `className` with the two strings (`first`,
    // `second`): opens a fresh class handle, calls, and releases the handle, also when the
    // call throws; the exception then reaches the caller unchanged. Nothing is cached.
    static void CallStatic(std::string_view className, std::string_view method, std::string_view first,
                           std::string_view second);

    JavaBridge() = delete;
};
