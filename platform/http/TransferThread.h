#pragma once
// The one thread that runs every web request's transfer, on libcurl's multi interface so that
// connections to a server are kept and reused between requests. It starts with the first
// request and stops when the process exits; requests still running then end as aborted.
#include <memory>

#include "platform/http/WebRequestState.h"

namespace platform {

class TransferThread {
public:
    // Queues the request and returns at once. False when the game is shutting down.
    [[nodiscard]] static bool Submit(std::shared_ptr<WebRequest::State> request);
    // Makes the thread look at its requests now (one was aborted).
    static void Wake();
};

} // namespace platform
