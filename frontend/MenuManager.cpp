#include "frontend/MenuManager.h"

#include <algorithm>

#include "ads/AdsManager.h"
#include "ads/SessionSettings.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "widgets/CounterAnimator.h"
#include "frontend/LevelViewManager.h"
#include "frontend/MySongCard.h"
#include "frontend/MySongs.h"
#include "frontend/PreviewManager.h"
#include "widgets/Extensions.h"
#include "gameplay/WinScreenManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/device/Device.h"
#include "platform/device/FolderOpener.h"
#include "shop/BladeShopManager.h"
#include "shop/Gems.h"
#include "shop/GemsShopManager.h"
#include "tasks/TaskManager.h"

using engine::PlayerPrefs;

std::vector<std::shared_ptr<const LevelData>> MenuManager::DefaultDataProvider::GetData() {
    const std::shared_ptr<const Levels> data = JsonHandler::GetInstance().GetData();
    std::vector<std::shared_ptr<const LevelData>> levels;
    if (!data) return levels;
    levels.reserve(data->levels.size());
    // Each pointer aims at one level but shares ownership of the whole catalogue, so a card's
    // level stays valid after a refresh replaces the catalogue.
    for (const LevelData& level : data->levels) levels.emplace_back(data, &level);
    return levels;
}

MenuManager::MenuManager() {
    OnMessage("LoadLevelHandler", &MenuManager::LoadLevelHandler);
    OnMessage("NotifyRewardFailed", &MenuManager::NotifyRewardFailed);
}

// A copy is another list: the settings and references, none of the state or subscriptions.
MenuManager::MenuManager(const MenuManager& other)
    : Cloneable(other), isMainList(other.isMainList), _provider(other._provider) {}

MenuManager::~MenuManager() { Unsubscribe(); }

void MenuManager::Awake() {
    engine::Time::SetTimeScale(1.0f);
    std::weak_ptr<bool> alive = alive_;
    if (AdsManager* ads = AdsManager::Instance()) {
        // The instance is remembered because the subscription id means something only to the
        // manager that issued it; Unsubscribe compares the two.
        adsShownSource_ = ads;
        // Raised on the ad network's thread: the preview is stopped on the main thread.
        adsShownId_ = ads->OnAdsShown.Subscribe([this, alive](const void*, const AdsEventArgs&) {
            // alive is tested when the queued call runs, not when it is queued: the list may be
            // destroyed in between, and its members must not be touched then.
            engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
                if (auto live = alive.lock(); !live || !*live) return;
                if (auto* preview = GetComponent<PreviewManager>()) preview->StopPreview();
            });
        });
    }
    adsStateId_ = SessionSettings::OnAdsStateChanged.Subscribe([this, alive](const void*, const AdsStateChangedArgs&) {
        engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
            if (auto live = alive.lock(); !live || !*live) return;
            CheckAds();
            LoadLevels();
        });
    });
    gemsShopShownId_ = UI::GemsShopManager::OnSceneShown.Subscribe([this] { OnGemsShopShown(); });
    gemsShopHideId_ = UI::GemsShopManager::OnSceneHide.Subscribe([this] { OnGemsShopHidden(); });
}

