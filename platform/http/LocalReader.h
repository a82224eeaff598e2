#pragma once
// Loads the addresses that name files on the device instead of a server: "file://<path>" and
// "jar:file://<archive>!/<entry>", an entry inside a zip archive such as the Android package.
// Runs on the transfer thread; a found file answers 200, anything else fails the request
// like a network error, with a "Can't" text.
#include <string_view>

#include "platform/http/WebRequestState.h"

namespace platform {

class LocalReader {
public:
    static bool Handles(std::string_view url);
    // Runs the whole request, from Begin to Finish.
    static void Run(WebRequest::State& request);
};

} // namespace platform
