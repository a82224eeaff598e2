/*
 * Fills templates holding "{index,width:format}" placeholders with a list of arguments. FormatTo
 * copies the plain text and hands each well-formed placeholder that has an argument to
 * AppendPadded, which lets the argument append itself to the output and then pads what was added.
 * Numbers with a usable format are taken apart into digits and put together by AppendShaped;
 * without one they are written in their plain form. Mistakes in a template are not reported: a
 * malformed placeholder, or one without an argument, stays in the text as written.
 */
#include "diagnostics/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace Logging {
namespace {

// Largest index and width a placeholder may name; keeps a typo from asking for a huge pad.
constexpr std::size_t kMaxPlaceholderNumber = 99999;
// AppendReal's buffer for decimals has this size, so ParseNumberFormat cuts larger counts down to
// it: "F60" gives 40 decimals.
constexpr int kMaxDecimals = 40;

// The parts of one placeholder: "{0,-8:0.0}" has index 0, width -8 and format "0.0".
struct Placeholder {
    std::size_t index = 0;
    long width = 0; // negative: left-aligned
    // A view into the template, good only as long as the template's text is.
    std::string_view format;
};

// Reads digits from `pos` on and moves `pos` past them. Fails when there is no digit or the number
// gets too large; the limit is tested after each digit, so `value` can't overflow however long the
// run is.
bool ParseNumber(std::string_view text, std::size_t& pos, std::size_t& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::size_t>(text[pos] - '0');
        if (value > kMaxPlaceholderNumber) {
            return false;
        }
        ++pos;
    }
    return pos > start;
}

// `open` is the position of '{'. On success `end` is the position after the closing '}'.
bool ParsePlaceholder(std::string_view tmpl, std::size_t open, Placeholder& out, std::size_t& end) {
    std::size_t pos = open + 1;
    if (!ParseNumber(tmpl, pos, out.index)) {
        return false;
    }
    if (pos < tmpl.size() && tmpl[pos] == ',') {
        ++pos;
        bool left = false;
        if (pos < tmpl.size() && tmpl[pos] == '-') {
            left = true;
            ++pos;
        }
        std::size_t width = 0;
        if (!ParseNumber(tmpl, pos, width)) {
            return false;
        }
        out.width = left ? -static_cast<long>(width) : static_cast<long>(width);
    }
    if (pos < tmpl.size() && tmpl[pos] == ':') {
        ++pos;
        // An opening brace inside the format makes the placeholder malformed, so a forgotten '}'
        // doesn't swallow the next one: in "{0:0.0 {1}" the first part is printed as text and {1}
        // is still filled in.
        const std::size_t close = tmpl.find_first_of("{}", pos);
        if (close == std::string_view::npos || tmpl[close] != '}') {
            return false;
        }
        out.format = tmpl.substr(pos, close - pos);
        pos = close;
    }
    if (pos >= tmpl.size() || tmpl[pos] != '}') {
        return false;
    }
    end = pos + 1;
    return true;
}

// What a numeric format asks for; `valid` is false for an empty or unknown format.
struct NumberFormat {
    bool valid = false;
    bool integerOnly = false; // "D<n>"
    int minIntegerDigits = 1;
    int minDecimals = 0;
    int maxDecimals = 0;
};

