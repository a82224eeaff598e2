/*
 * Fills a level card from its data and turns its button presses into messages for the objects
 * above it. SetLevel passes the data to the setters; the cover and the song may come later through
 * waits, which a new level replaces. Both ways to unlock, by ad and by gems, end in UnlockStep,
 * queued on the main thread and guarded by alive_, since the card may be gone when it runs. The
 * preview look changes on broadcasts, not on the press itself.
 */
#include "frontend/LevelViewManager.h"

#include <exception>

#include "ads/AdsButtonManager.h"
#include "ads/RewardHelper.h"
#include "analytics/AnalyticsManager.h"
#include "caching/CacheManager.h"
#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "widgets/CardArrivals.h"
#include "widgets/CoverTexture.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"
#include "diagnostics/GameTrace.h"
#include "shop/Gems.h"
#include "shop/GemsShopManager.h"
#include "shop/Purchase.h"
#include "tasks/CustomTasks/ValidationTasks.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/DownloadFileTask.h"

namespace {
const glm::vec4 kMedium{255 / 255.0f, 230 / 255.0f, 5 / 255.0f, 1.0f};
const glm::vec4 kHard{255 / 255.0f, 66 / 255.0f, 100 / 255.0f, 1.0f};
const glm::vec4 kEasy{20 / 255.0f, 255 / 255.0f, 0.0f, 1.0f};

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
// Switches the component's whole object, not the component alone. An unset reference is skipped,
// here and in the helpers beside it, so a card may lack some of its parts.
template <class C>
void Show(const engine::Ref<C>& component, bool shown) {
    if (component) component->gameObject().SetActive(shown);
}
void Interactable(const engine::Ref<engine::ui::Button>& button, bool on) {
    if (button) button->interactable = on;
}
} // namespace

LevelViewManager::LevelViewManager() {
    OnMessage("RewardStarted", &LevelViewManager::RewardStarted);
    OnMessage("PreviewStarted", &LevelViewManager::PreviewStarted);
    OnMessage("PreviewStopped", &LevelViewManager::PreviewStopped);
}

// A copy is a new card: it takes the template's settings and none of its subscriptions.
LevelViewManager::LevelViewManager(const LevelViewManager& other)
    : Cloneable(other), HighlightedStar(other.HighlightedStar), EVENTS_PREFIX(other.EVENTS_PREFIX),
      mLevel(other.mLevel), levelId_(other.levelId_), source_(other.source_) {}

LevelViewManager::~LevelViewManager() { Dispose(); }

// Bound once the references point into this card (a copy wakes after its remap).
void LevelViewManager::Awake() {
    if (Play) Play->onClick.Subscribe([this] { OpenLevel(); });
    if (Unlock) Unlock->onClick.Subscribe([this] { UnlockByAd(); });
    if (GemBtn) GemBtn->onClick.Subscribe([this] { UnlockByGems(); });
    if (Preview) Preview->onClick.Subscribe([this] { PreviewPressed(); });
    if (Stop) Stop->onClick.Subscribe([this] { StopPressed(); });
}

// mLevel is replaced first because SetSource works out the song path and its task from it, not
// from its argument. A null level leaves the card as it was.
void LevelViewManager::SetLevel(std::shared_ptr<const LevelData> shared) {
    if (!shared) return;
    mLevel = std::move(shared);
    const LevelData& level = *mLevel;
    SetName(level.name);
    SetCover(level.cover);
    levelId_ = level.id;
    SetDifficulty(level.complexity);
    SetSource(level.source);
    SetAthor(level.author);
    SetFree(level);
}

void LevelViewManager::SetName(const std::string& name) {
    if (levelName) levelName->text = name;
}

void LevelViewManager::SetAthor(const std::string& author) {
    if (Author) Author->text = author;
}

void LevelViewManager::SetCover(const std::string& url) {
    UnsubscribeCovers();
    _cover = url;
    if (url.empty()) return; // no cover: the template's picture stays
    auto& covers = Caching::CacheManager::TextureCache();
    if (Caching::TexturePtr hit = covers.Get(url, COVER_TEXTURE_SIZE, COVER_TEXTURE_SIZE)) {
        ShowCover(hit);
        return;
    }
    // The wait is registered before the load is asked for, so an early arrival is not missed. The
    // URL check drops a picture for a cover the card no longer wants, and an arrival without a
    // texture leaves the wait in place.
    coverWait_ = Frontend::CardArrivals::WaitForCover(url, [this](const Caching::TextureAddedEventArgs& args) {
        if (!Cover || !args.Texture || args.URL != _cover) return;
        UnsubscribeCovers();
        ShowCover(args.Texture);
    });
    covers.Load(url, COVER_TEXTURE_SIZE, COVER_TEXTURE_SIZE);
}

