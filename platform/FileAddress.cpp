#include "platform/FileAddress.h"

namespace platform {

std::string FileAddressPath(std::string_view address) {
    if (address.starts_with("file://")) {
        address.remove_prefix(std::string_view("file://").size());
        // The host the address names is this device; its path keeps its leading slash.
        if (address.starts_with("localhost/")) address.remove_prefix(std::string_view("localhost").size());
    } else if (address.starts_with("file:")) {
        address.remove_prefix(std::string_view("file:").size());
    }
    return std::string(address);
}

} // namespace platform
