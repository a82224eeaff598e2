/*
 * Stores an event's named values in a plain list, searched from the front, and converts single
 * values to text.
 */
#include "platform/analytics/EventValues.h"

#include <algorithm>

#include "diagnostics/Log.h"

namespace platform::analytics {

bool Dictionary::Add(std::string name, Value value) {
    if (Find(name)) {
        Log::Error(TAG, Logging::Format("Can't add parameter '{0}' twice to one event; the first value stays", name));
        return false;
    }
    entries_.push_back(Entry{std::move(name), std::move(value)});
    return true;
}

// Null means the name is absent; a name added with a null value still gives a pointer. The pointer
// refers into the vector, so a later Add may invalidate it.
const Value* Dictionary::Find(std::string_view name) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &it->value;
}

std::optional<std::string> TextOf(const Value& value) {
    struct Visitor {
        // No text at all, which callers can tell apart from an empty string.
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(bool b) const { return Logging::ToText(b); }
        std::optional<std::string> operator()(int i) const { return Logging::ToText(i); }
        std::optional<std::string> operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

} // namespace platform::analytics