void MenuManager::Start() {
    TaskManager::TaskManager::GetInstance().Resume();
    CheckAds();
    if (BladeShopBtn) {
        BladeShopBtn->onClick.Subscribe([this] {
            // The button is switched off only when the shop's scene is registered, because it is
            // OnBladeShopHidden, raised by that scene, that switches it on again.
            if (engine::SceneManager::IsRegistered(kBladeShopScene) && BladeShopBtn) BladeShopBtn->interactable = false;
            StartCoroutine(BladeShopManager::ShowAdditive(), "ShowAdditive");
        });
    }
    if (isMainList) {
        // Only the level list's own: the results panel's list goes with its scene when the shop opens alone.
        std::weak_ptr<bool> alive = alive_;
        bladeShownId_ = BladeShopManager::OnSceneShown().Subscribe([this, alive] {
            if (auto live = alive.lock(); live && *live) OnBladeShopShown();
        });
        bladeHideId_ = BladeShopManager::OnSceneHide().Subscribe([this, alive] {
            if (auto live = alive.lock(); live && *live) OnBladeShopHidden();
        });
    }
    // Songs dropped into the folder since the list last showed come in now.
    if (isMainList && SongView) Frontend::MySongs::Instance().Scan();
    // Comes after the scan, because a catalogue that fits in one batch reaches BuildSongs within
    // this very call.
    LoadLevels();
    if (isMainList) {
        std::weak_ptr<bool> alive = alive_;
        DownloadActionComplete onRefreshed = [this, alive](bool received) {
            // A refresh that received nothing leaves the list already on screen as it is.
            if (auto live = alive.lock(); !live || !*live || !received) return;
            JsonHandler::CheckLevels(JsonHandler::GetInstance().GetData());
            LoadLevels();
        };
        StartCoroutine(JsonHandler::GetInstance().LoadDataFromServer(0, std::move(onRefreshed)), "LoadDataFromServer");

        if (const auto level = JsonHandler::GetInstance().GetLevel(PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, -1))) {
            Log::Debug(TAG, "Starting autopreview for level {0}", level->id);
            StartCoroutine(StartPreviewDelayed(level->id), "StartPreviewDelayed");
        }
    }

    // The results panel's list leaves the gems just earned to the level list's counter.
    if (!isMainList) return;
    const std::int32_t earned = WinScreenManager::GEMS;
    const std::int32_t count = UI::Gems::Count();
    // The counter starts from the amount before the win: with 5 gems earned and 20 owned it runs
    // from 15 to 20. Nothing runs when the earned gems are the whole count or more.
    if (earned > 0 && earned < count && GemsLabel)
        if (auto* counter = GemsLabel->GetComponent<CounterAnimator>()) counter->Animate(count - earned, count);
    // Cleared even if no counter ran, so the same gems are not counted up again the next time the
    // main list starts.
    WinScreenManager::GEMS = 0;
}

// Waits for the frame in which Start built the first cards to end before it asks for the preview.
engine::Routine MenuManager::StartPreviewDelayed(int id) {
    co_await engine::EndOfFrame();
    gameObject().SendMessage("StartPreview", engine::MessageArg(id));
}

// A null provider brings back the default one, so _provider can be used without a check elsewhere.
// While the object is inactive the provider is only stored, and the next LoadLevels reads it.
void MenuManager::SetDataProvided(std::shared_ptr<IDataProvider> provider) {
    _provider = provider ? std::move(provider) : std::make_shared<DefaultDataProvider>();
    if (gameObject().activeInHierarchy()) LoadLevels();
}

void MenuManager::LoadLevels() {
    // A new number makes a BuildRest of an earlier rebuild stop at its next check, so it cannot
    // put cards of its own pace into this rebuild's pending_ list.
    ++generation_;
    ++rebuilds_;
    StopCoroutine("BuildRest");
    // The old cards go before the references to them are dropped and before new ones join the same
    // parent; RetireCards takes every child of LevelList, so running it later would remove new
    // cards too.
    RetireCards();
    cards_.clear();
    songCards_.clear();
    heading_ = nullptr;
    remembered_ = nullptr;
    pending_ = _provider->GetData();
    selectedLevel_ = PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0);
    nextPosition_ = 1;
    // Reversed, so that the next card to build is taken from the back.
    std::reverse(pending_.begin(), pending_.end());
    // With 100 levels, 40 cards are built here and BuildRest adds 40 and then 20 in the next two
    // frames, at positions 1 to 100.
    for (int i = 0; i < kCardsPerFrame && !pending_.empty(); ++i) {
        BuildCard(pending_.back(), nextPosition_++);
        pending_.pop_back();
    }
    // Finish runs once per completed rebuild, either here or at the end of BuildRest, also when
    // the provider returned no levels.
    if (pending_.empty()) Finish();
    else StartCoroutine(BuildRest(generation_), "BuildRest");
}

