/*
 * Keeps the list of songs in step with the songs folder, gets their charts made one at a time and
 * hands the finished ones to JsonHandler as levels. Scan builds a fresh list, taking unchanged
 * songs from the old one and others from the charts cache where the size and time match; what is
 * left is Waiting. ChartNext turns the first Waiting song into a task, the queue's completion
 * event leads to Charted, and that stores the result, publishes and calls ChartNext again.
 * `charting_` and `chartingFile_` are set and cleared together and mark the one song under way.
 */
#include "frontend/MySongs.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "frontend/MySongsFiles.h"
#include "widgets/Extensions.h"
#include "tasks/CustomTasks/ChartSongTask.h"
#include "tasks/TaskManager.h"

using Utils::Extensions;

namespace Frontend {
namespace {

constexpr const char* kDefaultAuthor = "My song";

// A static inside the function is built on first use, so a charter can be set before the MySongs
// instance exists. Reset leaves it in place.
MySongs::ChartFunction& Charter() {
    static MySongs::ChartFunction chart;
    return chart;
}

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which bytes of UTF-8 names would be where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What one look at the folder learns of a file. Size and time together are the stamp that decides
// whether earlier charts still apply.
struct SongFile {
    std::string name;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
};

// The file's size and modification time as the charts cache keeps them; false with `error` set
// when they can't be read.
[[nodiscard]] bool ReadStamp(const std::filesystem::path& path, SongFile& file, std::error_code& error) {
    file.size = std::filesystem::file_size(path, error);
    if (error) return false;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return false;
    file.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    return true;
}

} // namespace

MySongs& MySongs::Instance() {
    static MySongs songs;
    return songs;
}

void MySongs::SetChartFunction(ChartFunction chart) { Charter() = std::move(chart); }

void MySongs::SetFolder(std::string folder) { folder_ = std::move(folder); }

std::string MySongs::Folder() const {
    return folder_.empty() ? ContentPaths::Join(ContentPaths::DataFolder(), FOLDER_NAME) : folder_;
}

std::string MySongs::IndexPath() { return MySongsIndex::Path(); }
std::string MySongs::CachePath() { return MySongsCharts::Path(); }

// Looks at the extension alone, not at the content: "Track.FLAC" gives ".flac" and passes. A file
// named just ".mp3" does not, since std::filesystem takes a name with one leading dot as having no
// extension.
bool MySongs::IsSongFile(const std::string& fileName) {
    const std::string extension = Lower(std::filesystem::path(fileName).extension().string());
    for (const char* song : {".ogg", ".oga", ".opus", ".flac", ".wav", ".mp3"})
        if (extension == song && fileName.size() > extension.size()) return true;
    return false;
}

// The running task is dropped before its pointer goes, and the queue subscription ends because its
// handler captures this object. Clearing `read_` makes the next Scan load the index and the cache
// again, and the null levels withdraw what Publish handed over.
void MySongs::Reset() {
    if (charting_) charting_->Drop();
    charting_.reset();
    chartingFile_.clear();
    if (queue_ && queueListener_ != 0) queue_->UnsubscribeTaskCompleted(queueListener_);
    queue_ = nullptr;
    queueListener_ = 0;
    songs_.clear();
    index_.Clear();
    cache_.Clear();
    read_ = false;
    folder_.clear();
    JsonHandler::GetInstance().SetOwnLevels(nullptr);
}

// ---- the folder ------------------------------------------------------------------------------

void MySongs::Scan() {
    // Loaded once, not at each scan: from here on the copies in memory lead, and they have to be
    // there before numbers and kept charts are looked up below.
    if (!read_) {
        index_.Load();
        cache_.Load();
        read_ = true;
    }
    const std::string folder = Folder();
    // Handed over ahead of the loop, which asks OwnSongPath about names in this folder.
    JsonHandler::SetOwnSongsFolder(folder);
    std::error_code error;
    // A failure here is logged and the scan goes on. If the folder can't be listed either, the
    // song list ends up empty, but `listed` stays false and the index and the cache lose nothing.
    std::filesystem::create_directories(folder, error);
    if (error) Log::Error(TAG, Extensions::FormatWith("Can't make the songs folder '{0}': {1}", folder, error.message()));

    std::vector<SongFile> found;
    bool listed = false;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs folder '{0}': {1}", folder, error.message()));
    } else {
        // Incrementing with an error code doesn't throw; on an error the iterator becomes the end
        // iterator, so the loop stops with `error` set and the listing counts as partial. Trouble
        // with a single file goes to its own error code and skips just that file.
        for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code kindError;
            // A folder called "mix.mp3" passes the name test, so the kind is checked too.
            if (!IsSongFile(name) || !std::filesystem::is_regular_file(it->path(), kindError)) continue;
            std::string why;
            if (!JsonHandler::OwnSongPath(std::string(JsonHandler::OWN_SONG_PREFIX) + name, &why)) {
                Log::Error(TAG, Extensions::FormatWith("Can't take the song '{0}': {1}", it->path().string(), why));
                continue;
            }
            std::error_code statError;
            SongFile file{name, 0, 0};
            if (!ReadStamp(it->path(), file, statError)) {
                Log::Error(TAG, Extensions::FormatWith("Can't read the song '{0}': {1}", it->path().string(), statError.message()));
                continue;
            }
            found.push_back(std::move(file));
        }
        if (error) Log::Error(TAG, Extensions::FormatWith("Can't read all of the songs folder '{0}': {1}", folder, error.message()));
        listed = !error;
    }
    // Only a folder read whole says which songs are gone.
    if (listed) {
        std::vector<std::string> present;
        present.reserve(found.size());
        for (const SongFile& file : found) present.push_back(file.name);
        // The index decides which names are still known, and the cache follows it. The cache is
        // pruned just when Seen returns more than 0.
        if (index_.Seen(present, MySongsIndex::Today()) > 0) cache_.KeepOnly([this](const std::string& name) { return index_.Knows(name); });
    }
    // Directory order is unspecified, so the list is sorted without regard to case. The exact name
    // breaks ties, giving "A.mp3" and "a.mp3" a fixed order. ChartNext takes the first Waiting
    // song, so this is the charting order as well.
    std::sort(found.begin(), found.end(), [](const SongFile& a, const SongFile& b) {
        const std::string la = Lower(a.name), lb = Lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });

    // Built beside `songs_`, because Find below still reads the old list and `known` points into
    // it.
    std::vector<Song> songs;
    songs.reserve(found.size());
    for (const SongFile& file : found) {
        Song song;
        // An unchanged song is copied whole, with its state, progress and shared charts, so a song
        // being charted stays Charting across a scan. If size or time differs, it starts again as
        // a new entry under the number the index gives its name.
        if (const Song* known = Find(file.name); known && known->size == file.size && known->modified == file.modified) {
            song = *known;
        } else {
            song.fileName = file.name;
            song.number = index_.NumberFor(file.name);
            song.size = file.size;
            song.modified = file.modified;
            song.title = MySongsFiles::ShownName(std::filesystem::path(file.name).stem().string());
            song.author = kDefaultAuthor;
            const MySongsCharts::Cached* cached = cache_.Find(file.name);
            // Both size and time must match, or charts of an earlier file under the same name
            // would be shown for this one.
            if (cached && cached->size == file.size && cached->modified == file.modified) TakeCached(song, *cached);
            // else it waits for its charting
        }
        songs.push_back(std::move(song));
    }
    // A song charting that went away or changed is charted no further.
    if (charting_) {
        // A song whose file changed is now a new entry that is no longer Charting, so its task is
        // dropped just like that of a missing song. With `charting_` empty, the completion handler
        // ignores that task and ChartNext is free to start another.
        const auto still = std::find_if(songs.begin(), songs.end(), [this](const Song& s) { return s.fileName == chartingFile_; });
        if (still == songs.end() || still->state != State::Charting) {
            charting_->Drop();
            charting_.reset();
            chartingFile_.clear();
        }
    }
    songs_ = std::move(songs);
    Publish();
    ChartNext();
}

