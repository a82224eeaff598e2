#pragma once
// Where a level's song and cover are, and whether the level is open.
//
// Each path operation gives nothing when the catalogue's `source` or the cover's file name
// is not a safe file name (Tools::IsSafeFileName): such a level has no song and no cover.
#include <optional>
#include <string>

#include "content/Records.h"

class LevelDataExt {
public:
    static constexpr const char* TAG = "LevelDataExt";

    [[nodiscard]] static std::optional<std::string> GetSoundName(const LevelData& level); // JsonHandler::SongFileName(source)
    [[nodiscard]] static std::optional<std::string> GetSoundAssetPath(const LevelData& level);
    [[nodiscard]] static std::optional<std::string> GetSoundCachePath(const LevelData& level);
    [[nodiscard]] static std::optional<std::string> GetSoundServerPath(const LevelData& level); // nothing for an own song
    // The packaged song if that file exists, else the cached one if it exists; an own song's
    // file in the songs folder.
    [[nodiscard]] static std::optional<std::string> GetSoundPath(const LevelData& level);
    [[nodiscard]] static std::optional<std::string> GetZipName(const LevelData& level); // source + ".zip"
    [[nodiscard]] static std::optional<std::string> GetZipCachePath(const LevelData& level);

    [[nodiscard]] static std::optional<std::string> GetCoverName(const LevelData& level); // file name of `cover`
    [[nodiscard]] static std::optional<std::string> GetCoverAssetPath(const LevelData& level);
    [[nodiscard]] static std::optional<std::string> GetCoverCachePath(const LevelData& level);
    [[nodiscard]] static std::optional<std::string> GetCoverServerPath(const LevelData& level); // `cover` itself
    // The packaged cover if that file exists, else the cached one if it exists.
    [[nodiscard]] static std::optional<std::string> GetCoverPath(const LevelData& level);

    // Priced in gems.
    static bool IsGems(const LevelData& level);
    // A rewarded advertisement can open it; only while ads are on for this session.
    static bool IsAds(const LevelData& level);
    // Free, unlocked ("LEVEL_UNLOCKED_{id}" > 0), or played to a best score above 1.
    static bool IsUnlocked(const LevelData& level);
    // Stores the unlock and saves the preference store.
    static void Unlock(const LevelData& level);
    // The unlock without the save: for a purchase that saves it with the payment.
    static void MarkUnlocked(const LevelData& level);

    LevelDataExt() = delete;
};
