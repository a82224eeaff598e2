#pragma once
// The level list: one card per level from its data provider, kept current when the catalogue
// changes, with the song preview of the last played level, the start of a level behind the
// loading overlay, the reward error message, the banner's room and the gems count-up after a
// level. The same component lists the suggested levels of the results panel with another
// provider. Cards reach it by messages sent up the hierarchy ("LoadLevelHandler",
// "NotifyRewardFailed"); its object carries the song preview beside it.
//
// Lifecycle (main thread):
//   creation     time scale 1; subscribes to the ads manager's shown event and the ads switch
//   first frame  resumes the task queue, checks the banner, binds the blade shop button, builds
//                the list, starts the catalogue refresh, the auto-preview and the count-up
//   rebuilds     on a refreshed catalogue, a change of the ads switch, a new provider
//   destroyed    unsubscribes; the cards release their own subscriptions
// A long list is built over several frames, a batch of cards per frame in list order, so that
// no frame stalls; the last played level is brought into view once its card exists. After the
// catalogue's cards the main list shows the player's own songs (frontend/MySongs) under a
// "MY SONGS" heading, one card each, or the heading's hint of where to put them; the songs
// folder is scanned again whenever the list is shown. The old
// cards of a long list are let go at once and destroyed a batch per frame, for the same reason.
#include <memory>
#include <string>
#include <vector>

#include "content/SceneNames.h"
#include "content/Records.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"

class LevelViewManager;
class MySongCard;

class MenuManager : public engine::Cloneable<MenuManager> {
public:
    static inline const std::string TAG = "MenuManager";
    static constexpr int kCardsPerFrame = 40;
    static constexpr const char* kGameScene = scenes::kGameScene;
    static constexpr const char* kBladeShopScene = scenes::kBladeShopScene;
    // What the songs' heading tells a player whose folder has none, and its button's name.
    static constexpr const char* kSongsHint = "Put songs in the MySongs folder";
    static constexpr const char* kOpenFolderName = "OpenFolderButton";

    class IDataProvider {
    public:
        virtual ~IDataProvider() = default;
        // Shared with the catalogue they come from: a rebuild copies no level.
        virtual std::vector<std::shared_ptr<const LevelData>> GetData() = 0;
        virtual std::string EventPrefix() const = 0;
    };
    class DefaultDataProvider : public IDataProvider {
    public:
        std::vector<std::shared_ptr<const LevelData>> GetData() override;
        std::string EventPrefix() const override { return "main"; }
    };

    engine::Ref<engine::Transform> LevelList;
    engine::Ref<engine::GameObject> LevelView;
    engine::Ref<engine::ui::ScrollRect> Scroll;
    engine::Ref<engine::GameObject> LoadingScreen;
    engine::Ref<engine::GameObject> RewardErrorScreen;
    engine::Ref<engine::ui::Button> BladeShopBtn;
    engine::Ref<engine::GameObject> GemsLabel;
    engine::Ref<engine::GameObject> UI;
    // Templates of the own songs' part of the list (may be absent): the heading, whose "Hint"
    // child shows when there are no songs, with its kOpenFolderName button on a desktop (it
    // opens the songs folder through platform/device/FolderOpener), and the song card.
    engine::Ref<engine::GameObject> SongsHeading;
    engine::Ref<engine::GameObject> SongView;
    static auto References() {
        using C = MenuManager;
        return std::tuple(&C::LevelList, &C::LevelView, &C::Scroll, &C::LoadingScreen, &C::RewardErrorScreen,
                          &C::BladeShopBtn, &C::GemsLabel, &C::UI, &C::SongsHeading, &C::SongView);
    }
    // False for a list that is not the level list's own (the results panel): no refresh, no
    // banner, no auto-preview of its own.
    bool isMainList = true;

    MenuManager();
    MenuManager(const MenuManager& other);
    ~MenuManager() override;

    void LoadLevelHandler(int levelId);
    void SetDataProvided(std::shared_ptr<IDataProvider> provider);
    void HideRewardError();
    void NotifyRewardFailed(int levelId);

    // The shops over the list (their scenes raise these when they open and close).
    void OnBladeShopShown();
    void OnBladeShopHidden();
    void OnGemsShopShown();
    void OnGemsShopHidden();
    bool bladeShown() const { return _bladeShown; }
    bool gemsShown() const { return _gemsShown; }

    // Rebuilds the list now (the first batch at once, the rest in the next frames).
    void LoadLevels();
    void CheckAds();
    // Cards built so far by the latest rebuild, in list order; whether it is complete.
    const std::vector<engine::Ref<LevelViewManager>>& cards() const { return cards_; }
    bool listComplete() const { return pending_.empty(); }
    // The own songs' cards of the latest rebuild, in list order, and their heading.
    const std::vector<engine::Ref<MySongCard>>& songCards() const { return songCards_; }
    engine::GameObject* songsHeading() const { return heading_.Get(); }
    int rebuildCount() const { return rebuilds_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine BuildRest(int generation);
    void BuildCard(const std::shared_ptr<const LevelData>& level, int position);
    void Finish();
    void BuildSongs();
    void RetireCards();
    engine::Routine DestroyRetired();
    engine::Routine StartPreviewDelayed(int id);
    engine::Routine LoadLevelAsync();
    static void OpenSongsFolder();
    void RestoreSound();
    void Unsubscribe();

    std::shared_ptr<IDataProvider> _provider = std::make_shared<DefaultDataProvider>();
    bool _gemsShown = false;
    bool _bladeShown = false;

    std::vector<std::shared_ptr<const LevelData>> pending_; // levels of the rebuild still to be carded, in order
    int nextPosition_ = 1;
    int selectedLevel_ = 0; // "LEVEL_ID" as read by the rebuild
    engine::Ref<engine::ui::RectTransform> remembered_;
    engine::Ref<engine::GameObject> retired_; // the old cards of a long list, destroyed a batch per frame
    std::vector<engine::Ref<LevelViewManager>> cards_;
    std::vector<engine::Ref<MySongCard>> songCards_;
    engine::Ref<engine::GameObject> heading_;
    int generation_ = 0;
    int rebuilds_ = 0;
    bool loading_ = false;
    engine::SubscriptionId adsShownId_ = 0;
    void* adsShownSource_ = nullptr;
    engine::SubscriptionId adsStateId_ = 0;
    engine::SubscriptionId bladeShownId_ = 0;
    engine::SubscriptionId bladeHideId_ = 0;
    engine::SubscriptionId gemsShopShownId_ = 0;
    engine::SubscriptionId gemsShopHideId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
