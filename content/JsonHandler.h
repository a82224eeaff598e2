#pragma once
// The one owner of the level catalogue (the presets) and of where each level's song and
// cover live.
//
// Lifecycle: the instance exists from the first GetInstance() to the end of the process. The
// catalogue in use is empty until the first GetData(), which reads the cached copy, or the
// packaged "Preset/Preset.json" when the cache is missing or unreadable, under a lock on the
// instance; a server copy may replace it at any time (SetData). Screens keep what they were
// given: the records they hold stay alive and unchanged after a replacement.
//
// Server refresh: LoadDataFromServer asks the CDN for a newer catalogue with the cached
// copy's entity tag. A new copy is read where the request received it, on the refresh worker
// (one thread for the run, whose reader stays warm; the routine waits for it frame by frame),
// written over the cache through a temporary file, and only then is its tag
// stored; it becomes the catalogue in use and ConfigChangedEvent is raised. An unchanged
// catalogue (304) costs one request without a body and reports false.
//
// Threads: main thread. Reading a copy inside the Android package, and Load(name, callback)
// when the song is missing, block the caller until the file has arrived.
//
// Failures: a copy that can't be read or parsed, or a song that can't be fetched or decoded,
// is logged with a "Can't ..." line and gives nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Records.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "platform/audio/AudioClip.h"

// Completion of a download: true when the file is now on the device.
using DownloadActionComplete = std::function<void(bool success)>;
// Hears the catalogue that a server copy has just made the one in use.
using ConfigChangedEventHandler = std::function<void(const std::shared_ptr<const Levels>& NewData)>;

class JsonHandler {
public:
    static constexpr const char* TAG = "JsonHandler";
    // Version of the catalogue format: part of the cache file's name and of its entity-tag key.
    static constexpr int CONFIG_VERSION = 1;

    static JsonHandler& GetInstance();

    // The catalogue in use, read on the first call; nothing when neither copy could be read.
    std::shared_ptr<const Levels> GetData();
    // The level with `levelId` (one of the player's charted songs first), else the catalogue's
    // first level; nothing only when there is no catalogue or it has no levels. The level keeps
    // its catalogue alive.
    std::shared_ptr<const LevelData> GetLevel(int levelId);
    // Makes `data` the catalogue in use (a server copy) and returns it as held.
    std::shared_ptr<const Levels> SetData(Levels data);
    // ---- the server refresh ----
    // The routine the caller runs on its component: after `timeOutSec` (when above 0) it
    // revalidates the cached catalogue with the server; `callback` (may be empty) hears true
    // only when a new catalogue was taken in.
    engine::Routine LoadDataFromServer(float timeOutSec = 0, DownloadActionComplete callback = {});
    // Queues the song validation of every level, in order, at priority Hight.
    static void CheckLevels(const std::shared_ptr<const Levels>& levels);
    static void CheckLevels(const std::vector<LevelData>& levels);
    // The preference key of the cached copy's entity tag, "CONFIG_ETAG_V1".
    static std::string GetEtag();
    // Address of the server copy of the catalogue.
    static std::string serverConfig();
    // Raised with the new catalogue when a server copy has been taken in.
    static engine::Event<const std::shared_ptr<const Levels>&> ConfigChangedEvent;
    static engine::SubscriptionId SubscribeConfigChanged(ConfigChangedEventHandler handler);
    static bool UnsubscribeConfigChanged(engine::SubscriptionId id);

    // A server copy being read into its records on the refresh worker. Shared with the worker,
    // so that a routine stopped while it waits (its screen went away) leaves it nothing dangling.
    struct ServerCopyRead {
        std::shared_ptr<const std::vector<std::uint8_t>> body; // as downloaded
        std::optional<Levels> levels; // nothing when it did not read: `reason` says why
        std::string reason;
        std::atomic<bool> done{false}; // set, and notified, once `levels` and `reason` are final

