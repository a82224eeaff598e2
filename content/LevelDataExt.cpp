/*
 * Turns a level record into the file names, device paths and server addresses of its song, archive
 * and cover, and tells from saved preferences whether the level is open. Names come first: a
 * refused one becomes nothing, and the path builders pass that on instead of joining a folder to
 * it. The lock state lives in preferences keyed by level id, so the record itself never changes.
 */
#include "content/LevelDataExt.h"

#include "ads/SessionSettings.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "content/Tools.h"
#include "engine/PlayerPrefs.h"
#include "diagnostics/Format.h"


namespace {

std::optional<std::string> SourceWith(const LevelData& level, std::string_view extension) {
    if (!Tools::CheckFileName(LevelDataExt::TAG, level.source)) return std::nullopt;
    return level.source + std::string(extension);
}

std::optional<std::string> In(const std::string& folder, const std::optional<std::string>& fileName) {
    if (!fileName) return std::nullopt;
    return ContentPaths::Join(folder, *fileName);
}

// The first of `candidates` that is a file on the device.
std::optional<std::string> FirstExisting(std::initializer_list<std::optional<std::string>> candidates) {
    for (const std::optional<std::string>& path : candidates) {
        // Empty candidates are skipped, and the caller's order decides which copy wins.
        if (path && Tools::FileExists(*path)) return path;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> LevelDataExt::GetSoundName(const LevelData& level) {
    if (!Tools::CheckFileName(TAG, level.source)) return std::nullopt;
    // A source "a" gives "a.ogg", while "a.opus" stays as it is.
    return JsonHandler::SongFileName(level.source);
}

std::optional<std::string> LevelDataExt::GetSoundAssetPath(const LevelData& level) {
    return In(JsonHandler::assetAudioPath(), GetSoundName(level));
}

std::optional<std::string> LevelDataExt::GetSoundCachePath(const LevelData& level) {
    return In(JsonHandler::cacheAudioPath(), GetSoundName(level));
}

std::optional<std::string> LevelDataExt::GetSoundServerPath(const LevelData& level) {
    // An own song is never fetched, so it has no address even when its name passes the check.
    if (!Tools::CheckFileName(TAG, level.source) || JsonHandler::IsOwnSong(level.source)) return std::nullopt;
    return JsonHandler::SongAddress(level.source);
}

std::optional<std::string> LevelDataExt::GetSoundPath(const LevelData& level) {
    // Must come before the folder lookup: an own song is its file in the songs folder, never a
    // packaged or cached one.
    if (JsonHandler::IsOwnSong(level.source)) return JsonHandler::OwnSongPath(level.source);
    const std::optional<std::string> name = GetSoundName(level);
    if (!name) return std::nullopt;
    return FirstExisting({In(JsonHandler::assetAudioPath(), name), In(JsonHandler::cacheAudioPath(), name)});
}

// The extension is always appended, so "a.ogg" gives "a.ogg.zip", unlike the song name.
std::optional<std::string> LevelDataExt::GetZipName(const LevelData& level) { return SourceWith(level, ".zip"); }

std::optional<std::string> LevelDataExt::GetZipCachePath(const LevelData& level) {
    return In(JsonHandler::cacheAudioPath(), GetZipName(level));
}

std::optional<std::string> LevelDataExt::GetCoverName(const LevelData& level) { return Tools::GetFileName(level.cover); }

std::optional<std::string> LevelDataExt::GetCoverAssetPath(const LevelData& level) {
    return In(JsonHandler::assetCoverPath(), GetCoverName(level));
}

std::optional<std::string> LevelDataExt::GetCoverCachePath(const LevelData& level) {
    return In(JsonHandler::cacheCoverPath(), GetCoverName(level));
}

std::optional<std::string> LevelDataExt::GetCoverServerPath(const LevelData& level) {
    // The name only gates the result; the address is returned unchanged.
    if (!GetCoverName(level)) return std::nullopt;
    return level.cover;
}

std::optional<std::string> LevelDataExt::GetCoverPath(const LevelData& level) {
    const std::optional<std::string> name = GetCoverName(level);
    if (!name) return std::nullopt;
    return FirstExisting({In(JsonHandler::assetCoverPath(), name), In(JsonHandler::cacheCoverPath(), name)});
}

bool LevelDataExt::IsGems(const LevelData& level) { return level.gems > 0; }

// With ads switched off, a level with ads 2 and gems 0 counts as free in IsUnlocked.
bool LevelDataExt::IsAds(const LevelData& level) { return level.ads > 0 && SessionSettings::IsAdsEnabled(); }

bool LevelDataExt::IsUnlocked(const LevelData& level) {
    if (!IsGems(level) && !IsAds(level)) return true;
    if (engine::PlayerPrefs::GetInt(Logging::Format(Prefs::LEVEL_UNLOCKED_XI_I, level.id), 0) > 0) return true;
    // A saved score of 2 or more also opens the level without an unlock mark; 0, 1 or no score
    // does not.
    return engine::PlayerPrefs::GetInt(Logging::Format(Prefs::LEVEL_SCORE_XI_I, level.id), 0) > 1;
}

void LevelDataExt::Unlock(const LevelData& level) {
    MarkUnlocked(level);
    engine::PlayerPrefs::Save();
}

// Sets the mark without saving, so a caller can mark several levels and save once.
void LevelDataExt::MarkUnlocked(const LevelData& level) {
    engine::PlayerPrefs::SetInt(Logging::Format(Prefs::LEVEL_UNLOCKED_XI_I, level.id), 1);
}