void LevelViewManager::ShowCover(const std::shared_ptr<const void>& texture) {
    if (!Cover) return;
    try {
        // The cast is unchecked, so the pointer must really be a Texture2D; both callers pass one
        // from the texture cache. When no drawable comes of it, the old picture stays.
        auto image = std::static_pointer_cast<const TaskManager::Misc::Texture2D>(texture);
        if (auto drawable = Frontend::CoverTexture::For(image)) Cover->texture = drawable;
    } catch (const std::exception& e) {
        Log::Error(TAG, std::string("Error: ") + e.what());
    }
}

void LevelViewManager::SetDifficulty(int diff) {
    if (!Difficulty) return;
    // Values other than 1 and 2 read as EASY, so 0 and numbers out of range do too.
    switch (diff) {
    case 1:
        Difficulty->text = "MEDIUM";
        Difficulty->color = kMedium;
        break;
    case 2:
        Difficulty->text = "HARD";
        Difficulty->color = kHard;
        break;
    default:
        Difficulty->text = "EASY";
        Difficulty->color = kEasy;
        break;
    }
}

void LevelViewManager::SetSource(const std::string& source) {
    UnsubscribeTasks();
    source_ = source;
    if (JsonHandler::FileExist(source)) {
        SongArrived();
        return;
    }
    // The song comes by a download into the song cache (or a copy out of the package, which
    // is one); the card hears of every one that ends there.
    const std::optional<std::string> songPath = LevelDataExt::GetSoundCachePath(*mLevel);
    if (!songPath) return; // no file name the song could have: nothing to fetch, the controls stay as they are
    Show(DownloadMark, true);
    songWait_ = Frontend::CardArrivals::WaitForSong(*songPath, [this](bool arrived) {
        // The file on disk decides, not the flag alone. After a failed fetch only the spinner
        // goes; the download mark stays, as the song is still missing.
        if (JsonHandler::FileExist(source_)) SongArrived();
        else if (!arrived) Show(SongSpinner, false); // it gave up for good: no spinner turns for ever
    });
    Show(SongSpinner, true);
    TaskManager::TaskManager::GetInstance().AddTask(std::make_shared<CustomTasks::ValidatePackTask>(mLevel));
}

void LevelViewManager::SongArrived() {
    Show(PreviewIcon, true);
    Interactable(Preview, true);
    Show(SongSpinner, false);
    Show(DownloadMark, false);
}

// The open and locked parts swap, while the two offers follow the level's data alone: a price of
// 50 gems and no ads shows GemBtn and hides Unlock, whether or not the level is open.
void LevelViewManager::SetFree(const LevelData& level) {
    const bool open = LevelDataExt::IsUnlocked(level);
    Show(Play, open);
    Show(ProgressSection, open);
    Show(UnlockIcon, !open);
    Show(UnlockSection, !open);
    Show(GemBtn, level.gems > 0);
    Show(Unlock, LevelDataExt::IsAds(level));
    if (GemsLabel) GemsLabel->text = UI::Gems::ToGemsString(level.gems);
}

// The key is built from levelId_, so SetLevel has to run before this for the right stars. A level
// with no stored progress reads as 0.
void LevelViewManager::Start() {
    const float progress = engine::PlayerPrefs::GetFloat(Utils::Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, levelId_), 0.0f);
    const int stars = Utils::Common::GetStarCount(progress);
    const engine::Ref<engine::ui::Image>* images[] = {&Star1, &Star2, &Star3};
    for (int i = 0; i < 3; ++i) {
        engine::ui::Image* star = images[i]->Get();
        // With stars = 2, i = 0 and i = 1 go on and i = 2 is skipped, so the third star keeps the
        // template's look.
        if (!star || stars < i + 1) continue;
        star->sprite = HighlightedStar;
        engine::Transform& t = star->transform();
        t.SetLocalScale({1.74f, 1.4f, 1.0f});
        glm::vec3 p = t.localPosition();
        // Relative to the current position, so it must be applied once; another run would shift
        // the star by 2 more.
        p.y -= 2.0f;
        t.SetLocalPosition(p);
    }
}

// Any prefix other than "main" counts as the completion list: "track_selected" becomes
// "main_track_selected" or "completion_track_selected".
std::string LevelViewManager::EventName(const char* action) const {
    return std::string(EVENTS_PREFIX == "main" ? "main_" : "completion_") + action;
}

namespace {
AnalyticsManager::Params TrackParams(int id) {
    AnalyticsManager::Params params;
    params.Add("track_id", id);
    return params;
}
} // namespace

void LevelViewManager::OpenLevel() {
    AnalyticsManager::SendEventNew(EventName("track_selected"), TrackParams(levelId_));
    gameObject().SendMessageUpwards("LoadLevelHandler", engine::MessageArg(levelId_));
}

