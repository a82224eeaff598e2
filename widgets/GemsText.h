#pragma once
// How a gems amount reads on every counter, label and price.
#include <cstdint>
#include <string>

namespace UI {

// 1234567 is "1 234 567": blanks before the last three and six digits, digits beyond the
// ninth stay in the leftmost group, the separator is a plain blank in every locale.
std::string GemsText(std::int64_t count);

} // namespace UI
