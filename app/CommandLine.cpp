/*
 * Fills a CommandLine from argv in one pass from left to right, starting from the struct's
 * defaults and overwriting a field when its option appears. Options with a value pull the next
 * word through a shared helper, and numbers must then use up that whole word. --pref splits its
 * word into key, type letter and value before checking the value against the type. The first bad
 * argument ends the parse with no result. `error` has meaning only then, since --pref fills it
 * before its checks.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace app {
namespace {

// Succeeds only when the entire text is one number: "12" passes, "12x" and an empty text fail.
// `out` may already be overwritten when this returns false, so callers must drop the value then.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        const std::string copy(text);
        out = static_cast<T>(std::strtod(copy.c_str(), &end));
        return !copy.empty() && end == copy.c_str() + copy.size();
    } else {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // from_chars reports no error for "12x": it reads 12 and stops at the x, so the end
        // pointer has to be compared as well.
        return ec == std::errc() && ptr == text.data() + text.size();
    }
}

// A float as typed, or nothing when a float can't hold it: out of range, or so small that it
// would be stored as 0 or with lost digits.
[[nodiscard]] std::optional<float> ParseFloatPref(const std::string& text) {
    // strtod sets errno on a range error but doesn't clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // ERANGE: beyond even a double, either way.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return {};
    const double size = std::fabs(value);
    // Both limits are checked as a double, before the cast: 1e39 fits a double but not a float.
    // Below, zero passes, while 1e-40 is refused as smaller than the smallest normal float.
    if (size > std::numeric_limits<float>::max()) return {};
    if (size != 0.0 && size < std::numeric_limits<float>::min()) return {};
    return static_cast<float>(value);
}

// KEY=i:N, KEY=f:X, KEY=s:TEXT; false with `error` set when it isn't one of them.
[[nodiscard]] bool ParsePref(std::string_view text, PrefOverride& out, std::string& error) {
    error = "--pref needs KEY=i:N, KEY=f:X or KEY=s:TEXT";
    const auto eq = text.find('=');
    // For "speed=i:5" eq is 5, so the type letter is at 6, the colon at 7 and the value starts at
    // 8. The size check keeps eq + 2 inside the text and still admits an empty value, as in
    // "name=s:".
    if (eq == std::string_view::npos || eq == 0 || text.size() < eq + 3 || text[eq + 2] != ':') return false;
    out.key = std::string(text.substr(0, eq));
    out.type = text[eq + 1];
    out.value = std::string(text.substr(eq + 3));
    if (out.type == 'i') {
        error = "--pref " + out.key + "=i:N needs a whole number from " +
                std::to_string(std::numeric_limits<int>::min()) + " to " +
                std::to_string(std::numeric_limits<int>::max());
        return ParseNumber(out.value, out.intValue);
    }
    if (out.type == 'f') {
        error = "--pref " + out.key + "=f:X needs a finite number a float holds: 0, or from 1.2e-38 to 3.4e38 either side of it";
        const std::optional<float> value = ParseFloatPref(out.value);
        if (value) out.floatValue = *value;
        return value.has_value();
    }
    // Text needs no conversion. Any other letter fails with the general message set at the top.
    return out.type == 's';
}

} // namespace

const char* Usage() {
    return "usage: plexa [--headless] [--level ID] [--autoplay] [--dt SECONDS] [--input FILE]\n"
           "             [--trace FILE] [--record FILE] [--frames N] [--pref KEY=i:N|KEY=f:X|KEY=s:TEXT]...\n"
           "             [--content-dir DIR] [--data-dir DIR] [--songs-dir DIR] [--log console] [--seed N] [--smoke]\n"
           "             [--window] [--size WxH] [--screenshot FILE --at-frame N] [--frame-time] [--no-frame-limit] [--reward-at-frame N]\n";
}

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i on to the next word, so the loop doesn't read that word as an option. It is
        // taken whatever it looks like, even with leading dashes.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = "missing value after " + std::string(arg);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") cl.headless = true;
        else if (arg == "--smoke") cl.smoke = true;
        else if (arg == "--autoplay") cl.autoplay = true;
        else if (arg == "--help" || arg == "-h") cl.help = true;
        else if (arg == "--content-dir") {
            if (!value(v)) return {};
            cl.contentDir = v;
        } else if (arg == "--data-dir") {
            if (!value(v)) return {};
            cl.dataDir = v;
        } else if (arg == "--songs-dir") {
            if (!value(v)) return {};
            cl.songsDir = v;
        }
#ifndef NDEBUG
#endif
        else if (arg == "--log") {
            if (!value(v)) return {};
            cl.log = v;
        } else if (arg == "--input") {
            if (!value(v)) return {};
            cl.inputFile = v;
        } else if (arg == "--trace") {
            if (!value(v)) return {};
            cl.traceFile = v;
        } else if (arg == "--record") {
            if (!value(v)) return {};
            cl.recordFile = v;
        } else if (arg == "--screenshot") {
            if (!value(v)) return {};
            cl.screenshot = v;
        } else if (arg == "--window") cl.window = true;
        else if (arg == "--frame-time") cl.showFrameTime = true;
        else if (arg == "--no-frame-limit") cl.unlimitedFrames = true;
        else if (arg == "--reward-at-frame") {
            if (!value(v) || !ParseNumber(v, cl.rewardAtFrame) || cl.rewardAtFrame < 1) {
                // Also replaces the "missing value" message when no word follows the option.
                error = "--reward-at-frame needs a frame number from 1";
                return {};
            }
        } else if (arg == "--at-frame") {
            if (!value(v) || !ParseNumber(v, cl.atFrame) || cl.atFrame < 1) {
                error = "--at-frame needs a frame number from 1";
                return {};
            }
        } else if (arg == "--level") {
            // Parsed into a local first because cl.level is an optional, and its being set is what
            // sends a run straight into a level.
            int level = 0;
            if (!value(v) || !ParseNumber(v, level)) {
                error = "--level needs a whole number";
                return {};
            }
            cl.level = level;
        } else if (arg == "--dt") {
            // Written as !(dt > 0) so that NaN, which strtod accepts, is rejected too. Exactly 1
            // is allowed.
            if (!value(v) || !ParseNumber(v, cl.dt) || !(cl.dt > 0.0f) || cl.dt > 1.0f) {
                error = "--dt needs seconds between 0 and 1";
                return {};
            }
            cl.dtGiven = true;
        } else if (arg == "--size") {
            // A missing value is treated like a missing x. For "540x960" x is 3, giving 540 and
            // 960; "540x960x2" fails because "960x2" isn't a whole number.
            const std::size_t x = value(v) ? v.find('x') : std::string_view::npos;
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), cl.windowWidth) ||
                !ParseNumber(v.substr(x + 1), cl.windowHeight) || cl.windowWidth < 64 || cl.windowHeight < 64 ||
                cl.windowWidth > 8192 || cl.windowHeight > 8192) {
                error = "--size needs WIDTHxHEIGHT in pixels, 64 to 8192";
                return {};
            }
        } else if (arg == "--frames") {
            if (!value(v) || !ParseNumber(v, cl.frames) || cl.frames < 0) {
                error = "--frames needs a count";
                return {};
            }
        } else if (arg == "--seed") {
            if (!value(v) || !ParseNumber(v, cl.seed)) {
                error = "--seed needs a number";
                return {};
            }
        } else if (arg == "--pref") {
            PrefOverride pref;
            if (!value(v)) return {};
            if (!ParsePref(v, pref, error)) return {};
            cl.prefs.push_back(std::move(pref));
        } else {
            error = "unknown argument " + std::string(arg);
            return {};
        }
    }
    return cl;
}

} // namespace app
