#pragma once
// One card of a level list: cover, title, author, difficulty, stars, and either the play
// button (an open level) or the unlock area (gems and / or rewarded videos). It plays no sound
// and changes no scene itself: it sends "LoadLevelHandler", "StartPreview", "StopPreview" and
// "NotifyRewardFailed" up to the list and "NotifyRewardStarted" to the rewarded-ad dispatcher,
// and mirrors the broadcasts "PreviewStarted", "PreviewStopped" and "RewardStarted".
//
// Lifecycle (main thread):
//   creation     answers the three broadcasts
//   Awake        binds the buttons' clicks
//   Level = x    fills the card; a cover not in the cache and a song not on the device are
//                asked for, and the card listens for their arrival; a missing song is marked
//                as one PLAY downloads until it is there
//   first frame  lights the stars of the stored best progress
//   destroyed    Dispose(): every wait (frontend/CardArrivals) and the rewarded-ad request go,
//                so a cover or a download that completes afterwards finds no card
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "content/Records.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class RewardHelper;
class AdsButtonManager;

class LevelViewManager : public engine::Cloneable<LevelViewManager> {
public:
    static constexpr int COVER_TEXTURE_SIZE = 225;
    static constexpr const char* TAG = "LevelViewManager";
    static constexpr const char* REWARD_PLACEMENT = "unlock";

    engine::Ref<engine::ui::RawImage> Cover;
    engine::Ref<engine::ui::Text> levelName;
    engine::Ref<engine::ui::Text> Author;
    engine::Ref<engine::ui::Text> Difficulty;
    engine::Ref<engine::ui::Button> Play;
    engine::Ref<engine::ui::Button> Unlock;
    engine::Ref<engine::ui::Button> GemBtn;
    engine::Ref<engine::ui::Button> Preview;
    engine::Ref<engine::ui::Button> PreviewIcon;
    engine::Ref<engine::ui::Button> Stop;
    engine::Ref<engine::GameObject> PreviewFade;
    engine::Ref<engine::Animator> Equalizer;
    engine::Ref<engine::ui::Image> Star1;
    engine::Ref<engine::ui::Image> Star2;
    engine::Ref<engine::ui::Image> Star3;
    engine::ui::SpriteRef HighlightedStar;
    engine::Ref<engine::GameObject> UnlockSection;
    engine::Ref<engine::GameObject> UnlockIcon;
    engine::Ref<engine::GameObject> ProgressSection;
    engine::Ref<engine::ui::Text> GemsLabel;
    // Shown while the card's song is being fetched (may be absent).
    engine::Ref<engine::GameObject> SongSpinner;
    // Shown while the card's song is not on the device: PLAY downloads it (frontend/SongMark).
    engine::Ref<engine::GameObject> DownloadMark;
    static auto References() {
        using C = LevelViewManager;
        return std::tuple(&C::Cover, &C::levelName, &C::Author, &C::Difficulty, &C::Play, &C::Unlock, &C::GemBtn,
                          &C::Preview, &C::PreviewIcon, &C::Stop, &C::PreviewFade, &C::Equalizer, &C::Star1, &C::Star2,
                          &C::Star3, &C::UnlockSection, &C::UnlockIcon, &C::ProgressSection, &C::GemsLabel,
                          &C::SongSpinner, &C::DownloadMark);
    }

    std::string EVENTS_PREFIX = "main";

    LevelViewManager();
    LevelViewManager(const LevelViewManager& other);
    ~LevelViewManager() override;

    const LevelData& Level() const { return *mLevel; }
    void SetLevel(std::shared_ptr<const LevelData> level);
    int LevelId() const { return levelId_; }
    const std::string& Source() const { return source_; }

    void SetName(const std::string& name);
    void SetAthor(const std::string& author);
    void SetCover(const std::string& url);
    void SetDifficulty(int diff);
    void SetSource(const std::string& source);
    void SetFree(const LevelData& level);

    void RewardStarted(int id);
    void PreviewStarted(int levelId);
    void PreviewStopped(int levelId);
    void Dispose();

    // The analytics event of an action for this card's list ("main_..." or "completion_...").
    std::string EventName(const char* action) const;
    bool subscribedToCovers() const { return coverWait_ != 0; }
    bool subscribedToTasks() const { return songWait_ != 0; }
    bool rewardPending() const { return _helper != nullptr; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OpenLevel();
    void UnlockByAd();
    void UnlockByGems();
    void UnlockStep();
    void PreviewPressed();
    void StopPressed();
    void ShowCover(const std::shared_ptr<const void>& texture);
    void SongArrived();
    void UnsubscribeCovers();
    void UnsubscribeTasks();

    std::shared_ptr<const LevelData> mLevel = std::make_shared<const LevelData>();
    int levelId_ = 0;
    std::string source_;
    std::string _cover;
    std::unique_ptr<RewardHelper> _helper;
    std::uint64_t coverWait_ = 0; // CardArrivals tickets
    std::uint64_t songWait_ = 0;
    // Flipped by Dispose; a posted unlock step that runs afterwards does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
