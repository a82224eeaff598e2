/*
 * Turns "key = value" text into a map of strings and reads typed values out of it. Parse checks
 * only the shape of a line and whether its key is known; a value is converted each time a getter
 * asks for it, so a bad number is logged then and not at loading. Neither kind of mistake stops
 * the caller: a bad line is skipped and an unreadable value gives way to the caller's default.
 * Shipped loads one shared instance on first use.
 */
#include "platform/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// Dropping '\r' is what lets files with Windows line ends parse; '\n' isn't listed because Parse
// has already split on it.
std::string_view Trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsKeyCharacter(char c) {
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // holds for bytes above 127 where it is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Number readers take "-5" but not "+5"; an explicit plus sign is still a fine way to write it.
std::string_view WithoutPlusSign(std::string_view text) {
    // The sign goes only before a digit or a point: "+5" becomes "5" and "+.5" becomes ".5", while
    // "+-5" stays whole and is then refused by the number reader.
    if (text.size() > 1 && text[0] == '+' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.')) {
        text.remove_prefix(1);
    }
    return text;
}

void LogBadValue(std::string_view key, std::string_view kind, std::string_view value) {
    Log::Error(Settings::TAG, Logging::Format("Can't read setting '{0}' as {1}: '{2}'", key, kind, value));
}

} // namespace

bool Settings::IsKnownKey(std::string_view key) {
    // The strict size comparison means the bare prefix, with no event name after it, doesn't pass
    // this test.
    if (key.size() > ATTRIBUTION_EVENT_TOKEN_PREFIX.size() && key.starts_with(ATTRIBUTION_EVENT_TOKEN_PREFIX)) {
        return true;
    }
    return std::find(KEYS.begin(), KEYS.end(), key) != KEYS.end() || key.starts_with(AD_NETWORK_PREFIX);
}

Settings Settings::Parse(std::string_view text, std::string_view source) {
    Settings settings;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3); // a byte-order mark left by an editor
    }
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t lineEnd = text.find('\n');
        // On a last line without '\n', lineEnd is npos and substr takes all that is left; the next
        // statement then empties the text and ends the loop.
        const std::string_view line = Trim(text.substr(0, lineEnd));
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // It only logs, so each use needs its own continue.
        const auto skip = [&](std::string_view reason) {
            Log::Error(TAG, Logging::Format("Can't use line {0} of {1}: {2}", lineNumber, source, reason));
        };
        // Only the first '=' divides the line: "a=b=c" gives key "a" and value "b=c". A '#' counts
        // as a comment only at the start of a line, so "a = 5 # x" keeps "5 # x" as its value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            skip("no '=' in it");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        if (key.empty()) {
            skip("no key before '='");
            continue;
        }
        if (!std::all_of(key.begin(), key.end(), IsKeyCharacter)) {
            skip(Logging::Format("'{0}' is not a key", key));
            continue;
        }
        if (!IsKnownKey(key)) {
            skip(Logging::Format("unknown setting '{0}'", key));
            continue;
        }
        // Quotes keep blanks at the ends of a value, since trimming came before. The size check
        // stops a lone '"' from serving as both quotes; "" gives an empty value, and nothing
        // inside is unescaped.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (settings.values_.contains(key)) {
            Log::Debug(TAG, "Setting '{0}' given again on line {1} of {2}; the later value counts", key, lineNumber,
                       source);
        }
        settings.values_.insert_or_assign(std::string(key), std::string(value));
    }
    return settings;
}

// Empty only when the file can't be read; a file with bad lines still yields settings from the
// good ones.
std::optional<Settings> Settings::Load(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileSystem::ReadText(file);
    if (!text) {
        Log::Error(TAG, Logging::Format("Can't load the settings from '{0}'", file.string()));
        return std::nullopt;
    }
    return Parse(*text, file.string());
}

std::filesystem::path Settings::ShippedFile() {
    const char* named = std::getenv(std::string(FILE_VARIABLE).c_str());
    // A variable that is set but empty counts as unset.
    if (named && *named) return named;
    return Paths::ContentPath(FILE_NAME);
}

const Settings& Settings::Shipped() {
    // Loaded once, on the first call, and initialised safely when threads race for it. A failed
    // load leaves empty settings for the rest of the process, so getters then answer with their
    // defaults.
    static const Settings shipped = Load(ShippedFile()).value_or(Settings());
    return shipped;
}

// The pointer leads into values_ and is good only while that entry stays there.
const std::string* Settings::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Settings::Has(std::string_view key) const { return Find(key) != nullptr; }

// A key present with an empty value returns the empty string, not the default.
std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = Find(key);
    return value ? *value : std::string(defaultValue);
}

int Settings::GetInt(std::string_view key, int defaultValue) const {
    const std::string* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    int number = 0;
    const std::string_view text = WithoutPlusSign(*value);
    const char* end = text.data() + text.size();
    const char* begin = text.data();
    const auto result = std::from_chars(begin, end, number);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "12px" and "12.5"; a number too large for int is reported through ec.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        LogBadValue(key, "a whole number", *value);
        return defaultValue;
    }
    return number;
}

float Settings::GetFloat(std::string_view key, float defaultValue) const {
    const std::string* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    float number = 0.0f;
    const std::string_view text = WithoutPlusSign(*value);
    const char* end = text.data() + text.size();
    const char* begin = text.data();
    // The general format takes both "0.5" and "1e3", and from_chars ignores the locale, so the
    // decimal separator is a point everywhere.
    const auto result = std::from_chars(begin, end, number, std::chars_format::general);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        LogBadValue(key, "a number", *value);
        return defaultValue;
    }
    return number;
}

bool Settings::GetBool(std::string_view key, bool defaultValue) const {
    const std::string* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    for (std::string_view yes : {"true", "yes", "on", "1"}) {
        if (EqualsIgnoringCase(*value, yes)) {
            return true;
        }
    }
    for (std::string_view no : {"false", "no", "off", "0"}) {
        if (EqualsIgnoringCase(*value, no)) {
            return false;
        }
    }
    // Reached when the text matches neither list, an empty value included; "TRUE" and "Off" have
    // matched by now because case is ignored.
    LogBadValue(key, "true or false", *value);
    return defaultValue;
}

std::string Settings::AttributionEventToken(std::string_view eventName) const {
    // Built from the same prefix that IsKnownKey lets through, so a token line for a new event
    // needs no change to KEYS.
    std::string key(ATTRIBUTION_EVENT_TOKEN_PREFIX);
    key.append(eventName);
    return GetString(key);
}

} // namespace platform
