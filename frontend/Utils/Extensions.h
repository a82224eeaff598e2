#pragma once
#include <string>
#include <string_view>

#include "diagnostics/Format.h"

namespace Utils {

class Extensions {
public:
    // `value` with "{0}", "{1}", ... replaced by the text forms of `args` (see
    // diagnostics/Format.h): FormatWith("LEVEL_UNLOCKED_{0}", 7) is "LEVEL_UNLOCKED_7".
    template <class... Args>
    static std::string FormatWith(std::string_view value, const Args&... args) {
        return Logging::Format(value, args...);
    }

    Extensions() = delete;
};

} // namespace Utils
