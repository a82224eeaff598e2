#pragma once
// Typed, read-only lists of catalogue records, looked up by record type.
#include <vector>

namespace ConfigManager {

// The catalogues; lookups go by record type, not by this value.
enum class ConfigType {
    Levels = 0,
    Weapons = 1
};

// The records of one catalogue, in document order; walk them with a range-for.
template <class T>
class IConfig {
public:
    virtual ~IConfig() = default;
    virtual int Count() const = 0;
    // The record at `idx`; std::out_of_range outside the list (callers fall back to 0).
    virtual const T& GetItem(int idx) const = 0;
    virtual const std::vector<T>& All() const = 0;

    typename std::vector<T>::const_iterator begin() const { return All().begin(); }
    typename std::vector<T>::const_iterator end() const { return All().end(); }
};

} // namespace ConfigManager
