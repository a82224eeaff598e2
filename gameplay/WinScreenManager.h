#pragma once
// The results panel at the end of a level: the level's title and author, the score with the
// best score or the new-best badge, the longest streak with the highest, the stars, the gems
// earned (added to the wallet at once) and a button that triples them for a rewarded video.
// GEMS counts the gems earned since the level list last showed them: the list counts its
// counter up by it and clears it.
//
// Lifecycle (main thread):
//   Awake      keeps the button row's place as laid out; binds the reward and the no-ads close
//   OnEnable   (shown) checks the layout: room for the banner and for the reward button
//   OnDisable  (hidden) lets the rewarded video request go: a reward that arrives later adds
//              nothing
// The video's events come from the ad network's thread; their work is posted to the main
// thread and dropped there when the request it belongs to is over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class RewardHelper;

class WinScreenManager : public engine::Component {
public:
    static constexpr const char* TAG = "WinScreenManager";
    static constexpr const char* REWARD_PLACEMENT = "GEMS_INCREASE";
    static inline std::int32_t GEMS = 0;

    engine::Ref<engine::ui::Text> LevelName;
    engine::Ref<engine::ui::Text> LevelAuthor;
    engine::Ref<engine::ui::Image> Star1;
    engine::Ref<engine::ui::Image> Star2;
    engine::Ref<engine::ui::Image> Star3;
    engine::ui::SpriteRef HighlightedStar;
    engine::Ref<engine::ui::Text> Score;
    engine::Ref<engine::ui::Text> BestScore;
    engine::Ref<engine::GameObject> NewBest;
    engine::Ref<engine::ui::Text> Combo;
    engine::Ref<engine::ui::Text> MaxCombo;
    engine::Ref<engine::ui::Text> GemsLabel; // carries a CounterAnimator
    engine::Ref<engine::ui::Button> GemsRewardBtn;
    engine::Ref<engine::GameObject> NoAdsScree;
    engine::Ref<engine::ui::Button> NoAdsBtn;
    engine::Ref<engine::GameObject> WinScreenButtonsContainer;
    engine::Ref<engine::GameObject> WinScreenListContainer;

    WinScreenManager();
    ~WinScreenManager() override;

    void SetLevelId(int id);
    void SetScore(int s);
    void SetCombo(int c);
    void SetLevelProgress(float p);
    void SetGems(int g);
    void SetLevelName(const std::string& name);
    void SetLevelAuthor(const std::string& author);

    int LevelId() const { return levelId_; }
    int gems() const { return gems_; }
    bool rewardPending() const { return _helper != nullptr; }
    // Starts the gems reward, as the reward button does.
    void GemsReward();
    void CheckLayout();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LightStar(engine::ui::Image& star);
    void ShowGems(int n);
    void DropHelper();

    glm::vec3 buttonsPosition{0.0f};
    int levelId_ = -1;
    int gems_ = 0;
    std::unique_ptr<RewardHelper> _helper;
    std::uint64_t attempt_ = 0;
    std::vector<engine::Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