        std::string_view document() const; // the body without its byte-order mark
    };
    // Queues the reading of `body` on the refresh worker and returns at once. The worker is one
    // thread for the whole run and reads with the same reader every time.
    static std::shared_ptr<ServerCopyRead> ReadServerCopy(std::shared_ptr<const std::vector<std::uint8_t>> body);

    // Forgets the catalogue in use, so that the next GetData() reads the copies again. Tests.
    void Reset();

    // ---- the player's own songs (the songs folder) ----
    // A level charted from a song in the songs folder has OWN_SONG_PREFIX + the file's name as
    // its `source`: its song is that file and nothing else, never fetched from the server.
    static constexpr std::string_view OWN_SONG_PREFIX = "mysongs:";
    // The charted songs' levels, found by GetLevel under their own ids before the catalogue's.
    void SetOwnLevels(std::shared_ptr<const Levels> levels);
    std::shared_ptr<const Levels> GetOwnLevels();
    static void SetOwnSongsFolder(std::string folder);
    static std::string ownSongsFolder();
    static bool IsOwnSong(std::string_view name);
    // The file of an own song: a plain file name, inside the songs folder once every link is
    // followed. Nothing otherwise; `reason` then says why.
    [[nodiscard]] static std::optional<std::string> OwnSongPath(std::string_view name, std::string* reason = nullptr);

    // ---- where things are ----
    static std::string internalConfig(); // the packaged catalogue
    static std::string cachedConfig(); // the cached catalogue, "presets_v1.json"
    static std::string cacheAudioPath(); // the song cache
    static std::string cacheCoverPath(); // the cover cache
    static std::string assetAudioPath(); // the packaged songs
    static std::string assetCoverPath(); // the packaged covers
    static std::string serverSoundFile(); // the song address, "{0}" being the song's base name

    // ---- songs; `name` is a level's `source` ----
    // The song's file name: `name` itself when it already ends in ".ogg" or ".opus" (as real
    // catalogues write it), else `name` + ".ogg".
    static std::string SongFileName(std::string_view name);
    // The song's address on the CDN, under the tracks folder with its file name.
    static std::string SongAddress(std::string_view name);
    // The first of `dirs` that holds the song's file (SongFileName), as a full path; an own
    // song's file in the songs folder, whatever `dirs` says.
    [[nodiscard]] static std::optional<std::string> FindPath(std::string_view name, const std::vector<std::string>& dirs);
    // The song is packaged or cached.
    static bool FileExist(std::string_view name);
    // A playable clip of the song, fetched first (copied out of the package on Android, else
    // downloaded) when it is not on the device. Blocks until done. `callback` (may be empty)
    // hears how a fetch went; it is not called when the song was already there.
    static std::shared_ptr<platform::AudioClip> Load(const std::string& name, DownloadActionComplete callback);
    // The song from the device without any request: the cached copy, else the packaged one. A
    // cached copy that does not decode is moved aside (name + ".bad", so that the next fetch
    // replaces it) and the packaged copy is used meanwhile. Nothing when neither decodes;
    // `reason` then says why.
    static std::shared_ptr<platform::AudioClip> LoadLocal(const std::string& name, std::string* reason = nullptr);
    // Decodes the song file at `trackPath` (a path, or an address with "file:"); nothing for
    // an empty path or a file that is not a song.
    static std::shared_ptr<platform::AudioClip> Load(const std::string& trackPath);
    // Fetches the song into the song cache; `callback` hears whether it is there afterwards.
    static engine::Routine LoadSoundClip(std::string name, DownloadActionComplete callback);
    // GETs `serverPath` into `outPath`. The file is replaced only by a whole, successful body.
    static engine::Routine LoadSoundFile(std::string serverPath, std::string outPath, DownloadActionComplete onComplete);
    // Runs `routine` to its end at once on this thread (see engine::RunSync).
    static void RunSync(engine::Routine routine);

private:
    JsonHandler() = default;
    std::shared_ptr<const Levels> LoadConfig(const std::string& path);

    static JsonHandler _Instance;

    std::mutex lock_;
    std::shared_ptr<const Levels> levelData;
    std::shared_ptr<const Levels> ownLevels;
};
