#include "frontend/MySongs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <simdjson.h>

#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/Tools.h"
#include "diagnostics/JsonString.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "widgets/Extensions.h"
#include "platform/FileSystem.h"
#include "tasks/CustomTasks/ChartSongTask.h"
#include "tasks/TaskManager.h"

using Utils::Extensions;

namespace Frontend {
namespace {

constexpr int kCacheVersion = 1;
constexpr const char* kDefaultAuthor = "My song";

MySongs::ChartFunction& Charter() {
    static MySongs::ChartFunction chart;
    return chart;
}

// Stable on every device and run: the same name always gives the same number.
std::uint32_t NameHash(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Quoted(std::string_view text) {
    std::string out;
    Logging::AppendJsonString(out, text);
    return out;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(value) ? value : 0.0);
    return text;
}

// The document at `path`, or nothing with `reason` (a missing file is no reason: nothing and empty).
std::optional<simdjson::padded_string> ReadDocument(const std::string& path, std::string& reason) {
    if (!Tools::FileExists(path)) return std::nullopt;
    std::string text;
    if (!Tools::ReadAllText(path, text, reason)) return std::nullopt;
    return simdjson::padded_string(text);
}

// Set aside, so the next write starts afresh and the broken copy stays for a look.
void SetAside(const std::string& path) {
    std::error_code error;
    std::filesystem::rename(path, path + ".bad", error);
}

struct SongFile {
    std::string name;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
};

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

std::string MySongs::IndexPath() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/MySongsIndex.json"); }
std::string MySongs::CachePath() { return ContentPaths::Join(ContentPaths::DataFolder(), "GameData/MySongsCharts.json"); }

bool MySongs::IsSongFile(const std::string& fileName) {
    const std::string extension = Lower(std::filesystem::path(fileName).extension().string());
    for (const char* song : {".ogg", ".oga", ".opus", ".flac", ".wav", ".mp3"})
        if (extension == song && fileName.size() > extension.size()) return true;
    return false;
}

void MySongs::Reset() {
    if (charting_) charting_->Drop();
    charting_.reset();
    chartingFile_.clear();
    if (queue_ && queueListener_ != 0) queue_->UnsubscribeTaskCompleted(queueListener_);
    queue_ = nullptr;
    queueListener_ = 0;
    songs_.clear();
    index_.clear();
    cache_.clear();
    read_ = false;
    folder_.clear();
    JsonHandler::GetInstance().SetOwnLevels(nullptr);
}

// ---- the index -------------------------------------------------------------------------------

void MySongs::LoadIndex() {
    index_.clear();
    const std::string path = IndexPath();
    std::string reason;
    std::optional<simdjson::padded_string> text = ReadDocument(path, reason);
    if (!text) {
        if (!reason.empty()) Log::Error(TAG, Extensions::FormatWith("Can't read the songs index '{0}': {1}", path, reason));
        return;
    }
    simdjson::dom::parser parser;
    simdjson::dom::object songs;
    if (const auto error = parser.parse(*text)["songs"].get(songs)) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs index '{0}': {1}; numbered again from the names",
                                               path, simdjson::error_message(error)));
        SetAside(path);
        return;
    }
    for (const auto field : songs) {
        std::uint64_t number = 0;
        if (field.value.get(number) || number >= kNumbers) continue;
        index_[std::string(field.key)] = static_cast<std::uint32_t>(number);
    }
}

void MySongs::SaveIndex() const {
    std::string text = "{\"songs\":{";
    bool first = true;
    for (const auto& [name, number] : index_) {
        if (!first) text += ',';
        first = false;
        text += Quoted(name) + ":" + std::to_string(number);
    }
    text += "}}\n";
    if (!platform::FileSystem::WriteAtomic(IndexPath(), text))
        Log::Error(TAG, Extensions::FormatWith("Can't write the songs index '{0}'", IndexPath()));
}