// Turns a result into what the card and the game use; Scan calls it for kept results and Charted
// for new ones. A failed result returns early and leaves the charts null, which keeps the song out
// of Publish.
void MySongs::TakeCached(Song& song, const MySongsCharts::Cached& cached) {
    // Tags, like names, may be in any encoding.
    song.title = MySongsFiles::ShownName(cached.title.empty() ? std::filesystem::path(song.fileName).stem().string() : cached.title);
    song.author = cached.author.empty() ? kDefaultAuthor : MySongsFiles::ShownName(cached.author);
    if (cached.failed) {
        song.state = State::Failed;
        song.message = cached.message;
        return;
    }
    song.state = State::Ready;
    song.message.clear();
    for (int d = 0; d < 3; ++d) {
        auto level = std::make_shared<LevelData>();
        // Ids follow from the song's number: number 7 gives 1000000028, 1000000029 and 1000000030
        // for easy, medium and hard.
        level->id = song.ChartId(d);
        level->name = song.title;
        level->author = song.author;
        level->source = std::string(JsonHandler::OWN_SONG_PREFIX) + song.fileName;
        const auto slot = static_cast<std::size_t>(d);
        level->complexity = cached.charts[slot].complexity;
        level->bpm = cached.charts[slot].bpm;
        level->notes = cached.charts[slot].notes;
        // Each chart gets a new LevelData, held as const from here on, since copies of the Song
        // share the pointer.
        song.charts[slot] = std::move(level);
    }
}

