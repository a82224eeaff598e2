/*
 * Keeps one process-wide bridge in an atomic shared pointer and turns each static Java call into
 * open, call and release on it. A call takes its own reference first, so a replacement on another
 * thread can't destroy the bridge under it. The slot begins with a do-nothing bridge, and a null
 * install stores another one, so the pointer read from it is never null.
 */
#include "diagnostics/JavaBridge.h"

#include <array>
#include <atomic>
#include <string>

namespace {

class NoJavaBridge final : public IJavaBridge {
public:
    // Some non-null value is needed here, as CallStatic throws on a null handle.
    JavaClassHandle OpenClass(std::string_view) override { return this; }
    void CallStaticVoid(JavaClassHandle, std::string_view, std::span<const std::string_view>) override {}
    void ReleaseClass(JavaClassHandle) noexcept override {}
};

std::shared_ptr<IJavaBridge> MakeNoJavaBridge() { return std::make_shared<NoJavaBridge>(); }

std::atomic<std::shared_ptr<IJavaBridge>>& Installed() {
    // Never destroyed: a log line written while the process shuts down may still call through.
    static auto* const installed = new std::atomic<std::shared_ptr<IJavaBridge>>(MakeNoJavaBridge());
    return *installed;
}

} // namespace

void JavaBridge::Install(std::unique_ptr<IJavaBridge> bridge) {
    Installed().store(bridge ? std::shared_ptr<IJavaBridge>(std::move(bridge)) : MakeNoJavaBridge());
}

std::shared_ptr<IJavaBridge> JavaBridge::Current() { return Installed().load(); }

void JavaBridge::CallStatic(std::string_view className, std::string_view method, std::string_view first,
                            std::string_view second) {
    const std::shared_ptr<IJavaBridge> bridge = Current();
    const JavaClassHandle javaClass = bridge->OpenClass(className);
    if (javaClass == nullptr) {
        throw JavaException("Can't open Java class " + std::string(className));
    }
    // Declared after `bridge` and so destroyed before it: the handle goes back while its bridge is
    // still alive.
    struct ReleaseOnExit {
        IJavaBridge& bridge;
        JavaClassHandle javaClass;
        ~ReleaseOnExit() { bridge.ReleaseClass(javaClass); }
    } release{*bridge, javaClass};
    const std::array<std::string_view, 2> args{first, second};
    bridge->CallStaticVoid(javaClass, method, args);
}
