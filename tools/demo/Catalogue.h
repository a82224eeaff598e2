#pragma once
// The packaged level catalogue: one object {"levels": [...]} with every level field and
// every note field under its exact key.
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

std::string CatalogueJson(const std::vector<DemoLevel>& levels);

} // namespace demo