// The ready songs' charts become levels the game finds by id.
void MySongs::Publish() {
    // The whole set is rebuilt and replaced each time, so levels of removed songs go without being
    // tracked. Songs that are not Ready have null charts and add nothing.
    auto levels = std::make_shared<Levels>();
    for (const Song& song : songs_)
        for (const auto& chart : song.charts)
            if (chart) levels->levels.push_back(*chart);
    JsonHandler::GetInstance().SetOwnLevels(std::move(levels));
}

// ---- charting --------------------------------------------------------------------------------

void MySongs::Listen() {
    TaskManager::TaskManager& queue = TaskManager::TaskManager::GetInstance();
    // Called before each charting, but subscribes once per queue. If GetInstance gives another
    // queue than the one remembered, the listener is added there, or completions would go unheard.
    if (queueListener_ != 0 && queue_.Get() == &queue) return;
    queue_ = &queue;
    queueListener_ = queue.SubscribeTaskCompleted([this](const void*, const TaskManager::TaskCompleteEventArgs& args) {
        // The queue reports other tasks too: the cast gives null for other kinds, and the
        // comparison turns away a ChartSongTask that was dropped or replaced.
        if (const auto* task = dynamic_cast<const CustomTasks::ChartSongTask*>(args.Task.get()); task && task == charting_.get())
            Charted(*task);
    });
}

void MySongs::ChartNext() {
    // This check is what limits charting to one song; callers may call freely and rely on it.
    if (charting_) return;
    const auto next = std::find_if(songs_.begin(), songs_.end(), [](const Song& s) { return s.state == State::Waiting; });
    if (next == songs_.end()) return;
    if (!Charter()) {
        // Not kept in the cache: a build that can chart will.
        for (Song& song : songs_) {
            if (song.state != State::Waiting) continue;
            song.state = State::Failed;
            song.title = MySongsFiles::ShownName(std::filesystem::path(song.fileName).stem().string());
            song.author = kDefaultAuthor;
            song.message = "Can't chart songs yet";
            SongChanged.Raise(song.fileName);
        }
        Log::Error(TAG, "Can't chart the songs: no charter was set at start-up");
        return;
    }
    Listen();
    next->state = State::Charting;
    next->progress = 0.0f;
    chartingFile_ = next->fileName;
    const std::string path = ContentPaths::Join(Folder(), next->fileName);
    // The progress callback keeps the name, not a pointer into `songs_`, because a Scan may
    // replace that list while the task runs. It looks the song up again on each call.
    const std::string file = next->fileName;
    charting_ = std::make_shared<CustomTasks::ChartSongTask>(path, Charter(), [this, file](float done) {
        if (Song* song = FindMutable(file); song && song->state == State::Charting) {
            song->progress = done;
            SongChanged.Raise(file);
        }
    });
    SongChanged.Raise(file);
    TaskManager::TaskManager::GetInstance().AddTask(charting_);
}

void MySongs::Charted(const CustomTasks::ChartSongTask& task) {
    const std::shared_ptr<CustomTasks::ChartSongTask> keep = charting_; // the task outlives this call
    const std::string file = chartingFile_;
    // Cleared first, because ChartNext does nothing while `charting_` is set.
    charting_.reset();
    chartingFile_.clear();
    Song* song = FindMutable(file);
    if (song && song->state == State::Charting && !StillTheSameFile(*song, task.GetPath())) {
        ChartNext();
        return;
    }
    if (song && song->state == State::Charting) {
        // The stamp stored with the result is the one just found equal to the file's, so a later
        // Scan can match it.
        MySongsCharts::Cached cached;
        cached.size = song->size;
        cached.modified = song->modified;
        const auto* charts = std::get_if<charting::SongCharts>(&task.GetOutcome());
        // There are three outcomes: charts that pass the check, charts that were made but are
        // refused, and a ChartError. The last two are kept as failures, so the song isn't tried
        // again at each start while its file stays the same.
        const std::string unplayable = charts ? MySongsCharts::WhyUnplayable(charts->charts, charts->seconds) : std::string();
        if (charts && unplayable.empty()) {
            cached.title = charts->title;
            cached.author = charts->author;
            cached.charts = charts->charts;
            Log::Debug(TAG, "Charted '{0}'", task.GetPath().string());
        } else if (charts) {
            cached.failed = true;
            cached.message = "This song can't be played";
            Log::Error(TAG, Extensions::FormatWith("Can't chart '{0}': {1}", task.GetPath().string(), unplayable));
        } else {
            const auto& failure = std::get<charting::ChartError>(task.GetOutcome());
            cached.failed = true;
            cached.message = failure.message.empty() ? "This song can't be played" : failure.message;
            Log::Error(TAG, Extensions::FormatWith("Can't chart '{0}': {1}", task.GetPath().string(),
                                                   failure.detail.empty() ? failure.message : failure.detail));
        }
        // TakeCached has to come before Keep, which moves `cached` away. Publish comes before the
        // event, so that a listener asking for the level by id finds it.
        TakeCached(*song, cached);
        cache_.Keep(file, std::move(cached));
        Publish();
        SongChanged.Raise(file);
    }
    ChartNext();
}

