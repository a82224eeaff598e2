/*
 * Writes the demo's content to disk: two JSON catalogues at the root of the folder, and under
 * "server" a tree with a larger level catalogue, songs, covers, blade icons and blade models.
 * WriteServerContent builds the blade and level lists once and derives both the catalogues and the
 * media files from them, so that names and ids agree. It stops at the first failure and leaves the
 * files already written in place. A path is added to `written` only once its file has been
 * written.
 */
#include "tools/demo/ServerContent.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "tools/demo/BladeIcon.h"
#include "tools/demo/BladeModel.h"
#include "tools/demo/Catalogue.h"
#include "tools/demo/CoverArt.h"
#include "tools/demo/DemoContent.h"
#include "tools/demo/OggVorbisWriter.h"
#include "tools/demo/SongSynth.h"

namespace demo {
namespace {

// to_chars gives the shortest text that reads back as the same float, whatever the locale. A whole
// number gets ".0" so that it still looks like a real: 1.0f becomes "1", then "1.0".
std::string Real(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string* error) {
    std::error_code ec;
    // The result isn't looked at, since a folder that can't be made shows up as a failed write
    // below.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes the buffered text out before the check, or a full disk could go unnoticed until the
    // stream closes.
    out.flush();
    if (!out) {
        if (error) *error = "Can't write '" + path.string() + "': write failed";
        return false;
    }
    return true;
}

} // namespace

std::vector<DemoBlade> MakeDemoBlades(const std::string& host) {
    const std::string icons = host + "/shared/files/ashenvolt/icons/blade";
    std::vector<DemoBlade> blades = {
        {0, "steel_blade", "steel_blade", "Steel", 1, true, "", 0, 1.0f, 0, 0, 1.8f},
        {1, "ember_edge", "ember_edge", "Ember", 1, true, "", 10, 1.1f, 0, 200, 1.8f},
        {2, "frost_fang", "frost_fang", "Frost", 2, true, "", 15, 0.9f, 3, 0, 1.7f},
        {3, "void_saber", "void_saber", "Void", 1, true, "", 25, 1.2f, 0, 600, 1.9f},
        {4, "prism_cutter", "prism_cutter", "Prism", 1, false, "", 30, 1.0f, 5, 0, 1.8f}, // not offered yet
    };
    // The icon's number is the blade's id, so blade 0 gets ".../icons/blade0.png";
    // WriteServerContent takes the file name from this address again.
    for (DemoBlade& blade : blades) blade.icon = icons + std::to_string(blade.id) + ".png";
    return blades;
}

// Strings go in as they stand, so they must hold nothing that JSON needs escaped, such as a quote
// or a backslash.
std::string BladeCatalogueJson(const std::vector<DemoBlade>& blades) {
    std::string out = "{\n  \"info\": [";
    for (std::size_t i = 0; i < blades.size(); ++i) {
        const DemoBlade& b = blades[i];
        // The comma goes before every entry but the first, so none trails the last and an empty
        // list is still valid JSON.
        out += i ? ",\n    {" : "\n    {";
        out += "\"id\": " + std::to_string(b.id) + ", \"name\": \"" + b.name + "\", \"target\": \"" + b.target +
               "\", \"label\": \"" + b.label + "\", \"version\": " + std::to_string(b.version) +
               ", \"enabled\": " + (b.enabled ? "true" : "false") + ", \"icon\": \"" + b.icon +
               "\", \"bonus\": " + std::to_string(b.bonus) + ", \"scale\": " + Real(b.scale) +
               ", \"ads\": " + std::to_string(b.ads) + ", \"gems\": " + std::to_string(b.gems) +
               ", \"offset_y\": " + Real(b.offset_y) + "}";
    }
    return out + "\n  ]\n}\n";
}

bool WriteServerContent(const std::filesystem::path& contentFolder, std::string* error,
                        std::vector<std::filesystem::path>* written) {
    auto note = [&](const std::filesystem::path& path) {
        if (written) written->push_back(path);
    };
    const std::vector<DemoBlade> blades = MakeDemoBlades();
    const std::string bladeJson = BladeCatalogueJson(blades);
    std::vector<DemoLevel> levels = MakeDemoLevels();
    if (!WriteText(contentFolder / "bundles.json", bladeJson, error)) return false;
    note(contentFolder / "bundles.json");
    if (!WriteText(contentFolder / "levels.json", CatalogueJson(levels), error)) return false;
    note(contentFolder / "levels.json");

    const auto server = contentFolder / "server";
    const auto files = server / "shared" / "files" / "ashenvolt";
    // Added only after levels.json is written, so these levels appear in presets.json and get
    // songs and covers, but are absent from levels.json.
    for (const DemoLevel& extra : MakeServerOnlyLevels()) levels.push_back(extra);
    const auto presets = server / "ios" / "files" / "ashenvolt" / "DEV" / "v1" / "presets.json";
    // The file starts with a UTF-8 byte order mark, which whatever reads it has to accept or
    // strip.
    if (!WriteText(presets, "\xEF\xBB\xBF" + CatalogueJson(levels), error)) return false;
    note(presets);

    std::error_code ec;
    for (const auto& folder : {files / "tracks", files / "covers", files / "icons", files / "bundles" / "android" / "weapons"})
        std::filesystem::create_directories(folder, ec);
    for (const DemoLevel& level : levels) {
        const auto song = files / "tracks" / (level.source + ".ogg");
        OggVorbisSettings settings;
        settings.channels = 2;
        settings.frequency = kSongFrequency;
        settings.quality = 0.3f;
        // Fixed for each level, so a rerun gives the same bytes, and different for different ids:
        // level 3 gets 1003.
        settings.serial = 1000 + level.id;
        settings.tags = {{"TITLE", level.name}, {"ARTIST", level.author}, {"GENRE", level.genre}};
        // The writer's reason is caught here so that the message can name the song's path.
        std::string reason;
        if (!WriteOggVorbis(song.string(), SynthesizeSong(level), settings, &reason)) {
            if (error) *error = "Can't write '" + song.string() + "': " + reason;
            return false;
        }
        note(song);
        const auto cover = files / "covers" / CoverFileName(level.cover);
        if (!WriteCoverPng(cover.string(), level.id, error)) return false;
        note(cover);
    }
    // Blades that are not enabled get their icon and model too.
    for (const DemoBlade& blade : blades) {
        const auto icon = files / "icons" / CoverFileName(blade.icon);
        if (!WriteBladeIconPng(icon.string(), blade.id, error)) return false;
        note(icon);
        // The model is stored under the blade's bare name, without an extension.
        const auto model = files / "bundles" / "android" / "weapons" / blade.name;
        if (!WriteBladeGlb(model.string(), blade.id, blade.target, error)) return false;
        note(model);
    }
    return true;
}

} // namespace demo
