#pragma once
// One JSON object on one line, built field by field in the order written:
//   JsonLine().Text("call", "log_event").Text("name", name).Finish()
// gives {"call":"log_event","name":"..."}. Text is escaped so that a line never breaks; a
// number that JSON can't hold (NaN, infinity) is written as null.
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/JsonString.h"
#include "platform/analytics/EventValues.h"

namespace platform::analytics {

class JsonLine {
public:
    JsonLine& Text(std::string_view name, std::string_view value);
    JsonLine& OptionalText(std::string_view name, const std::optional<std::string>& value); // null when absent
    JsonLine& Int(std::string_view name, long long value);
    JsonLine& Number(std::string_view name, double value);
    JsonLine& Null(std::string_view name);
    // A value already in JSON form (an object or array made with the helpers below).
    JsonLine& Raw(std::string_view name, std::string_view json);

    // The line, without a line break.
    std::string Finish();

private:
    void Key(std::string_view name);
    std::string out_ = "{";
};

using Logging::AppendJsonString;
void AppendJsonValue(std::string& out, const Value& value);
void AppendJsonNumber(std::string& out, double value);
// {"name":value,...} in the dictionary's order.
std::string JsonObject(const Dictionary& dictionary);

} // namespace platform::analytics
