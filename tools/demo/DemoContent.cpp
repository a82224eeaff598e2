/*
 * Builds the whole demo folder: it makes the three subfolders, generates the levels, writes song
 * and cover of each level on a thread of its own, and then writes the catalogue. The workers share
 * the level list read-only and report through one string per level, where empty means success. The
 * calling thread looks at those strings only after the workers have been joined.
 */
#include "tools/demo/DemoContent.h"

#include <exception>
#include <fstream>
#include <system_error>
#include <thread>

#include "tools/demo/Catalogue.h"
#include "tools/demo/CoverArt.h"
#include "tools/demo/DemoLevel.h"
#include "tools/demo/OggVorbisWriter.h"
#include "tools/demo/SongSynth.h"

namespace demo {
namespace {

std::string CantWrite(const std::filesystem::path& path, const std::string& reason) {
    return "Can't write '" + path.string() + "': " + reason;
}

bool Fail(std::string* error, const std::filesystem::path& path, const std::string& reason) {
    if (error) *error = CantWrite(path, reason);
    return false;
}

bool MakeFolder(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder already exists.
    if (ec) return Fail(error, folder, ec.message());
    return true;
}

// Song and cover of one level; an empty result when both were written.
std::string WriteLevelFiles(const DemoLevel& level, const std::filesystem::path& audioFolder,
                            const std::filesystem::path& coverFolder) {
    std::string reason;
    const auto song = audioFolder / (level.source + ".ogg");
    OggVorbisSettings settings;
    settings.channels = 2;
    settings.frequency = kSongFrequency;
    settings.quality = 0.3f;
    // A serial derived from the id differs between levels yet stays the same from run to run, as
    // the output bytes must.
    settings.serial = 1000 + level.id;
    settings.tags = {{"TITLE", level.name}, {"ARTIST", level.author}, {"GENRE", level.genre}};
    if (!WriteOggVorbis(song.string(), SynthesizeSong(level), settings, &reason)) return CantWrite(song, reason);
    const auto cover = coverFolder / CoverFileName(level.cover);
    if (!WriteCoverPng(cover.string(), level.id, &reason)) return CantWrite(cover, reason);
    return {};
}

} // namespace

std::string CoverFileName(const std::string& address) {
    std::string path = address.substr(0, address.find_first_of("?#"));
    // With a scheme present, the host is dropped first. An address that is only a host then gives
    // an empty name, not the host as a file name.
    if (const auto scheme = path.find("://"); scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const auto last = path.find_last_of('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}

bool WriteDemoContent(const std::filesystem::path& folder, std::string* error,
                      std::vector<std::filesystem::path>* written) {
    const auto presetFolder = folder / "Preset";
    const auto audioFolder = folder / "Audio";
    const auto coverFolder = folder / "Cover";
    for (const auto& f : {presetFolder, audioFolder, coverFolder})
        if (!MakeFolder(f, error)) return false;

    const std::vector<DemoLevel> levels = MakeDemoLevels();
    // One thread per song: each writes only its own files, so the bytes do not depend on
    // the order the threads finish in.
    std::vector<std::string> failures(levels.size());
    {
        // A jthread joins in its destructor, so the end of this block waits for all songs. i is
        // captured by value because the loop goes on changing it.
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < levels.size(); ++i)
            workers.emplace_back([&, i] {
                // An exception that left the thread's function would end the whole program, so it
                // becomes this level's failure text.
                try {
                    failures[i] = WriteLevelFiles(levels[i], audioFolder, coverFolder);
                } catch (const std::exception& e) {
                    failures[i] = CantWrite(audioFolder / (levels[i].source + ".ogg"), e.what());
                }
            });
    }
    // Going in level order makes the reported failure the lowest failing level, whichever thread
    // finished first.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (!failures[i].empty()) {
            if (error) *error = failures[i];
            return false;
        }
        if (written) {
            written->push_back(audioFolder / (levels[i].source + ".ogg"));
            written->push_back(coverFolder / CoverFileName(levels[i].cover));
        }
    }

    // The catalogue comes last, so a failed song or cover leaves an earlier catalogue as it was.
    const auto catalogue = presetFolder / "Preset.json";
    {
        std::ofstream out(catalogue, std::ios::binary | std::ios::trunc);
        out << CatalogueJson(levels);
        // Flushing first brings buffered write errors into the stream's state before it is tested.
        out.flush();
        if (!out) return Fail(error, catalogue, "write failed");
    }
    if (written) written->push_back(catalogue);
    return true;
}

} // namespace demo