// The count after an F or D, or `fallback` when none is given: "F" means two decimals, "D" one
// digit. More than two characters are refused, and so is a count with something left after it, as
// in "D1x".
bool ParseCount(std::string_view digits, int fallback, int& value) {
    if (digits.empty()) {
        value = fallback;
        return true;
    }
    if (digits.size() > 2) {
        return false;
    }
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

// Takes a letter with a count ("F2", "D3") or a pattern of digit marks ("0.0#"). For anything else
// `valid` stays false, and the callers write the number in its plain form.
NumberFormat ParseNumberFormat(std::string_view format) {
    NumberFormat shape;
    if (format.empty()) {
        return shape;
    }
    const char kind = format[0];
    if (kind == 'F' || kind == 'f' || kind == 'D' || kind == 'd') {
        int count = 0;
        const bool fixed = kind == 'F' || kind == 'f';
        if (!ParseCount(format.substr(1), fixed ? 2 : 1, count)) {
            return shape;
        }
        shape.valid = true;
        if (fixed) {
            shape.minDecimals = shape.maxDecimals = std::min(count, kMaxDecimals);
        } else {
            shape.integerOnly = true;
            shape.minIntegerDigits = count;
        }
        return shape;
    }
    // A pattern of '0' (a digit always shown), '#' (a digit shown when significant) and '.'.
    const std::size_t point = format.find('.');
    const std::string_view integerPart = format.substr(0, point);
    const std::string_view decimalPart = point == std::string_view::npos ? std::string_view() : format.substr(point + 1);
    const auto isDigitMark = [](char c) { return c == '0' || c == '#'; };
    if (!std::all_of(integerPart.begin(), integerPart.end(), isDigitMark) ||
        !std::all_of(decimalPart.begin(), decimalPart.end(), isDigitMark) ||
        (integerPart.empty() && decimalPart.empty())) {
        return shape;
    }
    shape.valid = true;
    // Zeros count wherever they stand: "0" and "#0" both ask for one digit, while "#" asks for
    // none, so that 0.5 with "#.0" shows as ".5".
    shape.minIntegerDigits = static_cast<int>(std::count(integerPart.begin(), integerPart.end(), '0'));
    shape.maxDecimals = std::min(static_cast<int>(decimalPart.size()), kMaxDecimals);
    const std::size_t lastZero = decimalPart.rfind('0');
    // Decimals up to the last '0' are always shown, those after it only when significant: "0.0#"
    // gives a minimum of 1 and a maximum of 2.
    shape.minDecimals = lastZero == std::string_view::npos ? 0 : std::min(static_cast<int>(lastZero) + 1, shape.maxDecimals);
    return shape;
}

// Writes sign, integer digits and decimals as `shape` wants them.
void AppendShaped(std::string& out, bool negative, std::string_view integerDigits, std::string_view decimals,
                  const NumberFormat& shape) {
    std::size_t keep = decimals.size();
    // Drops trailing zeros down to the minimum: with "0.0#" the decimals "50" become "5", and "00"
    // becomes "0".
    while (keep > static_cast<std::size_t>(shape.minDecimals) && decimals[keep - 1] == '0') {
        --keep;
    }
    decimals = decimals.substr(0, keep);
    if (integerDigits == "0" && shape.minIntegerDigits == 0) {
        integerDigits = {};
    }
    const auto isZero = [](char c) { return c == '0'; };
    // Tested on the digits to be shown, not on the value, so that -0.04 with "0.0" reads "0.0" and
    // not "-0.0".
    const bool allZero = std::all_of(integerDigits.begin(), integerDigits.end(), isZero) &&
                         std::all_of(decimals.begin(), decimals.end(), isZero);
    if (negative && !allZero) {
        out.push_back('-');
    }
    // The zeros follow the sign: -5 with "D3" is "-005".
    if (integerDigits.size() < static_cast<std::size_t>(shape.minIntegerDigits)) {
        out.append(static_cast<std::size_t>(shape.minIntegerDigits) - integerDigits.size(), '0');
    }
    out.append(integerDigits);
    if (!decimals.empty()) {
        out.push_back('.');
        out.append(decimals);
    }
}

template <class T>
void AppendInteger(std::string& out, T value, std::string_view format) {
    const NumberFormat shape = ParseNumberFormat(format);
    // Room for the 20 digits of the largest 64-bit value and for a sign.
    char buffer[24];
    if (!shape.valid) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
        return;
    }
    bool negative = false;
    unsigned long long magnitude = 0;
    if constexpr (std::is_signed_v<T>) {
        negative = value < 0;
        // Through unsigned arithmetic so that the most negative value has a magnitude too.
        magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    } else {
        magnitude = value;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    // An integer has no decimals of its own, only the zeros the format insists on: 5 is "5.00"
    // with "F2" and "5.0" with "0.0#".
    const std::string zeros(static_cast<std::size_t>(shape.minDecimals), '0');
    AppendShaped(out, negative, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), zeros, shape);
}

