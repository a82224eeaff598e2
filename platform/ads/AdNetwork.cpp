#include "platform/ads/AdNetwork.h"

#include <mutex>
#include <utility>

#include "platform/Settings.h"
#include "platform/ads/LocalAdNetwork.h"

namespace platform::ads {
namespace {
std::mutex networkMutex;
std::shared_ptr<IAdNetwork> network; // guarded by networkMutex
} // namespace

std::shared_ptr<IAdNetwork> AdNetwork::Get() {
    std::lock_guard lock(networkMutex);
    if (!network) {
        network = std::make_shared<LocalAdNetwork>(LocalAdNetwork::Options::FromSettings(Settings::Shipped()));
    }
    return network;
}

void AdNetwork::Install(std::shared_ptr<IAdNetwork> replacement) {
    std::shared_ptr<IAdNetwork> previous;
    {
        std::lock_guard lock(networkMutex);
        previous = std::exchange(network, std::move(replacement));
    }
    // The previous network (and its callback thread) goes away outside the lock.
}

} // namespace platform::ads