engine::Routine MenuManager::BuildRest(int generation) {
    while (!pending_.empty() && generation == generation_) {
        co_await engine::NextFrame();
        // LoadLevels may have run during the wait, and pending_ would then hold the levels of the
        // newer rebuild.
        if (generation != generation_) co_return;
        for (int i = 0; i < kCardsPerFrame && !pending_.empty(); ++i) {
            BuildCard(pending_.back(), nextPosition_++);
            pending_.pop_back();
        }
    }
    if (generation == generation_) Finish();
}

void MenuManager::BuildCard(const std::shared_ptr<const LevelData>& level, int position) {
    // A null level gets no card, yet its position is used up, since the caller has already counted
    // it.
    if (!LevelList || !LevelView || !level) return;
    engine::GameObject& card = engine::Instantiate(*LevelView, LevelList.Get());
    card.SetName(LevelView->name() + "_" + std::to_string(level->id)); // scripts and tests tell the cards apart
    card.SetActive(true);
    if (auto* view = card.GetComponent<LevelViewManager>()) {
        view->EVENTS_PREFIX = _provider->EventPrefix();
        view->SetLevel(level);
        cards_.emplace_back(view);
    }
    Log::Debug(TAG, "Create levelview for level={0}, parent={1}, parent active={2}", level->id,
               LevelView ? LevelView->name() : std::string("null"), LevelView && LevelView->activeInHierarchy());
    // The first five cards are never remembered, so a last played level among them causes no
    // scrolling. From the sixth on, the matching card is kept for Finish.
    if (position >= 6 && level->id == selectedLevel_) remembered_ = card.GetComponent<engine::ui::RectTransform>();
}

// A short list goes at the end of the frame, as Clear does. A long one would stall that frame
// (a thousand cards are some forty thousand objects): its cards are let go at once — no longer
// the list's children, released from everything they waited for, out of every canvas — and
// destroyed a batch per frame.
void MenuManager::RetireCards() {
    if (!LevelList) return;
    // A copy of the child list, because SetParent below takes cards out of the original while the
    // loop walks it.
    const std::vector<engine::Transform*> old = LevelList->children();
    if (static_cast<int>(old.size()) <= kCardsPerFrame) {
        Utils::Extensions::Clear(*LevelList);
        return;
    }
    // One holder is created and then reused. It lies outside LevelList, so the next rebuild does
    // not find these cards among the list's children.
    if (!retired_) retired_ = &engine::GameObject::Create("RetiredCards");
    for (engine::Transform* card : old) {
        if (auto* view = card->gameObject().GetComponent<LevelViewManager>()) view->Dispose();
        card->SetParent(&retired_->transform(), false);
    }
    // One routine serves all rebuilds: cards retired while it runs join the same holder, and its
    // loop goes on until the holder is empty.
    if (!engine::Engine::Current().IsRoutineRunning(*this, "DestroyRetired")) StartCoroutine(DestroyRetired(), "DestroyRetired");
}

engine::Routine MenuManager::DestroyRetired() {
    while (retired_ && retired_->transform().childCount() > 0) {
        // Destroyed objects leave their parent at the end of the frame, so each frame takes the next ones.
        const std::vector<engine::Transform*>& left = retired_->transform().children();
        const std::size_t batch = std::min(left.size(), static_cast<std::size_t>(kCardsPerFrame));
        // Taken from the back, at most 40 a frame, so a thousand retired cards need 25 frames.
        for (std::size_t i = 0; i < batch; ++i) engine::Destroy(left[left.size() - 1 - i]->gameObject());
        co_await engine::NextFrame();
    }
}

