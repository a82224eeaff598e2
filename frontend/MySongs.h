#pragma once
// The player's own songs: the audio files in the songs folder ("<data folder>/MySongs" unless
// the command line says otherwise), each charted in the background at three difficulties and
// listed after the catalogue's levels.
//
//   MySongs::Instance().Scan();               // the list shows: the folder is looked at again
//   for (const MySongs::Song& song : MySongs::Instance().Songs()) ... // in list order
//   song.ChartId(difficulty)                  // a level id GetLevel finds once the song is Ready
//
// Ids: a song is numbered from a hash of its file name, kept in an index in the data folder so
// that a number never changes nor serves two names (a collision takes the next free number); its
// three charts are ids kFirstId + 4 * number + 0..2, above every catalogue id. Progress, score and
// streak are kept by id like any level's; a removed song's stay stored for its return.
// Charting: one song at a time, in list order, by a ChartSongTask on the task queue with the
// chart function set at start-up. A result (charts or failure) is kept in the charts cache with
// the file's size and modification time, read again when the charting ends (a file replaced
// meanwhile is charted again), written whole or not at all; a song is charted again only when
// those change. A cache or index that does not read is logged and set aside.
//
// Lifecycle: one instance for the process, main thread only. Nothing is read before the first
// Scan. SongChanged is raised on the main thread whenever a song's state or progress moves.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "charting/SongChart.h"
#include "content/Records.h"
#include "engine/Event.h"
#include "frontend/MySongsCharts.h"
#include "frontend/MySongsIndex.h"
#include "tasks/TaskManager.h"

namespace CustomTasks {
class ChartSongTask;
}

namespace Frontend {

class MySongs {
public:
    static constexpr const char* TAG = "MySongs";
    static constexpr int kFirstId = 1'000'000'000;
    static constexpr int kIdsPerSong = 4;
    static constexpr std::uint32_t kNumbers = 1u << 28; // kFirstId + 4 * kNumbers stays an int
    static constexpr const char* FOLDER_NAME = "MySongs";
    static constexpr const char* CHART_CHOICE_XI_I = "MY_SONG_CHART_{0}"; // the song's number
    using ChartFunction = std::function<std::variant<charting::SongCharts, charting::ChartError>(
        const std::filesystem::path&, const charting::ChartControl&)>;

    enum class State {
        Waiting,
        Charting,
        Ready,
        Failed
    };

    struct Song {
        std::string fileName; // inside the songs folder
        std::uint32_t number = 0;
        std::uintmax_t size = 0;
        std::int64_t modified = 0; // the file's modification time, in the file clock's ticks
        State state = State::Waiting;
        float progress = 0.0f; // 0..1 while charting
        std::string title, author;
        std::string message; // a failure, for the card
        std::array<std::shared_ptr<const LevelData>, 3> charts; // easy, medium, hard; when Ready

        int ChartId(int difficulty) const { return kFirstId + kIdsPerSong * static_cast<int>(number) + difficulty; }
    };

    static MySongs& Instance();

    // Set once at start-up; songs wait uncharted while there is none.
    static void SetChartFunction(ChartFunction chart);
    // Where the songs are; empty: "<data folder>/MySongs", looked up at each scan.
    void SetFolder(std::string folder);
    std::string Folder() const;

    // Reads the folder (made when missing), takes in new, changed and removed songs, and starts
    // charting the next song that needs it.
    void Scan();
    const std::vector<Song>& Songs() const { return songs_; }
    const Song* Find(const std::string& fileName) const;
    // The song a level id belongs to, with the chart's difficulty (0..2).
    const Song* FindByLevel(int levelId, int* difficulty = nullptr) const;

    // The difficulty the player last chose for the song (medium at first), and choosing one.
    int SelectedChart(const Song& song) const;
    void SelectChart(const std::string& fileName, int difficulty);

    // (file name) a song's state or progress moved.
    engine::Event<const std::string&> SongChanged;

    // Paths of the index and the charts cache.
    static std::string IndexPath();
    static std::string CachePath();
    // Whether the file name is one of a song (.ogg .oga .opus .flac .wav .mp3, any case).
    static bool IsSongFile(const std::string& fileName);

    // Forgets everything read (tests; the next Scan reads the files again).
    void Reset();

private:
    MySongs() = default;

    void TakeCached(Song& song, const MySongsCharts::Cached& cached);
    void Publish();
    void ChartNext();
    void Charted(const CustomTasks::ChartSongTask& task);
    [[nodiscard]] bool StillTheSameFile(Song& song, const std::filesystem::path& path);
    void Listen();
    Song* FindMutable(const std::string& fileName);

    std::string folder_;
    bool read_ = false;
    std::vector<Song> songs_;
    MySongsIndex index_;
    MySongsCharts cache_;
    std::shared_ptr<CustomTasks::ChartSongTask> charting_;
    std::string chartingFile_;
    engine::Ref<TaskManager::TaskManager> queue_; // the task queue listened to
    engine::SubscriptionId queueListener_ = 0;
};

} // namespace Frontend
