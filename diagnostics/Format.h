#pragma once
// Composite formatting for log lines, preference keys and file names: "LEVEL_SCORE_{0}" with
// 12 gives "LEVEL_SCORE_12".
//
// Placeholders: "{index}", "{index,width}" (right-aligned in `width` columns, left-aligned when
// negative) and "{index:format}" / "{index,width:format}". "{{" and "}}" stand for one brace.
// Text forms of the arguments:
//   integers      plain decimal ("-7", "42")
//   float/double  the shortest text that reads back as the same value ("0.3", "5", "1E+15",
//                 "1E-05"); float keeps float precision, so 0.3f gives "0.3"
//   bool          "True" / "False"
//   char          the character
//   text          as is (std::string, std::string_view, const char*; a null const char* is
//                 empty)
//   enums         their underlying number
//   other types   whatever a free function `AppendText(std::string&, const T&)` found next to
//                 the type appends
// Formats understood: for numbers "F<n>" (n decimals, 2 when n is absent) and patterns of '0',
// '#' and one '.' ("0.0", "0.", "#.##", "000"); for integers also "D<n>" (at least n digits).
// Any other format gives the plain text form.
//
// Templates are written by the game, so a mistake in one must never take the game down: a
// placeholder whose index has no argument, and any brace that does not open a well-formed
// placeholder, are copied to the output unchanged. Nothing here throws except on memory
// exhaustion.
//
// Cost: no allocation beyond growing the output string; numbers are converted on the stack.
// Thread-safe (no shared state).
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Logging {

class FormatArg;

template <class T>
concept HasAppendText = requires(std::string& out, const T& value) { AppendText(out, value); };

// One argument of a composite format, seen through its text form. Holds references: it must
// not outlive the value it was made from (it lives for one Format call).
class FormatArg {
public:
    FormatArg(bool value) : kind_(Kind::Bool), b_(value) {}
    FormatArg(char value) : kind_(Kind::Char), c_(value) {}
    FormatArg(float value) : kind_(Kind::Float), f_(value) {}
    FormatArg(double value) : kind_(Kind::Double), d_(value) {}
    FormatArg(long double value) : kind_(Kind::Double), d_(static_cast<double>(value)) {}
    FormatArg(const char* value) : kind_(Kind::Text), s_(value ? std::string_view(value) : std::string_view()) {}
    FormatArg(std::string_view value) : kind_(Kind::Text), s_(value) {}
    FormatArg(const std::string& value) : kind_(Kind::Text), s_(value) {}

    template <class T>
    requires(std::integral<T>&& std::is_signed_v<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
        FormatArg(T value) : kind_(Kind::Signed), i_(value) {}

    template <class T>
    requires(std::integral<T>&& std::is_unsigned_v<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
        FormatArg(T value) : kind_(Kind::Unsigned), u_(value) {}

    template <class T>
    requires(std::is_enum_v<T> && !HasAppendText<T>)
        FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}

    template <class T>
    requires(HasAppendText<T>)
        FormatArg(const T& value)
        : kind_(Kind::Custom),
          custom_{&value, [](std::string& out, const void* object) { AppendText(out, *static_cast<const T*>(object)); }} {}

    // Appends the text form of the argument, shaped by `format` (may be empty).
    void AppendTo(std::string& out, std::string_view format) const;

private:
    enum class Kind : std::uint8_t {
        Signed,
        Unsigned,
        Float,
        Double,
        Bool,
        Char,
        Text,
        Custom
    };
    struct Custom {
        const void* object;
        void (*append)(std::string&, const void*);
    };

    Kind kind_;
    union {
        long long i_;
        unsigned long long u_;
        float f_;
        double d_;
        bool b_;
        char c_;
        std::string_view s_;
        Custom custom_;
    };
};

// Appends `tmpl` with its placeholders replaced to `out`.
void FormatTo(std::string& out, std::string_view tmpl, std::span<const FormatArg> args);

template <class... Args>
void FormatTo(std::string& out, std::string_view tmpl, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        FormatTo(out, tmpl, std::span<const FormatArg>());
    } else {
        const FormatArg packed[] = {FormatArg(args)...};
        FormatTo(out, tmpl, std::span<const FormatArg>(packed));
    }
}

template <class... Args>
std::string Format(std::string_view tmpl, const Args&... args) {
    std::string out;
    FormatTo(out, tmpl, args...);
    return out;
}

// The text form of a single value, as a placeholder would show it.
template <class T>
std::string ToText(const T& value) {
    std::string out;
    FormatArg(value).AppendTo(out, {});
    return out;
}

} // namespace Logging