std::uint32_t MySongs::NumberFor(const std::string& fileName) {
    if (const auto it = index_.find(fileName); it != index_.end()) return it->second;
    std::uint32_t number = NameHash(fileName) % kNumbers;
    auto used = [this](std::uint32_t n) {
        return std::any_of(index_.begin(), index_.end(), [n](const auto& entry) { return entry.second == n; });
    };
    while (used(number)) number = (number + 1) % kNumbers;
    index_[fileName] = number;
    SaveIndex();
    return number;
}

// ---- the charts cache ------------------------------------------------------------------------

void MySongs::LoadCache() {
    cache_.clear();
    const std::string path = CachePath();
    std::string reason;
    std::optional<simdjson::padded_string> text = ReadDocument(path, reason);
    if (!text) {
        if (!reason.empty()) Log::Error(TAG, Extensions::FormatWith("Can't read the songs' charts '{0}': {1}", path, reason));
        return;
    }
    auto fail = [&](std::string_view why) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs' charts '{0}': {1}; the songs are charted again", path, why));
        cache_.clear();
        SetAside(path);
    };
    try {
        simdjson::dom::parser parser;
        simdjson::dom::element document = parser.parse(*text);
        if (std::int64_t(document["version"]) != kCacheVersion) return fail("it is of another version");
        // Kept, not set aside: only the charter is newer.
        std::int64_t charter = 0;
        if (document["charter"].get(charter) != simdjson::SUCCESS || charter != charting::kChartsVersion) {
            Log::Debug(TAG, Extensions::FormatWith("The songs' charts '{0}' were made by an older charter; the songs are charted again", path));
            cache_.clear();
            return;
        }
        for (simdjson::dom::object entry : document["songs"].get_array()) {
            Cached cached;
            const std::string file = std::string(std::string_view(entry["file"]));
            cached.size = std::uint64_t(entry["size"]);
            cached.modified = std::int64_t(entry["modified"]);
            cached.title = std::string(std::string_view(entry["title"]));
            cached.author = std::string(std::string_view(entry["author"]));
            cached.failed = bool(entry["failed"]);
            cached.message = std::string(std::string_view(entry["message"]));
            if (!cached.failed) {
                simdjson::dom::array charts = entry["charts"];
                if (charts.size() != 3) return fail("a song has not three charts");
                std::size_t d = 0;
                for (simdjson::dom::object chart : charts) {
                    charting::Chart& into = cached.charts[d];
                    into.difficulty = static_cast<charting::ChartDifficulty>(d);
                    into.complexity = static_cast<int>(std::int64_t(chart["complexity"]));
                    into.bpm = static_cast<int>(std::int64_t(chart["bpm"]));
                    for (simdjson::dom::array note : chart["notes"].get_array()) {
                        if (note.size() != 4) return fail("a note is not [ticks, duration, velocity, midi]");
                        NoteData n;
                        n.ticks = static_cast<int>(std::int64_t(note.at(0)));
                        n.durationTicks = static_cast<int>(std::int64_t(note.at(1)));
                        n.velocity = static_cast<float>(double(note.at(2)));
                        n.midi = static_cast<int>(std::int64_t(note.at(3)));
                        into.notes.push_back(n);
                    }
                    ++d;
                }
            }
            cache_[file] = std::move(cached);
        }
    } catch (const simdjson::simdjson_error& e) {
        fail(e.what());
    }
}