void MenuManager::OpenSongsFolder() {
    const std::string& folder = Frontend::MySongs::Instance().Folder();
    Log::Debug(TAG, "Open the songs folder '{0}'", folder);
    static_cast<void>(platform::FolderOpener::Current().Open(folder)); // a folder it can't have is logged there
}

// After the catalogue's cards: the heading, then a card per song, or the hint.
void MenuManager::BuildSongs() {
    if (!isMainList || !LevelList || !SongView) return;
    const std::vector<Frontend::MySongs::Song>& songs = Frontend::MySongs::Instance().Songs();
    if (SongsHeading) {
        engine::GameObject& heading = engine::Instantiate(*SongsHeading, LevelList.Get());
        heading.SetName(SongsHeading->name());
        heading.SetActive(true);
        if (engine::Transform* hint = heading.transform().Find("Hint")) {
            hint->gameObject().SetActive(songs.empty());
            if (auto* text = hint->gameObject().GetComponent<engine::ui::Text>()) text->text = kSongsHint;
            // The heading grows below its title by the hint's height (a gap above it) while it shows.
            auto* rect = heading.GetComponent<engine::ui::RectTransform>();
            auto* hintRect = hint->gameObject().GetComponent<engine::ui::RectTransform>();
            if (rect && hintRect && songs.empty()) rect->sizeDelta.y += hintRect->offsetMax().y + 12.0f;
        }
        // A phone has no file manager to show the folder in: its songs come through the picker.
        if (engine::Transform* open = heading.transform().Find(kOpenFolderName)) {
            open->gameObject().SetActive(songs.empty() && !platform::Device::IsAndroid());
            if (auto* button = open->gameObject().GetComponent<engine::ui::Button>())
                button->onClick.Subscribe([] { OpenSongsFolder(); });
        }
        heading_ = &heading;
    }
    int position = nextPosition_;
    for (const Frontend::MySongs::Song& song : songs) {
        engine::GameObject& card = engine::Instantiate(*SongView, LevelList.Get());
        // One name for all of a song's charts: scripts find it by the medium chart's id.
        card.SetName(SongView->name() + "_" + std::to_string(song.ChartId(1)));
        card.SetActive(true);
        if (auto* view = card.GetComponent<MySongCard>()) {
            view->SetSong(song.fileName);
            songCards_.emplace_back(view);
        }
        if (position++ >= 6 && song.ChartId(0) <= selectedLevel_ && selectedLevel_ <= song.ChartId(2))
            remembered_ = card.GetComponent<engine::ui::RectTransform>();
    }
}

// Song cards are all built in this one frame, not in batches. The scroll comes last because a
// song's card may be the remembered one.
void MenuManager::Finish() {
    BuildSongs();
    if (remembered_ && Scroll)
        StartCoroutine(Utils::Extensions::BringChildIntoView(*Scroll, *remembered_), "BringChildIntoView");
}

void MenuManager::CheckAds() {
    const bool ads = SessionSettings::IsAdsEnabled();
    if (Scroll) {
        if (auto* rect = Scroll->GetComponent<engine::ui::RectTransform>()) {
            glm::vec2 offset = rect->offsetMin();
            // The list's lower edge sits at 100 while ads are on, to leave room for the banner,
            // and at 60 otherwise. This applies to every list; only the main list shows or hides
            // the banner.
            offset.y = ads ? 100.0f : 60.0f;
            rect->SetOffsetMin(offset);
        }
    }
    if (!isMainList) return;
    if (ads) AdsManager::ShowBanner("selector");
    else AdsManager::HideBanner();
}

