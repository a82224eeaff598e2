/*
 * Builds JSON text by appending straight to a string, with no tree in between and no check for
 * repeated names. Each field method of JsonLine calls Key, which adds the comma and the name, and
 * then appends its value. Finish closes the object and gives the text away, so it has to be the
 * last call.
 */
#include "platform/analytics/JsonLine.h"

#include <cmath>

#include "diagnostics/Format.h"

namespace platform::analytics {

void AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The shortest form that reads back the same; exponents as JSON writes them.
    std::string text = Logging::ToText(value);
    for (char& c : text) {
        if (c == 'E') c = 'e';
    }
    out += text;
}

void AppendJsonValue(std::string& out, const Value& value) {
    struct Visitor {
        std::string& out;
        void operator()(std::monostate) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(int i) const { out += Logging::ToText(i); }
        void operator()(const std::string& s) const { AppendJsonString(out, s); }
    };
    // Compiles only while each alternative of Value has an overload it can call, so a new
    // alternative needs its own form here.
    std::visit(Visitor{out}, value);
}

std::string JsonObject(const Dictionary& dictionary) {
    std::string out = "{";
    for (const Entry& entry : dictionary) {
        // A length above 1 means a field already follows the opening brace; an empty dictionary
        // gives {}.
        if (out.size() > 1) out += ',';
        AppendJsonString(out, entry.name);
        out += ':';
        AppendJsonValue(out, entry.value);
    }
    out += '}';
    return out;
}

void JsonLine::Key(std::string_view name) {
    // After {"a":"b" a key n adds ,"n": and leaves the value to the caller, so each Key must be
    // followed by exactly one value.
    if (out_.size() > 1) out_ += ',';
    AppendJsonString(out_, name);
    out_ += ':';
}

JsonLine& JsonLine::Text(std::string_view name, std::string_view value) {
    Key(name);
    AppendJsonString(out_, value);
    return *this;
}

JsonLine& JsonLine::OptionalText(std::string_view name, const std::optional<std::string>& value) {
    return value ? Text(name, *value) : Null(name);
}

JsonLine& JsonLine::Int(std::string_view name, long long value) {
    Key(name);
    out_ += Logging::ToText(value);
    return *this;
}

JsonLine& JsonLine::Number(std::string_view name, double value) {
    Key(name);
    AppendJsonNumber(out_, value);
    return *this;
}

JsonLine& JsonLine::Null(std::string_view name) {
    Key(name);
    out_ += "null";
    return *this;
}

JsonLine& JsonLine::Raw(std::string_view name, std::string_view json) {
    Key(name);
    // Goes in unescaped and unchecked: `json` must be one complete value without line breaks, or
    // the whole line stops being valid.
    out_ += json;
    return *this;
}

std::string JsonLine::Finish() {
    out_ += '}';
    // Moves the text out, so the object can't be continued or finished a second time.
    return std::move(out_);
}

} // namespace platform::analytics