void LevelViewManager::UnlockByAd() {
    Log::Debug(TAG, "Try to shown reward ads for levelId: {0}", levelId_);
    gameObject().SendMessageUpwards("NotifyRewardStarted", engine::MessageArg(levelId_));
    // A second press replaces the earlier request instead of adding to it.
    if (_helper) _helper->Dispose();
    AdsButtonManager* indicator = Unlock ? Unlock->gameObject().GetComponentInChildren<AdsButtonManager>(true) : nullptr;
    _helper = std::make_unique<RewardHelper>(*this, REWARD_PLACEMENT, indicator);
    std::weak_ptr<bool> alive = alive_;
    // Copied so that the callbacks can log the id without reading the card, which may be gone by
    // then.
    const int id = levelId_;
    _helper->OnRewardEarn.Subscribe([this, alive, id](const void*, const AdsEventArgs&) {
        Log::Debug(TAG, "Reward for level {0} received, unlock it", id);
        // The reward may come on the ad network's thread; the card is the main thread's.
        engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
            // Checked inside the queued step because the card may go while the step waits. A
            // failed lock means the card was destroyed, a false flag that it was disposed of.
            if (auto live = alive.lock(); !live || !*live) return;
            GameTrace::Event("unlock").Text("kind", "level").Int("id", levelId_).Text("by", "ads");
            UnlockStep();
        });
    });
    _helper->OnRewardFailed.Subscribe([this, alive, id](const void*, const AdsEventArgs&) {
        if (auto live = alive.lock(); !live || !*live) return;
        gameObject().SendMessageUpwards("NotifyRewardFailed", engine::MessageArg(id));
    });
    // Called after both handlers are attached, so even an immediate answer is heard.
    _helper->ShowReward();
}

void LevelViewManager::UnlockByGems() {
    // A pending ad request is dropped before buying, and stays dropped even if the purchase then
    // fails.
    if (_helper) {
        _helper->Dispose();
        _helper.reset();
    }
    if (UI::Purchase::Level(*mLevel)) {
        Log::Debug(TAG, "Reward for level {0} received, unlock it", levelId_);
        GameTrace::Event("unlock").Text("kind", "level").Int("id", levelId_).Text("by", "gems");
        std::weak_ptr<bool> alive = alive_;
        engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
            if (auto live = alive.lock(); live && *live) UnlockStep();
        });
        return;
    }
    // Reached when the purchase does not go through; the shop is handed the level's full price,
    // not the missing part.
    UI::GemsShopManager::ShowShortOf(mLevel->gems);
}

// The order matters: SetFree reads the unlocked state that Unlock has just recorded, and OpenLevel
// comes last because it hands control to the list. OpenLevel also sends the track_selected event,
// so an unlock is logged as a selection too.
void LevelViewManager::UnlockStep() {
    LevelDataExt::Unlock(*mLevel);
    SetFree(*mLevel);
    OpenLevel();
}

// Leaves the request of the card that started it alone: for id 7, card 3 drops its helper and card
// 7 keeps its own.
void LevelViewManager::RewardStarted(int id) {
    if (id != levelId_ && _helper) {
        _helper->Dispose();
        _helper.reset();
    }
}

void LevelViewManager::PreviewPressed() {
    AnalyticsManager::SendEventNew(EventName("preview_play_touched"), TrackParams(levelId_));
    gameObject().SendMessageUpwards("StartPreview", engine::MessageArg(levelId_));
}

void LevelViewManager::StopPressed() {
    AnalyticsManager::SendEventNew(EventName("preview_pause_touched"), TrackParams(levelId_));
    gameObject().SendMessageUpwards("StopPreview");
}

// A start elsewhere also ends this card's playing look, with no PreviewStopped needed: when 8
// starts while 5 plays, card 5 hides its fade and equalizer and shows its icon, and card 8 does
// the reverse.
void LevelViewManager::PreviewStarted(int levelId) {
    Log::Debug(TAG, "Receiving message 'PreviewStarted' with args LevelId: {0}, current level id: {1}", levelId, levelId_);
    const bool mine = levelId == levelId_;
    Show(PreviewFade, mine);
    Show(Equalizer, mine);
    Show(PreviewIcon, !mine);
    if (!mine) Interactable(Preview, true);
    Interactable(Stop, mine);
}

void LevelViewManager::PreviewStopped(int levelId) {
    Log::Debug(TAG, "Receiving message 'PreviewStopped' with args LevelId: {0}, current level id: {1}", levelId, levelId_);
    if (levelId != levelId_) return;
    Show(PreviewFade, false);
    Show(Equalizer, false);
    Interactable(Preview, true);
    Show(PreviewIcon, true);
}

// A ticket of 0 means no wait. Cancel gets that 0 too when the card waits for nothing, so it has
// to accept it.
void LevelViewManager::UnsubscribeCovers() {
    Frontend::CardArrivals::Cancel(coverWait_);
    coverWait_ = 0;
}

void LevelViewManager::UnsubscribeTasks() {
    Frontend::CardArrivals::Cancel(songWait_);
    songWait_ = 0;
}

// Runs from OnDestroy and again from the destructor, so it must bear repeating: by then the
// tickets are 0 and the helper is null. It is also final, as nothing sets alive_ back to true and
// later unlock steps of this card do nothing.
void LevelViewManager::Dispose() {
    UnsubscribeCovers();
    UnsubscribeTasks();
    if (_helper) {
        _helper->Dispose();
        _helper.reset();
    }
    *alive_ = false;
}

void LevelViewManager::OnDestroy() { Dispose(); }