void MenuManager::LoadLevelHandler(int levelId) {
    if (loading_) return; // a second tap while the level loads starts nothing more
    // Stored before either kind of load begins. LoadLevels reads the same key to find the
    // remembered card, and Start reads it to choose the level for the preview.
    PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, levelId);
    PlayerPrefs::Save();
    if (!LoadingScreen) {
        loading_ = true;
        engine::SceneManager::LoadScene(kGameScene);
        return;
    }
    // Set before the coroutine starts, so a second message in the same frame is already refused.
    loading_ = true;
    LoadingScreen->SetActive(true);
    StartCoroutine(LoadLevelAsync(), "LoadLevelAsync");
}

engine::Routine MenuManager::LoadLevelAsync() {
    const std::shared_ptr<engine::AsyncOperation> load = engine::SceneManager::LoadSceneAsync(kGameScene);
    while (load && !load->isDone()) co_await engine::EndOfFrame();
}

void MenuManager::NotifyRewardFailed(int) {
    if (RewardErrorScreen) RewardErrorScreen->SetActive(true);
}

void MenuManager::HideRewardError() {
    if (RewardErrorScreen) RewardErrorScreen->SetActive(false);
}

// Hides the list's own interface and halves the volume; OnBladeShopHidden undoes each of these
// steps.
void MenuManager::OnBladeShopShown() {
    if (UI) UI->SetActive(false);
    // The shop's stand is drawn by its camera, under every canvas: the list's backdrop steps aside.
    if (auto* canvas = GetComponentInParent<engine::ui::Canvas>()) canvas->SetEnabled(false);
    platform::AudioListener::SetVolume(0.5f);
    _bladeShown = true;
}

void MenuManager::OnBladeShopHidden() {
    // The flag is cleared before RestoreSound, which would otherwise take the shop for open and
    // leave the volume halved.
    _bladeShown = false;
    if (auto* canvas = GetComponentInParent<engine::ui::Canvas>()) canvas->SetEnabled(true);
    if (UI) UI->SetActive(true);
    if (BladeShopBtn) BladeShopBtn->interactable = true;
    RestoreSound();
}

void MenuManager::OnGemsShopShown() {
    platform::AudioListener::SetVolume(0.5f);
    _gemsShown = true;
}

void MenuManager::OnGemsShopHidden() {
    _gemsShown = false;
    RestoreSound();
}

void MenuManager::RestoreSound() {
    // Full volume waits for both shops to close. If the gems shop closes while the blade shop is
    // still open, _bladeShown keeps the volume at 0.5.
    if (_gemsShown || _bladeShown) return;
    platform::AudioListener::SetVolume(1.0f);
    if (auto* preview = GetComponent<PreviewManager>()) preview->SyncState();
}

// Called from both OnDestroy and the destructor. Each id is zeroed after use, so the second call
// has nothing left to release.
void MenuManager::Unsubscribe() {
    // Comes first, so that calls already queued on the main thread find the list gone even though
    // their subscriptions were still in place when they were queued.
    if (alive_) *alive_ = false;
    if (adsShownId_ != 0 && AdsManager::Instance() == adsShownSource_ && adsShownSource_)
        AdsManager::Instance()->OnAdsShown.Unsubscribe(adsShownId_);
    adsShownId_ = 0;
    if (adsStateId_ != 0) SessionSettings::OnAdsStateChanged.Unsubscribe(adsStateId_);
    adsStateId_ = 0;
    if (bladeShownId_ != 0) BladeShopManager::OnSceneShown().Unsubscribe(bladeShownId_);
    if (bladeHideId_ != 0) BladeShopManager::OnSceneHide().Unsubscribe(bladeHideId_);
    bladeShownId_ = bladeHideId_ = 0;
    if (gemsShopShownId_ != 0) UI::GemsShopManager::OnSceneShown.Unsubscribe(gemsShopShownId_);
    if (gemsShopHideId_ != 0) UI::GemsShopManager::OnSceneHide.Unsubscribe(gemsShopHideId_);
    gemsShopShownId_ = gemsShopHideId_ = 0;
}

void MenuManager::OnDestroy() { Unsubscribe(); }
