#include "widgets/GemsText.h"

namespace UI {

std::string GemsText(std::int64_t count) {
    if (count == 0) return "0";
    const bool negative = count < 0;
    const auto magnitude = static_cast<std::uint64_t>(count);
    std::string digits = std::to_string(negative ? 0 - magnitude : magnitude);
    // Only two blanks in the format: the first one keeps every digit beyond the ninth.
    for (std::size_t blanks = 1; blanks <= 2 && digits.size() > blanks * 3 + (blanks - 1); ++blanks)
        digits.insert(digits.size() - blanks * 3 - (blanks - 1), 1, ' ');
    return negative ? "-" + digits : digits;
}

} // namespace UI