// The charts are of the file as the charter read it: one replaced or gone meanwhile (its size or
// modification time moved) is charted again, or told gone, and nothing is kept for it.
bool MySongs::StillTheSameFile(Song& song, const std::filesystem::path& path) {
    SongFile now;
    std::error_code error;
    if (!ReadStamp(path, now, error)) {
        Log::Error(TAG, Extensions::FormatWith("Can't keep the charts of '{0}': {1}", path.string(), error.message()));
        // This failure lives in the list alone and is not written to the cache. ChartNext then
        // passes the song by, as it isn't Waiting.
        song.state = State::Failed;
        song.message = "The song is gone from the folder";
        SongChanged.Raise(song.fileName);
        return false;
    }
    if (now.size == song.size && now.modified == song.modified) return true;
    Log::Debug(TAG, "'{0}' changed while it was charted; it is charted again", path.string());
    // The new stamp is taken over so that the next check compares with the file as it is now; with
    // the old one it would fail each time and charting would never end. Waiting makes ChartNext
    // pick the song up again.
    song.size = now.size;
    song.modified = now.modified;
    song.state = State::Waiting;
    song.progress = 0.0f;
    SongChanged.Raise(song.fileName);
    return false;
}

// ---- lookups ---------------------------------------------------------------------------------

const MySongs::Song* MySongs::Find(const std::string& fileName) const {
    // The pointer returned goes into `songs_` and is good until Scan or Reset changes the list.
    const auto it = std::find_if(songs_.begin(), songs_.end(), [&](const Song& s) { return s.fileName == fileName; });
    return it == songs_.end() ? nullptr : &*it;
}

MySongs::Song* MySongs::FindMutable(const std::string& fileName) { return const_cast<Song*>(Find(fileName)); }

// Undoes ChartId. For 1000000022 the offset is 22: 22 / 4 is song number 5 and 22 % 4 is chart 2,
// hard. A remainder of 3 belongs to no chart and gives null, as do ids below kFirstId;
// `difficulty` is written only on a match.
const MySongs::Song* MySongs::FindByLevel(int levelId, int* difficulty) const {
    if (levelId < kFirstId) return nullptr;
    const int offset = levelId - kFirstId;
    for (const Song& song : songs_) {
        if (static_cast<int>(song.number) != offset / kIdsPerSong || offset % kIdsPerSong > 2) continue;
        if (difficulty) *difficulty = offset % kIdsPerSong;
        return &song;
    }
    return nullptr;
}

int MySongs::SelectedChart(const Song& song) const {
    // The choice is stored under the song's number. The default 1 is medium, and the clamp keeps a
    // stored value outside 0..2 from being used as a chart index.
    const int chosen = engine::PlayerPrefs::GetInt(Extensions::FormatWith(CHART_CHOICE_XI_I, song.number), 1);
    return std::clamp(chosen, 0, 2);
}

// An unknown name changes nothing. SongChanged goes out for a choice as well, though neither state
// nor progress moved, so followers of the song can show the other chart.
void MySongs::SelectChart(const std::string& fileName, int difficulty) {
    const Song* song = Find(fileName);
    if (!song) return;
    engine::PlayerPrefs::SetInt(Extensions::FormatWith(CHART_CHOICE_XI_I, song->number), std::clamp(difficulty, 0, 2));
    engine::PlayerPrefs::Save();
    SongChanged.Raise(fileName);
}

} // namespace Frontend
