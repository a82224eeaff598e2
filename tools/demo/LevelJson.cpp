/*
 * Cuts single levels and note lists out of the catalogue writer's text, so the format is defined
 * in one place.
 */
#include "tools/demo/LevelJson.h"

#include "tools/demo/Catalogue.h"

namespace demo {

std::string NotesJson(const std::vector<DemoNote>& notes) {
    DemoLevel level;
    level.notes = notes;
    const std::string entry = LevelEntryJson(level);
    const auto at = entry.find("\"notes\"");
    // Ends at the entry's last ']', so the notes must stay its last array.
    return at == std::string::npos ? "[]" : entry.substr(entry.find('[', at), entry.rfind(']') - entry.find('[', at) + 1);
}

std::string LevelEntryJson(const DemoLevel& level) {
    const std::string catalogue = CatalogueJson({level});
    const auto open = catalogue.find('{', catalogue.find('['));
    const auto close = catalogue.rfind('}', catalogue.rfind(']'));
    return catalogue.substr(open, close - open + 1);
}

} // namespace demo