// The shortest text that reads back as `value`, laid out the way the game's texts have always
// shown numbers: plain digits for ordinary magnitudes, "1E+15" / "1E-05" beyond them.
template <class T>
void AppendShortest(std::string& out, T value) {
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "Infinity" : "-Infinity");
        return;
    }
    if (value == 0) {
        out.append(std::signbit(value) ? "-0" : "0");
        return;
    }
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same value. The
    // scientific layout, "1.2345e+03" for 1234.5, lets the digits and the exponent be picked
    // apart.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    char digits[40];
    std::size_t digitCount = 0;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') {
            digits[digitCount++] = text[i];
        }
    }
    int exponent = 0;
    const char* expStart = text.data() + e + 1;
    // from_chars accepts a '-' but not a '+'.
    if (*expStart == '+') {
        ++expStart;
    }
    std::from_chars(expStart, text.data() + text.size(), exponent);

    constexpr int kPrecision = std::is_same_v<T, float> ? 7 : 15;
    const int scale = exponent + 1; // digits before the decimal point
    if (negative) {
        out.push_back('-');
    }
    // Chooses the layout. The double 1e15 has scale 16, above 15, and takes the exponent form;
    // 0.0001 has scale -3 and stays plain, 0.00001 has -4 and doesn't. A longer digit string
    // raises the upper limit: the float 16777216 has 8 digits and scale 8, so it is written in
    // full.
    if (scale > std::max(static_cast<int>(digitCount), kPrecision) || scale < -3) {
        out.push_back(digits[0]);
        if (digitCount > 1) {
            out.push_back('.');
            out.append(digits + 1, digitCount - 1);
        }
        out.push_back('E');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            out.push_back('0');
        }
        char expDigits[8];
        const auto expResult = std::to_chars(expDigits, expDigits + sizeof expDigits, magnitude);
        out.append(expDigits, expResult.ptr);
        return;
    }
    // 0.0025 has the digits 25 and scale -2, so two zeros go between "0." and the digits.
    if (scale <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-scale), '0');
        out.append(digits, digitCount);
        return;
    }
    const std::size_t integerCount = static_cast<std::size_t>(scale);
    // A whole number: 1200 has the digits 12 and scale 4, so two zeros fill it up.
    if (digitCount <= integerCount) {
        out.append(digits, digitCount);
        out.append(integerCount - digitCount, '0');
        return;
    }
    // 1234.5 has scale 4, so the point goes after the fourth of its five digits.
    out.append(digits, integerCount);
    out.push_back('.');
    out.append(digits + integerCount, digitCount - integerCount);
}

// A number with a format: rounded to 15 significant digits (7 for float) first, then to the
// decimals the format asks for, halves away from zero, so that 0.25 shows as "0.3" with "0.0".
template <class T>
void AppendReal(std::string& out, T value, std::string_view format) {
    const NumberFormat shape = ParseNumberFormat(format);
    // A "D" format is ignored for a real number, which is not rounded: 2.5 with "D3" stays "2.5".
    // NaN and the infinities have no digits to shape.
    if (!shape.valid || shape.integerOnly || !std::isfinite(value)) {
        AppendShortest(out, value);
        return;
    }
    constexpr int kSignificant = std::is_same_v<T, float> ? 7 : 15;
    const bool negative = std::signbit(value);
    char text[48];
    // This first rounding takes away the binary error: the double 2.675 lies slightly below that
    // number, but becomes 2.67500000000000 here and so "2.68" with "0.00".
    const auto result =
        std::to_chars(text, text + sizeof text, negative ? -value : value, std::chars_format::scientific, kSignificant - 1);
    // digits[0] takes a carry out of the first digit; digits[1..] are the significant digits,
    // digits[1] standing for 10^exponent.
    char digits[static_cast<std::size_t>(kSignificant) + 1];
    digits[0] = '0';
    int count = 1;
    const char* cursor = text;
    for (; cursor < result.ptr && *cursor != 'e'; ++cursor) {
        if (*cursor != '.') {
            digits[count++] = *cursor;
        }
    }
    int exponent = 0;
    const char* expStart = cursor + 1;
    if (expStart < result.ptr && *expStart == '+') {
        ++expStart;
    }
    std::from_chars(expStart, result.ptr, exponent);

    const int decimals = shape.maxDecimals;
    // For 0.25 with "0.0" the exponent is -1, so `last` is 1, the digit 2; the 5 after it rounds
    // it up to 3.
    const int last = exponent + decimals + 1; // index of the last digit kept
    const auto digitAt = [&](int i) { return i >= 0 && i < count ? digits[i] : '0'; };
    // The first significant digit stands at least two places beyond the last decimal, so the value
    // rounds to zero: 0.004 with "0.0" has `last` -1.
    if (last < 0) {
        std::fill(digits, digits + count, '0');
    } else if (last + 1 < count && digits[last + 1] >= '5') {
        int i = last;
        // Carries through the nines and stops at digits[0] at the latest, since that is '0'. For
        // 9.96 with "0.0" the digits 0 9 9 become 1 0 0, read below as "10.0".
        while (digits[i] == '9') {
            digits[i--] = '0';
        }
        ++digits[i];
    }

    // A double goes up to 10^308, which makes 310 places with the one for the carry; places past
    // the significant digits are filled with zeros by digitAt.
    char integerDigits[static_cast<std::size_t>(kSignificant) + 320];
    int integerCount = 0;
    for (int i = 0; i <= exponent + 1; ++i) {
        integerDigits[integerCount++] = digitAt(i);
    }
    std::string_view integerPart(integerDigits, static_cast<std::size_t>(integerCount));
    // Removes the unused carry place, but leaves one digit.
    while (integerPart.size() > 1 && integerPart[0] == '0') {
        integerPart.remove_prefix(1);
    }
    // With an exponent below -1, as for 0.05, the loop above makes no pass.
    if (integerPart.empty()) {
        integerPart = "0";
    }
    char decimalDigits[kMaxDecimals];
    for (int k = 1; k <= decimals; ++k) {
        decimalDigits[k - 1] = digitAt(exponent + 1 + k);
    }
    AppendShaped(out, negative, integerPart, std::string_view(decimalDigits, static_cast<std::size_t>(decimals)), shape);
}

