#pragma once
// Static calls into named Java classes of the Android side. The JNI implementation lives in
// platform/android/; everywhere else the installed bridge does nothing (see JavaBridge.h).
#include <span>
#include <string_view>

#include "diagnostics/JavaException.h"

// An open Java class, valid until released; never null once opened.
using JavaClassHandle = void*;

class IJavaBridge {
public:
    virtual ~IJavaBridge() = default;

    // Opens a handle on the class with the fully qualified name `className`
    // ("com.example.Thing"). Throws JavaException when there is no such class.
    virtual JavaClassHandle OpenClass(std::string_view className) = 0;

    // Calls the static method `method` of `javaClass` that takes `args.size()` strings and
    // returns nothing. Throws JavaException when the Java side throws.
    virtual void CallStaticVoid(JavaClassHandle javaClass, std::string_view method,
                                std::span<const std::string_view> args) = 0;

    virtual void ReleaseClass(JavaClassHandle javaClass) noexcept = 0;
};
