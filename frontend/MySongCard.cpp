/*
 * Fills one card of the player's own songs from the song's entry in MySongs and passes taps on.
 * SetSong ties the card to a file name, colours it and subscribes to song changes; Refresh then
 * looks the song up afresh by that name and redraws everything. Refresh also sets the level id
 * that OpenLevel later sends up the hierarchy, where MenuManager starts the level.
 */
#include "frontend/MySongCard.h"

#include <cmath>

#include "analytics/AnalyticsManager.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "frontend/MySongs.h"
#include "frontend/MySongsFiles.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"

namespace {
const char* const kWords[3] = {"EASY", "MEDIUM", "HARD"};
const glm::vec4 kColours[3] = {{20 / 255.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 230 / 255.0f, 5 / 255.0f, 1.0f}, {1.0f, 66 / 255.0f, 100 / 255.0f, 1.0f}};

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
template <class C>
void Show(const engine::Ref<C>& component, bool shown) {
    if (component) component->gameObject().SetActive(shown);
}

// A colour of its own for each song, from its name: the sleeve and the record's label.
glm::vec4 Hue(std::uint32_t seed, float saturation, float value) {
    // The hue in degrees becomes a sector from 0 up to 6: seed 90 gives h = 1.5, so x is half of c
    // and the colour lies between yellow and green.
    const float h = static_cast<float>(seed % 360u) / 60.0f;
    const float c = value * saturation;
    const float x = c * (1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f));
    glm::vec3 rgb = h < 1 ? glm::vec3(c, x, 0) : h < 2 ? glm::vec3(x, c, 0)
                                             : h < 3   ? glm::vec3(0, c, x)
                                             : h < 4   ? glm::vec3(0, x, c)
                                             : h < 5   ? glm::vec3(x, 0, c)
                                                       : glm::vec3(c, 0, x);
    rgb += glm::vec3(value - c);
    return {rgb, 1.0f};
}
} // namespace

// The subscription id is not carried over: with a copied id, the copy's destructor would end the
// original's subscription.
MySongCard::MySongCard(const MySongCard& other)
    : Cloneable(other), HighlightedStar(other.HighlightedStar), PlainStar(other.PlainStar) {}

MySongCard::~MySongCard() { Unsubscribe(); }

void MySongCard::Awake() {
    if (Play) Play->onClick.Subscribe([this] { OpenLevel(); });
    if (DifficultyBtn) DifficultyBtn->onClick.Subscribe([this] { NextChart(); });
}

void MySongCard::SetSong(const std::string& fileName) {
    // A card given another song must drop its earlier subscription first, or the old id would be
    // lost and its handler left behind.
    Unsubscribe();
    fileName_ = fileName;
    std::uint32_t seed = 0;
    // The cast gives bytes above 127 the same value whether char is signed or not; the unsigned
    // sum simply wraps.
    for (const char c : fileName) seed = seed * 31u + static_cast<unsigned char>(c);
    // Mixed, so that names alike in their endings still get colours apart.
    seed ^= seed >> 13;
    seed *= 0x5bd1e995u;
    seed ^= seed >> 15;
    if (Sleeve) Sleeve->color = Hue(seed, 0.55f, 0.55f);
    // Derived from the same seed but shifted: seed 700 gives the sleeve hue 340 and the label 100
    // + 150 = 250.
    if (RecordLabel) RecordLabel->color = Hue(seed / 7u + 150u, 0.7f, 0.95f);
    changed_ = Frontend::MySongs::Instance().SongChanged.Subscribe([this](const std::string& changed) {
        if (changed == fileName_) Refresh();
    });
    Refresh();
}

void MySongCard::Refresh() {
    using State = Frontend::MySongs::State;
    const Frontend::MySongs::Song* song = Frontend::MySongs::Instance().Find(fileName_);
    // With no such song in the folder's list, the card keeps what it last showed.
    if (!song) return;
    if (levelName) levelName->text = song->title.empty() ? Frontend::MySongsFiles::ShownName(fileName_) : song->title;
    if (Author) Author->text = song->author;
    const bool ready = song->state == State::Ready;
    const bool working = song->state == State::Waiting || song->state == State::Charting;
    const int chosen = Frontend::MySongs::Instance().SelectedChart(*song);
    // Set before the progress is read below, since the stars belong to the selected chart.
    levelId_ = song->ChartId(chosen);
    if (Difficulty) {
        Difficulty->text = kWords[chosen];
        Difficulty->color = kColours[chosen];
    }
    Show(DifficultyBtn, ready);
    Show(Play, ready);
    Show(ProgressSection, ready);
    Show(Spinner, working);
    // Rounded down, so 0.999 still reads 99%.
    if (Percent) Percent->text = std::to_string(static_cast<int>(std::floor(song->progress * 100.0f))) + "%";
    Show(Message, song->state == State::Failed);
    if (Message) Message->text = song->message;

    const float progress = engine::PlayerPrefs::GetFloat(Utils::Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, levelId_), 0.0f);
    stars_ = ready ? Utils::Common::GetStarCount(progress) : 0;
    const engine::Ref<engine::ui::Image>* images[] = {&Star1, &Star2, &Star3};
    for (int i = 0; i < 3; ++i)
        if (engine::ui::Image* star = images[i]->Get()) star->sprite = stars_ > i ? HighlightedStar : PlainStar;
}

void MySongCard::OpenLevel() {
    AnalyticsManager::Params params;
    params.Add("track_id", levelId_);
    AnalyticsManager::SendEventNew("main_track_selected", params);
    gameObject().SendMessageUpwards("LoadLevelHandler", engine::MessageArg(levelId_));
}

void MySongCard::NextChart() {
    const Frontend::MySongs::Song* song = Frontend::MySongs::Instance().Find(fileName_);
    if (!song) return;
    // The remainder wraps the choice round the three charts: 0, 1, 2, then (2 + 1) % 3 = 0.
    Frontend::MySongs::Instance().SelectChart(fileName_, (Frontend::MySongs::Instance().SelectedChart(*song) + 1) % 3);
}

// The handler captures this, so it must end before the card does. Zero marks no subscription,
// which lets OnDestroy and the destructor both call here.
void MySongCard::Unsubscribe() {
    if (changed_ != 0) Frontend::MySongs::Instance().SongChanged.Unsubscribe(changed_);
    changed_ = 0;
}

void MySongCard::OnDestroy() { Unsubscribe(); }