void MySongs::SaveCache() const {
    std::string text = "{\"version\":" + std::to_string(kCacheVersion) + ",\"charter\":" + std::to_string(charting::kChartsVersion) +
                       ",\"songs\":[";
    bool first = true;
    for (const auto& [file, cached] : cache_) {
        if (!first) text += ",\n";
        first = false;
        text += "{\"file\":" + Quoted(file) + ",\"size\":" + std::to_string(cached.size) +
                ",\"modified\":" + std::to_string(cached.modified) + ",\"title\":" + Quoted(cached.title) +
                ",\"author\":" + Quoted(cached.author) + ",\"failed\":" + (cached.failed ? "true" : "false") +
                ",\"message\":" + Quoted(cached.message) + ",\"charts\":[";
        if (!cached.failed) {
            for (std::size_t d = 0; d < 3; ++d) {
                const charting::Chart& chart = cached.charts[d];
                text += (d ? ",{" : "{");
                text += "\"complexity\":" + std::to_string(chart.complexity) + ",\"bpm\":" + std::to_string(chart.bpm) +
                        ",\"notes\":[";
                for (std::size_t i = 0; i < chart.notes.size(); ++i) {
                    const NoteData& n = chart.notes[i];
                    if (i) text += ',';
                    text += "[" + std::to_string(n.ticks) + "," + std::to_string(n.durationTicks) + "," +
                            Number(n.velocity) + "," + std::to_string(n.midi) + "]";
                }
                text += "]}";
            }
        }
        text += "]}";
    }
    text += "]}\n";
    if (!platform::FileSystem::WriteAtomic(CachePath(), text))
        Log::Error(TAG, Extensions::FormatWith("Can't write the songs' charts '{0}'", CachePath()));
}

// ---- the folder ------------------------------------------------------------------------------

