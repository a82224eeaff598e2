/*
 * Flattens key parts into one text in the order given, so the int 7 and the text "7" match.
 */
#include "caching/GameObjectCache.h"

namespace Caching {

std::string KeyPartText(const KeyPart& part) {
    if (const auto* text = std::get_if<std::string>(&part)) return *text;
    return std::to_string(std::get<int>(part));
}

std::string CompositeKey(const KeyParts& parts) {
    std::string key;
    for (const KeyPart& part : parts) key += KeyPartText(part);
    return key;
}

} // namespace Caching
