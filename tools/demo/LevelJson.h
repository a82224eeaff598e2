#pragma once
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

// {"notes": [...]}-style list and a whole level entry, as the catalogues write them.
std::string NotesJson(const std::vector<DemoNote>& notes);
std::string LevelEntryJson(const DemoLevel& level);

} // namespace demo
