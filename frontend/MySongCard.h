#pragma once
// The card of one of the player's own songs in the level list: a drawn record sleeve in the
// song's own colours, title and author, the difficulty switch (EASY, MEDIUM, HARD: each chart a
// level of its own with its own stars), the stars of the chosen chart's best progress, and
// PLAY, free. While the song charts a spinner turns with the percentage done and PLAY is hidden
// (one waiting for its turn says so, without a spinner);
// a song that can't be charted shows why instead of PLAY.
//
// Lifecycle (main thread):
//   SetSong(name)  fills the card from MySongs and follows the song's changes from then on
//   PLAY           sends "LoadLevelHandler" with the chosen chart's level id up to the list
//   switch         chooses the next chart (remembered per song) and shows its stars
//   destroyed      stops following the song
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class MySongCard : public engine::Cloneable<MySongCard> {
public:
    static constexpr const char* TAG = "MySongCard";
    static constexpr const char* kWaitingText = "WAITING"; // a song queued behind another, not stuck at 0%

    engine::Ref<engine::ui::Image> Sleeve;
    engine::Ref<engine::ui::Image> RecordLabel;
    engine::Ref<engine::ui::Text> levelName;
    engine::Ref<engine::ui::Text> Author;
    engine::Ref<engine::ui::Button> DifficultyBtn;
    engine::Ref<engine::ui::Text> Difficulty;
    engine::Ref<engine::ui::Button> Play;
    engine::Ref<engine::GameObject> ProgressSection;
    engine::Ref<engine::ui::Image> Star1;
    engine::Ref<engine::ui::Image> Star2;
    engine::Ref<engine::ui::Image> Star3;
    engine::ui::SpriteRef HighlightedStar;
    engine::ui::SpriteRef PlainStar;
    engine::Ref<engine::GameObject> Spinner; // the shade over the cover while the song waits or charts
    engine::Ref<engine::GameObject> Ring; // the turning part, only while it charts
    engine::Ref<engine::ui::Text> Percent;
    engine::Ref<engine::ui::Text> Message;
    static auto References() {
        using C = MySongCard;
        return std::tuple(&C::Sleeve, &C::RecordLabel, &C::levelName, &C::Author, &C::DifficultyBtn, &C::Difficulty,
                          &C::Play, &C::ProgressSection, &C::Star1, &C::Star2, &C::Star3, &C::Spinner, &C::Ring,
                          &C::Percent, &C::Message);
    }

    MySongCard() = default;
    MySongCard(const MySongCard& other);
    ~MySongCard() override;

    void SetSong(const std::string& fileName);
    const std::string& FileName() const { return fileName_; }
    // The level id PLAY opens (the chosen chart's), and how many stars show.
    int LevelId() const { return levelId_; }
    int StarsShown() const { return stars_; }

    void Awake() override;
    void OnDestroy() override;

private:
    void Refresh();
    void OpenLevel();
    void NextChart();
    void Unsubscribe();

    std::string fileName_;
    int levelId_ = 0;
    int stars_ = 0;
    engine::SubscriptionId changed_ = 0;
};
