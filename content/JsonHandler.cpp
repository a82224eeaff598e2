/*
 * Supplies the game's level catalogue and its song files, and refreshes both from the server.
 * GetData loads the catalogue on first use, from the cached copy or else the packaged one, and
 * LoadDataFromServer fetches a newer one, has a reader thread parse it, writes it to the cache,
 * installs it with SetData and raises ConfigChangedEvent. Catalogues are shared as pointers to
 * const, so a caller keeps the list it holds while another takes its place; lock_ guards which one
 * is current. Songs are looked for in the cache and the package and downloaded into the cache when
 * missing, while the player's own songs come from one folder and are not downloaded.
 */
#include "content/JsonHandler.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "content/ContentIO.h"
#include "content/ContentPaths.h"
#include "content/RecordReader.h"
#include "content/Tools.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "diagnostics/Format.h"
#include "platform/FileAddress.h"
#include "platform/FileSystem.h"
#include "platform/ServiceThreads.h"
#include "platform/http/WebRequest.h"
#include "tasks/CustomTasks/ValidationTasks.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/DownloadFileTask.h"

JsonHandler JsonHandler::_Instance;
engine::Event<const std::shared_ptr<const Levels>&> JsonHandler::ConfigChangedEvent;

namespace {

// The callback is optional, and calling an empty std::function would throw.
void Report(const DownloadActionComplete& callback, bool success) {
    if (callback) callback(success);
}

// Blocks until `request` is done.
void WaitFor(const ContentRequest& request) {
    while (!request.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

JsonHandler& JsonHandler::GetInstance() { return _Instance; }

// ---- the catalogue ---------------------------------------------------------------------------

std::shared_ptr<const Levels> JsonHandler::GetData() {
    {
        // The usual case: the catalogue is there and the lock is held just long enough to copy the
        // pointer.
        std::lock_guard guard(lock_);
        if (levelData) return levelData;
    }
    Log::Debug(TAG, "Levels data is empty trying to load from config");
    std::lock_guard guard(lock_);
    // Looked at again because another thread may have loaded or set the catalogue between the two
    // locks. The load below runs with lock_ held, so callers that arrive meanwhile wait for its
    // result and don't read the files a second time.
    if (levelData) return levelData;
    Log::Debug(TAG, "Try to use cached config first");
    std::shared_ptr<const Levels> data = LoadConfig(cachedConfig());
    if (!data || data->levels.empty()) {
        Log::Debug(TAG, "Cached config not loaded, try to use internal");
        std::shared_ptr<const Levels> packaged = LoadConfig(internalConfig());
        // A cache without levels is no better than none; it is kept only when the package has none either.
        if (packaged || !data) data = std::move(packaged);
    }
    // When both copies fail this stores null, so the next call tries them again. A catalogue that
    // parsed but has no levels is kept and is not retried.
    levelData = std::move(data);
    return levelData;
}

// The player's own levels are searched first, so one of them hides a catalogue level with the same
// id. An unknown id gives the catalogue's first level: with ids 4, 5 and 6, asking for 9 returns
// level 4. Null means there is no catalogue or it is empty.
std::shared_ptr<const LevelData> JsonHandler::GetLevel(int levelId) {
    if (std::shared_ptr<const Levels> own = GetOwnLevels()) {
        for (const LevelData& level : own->levels) {
            // This shared pointer points at one level but shares ownership of the whole list, so
            // the level stays valid after SetOwnLevels or Reset drops the list.
            if (level.id == levelId) return std::shared_ptr<const LevelData>(own, &level);
        }
    }
    std::shared_ptr<const Levels> data = GetData();
    if (!data || data->levels.empty()) return nullptr;
    for (const LevelData& level : data->levels) {
        if (level.id == levelId) return std::shared_ptr<const LevelData>(data, &level);
    }
    return std::shared_ptr<const LevelData>(data, &data->levels.front());
}

// The list is moved to the heap before the lock is taken, so readers wait for a pointer assignment
// alone. The caller gets the very list it installed, even if another thread replaces it right
// after.
std::shared_ptr<const Levels> JsonHandler::SetData(Levels data) {
    auto held = std::make_shared<const Levels>(std::move(data));
    std::lock_guard guard(lock_);
    levelData = held;
    return held;
}

// The next GetData reads the files again. Lists already handed out live on with their holders.
void JsonHandler::Reset() {
    std::lock_guard guard(lock_);
    levelData.reset();
    ownLevels.reset();
}

// ---- the player's own songs ------------------------------------------------------------------

namespace {
// The folder has a lock of its own, so asking for it does not wait behind GetData, which holds
// lock_ while it reads a document.
std::mutex ownFolderLock;
std::string ownFolder;
} // namespace

void JsonHandler::SetOwnLevels(std::shared_ptr<const Levels> levels) {
    std::lock_guard guard(lock_);
    ownLevels = std::move(levels);
}

std::shared_ptr<const Levels> JsonHandler::GetOwnLevels() {
    std::lock_guard guard(lock_);
    return ownLevels;
}

void JsonHandler::SetOwnSongsFolder(std::string folder) {
    std::lock_guard guard(ownFolderLock);
    ownFolder = std::move(folder);
}

std::string JsonHandler::ownSongsFolder() {
    std::lock_guard guard(ownFolderLock);
    return ownFolder;
}

bool JsonHandler::IsOwnSong(std::string_view name) { return name.starts_with(OWN_SONG_PREFIX); }

// Turns a prefixed song name into the path of a real file directly inside the songs folder. The
// name is checked as text first, then the folder and the file are resolved on disk and compared,
// since a harmless name can still be a link. Each refusal returns nothing and puts its cause in
// `reason` when one is given.
std::optional<std::string> JsonHandler::OwnSongPath(std::string_view name, std::string* reason) {
    auto refuse = [reason](std::string why) -> std::optional<std::string> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    if (!IsOwnSong(name)) return refuse("it is not a song of the songs folder");
    const std::string_view fileName = name.substr(OWN_SONG_PREFIX.size());
    std::string why;
    if (!Tools::IsSafeFileName(fileName, &why)) return refuse("'" + std::string(fileName) + "' is not a file name: " + why);
    const std::string folder = ownSongsFolder();
    if (folder.empty()) return refuse("there is no songs folder");
    std::error_code error;
    // The folder is resolved as well as the file: if it were itself reached through a link, the
    // file's resolved path would not begin with the unresolved folder.
    const std::filesystem::path home = std::filesystem::canonical(folder, error);
    if (error) return refuse("the songs folder '" + folder + "' can't be reached: " + error.message());
    const std::filesystem::path file = std::filesystem::canonical(home / std::filesystem::path(std::string(fileName)), error);
    if (error) return refuse("'" + std::string(fileName) + "' is not in the songs folder '" + folder + "'");
    // A link may point anywhere: only a file that is still in the folder once followed is taken.
    const auto [end, at] = std::mismatch(home.begin(), home.end(), file.begin(), file.end());
    // The file must be the folder's path plus exactly one more part. With the folder /data/songs,
    // /data/songs/a.ogg passes, /data/songs/x/a.ogg has a part too many, and /data/other/a.ogg
    // differs before the folder's path ends.
    if (end != home.end() || at == file.end() || std::next(at) != file.end())
        return refuse("'" + std::string(fileName) + "' leads out of the songs folder '" + folder + "'");
    // A directory can have an acceptable name too. If the check itself fails it answers false,
    // which also refuses the name.
    if (!std::filesystem::is_regular_file(file, error)) return refuse("'" + file.string() + "' is not a file");
    return file.string();
}

// Reads and parses one catalogue document, and gives null after logging the cause when any step
// fails; standard exceptions end the same way. GetData calls this with lock_ held, so code in here
// must not call GetData or SetData.
std::shared_ptr<const Levels> JsonHandler::LoadConfig(const std::string& path) {
    Log::Debug(TAG, "Start loading config from path: {0}", path);
    auto fail = [&path](std::string_view reason) -> std::shared_ptr<const Levels> {
        Log::Error(TAG, Logging::Format("Can't load config file from '{0}' due reason {1}", path, reason));
        return nullptr;
    };
    try {
        std::string text;
        if (ContentPaths::IsAndroid() && path.starts_with("jar:")) {
            Log::Debug(TAG, "Android platform detected and internal resources, using web request");
            std::shared_ptr<ContentRequest> request = ContentIO::Get(path);
            if (!request) return fail("the request could not be started");
            // Blocks the calling thread: this function returns the finished catalogue and is not a
            // routine that could give up the frame.
            WaitFor(*request);
            if (!request->Succeeded()) {
                return fail(Logging::Format("code {0}: {1}", request->responseCode(), request->error()));
            }
            text = request->text();
            Log::Debug(TAG, "Loaded {0} bytes", text.size());
        } else {
            std::string reason;
            if (!Tools::ReadAllText(path, text, reason, RecordReader::Padding)) return fail(reason);
        }
        std::string reason;
        std::optional<Levels> levels = RecordReader::ForThisThread().ReadLevels(text, path, &reason, text.capacity());
        if (!levels) return fail(reason);
        Log::Debug(TAG, "Loaded {0} levels from '{1}'", levels->levels.size(), path);
        return std::make_shared<const Levels>(std::move(*levels));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

// ---- the server refresh ---------------------------------------------------------------------

namespace {

// The one thread that reads server copies. It lives as long as the process, so that its
// reader keeps the parser and the padded copy sized for the last catalogue from one refresh
// to the next instead of growing them again on a cold thread.
class RefreshWorker {
public:
    // Made on first use, but without a thread; the first Post starts that.
    static RefreshWorker& Instance() {
        static RefreshWorker worker;
        return worker;
    }
    ~RefreshWorker() {
        // The entry's callback captures this object, so the entry is left before the object goes
        // away; then the thread is joined, because destroying a joinable std::thread ends the
        // program.
        entry_.Leave();
        Stop();
    }
    void Post(std::shared_ptr<JsonHandler::ServerCopyRead> job) {
        bool started = false;
        {
            std::lock_guard guard(mutex_);
            // Not joinable means that no thread was started yet or that Stop has moved it out.
            // stopping_ must be cleared before the new thread runs, or it would leave as soon as
            // its queue was empty.
            if (!thread_.joinable()) {
                stopping_ = false;
                thread_ = std::thread([this] { Run(); });
                started = true;
            }
            // Queued under the mutex that Run holds while it tests its condition, so the wake-up
            // can't fall between the test and the wait.
            queue_.push_back(std::move(job));
        }
        woken_.notify_one();
        if (started) {
            // Done after mutex_ is released, because the Stop handed over here locks that mutex
            // itself.
            entry_ = platform::ServiceThreads::Entry(platform::ServiceThreads::Process(), "catalogue reader",
                                                     [this] { Stop(); });
        }
    }
    // Reads what was posted, then ends the thread; the next Post starts it again.
    void Stop() {
        // Held through the join, so a second caller of Stop returns only after the thread the
        // first one is ending has finished.
        std::lock_guard stopping(stopMutex_);
        std::thread reader;
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
            // Taking the thread out under the lock lets the join happen without it, which Run
            // needs in order to finish. It also leaves thread_ empty, the sign by which Post knows
            // to start a new one.
            reader = std::move(thread_);
        }
        woken_.notify_one();
        if (reader.joinable()) reader.join();
    }

private:
    void Run() {
        for (;;) {
            std::shared_ptr<JsonHandler::ServerCopyRead> job;
            {
                std::unique_lock lock(mutex_);
                woken_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // An empty queue after the wait means stopping. Jobs still queued are read first:
                // a Stop with two jobs waiting ends the thread after both are done, so nobody is
                // left waiting for a `done` that does not come.
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs outside the lock, so Post can add jobs during a long parse.
            Read(*job);
        }
    }
    // Puts the outcome in the job and lets no standard exception out, since one that escaped the
    // thread's function would end the process.
    static void Read(JsonHandler::ServerCopyRead& job) {
        try {
            job.levels = RecordReader::ForThisThread().ReadLevels(job.document(), "server config", &job.reason);
        } catch (const std::exception& e) {
            job.levels.reset();
            job.reason = e.what();
        }
        // Must come last. The release pairs with the acquire load in LoadDataFromServer, so
        // whoever sees `done` as true also sees the finished `levels` and `reason`.
        job.done.store(true, std::memory_order_release);
        job.done.notify_all();
    }

    // Guards queue_, stopping_ and thread_.
    std::mutex mutex_;
    std::condition_variable woken_;
    std::deque<std::shared_ptr<JsonHandler::ServerCopyRead>> queue_;
    bool stopping_ = false;
    std::mutex stopMutex_; // one Stop at a time: the end of the process and the destructor may meet
    std::thread thread_;
    platform::ServiceThreads::Entry entry_;
};

} // namespace

// The result is a view into `body`, valid while something keeps the body alive, as the job itself
// does. Without a body it is empty.
std::string_view JsonHandler::ServerCopyRead::document() const {
    if (!body) return {};
    // Server copies carry a byte-order mark; one without it is taken as it is.
    return RecordReader::DropByteOrderMark(
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
}

// Returns at once, while the reader thread may still be working. Until `done` is true the caller
// must leave `levels` and `reason` alone. The queue and the caller share the job, so either may
// let go of it first.
std::shared_ptr<JsonHandler::ServerCopyRead> JsonHandler::ReadServerCopy(
    std::shared_ptr<const std::vector<std::uint8_t>> body) {
    auto job = std::make_shared<ServerCopyRead>();
    job->body = std::move(body);
    RefreshWorker::Instance().Post(job);
    return job;
}

// The version is part of both this key and the cache file's name, so they change together: version
// 3 gives CONFIG_ETAG_V3 and presets_v3.json. A tag stored for one version is therefore not sent
// on behalf of another version's file.
std::string JsonHandler::GetEtag() { return Logging::Format("CONFIG_ETAG_V{0}", CONFIG_VERSION); }

std::string JsonHandler::serverConfig() { return ContentPaths::CdnHost() + "/ios/files/ashenvolt/DEV/v1/presets.json"; }

engine::SubscriptionId JsonHandler::SubscribeConfigChanged(ConfigChangedEventHandler handler) {
    return ConfigChangedEvent.Subscribe(std::move(handler));
}

bool JsonHandler::UnsubscribeConfigChanged(engine::SubscriptionId id) { return ConfigChangedEvent.Unsubscribe(id); }

void JsonHandler::CheckLevels(const std::shared_ptr<const Levels>& levels) {
    if (!levels) return;
    auto& manager = TaskManager::TaskManager::GetInstance();
    for (const LevelData& level : levels->levels) {
        // Each task shares ownership of the whole list through its level's pointer, so the list
        // outlives a catalogue change while tasks are still queued.
        auto task = std::make_shared<CustomTasks::ValidatePackTask>(std::shared_ptr<const LevelData>(levels, &level));
        task->WithPriority(TaskManager::Priority::Hight);
        manager.AddTask(task);
    }
}

void JsonHandler::CheckLevels(const std::vector<LevelData>& levels) {
    auto& manager = TaskManager::TaskManager::GetInstance();
    for (const LevelData& level : levels) {
        // A plain vector has no shared owner to hold on to, so the task is given the level itself
        // and not a pointer into a shared list.
        auto task = std::make_shared<CustomTasks::ValidatePackTask>(level);
        task->WithPriority(TaskManager::Priority::Hight);
        manager.AddTask(task);
    }
}

// Refreshes the catalogue from the server: wait, request, parse on the reader thread, write the
// cache, store the tag, install, announce. A failure before the install leaves the catalogue in
// memory as it was, and each return path reports to the callback once. The parameters are taken by
// value because the routine outlives the call that starts it.
engine::Routine JsonHandler::LoadDataFromServer(float timeOutSec, DownloadActionComplete callback) {
    const std::string url = serverConfig();
    Log::Debug(TAG, "Starting update config file from server URL '{0}'", url);
    // Despite its name this is a delay before the request, not a limit on it; zero or less starts
    // at once.
    if (timeOutSec > 0) co_await engine::WaitForSeconds(timeOutSec);

    std::shared_ptr<platform::WebRequest> request;
    try {
        request = platform::WebRequest::Get(url);
        const std::string stored = engine::PlayerPrefs::GetString(GetEtag(), "");
        // Without the cache file a 304 would leave nothing to use: ask for the whole body.
        if (!stored.empty() && Tools::FileExists(cachedConfig())) {
            // A stored tag that may not be sent is left out of the request, which then asks for
            // the whole catalogue.
            const std::optional<std::string> tag = TaskManager::Tasks::DownloadFileTask::RequestTag(stored);
            if (tag) {
                Log::Debug(TAG, "E-TAG for request: {0}", *tag);
                request->SetRequestHeader("If-None-Match", *tag);
            } else {
                Log::Debug(TAG, "Can't send the stored E-TAG: it is blank or not a tag that may be sent");
            }
        }
        request->Send();
    } catch (const std::exception& e) {
        Log::Error(TAG, Logging::Format("Can't read server config from '{0}' due reason: {1}", url, e.what()));
        Report(callback, false);
        co_return;
    }
    co_await engine::WaitForAsync(request);

    Log::Debug(TAG, "Receiving E-TAG from server: {0}", request->GetResponseHeader("ETag"));
    // An answer of 304 has no body, so it ends here as well: the callback gets false and the copy
    // in use stays. That is why this is logged as Debug and not as an error.
    if (!request->error().empty() || request->isNetworkError() || request->isHttpError() ||
        request->downloadedBytes() == 0) {
        const std::string reason = request->error().empty()
                                       ? Logging::Format("code {0} with {1} bytes", request->responseCode(),
                                                         request->downloadedBytes())
                                       : request->error();
        Log::Debug(TAG, Logging::Format("Can't read server config from '{0}' due reason: {1}", url, reason));
        Report(callback, false);
        co_return;
    }

    std::shared_ptr<ServerCopyRead> job;
    std::string failure;
    // The pointer handed to the reader shares ownership of the request while pointing at its data,
    // so the bytes are not copied and stay valid until the job is gone.
    try {
        // The body stays where the request received it, kept alive by the read.
        job = ReadServerCopy(std::shared_ptr<const std::vector<std::uint8_t>>(request, &request->data()));
        Log::Debug(TAG, "Loaded {0} bytes from server config", job->document().size());
    } catch (const std::exception& e) {
        failure = e.what();
        // An empty job that is already done lets the code below take its usual path: the wait ends
        // at once and `failure` tells why.
        job = std::make_shared<ServerCopyRead>();
        job->done.store(true);
    }
    // A big catalogue takes a while to read: the frames go on meanwhile.
    // (looped: a routine run at once through RunSync passes over the wait without checking it)
    // The predicate is a named local, never a temporary inside the co_await: GCC 12 destroys
    // the captures of a lambda temporary in an awaited expression twice (a use-after-free).
    const auto parsed = [job] { return job->done.load(std::memory_order_acquire); };
    while (!parsed()) co_await engine::WaitUntil(parsed);

    std::shared_ptr<const Levels> taken;
    try {
        // A failure from the step before is kept. A missing result without a reason gets a general
        // text, so `failure` is not empty when the checks below run.
        if (failure.empty() && !job->levels) failure = job->reason.empty() ? "the document did not parse" : job->reason;
        // A catalogue without levels would leave the player nothing to play: the copy in use stays.
        if (failure.empty() && job->levels->levels.empty()) failure = "the catalogue has no levels";
        if (failure.empty()) {
            Log::Debug(TAG, "Loaded {0} levels from server config '{1}'", job->levels->levels.size(), url);
            // The tag goes in only after the new file is whole on disk: a crash in between
            // leaves the old file with the old tag, never a half file that a 304 would keep.
            if (!platform::FileSystem::WriteAtomic(cachedConfig(), job->document()))
                throw std::runtime_error("the cache file '" + cachedConfig() + "' could not be written");
            // Read from the same answer as the body just written, so the stored tag describes the
            // file now in the cache.
            const std::string etag = request->GetResponseHeader("ETag");
            Log::Debug(TAG, "Receiving E-TAG from server: {0}", etag);
            if (!etag.empty()) {
                // A tag that is not stored leaves none: the next start downloads the catalogue whole.
                const std::string refusal = TaskManager::Tasks::DownloadFileTask::TagRefusal(etag);
                if (refusal.empty()) engine::PlayerPrefs::SetString(GetEtag(), etag);
                else engine::PlayerPrefs::DeleteKey(GetEtag());
                if (!refusal.empty()) Log::Debug(TAG, "Can't store the E-TAG of the catalogue: {0}", refusal);
                engine::PlayerPrefs::Save();
            }
            // Installed last, so a cache file that can't be written leaves memory on the old
            // catalogue too. The levels are moved out of the job and must not be read from it
            // afterwards.
            taken = SetData(std::move(*job->levels));
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // `taken` is set by SetData alone, so null covers the failed checks and the caught exceptions
    // alike.
    if (!taken) {
        Log::Error(TAG, Logging::Format("Can't load data from '{0}' due reason: {1}", url, failure));
        Report(callback, false);
        co_return;
    }
    // Subscribers get the list that was just installed, before the callback is told. lock_ is not
    // held here, so a handler may call GetData.
    ConfigChangedEvent.Raise(taken);
    Report(callback, true);
}

// ---- where things are ------------------------------------------------------------------------

std::string JsonHandler::internalConfig() { return ContentPaths::Join(ContentPaths::ContentFolder(), "Preset/Preset.json"); }

std::string JsonHandler::cachedConfig() {
    return ContentPaths::Join(ContentPaths::DataFolder(), Logging::Format("presets_v{0}.json", CONFIG_VERSION));
}

std::string JsonHandler::cacheAudioPath() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/SoundCache"); }
std::string JsonHandler::cacheCoverPath() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/CoverCache"); }
std::string JsonHandler::assetAudioPath() { return ContentPaths::Join(ContentPaths::ContentFolder(), "Audio"); }
std::string JsonHandler::assetCoverPath() { return ContentPaths::Join(ContentPaths::ContentFolder(), "Cover"); }

// A pattern and not a finished address: SongAddress puts the escaped song name in place of {0}.
std::string JsonHandler::serverSoundFile() {
    return ContentPaths::CdnHost() + "/shared/files/ashenvolt/tracks/{0}.ogg";
}

// ---- songs -----------------------------------------------------------------------------------

namespace {
// `suffix` must be lower case, since only the text's characters are lowered. A text no longer than
// the suffix fails, so a bare ".ogg" does not count as having an extension. The cast matters
// because std::tolower is undefined for negative values other than EOF.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() <= suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}
} // namespace

// "Song.OGG" and "song.opus" stay as they are, "song" becomes "song.ogg", and "song.mp3" becomes
// "song.mp3.ogg".
std::string JsonHandler::SongFileName(std::string_view name) {
    if (EndsWithNoCase(name, ".ogg") || EndsWithNoCase(name, ".opus")) return std::string(name);
    return std::string(name) + ".ogg";
}

std::string JsonHandler::SongAddress(std::string_view name) {
    // SongFileName either returns the name unchanged or makes it four characters longer, so
    // comparing lengths is enough to tell which happened.
    const std::string fileName = SongFileName(name);
    // ".ogg" was added: the address pattern adds it too.
    if (fileName.size() != name.size()) return Logging::Format(serverSoundFile(), Tools::EscapePathSegment(name));
    return ContentPaths::CdnHost() + "/shared/files/ashenvolt/tracks/" + Tools::EscapePathSegment(fileName);
}

// Returns the first match, so the order of `dirs` is the order of preference. An own song ignores
// `dirs` and is looked for in the songs folder.
std::optional<std::string> JsonHandler::FindPath(std::string_view name, const std::vector<std::string>& dirs) {
    if (IsOwnSong(name)) return OwnSongPath(name);
    if (!Tools::CheckFileName(TAG, name)) return std::nullopt;
    const std::string fileName = SongFileName(name);
    for (const std::string& dir : dirs) {
        // File checks can't see into the package, so on Android a packaged song is not found here
        // until LoadSoundClip has copied it to the cache.
        if (ContentPaths::IsAndroid() && dir.starts_with("jar:")) continue;
        Log::Debug(TAG, "Try to find file '{0}'  in dir '{1}'", fileName, dir);
        std::string path = ContentPaths::Join(dir, fileName);
        if (Tools::FileExists(path)) return path;
    }
    return std::nullopt;
}

bool JsonHandler::FileExist(std::string_view name) {
    return FindPath(name, {assetAudioPath(), cacheAudioPath()}).has_value();
}

// Gets a clip by song name and downloads the song if need be, all before returning. The callback
// goes with the download: a clip found on the device is returned without calling it.
std::shared_ptr<platform::AudioClip> JsonHandler::Load(const std::string& name, DownloadActionComplete callback) {
    Log::Debug(TAG, "Try to find sound file for level='{0}'", name);
    if (!Tools::CheckFileName(TAG, name)) {
        Report(callback, false);
        return nullptr;
    }
    if (FindPath(name, {cacheAudioPath(), assetAudioPath()})) {
        if (std::shared_ptr<platform::AudioClip> clip = LoadLocal(name)) return clip;
        // LoadLocal may have moved a damaged cached copy aside. If the song is still found after
        // that, fetching won't help; if not, the code goes on to download it afresh.
        if (FileExist(name)) return nullptr; // the package's copy is there but does not play either
    }
    Log::Debug(TAG, "Can't find sound file for level='{0}', try to download", name);
    // Runs the whole routine before going on, so the lookup that follows sees the downloaded file.
    // The calling thread is held up for that long.
    RunSync(LoadSoundClip(name, std::move(callback)));
    return LoadLocal(name);
}

// Plays what is on the device without using the server: an own song from its folder, otherwise the
// cached copy and then the packaged one. `reason` is optional and is written only on failure.
std::shared_ptr<platform::AudioClip> JsonHandler::LoadLocal(const std::string& name, std::string* reason) {
    auto fail = [&](std::string why) -> std::shared_ptr<platform::AudioClip> {
        if (reason) *reason = std::move(why);
        return nullptr;
    };
    if (!Tools::CheckFileName(TAG, name)) return fail("its file name '" + name + "' is not usable");
    if (IsOwnSong(name)) {
        std::string why;
        const std::optional<std::string> own = OwnSongPath(name, &why);
        if (!own) return fail("its song can't be used: " + why);
        // An own song that won't play is left where it is; moving damaged files aside is for the
        // cache, which can be filled again.
        if (std::shared_ptr<platform::AudioClip> clip = Load(*own)) return clip;
        return fail("its song '" + *own + "' can't be played");
    }
    if (std::optional<std::string> cached = FindPath(name, {cacheAudioPath()})) {
        Log::Debug(TAG, "Sound file for level='{0}': {1}", name, *cached);
        if (std::shared_ptr<platform::AudioClip> clip = Load(*cached)) return clip;
        // A damaged copy would hide the packaged one for ever and never be fetched again.
        std::error_code error;
        // FindPath looks for the exact file name, so "song.ogg.bad" is no longer found and the
        // next lookup misses the cache. A ".bad" file left from before is replaced.
        std::filesystem::rename(*cached, *cached + ".bad", error);
        if (error) {
            Log::Error(TAG, Logging::Format("Can't move the damaged song '{0}' aside: {1}", *cached, error.message()));
            // If it can't be renamed it is deleted, for the same end. A failure to delete is
            // ignored, and the packaged copy is tried either way.
            std::filesystem::remove(*cached, error);
        } else {
            Log::Error(TAG, Logging::Format("Can't play the cached song '{0}': moved aside to be fetched again", *cached));
        }
    }
    if (std::optional<std::string> packaged = FindPath(name, {assetAudioPath()})) {
        Log::Debug(TAG, "Sound file for level='{0}': {1}", name, *packaged);
        if (std::shared_ptr<platform::AudioClip> clip = Load(*packaged)) return clip;
        return fail("its song '" + *packaged + "' can't be played");
    }
    return fail("its song '" + SongFileName(name) + "' is not on the device");
}

std::shared_ptr<platform::AudioClip> JsonHandler::Load(const std::string& trackPath) {
    if (trackPath.empty()) return nullptr;
    const std::string address = "file://" + platform::FileAddressPath(trackPath);
    std::shared_ptr<platform::AudioClip> clip;
    try {
        clip = ContentIO::LoadAudioClip(address);
    } catch (const std::exception& e) {
        Log::Error(TAG, Logging::Format("Can't load track '{0}': {1}", trackPath, e.what()), &e);
        return nullptr;
    }
    if (!clip) Log::Debug(TAG, "Cannot load track: {0}", trackPath);
    return clip;
}

// Brings a song into the cache folder, from the package on Android and otherwise from the server.
// Success is judged by FileExist after each attempt, which is why LoadSoundFile gets no callback
// here.
engine::Routine JsonHandler::LoadSoundClip(std::string name, DownloadActionComplete callback) {
    if (!Tools::CheckFileName(TAG, name)) {
        Report(callback, false);
        co_return;
    }
    // The player's own song is on the device or nowhere: the server has no copy of it.
    if (IsOwnSong(name)) {
        Log::Debug(TAG, "Can't fetch '{0}': it is one of the player's own songs, not the server's", name);
        Report(callback, FileExist(name));
        co_return;
    }
    const std::string cacheFolder = cacheAudioPath();
    std::error_code folderError;
    // A folder that already exists is not an error, so this runs before each fetch. Without the
    // folder there would be nowhere to write the download.
    std::filesystem::create_directories(cacheFolder, folderError);
    if (folderError) {
        Log::Error(TAG, Logging::Format("Can't create the song cache '{0}': {1}", cacheFolder,
                                        folderError.message()));
        Report(callback, false);
        co_return;
    }
    const std::string fileName = SongFileName(name);
    const std::string target = ContentPaths::Join(cacheFolder, fileName);

    if (ContentPaths::IsAndroid()) {
        // the package's copy first: no server request for a song the game ships with
        const std::string packaged = ContentPaths::Join(assetAudioPath(), fileName);
        // The package can't be searched from here, so the copy is simply tried. For a song the
        // package lacks, the request fails, the failure is logged, and the server is asked next.
        engine::Routine copy = LoadSoundFile(packaged, target, nullptr);
        co_await std::move(copy);
        if (FileExist(name)) {
            Report(callback, true);
            co_return;
        }
    }

    const std::string serverPath = SongAddress(name);
    engine::Routine download = LoadSoundFile(serverPath, target, nullptr);
    co_await std::move(download);
    if (FileExist(name)) {
        Report(callback, true);
        co_return;
    }
    Log::Debug(TAG, "Download task completed");
    Report(callback, false);
    co_await engine::NextFrame();
}

// Fetches one address into one file, whether the address is in the package or on the server. The
// strings are taken by value because they are still needed after the wait, when the caller's may
// be gone.
engine::Routine JsonHandler::LoadSoundFile(std::string serverPath, std::string outPath,
                                           DownloadActionComplete onComplete) {
    Log::Debug(TAG, "Start loading file from '{0}' to '{1}'", serverPath, outPath);
    // The client writes the body next to `outPath` and moves it over only once the whole
    // request succeeded: an error page or a cut-off body never becomes a song.
    std::shared_ptr<ContentRequest> request = ContentIO::Get(serverPath, outPath);
    if (!request) {
        Log::Error(TAG, Logging::Format("Can't load file from '{0}' with code: {1} and reason: '{2}'", serverPath,
                                        0, "the request could not be started"));
        Report(onComplete, false);
        co_return;
    }
    co_await engine::WaitForAsync(request);
    // The request's outcome is valid only once it is done, so it is read after the wait.
    if (request->Succeeded()) {
        Log::Debug(TAG, "Downloaded {0} bytes from URL '{1}' to path '{2}'", request->downloadedBytes(), serverPath,
                   outPath);
        Report(onComplete, true);
    } else {
        Log::Error(TAG, Logging::Format("Can't load file from '{0}' with code: {1} and reason: '{2}'", serverPath,
                                        request->responseCode(), request->error()));
        Report(onComplete, false);
    }
}

void JsonHandler::RunSync(engine::Routine routine) { engine::RunSync(std::move(routine)); }
