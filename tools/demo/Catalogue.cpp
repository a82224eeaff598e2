/*
 * Writes the level list as indented JSON text by appending to one string, with levels and their
 * notes in the order given. Quote escapes the text fields and Real formats the one float, a note's
 * velocity; the other numbers are integers in plain decimal.
 */
#include "tools/demo/Catalogue.h"

#include <charconv>

#include "diagnostics/JsonString.h"

namespace demo {
namespace {

// The result includes the surrounding quotes, so callers add none.
std::string Quote(const std::string& text) {
    std::string out;
    Logging::AppendJsonString(out, text);
    return out;
}

// Shortest text that reads back as the same float, always with a decimal point.
std::string Real(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // 1 becomes "1.0", 0.5 stays as it is, and a text with an exponent such as "1e+20" is left
    // alone because ".0" after it would not be a number.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

} // namespace

std::string CatalogueJson(const std::vector<DemoLevel>& levels) {
    std::string out = "{\n  \"levels\": [";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const DemoLevel& l = levels[i];
        // The comma goes before each level but the first, so none trails the last one.
        out += i ? ",\n" : "\n";
        out += "    {\n";
        out += "      \"id\": " + std::to_string(l.id) + ",\n";
        out += "      \"name\": " + Quote(l.name) + ",\n";
        out += "      \"source\": " + Quote(l.source) + ",\n";
        out += "      \"cover\": " + Quote(l.cover) + ",\n";
        out += "      \"author\": " + Quote(l.author) + ",\n";
        out += "      \"ads\": " + std::to_string(l.ads) + ",\n";
        out += "      \"gems\": " + std::to_string(l.gems) + ",\n";
        out += "      \"complexity\": " + std::to_string(l.complexity) + ",\n";
        out += "      \"bpm\": " + std::to_string(l.bpm) + ",\n";
        out += "      \"orderBy\": " + std::to_string(l.orderBy) + ",\n";
        out += "      \"genre\": " + Quote(l.genre) + ",\n";
        out += "      \"notes\": [";
        for (std::size_t k = 0; k < l.notes.size(); ++k) {
            const DemoNote& n = l.notes[k];
            out += k ? ",\n" : "\n";
            out += "        {\"name\": " + Quote(n.name) + ", \"ticks\": " + std::to_string(n.ticks) +
                   ", \"durationTicks\": " + std::to_string(n.durationTicks) + ", \"velocity\": " + Real(n.velocity) +
                   ", \"midi\": " + std::to_string(n.midi) + "}";
        }
        // Without notes the brackets close on the same line, as "[]"; the level list below does
        // likewise.
        out += l.notes.empty() ? "]\n" : "\n      ]\n";
        out += "    }";
    }
    out += levels.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace demo