// Appends the argument first and pads afterwards, as its length is known only then. The width
// counts bytes, and a text that is longer is not cut.
void AppendPadded(std::string& out, const FormatArg& arg, const Placeholder& placeholder) {
    const std::size_t start = out.size();
    arg.AppendTo(out, placeholder.format);
    const std::size_t width = static_cast<std::size_t>(placeholder.width < 0 ? -placeholder.width : placeholder.width);
    const std::size_t written = out.size() - start;
    if (written >= width) {
        return;
    }
    if (placeholder.width < 0) {
        out.append(width - written, ' ');
    } else {
        // Right-aligned: the spaces go in at `start`, before the new text and after what `out`
        // already held.
        out.insert(start, width - written, ' ');
    }
}

} // namespace

// Only numbers look at `format`. The other kinds have one form each, though a width still works
// for them, since AppendPadded applies it.
void FormatArg::AppendTo(std::string& out, std::string_view format) const {
    switch (kind_) {
    case Kind::Signed:
        AppendInteger(out, i_, format);
        break;
    case Kind::Unsigned:
        AppendInteger(out, u_, format);
        break;
    case Kind::Float:
        AppendReal(out, f_, format);
        break;
    case Kind::Double:
        AppendReal(out, d_, format);
        break;
    case Kind::Bool:
        out.append(b_ ? "True" : "False");
        break;
    case Kind::Char:
        out.push_back(c_);
        break;
    case Kind::Text:
        out.append(s_);
        break;
    case Kind::Custom:
        custom_.append(out, custom_.object);
        break;
    }
}

void FormatTo(std::string& out, std::string_view tmpl, std::span<const FormatArg> args) {
    // Eight bytes for each argument is an estimate that saves reallocations; a longer result makes
    // the string grow as usual.
    out.reserve(out.size() + tmpl.size() + 8 * args.size());
    std::size_t pos = 0;
    while (pos < tmpl.size()) {
        const std::size_t brace = tmpl.find_first_of("{}", pos);
        if (brace == std::string_view::npos) {
            out.append(tmpl.substr(pos));
            return;
        }
        out.append(tmpl.substr(pos, brace - pos));
        const char c = tmpl[brace];
        // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" and not an
        // argument.
        if (brace + 1 < tmpl.size() && tmpl[brace + 1] == c) {
            out.push_back(c); // "{{" or "}}"
            pos = brace + 2;
            continue;
        }
        Placeholder placeholder;
        std::size_t end = 0;
        if (c == '{' && ParsePlaceholder(tmpl, brace, placeholder, end)) {
            if (placeholder.index < args.size()) {
                AppendPadded(out, args[placeholder.index], placeholder);
            } else {
                out.append(tmpl.substr(brace, end - brace));
            }
            pos = end;
            continue;
        }
        // A brace that starts nothing valid is copied alone, and the search goes on right after
        // it, so later placeholders are still found.
        out.push_back(c);
        pos = brace + 1;
    }
}

} // namespace Logging