void MySongs::Scan() {
    if (!read_) {
        LoadIndex();
        LoadCache();
        read_ = true;
    }
    const std::string folder = Folder();
    JsonHandler::SetOwnSongsFolder(folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Log::Error(TAG, Extensions::FormatWith("Can't make the songs folder '{0}': {1}", folder, error.message()));

    std::vector<SongFile> found;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        Log::Error(TAG, Extensions::FormatWith("Can't read the songs folder '{0}': {1}", folder, error.message()));
    } else {
        for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code kindError;
            if (!IsSongFile(name) || !std::filesystem::is_regular_file(it->path(), kindError)) continue;
            std::string why;
            if (!JsonHandler::OwnSongPath(std::string(JsonHandler::OWN_SONG_PREFIX) + name, &why)) {
                Log::Error(TAG, Extensions::FormatWith("Can't take the song '{0}': {1}", it->path().string(), why));
                continue;
            }
            std::error_code statError;
            SongFile file{name, std::filesystem::file_size(it->path(), statError), 0};
            const auto modified = std::filesystem::last_write_time(it->path(), statError);
            if (statError) {
                Log::Error(TAG, Extensions::FormatWith("Can't read the song '{0}': {1}", it->path().string(), statError.message()));
                continue;
            }
            file.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
            found.push_back(std::move(file));
        }
        if (error) Log::Error(TAG, Extensions::FormatWith("Can't read all of the songs folder '{0}': {1}", folder, error.message()));
    }
    std::sort(found.begin(), found.end(), [](const SongFile& a, const SongFile& b) {
        const std::string la = Lower(a.name), lb = Lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });

    std::vector<Song> songs;
    songs.reserve(found.size());
    for (const SongFile& file : found) {
        Song song;
        if (const Song* known = Find(file.name); known && known->size == file.size && known->modified == file.modified) {
            song = *known;
        } else {
            song.fileName = file.name;
            song.number = NumberFor(file.name);
            song.size = file.size;
            song.modified = file.modified;
            song.title = std::filesystem::path(file.name).stem().string();
            song.author = kDefaultAuthor;
            const auto cached = cache_.find(file.name);
            if (cached != cache_.end() && cached->second.size == file.size && cached->second.modified == file.modified)
                TakeCached(song, cached->second);
            // else it waits for its charting
        }
        songs.push_back(std::move(song));
    }
    // A song charting that went away or changed is charted no further.
    if (charting_) {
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

void MySongs::TakeCached(Song& song, const Cached& cached) {
    song.title = cached.title.empty() ? std::filesystem::path(song.fileName).stem().string() : cached.title;
    song.author = cached.author.empty() ? kDefaultAuthor : cached.author;
    if (cached.failed) {
        song.state = State::Failed;
        song.message = cached.message;
        return;
    }
    song.state = State::Ready;
    song.message.clear();
    for (int d = 0; d < 3; ++d) {
        auto level = std::make_shared<LevelData>();
        level->id = song.ChartId(d);
        level->name = song.title;
        level->author = song.author;
        level->source = std::string(JsonHandler::OWN_SONG_PREFIX) + song.fileName;
        level->complexity = cached.charts[d].complexity;
        level->bpm = cached.charts[d].bpm;
        level->notes = cached.charts[d].notes;
        song.charts[d] = std::move(level);
    }
}

// The ready songs' charts become levels the game finds by id.
void MySongs::Publish() {
    auto levels = std::make_shared<Levels>();
    for (const Song& song : songs_)
        for (const auto& chart : song.charts)
            if (chart) levels->levels.push_back(*chart);
    JsonHandler::GetInstance().SetOwnLevels(std::move(levels));
}

// ---- charting --------------------------------------------------------------------------------

void MySongs::Listen() {
    TaskManager::TaskManager& queue = TaskManager::TaskManager::GetInstance();
    if (queueListener_ != 0 && queue_.Get() == &queue) return;
    queue_ = &queue;
    queueListener_ = queue.SubscribeTaskCompleted([this](const void*, const TaskManager::TaskCompleteEventArgs& args) {
        if (const auto* task = dynamic_cast<const CustomTasks::ChartSongTask*>(args.Task.get()); task && task == charting_.get())
            Charted(*task);
    });
}

void MySongs::ChartNext() {
    if (charting_) return;
    const auto next = std::find_if(songs_.begin(), songs_.end(), [](const Song& s) { return s.state == State::Waiting; });
    if (next == songs_.end()) return;
    if (!Charter()) {
        // Not kept in the cache: a build that can chart will.
        for (Song& song : songs_) {
            if (song.state != State::Waiting) continue;
            song.state = State::Failed;
            song.title = std::filesystem::path(song.fileName).stem().string();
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
    charting_.reset();
    chartingFile_.clear();
    Song* song = FindMutable(file);
    if (song && song->state == State::Charting) {
        // The file as it was when charted: one changed meanwhile is charted again at the next scan.
        Cached cached;
        cached.size = song->size;
        cached.modified = song->modified;
        if (const auto* charts = std::get_if<charting::SongCharts>(&task.GetOutcome())) {
            cached.title = charts->title;
            cached.author = charts->author;
            cached.charts = charts->charts;
            Log::Debug(TAG, "Charted '{0}'", task.GetPath().string());
        } else {
            const auto& failure = std::get<charting::ChartError>(task.GetOutcome());
            cached.failed = true;
            cached.message = failure.message.empty() ? "This song can't be played" : failure.message;
            Log::Error(TAG, Extensions::FormatWith("Can't chart '{0}': {1}", task.GetPath().string(),
                                                   failure.detail.empty() ? failure.message : failure.detail));
        }
        TakeCached(*song, cached);
        cache_[file] = std::move(cached);
        SaveCache();
        Publish();
        SongChanged.Raise(file);
    }
    ChartNext();
}

// ---- lookups ---------------------------------------------------------------------------------

const MySongs::Song* MySongs::Find(const std::string& fileName) const {
    const auto it = std::find_if(songs_.begin(), songs_.end(), [&](const Song& s) { return s.fileName == fileName; });
    return it == songs_.end() ? nullptr : &*it;
}

MySongs::Song* MySongs::FindMutable(const std::string& fileName) { return const_cast<Song*>(Find(fileName)); }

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
    const int chosen = engine::PlayerPrefs::GetInt(Extensions::FormatWith(CHART_CHOICE_XI_I, song.number), 1);
    return std::clamp(chosen, 0, 2);
}

void MySongs::SelectChart(const std::string& fileName, int difficulty) {
    const Song* song = Find(fileName);
    if (!song) return;
    engine::PlayerPrefs::SetInt(Extensions::FormatWith(CHART_CHOICE_XI_I, song->number), std::clamp(difficulty, 0, 2));
    engine::PlayerPrefs::Save();
    SongChanged.Raise(fileName);
}

} // namespace Frontend
