#pragma once
// What the game hands the analytics services with an event: named values kept in the order
// they were added. A value is text, a 32-bit integer, a boolean, or null (nothing given).
//
// Plain values, safe to copy between threads; nothing here is shared.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::analytics {

using Value = std::variant<std::monostate, bool, int, std::string>;

struct Entry {
    std::string name;
    Value value;
    bool operator==(const Entry&) const = default;
};

// Names are unique: adding a name that is already there keeps the first value and says so in
// the log, so one careless caller never drops a whole event.
class Dictionary {
public:
    static constexpr std::string_view TAG = "Dictionary";

    // False (logged) when `name` is already present.
    bool Add(std::string name, Value value);

    const Value* Find(std::string_view name) const;
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const Dictionary&) const = default;

private:
    std::vector<Entry> entries_;
};

inline bool IsNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// The text form services get: integers in plain decimal, booleans "True" / "False", text as it
// is; a null value has none.
[[nodiscard]] std::optional<std::string> TextOf(const Value& value);

} // namespace platform::analytics
