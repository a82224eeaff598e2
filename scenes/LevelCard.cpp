/*
 * Builds the inactive templates for two kinds of list card and for the heading above the player's
 * own songs. BuildCard lays out what both cards share, then calls three functions from a CardKind
 * for the cover, the difficulty and whatever shares PLAY's side of the card. Each part is stored
 * in the card's view component as it is made, so the view can later fill in texts and switch parts
 * on or off. The order of the calls matters: the catalogue card's difficulty step uses the
 * download mark its cover step made. Apart from the equalizer's bars, nothing here moves or reacts
 * to a press by itself.
 */
#include "scenes/LevelCard.h"

#include <cmath>
#include <string>
#include <vector>

#include "ads/AdsButtonManager.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/ui/Layout.h"
#include "frontend/LevelViewManager.h"
#include "frontend/LoadingScreenManager.h"
#include "frontend/MenuManager.h"
#include "frontend/MySongCard.h"
#include "frontend/SongMark.h"
#include "scenes/MainScene.h"
#include "scenes/UiArt.h"
#include "scenes/Widgets.h"

namespace scenes {
namespace {

namespace ui = engine::ui;
using engine::GameObject;
using namespace widgets;

constexpr float kCardHeight = kLevelCardHeight;
// The text between the cover and the buttons, from the card's left and right edges.
constexpr float kLeft = 264.0f;
// Both text margins leave a gap of 24: the cover ends at 20 + 220 = 240 from the left, and PLAY
// begins 22 + 220 = 242 from the right.
constexpr float kRight = -266.0f;
// The cover's corner badges (the lock, the download mark) and the play symbol between them.
constexpr float kBadgeSide = 54.0f;
constexpr float kBadgeInset = 6.0f;
// Centred on the 220 cover, the symbol starts at (220 - 96) / 2 = 62, just clear of a badge, which
// ends at 6 + 54 = 60. Enlarging any of the three sizes makes them touch.
constexpr float kPreviewIconSide = 96.0f;
constexpr float kIconGap = 18.0f; // between a button's icon and its word

// The equalizer over a playing card's cover: four bars that dance while it is shown.
class EqualizerBars : public engine::Cloneable<EqualizerBars> {
public:
    // Filled by PreviewCover in left-to-right order; a bar's index sets its speed and phase.
    std::vector<engine::Ref<ui::RectTransform>> bars;
    static auto References() { return std::tuple(&EqualizerBars::bars); }
    void Update() override {
        time_ += engine::Time::unscaledDeltaTime();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (!bars[i]) continue;
            // Different phases and speeds keep the bars from moving in step: bar 0 runs at 7
            // radians a second from phase 0, bar 3 at 10.9 from phase 5.1.
            const float phase = static_cast<float>(i) * 1.7f;
            const float speed = 7.0f + static_cast<float>(i) * 1.3f;
            // The height swings between 24 and 94. With the bars standing 4 above the bottom, the
            // tallest reaches 98 and stays inside the 100-high equalizer.
            bars[i]->sizeDelta.y = 24.0f + 70.0f * std::abs(std::sin(time_ * speed + phase));
        }
    }

private:
    float time_ = 0.0f;
};

// What sets one kind of card apart; the builder puts each part in its place among those every
// card has, so both kinds keep one order of children.
template <class View>
struct CardKind {
    const char* name;
    glm::vec4 edge;
    glm::vec2 starSize;
    // False starts PLAY inactive; the button is still built and wired, so the view can show it
    // later.
    bool playShown;
    // BuildCard calls all three functions without a null check, so each kind has to supply them.
    void (*cover)(GameObject& frame, View& view);
    void (*difficulty)(GameObject& card, View& view);
    void (*besidePlay)(GameObject& card, View& view); // what takes PLAY's place when it can't show
};

template <class View>
GameObject& BuildCard(GameObject& parent, const CardKind<View>& kind) {
    // View has to offer the members assigned below (levelName, Author, the three stars,
    // HighlightedStar, ProgressSection, Play); PlainStar is optional.
    GameObject& card = Element(parent, kind.name).gameObject();
    card.GetComponent<ui::RectTransform>()->sizeDelta = {1000.0f, kCardHeight};
    // Added before any part is built, because the kind's functions write their references into it.
    auto& view = card.AddComponent<View>();

    GameObject& edge = Panel(card, "Edge", kind.edge, true);
    // Negative insets let this panel stick out 3 units on each side of the body, which leaves a
    // thin border in the kind's edge colour.
    RectOf(edge).Stretch({-3.0f, -3.0f, -3.0f, -3.0f});
    edge.GetComponent<ui::Image>()->raycastTarget = false;
    GameObject& body = Panel(card, "Body", palette::kCard, true);
    RectOf(body).Stretch();

    GameObject& frame = Element(card, "CoverFrame").gameObject();
    // The 220 square in a card 260 high leaves a margin of 20 above and below, the same as on the
    // left.
    RectOf(frame).Pin({0.0f, 0.5f}, {220.0f, 220.0f}, {20.0f, 0.0f});
    // Must come before kind.difficulty: DifficultyLabel looks up the DownloadMark that
    // PreviewCover stores in the view.
    kind.cover(frame, view);

    // Title and author, one line each, then the difficulty and the stars.
    ui::Text& name = Label(card, "Name", "", 50.0f, true, palette::kText, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(name), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft, -88.0f}, {kRight, -22.0f});
    view.levelName = &name;
    ui::Text& author = Label(card, "Author", "", 36.0f, false, palette::kDimText, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(author), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft, -138.0f}, {kRight, -90.0f});
    view.Author = &author;
    kind.difficulty(card, view);

    GameObject& progress = Element(card, "ProgressSection").gameObject();
    Place(RectOf(progress), {0.0f, 0.0f}, {0.0f, 0.0f}, {kLeft, 14.0f}, {kLeft + 260.0f, 80.0f});
    // Pointers to the view's own fields, so the loop can fill Star1 to Star3 by index.
    engine::Ref<ui::Image>* stars[] = {&view.Star1, &view.Star2, &view.Star3};
    for (int i = 0; i < 3; ++i) {
        const std::string starName = "Star" + std::to_string(i + 1);
        ui::Image& star = Icon(progress, starName.c_str(), art::StarOutline(), palette::kSun);
        auto& rect = RectOf(star);
        rect.SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
        rect.pivot = {0.5f, 0.5f};
        rect.sizeDelta = kind.starSize;
        // Star centres fall at 26, 98 and 170. With the wider 48-unit star the last one ends at
        // 194, inside the section's 260.
        rect.anchoredPosition = {26.0f + 72.0f * static_cast<float>(i), 0.0f};
        *stars[i] = &star;
    }
    view.HighlightedStar = art::Star();
    // A card whose stars go dark again (a song's charts each have their own) keeps the unlit one.
    if constexpr (requires { view.PlainStar; }) view.PlainStar = art::StarOutline();
    view.ProgressSection = &progress;

    ui::Button& play = TextButton(card, "Play", "PLAY", palette::kCyan, palette::kInk, 48.0f);
    RectOf(play).Pin({1.0f, 0.5f}, {220.0f, 120.0f}, {-22.0f, 0.0f});
    if (!kind.playShown) play.gameObject().SetActive(false);
    view.Play = &play;
    kind.besidePlay(card, view);

    // The template itself stays hidden; whoever copies it has to activate the copy.
    card.SetActive(false);
    return card;
}

// ---- the catalogue's level card ----

// The cover with the preview on it, the preview's spinner and equalizer, and the lock.
void PreviewCover(GameObject& frame, LevelViewManager& view) {
    auto& cover = Element(frame, "Cover").gameObject().AddComponent<ui::RawImage>();
    RectOf(cover).Stretch();
    cover.texture = art::CoverPlaceholder();
    cover.raycastTarget = false;
    view.Cover = &cover;

    // Fully transparent: it gives the preview button an area the size of the cover without hiding
    // the picture.
    GameObject& preview = Panel(frame, "Preview", {1.0f, 1.0f, 1.0f, 0.0f});
    RectOf(preview).Stretch();
    auto& previewButton = preview.AddComponent<ui::Button>();
    // Both this button and Stop start disabled, so the view has to enable them before they can
    // take a press.
    previewButton.interactable = false;
    view.Preview = &previewButton;
    GameObject& previewIcon = Icon(preview, "PreviewIcon", art::Circle(), {0.02f, 0.01f, 0.06f, 0.6f}).gameObject();
    RectOf(previewIcon).Pin({0.5f, 0.5f}, {kPreviewIconSide, kPreviewIconSide});
    // Moved 4 to the right because a triangle's visual weight lies left of the middle of its box.
    Icon(previewIcon, "Symbol", art::PlaySymbol(), palette::kText).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {50.0f, 50.0f}, {4.0f, 0.0f});
    auto& previewIconButton = previewIcon.AddComponent<ui::Button>();
    previewIconButton.transition = ui::Transition::None;
    view.PreviewIcon = &previewIconButton;
    previewIcon.SetActive(false);

    GameObject& spinner = Icon(frame, "SongSpinner", art::SpinnerArc(), palette::kCyan).gameObject();
    RectOf(spinner).Pin({0.5f, 0.5f}, {96.0f, 96.0f});
    spinner.AddComponent<LoadingScreenManager>().Progress = &spinner.transform();
    spinner.SetActive(false);
    view.SongSpinner = &spinner;

    // Parent of the equalizer and the stop button, so switching this one object shows or hides the
    // shade, the bars and Stop together.
    GameObject& fade = Panel(frame, "PreviewFade", {0.02f, 0.01f, 0.06f, 0.6f});
    RectOf(fade).Stretch();
    GameObject& equalizer = Element(fade, "Equalizer").gameObject();
    RectOf(equalizer).Pin({0.5f, 0.5f}, {120.0f, 100.0f});
    // The view holds the Animator, but the bars' heights come from the EqualizerBars component on
    // the same object.
    view.Equalizer = &equalizer.AddComponent<engine::Animator>();
    auto& bars = equalizer.AddComponent<EqualizerBars>();
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Bar" + std::to_string(i + 1);
        GameObject& bar = Panel(equalizer, name.c_str(), i % 2 == 0 ? palette::kCyan : palette::kMagenta, true);
        auto& rect = RectOf(bar);
        rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
        // The pivot at the bottom makes a bar grow upwards when EqualizerBars changes its height.
        rect.pivot = {0.5f, 0.0f};
        rect.sizeDelta = {20.0f, 40.0f};
        // Centres at 15, 45, 75 and 105 leave gaps of 10 between the 20-wide bars and 5 at either
        // end of the 120-wide box.
        rect.anchoredPosition = {15.0f + 30.0f * static_cast<float>(i), 4.0f};
        bar.GetComponent<ui::Image>()->raycastTarget = false;
        bars.bars.emplace_back(&rect);
    }
    GameObject& stop = Panel(fade, "Stop", {1.0f, 1.0f, 1.0f, 0.0f});
    RectOf(stop).Stretch();
    auto& stopButton = stop.AddComponent<ui::Button>();
    stopButton.interactable = false;
    view.Stop = &stopButton;
    // The button covers the whole cover, while its symbol sits in the bottom right corner. It ends
    // 60 above the bottom, where the equalizer's box begins, so the bars stay visible.
    Icon(stop, "Symbol", art::StopSymbol(), palette::kText).GetComponent<ui::RectTransform>()->Pin({1.0f, 0.0f}, {48.0f, 48.0f}, {-12.0f, 12.0f});
    fade.SetActive(false);
    view.PreviewFade = &fade;

    // The corners' badges stay clear of the preview's play symbol in the middle.
    GameObject& lock = Icon(frame, "UnlockIcon", art::Circle(), {0.02f, 0.01f, 0.06f, 0.8f}).gameObject();
    RectOf(lock).Pin({0.0f, 1.0f}, {kBadgeSide, kBadgeSide}, {kBadgeInset, -kBadgeInset});
    Icon(lock, "Symbol", art::Lock(), palette::kSun).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {28.0f, 35.0f});
    lock.SetActive(false);
    view.UnlockIcon = &lock;

    GameObject& download = Icon(frame, "DownloadMark", art::Circle(), {0.02f, 0.01f, 0.06f, 0.8f}).gameObject();
    RectOf(download).Pin({1.0f, 1.0f}, {kBadgeSide, kBadgeSide}, {-kBadgeInset, -kBadgeInset});
    ui::Image& arrow = Icon(download, "Symbol", art::Download(), palette::kCyan);
    RectOf(arrow).Pin({0.5f, 0.5f}, {32.0f, 32.0f});
    auto& mark = download.AddComponent<SongMark>();
    // The mark gets the arrow and not the dark circle behind it, so its two colours apply to the
    // symbol alone.
    mark.Badge = &arrow;
    mark.onlineColour = palette::kCyan;
    mark.offlineColour = palette::Alpha(palette::kDimText, 0.6f);
    download.SetActive(false);
    view.DownloadMark = &download;
}

void DifficultyLabel(GameObject& card, LevelViewManager& view) {
    ui::Text& difficulty = Label(card, "Difficulty", "EASY", 32.0f, true, palette::kText, ui::TextAnchor::MiddleLeft, true);
    Place(RectOf(difficulty), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft, -186.0f}, {kRight, -142.0f});
    view.Difficulty = &difficulty;
    // Beside the difficulty word, while the song still has to come and the device is offline.
    ui::Text& offline = Label(card, "OfflineNote", SongMark::kOfflineText, 28.0f, false, palette::kMagenta,
                              ui::TextAnchor::MiddleLeft, true);
    // Shares the difficulty's line, starting 176 to the right of it; a difficulty word wider than
    // that would run into the note.
    Place(RectOf(offline), {0.0f, 1.0f}, {1.0f, 1.0f}, {kLeft + 176.0f, -186.0f}, {kRight, -142.0f});
    offline.gameObject().SetActive(false);
    // The note belongs to the card and the mark to the cover, so they are linked here, once both
    // exist. Without a download mark the note just stays hidden.
    if (view.DownloadMark) view.DownloadMark->GetComponent<SongMark>()->OfflineNote = &offline.gameObject();
}

// Where PLAY stands on a locked level: the ways to unlock it, gems or an ad.
void UnlockSection(GameObject& card, LevelViewManager& view) {
    GameObject& unlock = Element(card, "UnlockSection").gameObject();
    // The height is exactly the two buttons and the gap between them: 104 + 20 + 104 = 228.
    RectOf(unlock).Pin({1.0f, 0.5f}, {220.0f, 228.0f}, {-22.0f, 0.0f});
    // The layout group places the buttons, so they set only a size; their order of creation puts
    // gems above the ad.
    auto& column = unlock.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 20.0f;
    column.childAlignment = ui::TextAnchor::MiddleCenter;

    GameObject& gemObject = Panel(unlock, "GemBtn", palette::kMagenta, true);
    RectOf(gemObject).sizeDelta = {220.0f, 104.0f};
    auto& gemButton = gemObject.AddComponent<ui::Button>();
    gemButton.colors.pressedColor = {0.62f, 0.62f, 0.7f, 1.0f};
    Icon(gemObject, "GemIcon", art::Gem(), palette::kText).GetComponent<ui::RectTransform>()->Pin({0.0f, 0.5f}, {54.0f, 54.0f}, {18.0f, 0.0f});
    ui::Text& price = Label(gemObject, "GemsLabel", "0", 44.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    // The text area starts at 76, just past the gem, which ends at 18 + 54 = 72.
    Place(RectOf(price), {0.0f, 0.0f}, {1.0f, 1.0f}, {76.0f, 0.0f}, {-12.0f, 0.0f});
    view.GemBtn = &gemButton;
    view.GemsLabel = &price;

    GameObject& adObject = Panel(unlock, "Unlock", palette::kSun, true);
    RectOf(adObject).sizeDelta = {220.0f, 104.0f};
    auto& adButton = adObject.AddComponent<ui::Button>();
    adButton.colors.pressedColor = {0.62f, 0.62f, 0.7f, 1.0f};
    auto& adLook = adObject.AddComponent<AdsButtonManager>();
    ui::Image& camera = Icon(adObject, "AdIcon", art::Camera(), palette::kInk);
    RectOf(camera).Pin({0.0f, 0.5f}, {46.0f, 31.0f}, {18.0f, 0.0f});
    // Takes the same place as the camera and starts hidden; AdsButtonManager holds both, and only
    // one of them fits there at a time.
    ui::Image& adSpinner = Icon(adObject, "AdProgress", art::SpinnerArc(), palette::kInk);
    RectOf(adSpinner).Pin({0.0f, 0.5f}, {44.0f, 44.0f}, {18.0f, 0.0f});
    adSpinner.gameObject().SetActive(false);
    adLook.AdBanner = &camera;
    adLook.Progress = &adSpinner;
    // A clear gap between the camera and the word, whatever the word's width.
    ui::Text& watch = Label(adObject, "Label", "WATCH", 32.0f, true, palette::kInk, ui::TextAnchor::MiddleLeft, true);
    // Starts at 18 + 46 + 18 = 82, after the camera, which leaves 220 - 82 - 8 = 130 for the word.
    Place(RectOf(watch), {0.0f, 0.0f}, {1.0f, 1.0f}, {18.0f + 46.0f + kIconGap, 0.0f}, {-8.0f, 0.0f});
    view.Unlock = &adButton;
    unlock.SetActive(false);
    view.UnlockSection = &unlock;
}

// ---- the player's own song card ----

// A record half out of its sleeve, both in the song's colours.
void RecordCover(GameObject& frame, MySongCard& view) {
    ui::Image& record = Icon(frame, "Record", art::Circle(), {0.05f, 0.04f, 0.08f, 1.0f});
    // The centre lies 10 right of the cover's, so the record spans 20 to 220. The sleeve covers
    // the first 130, which leaves 90 of the record in view.
    RectOf(record).Pin({0.5f, 0.5f}, {200.0f, 200.0f}, {10.0f, 0.0f});
    // Each groove is a light disc with a dark disc 6 smaller on top, which leaves a ring 3 wide.
    // The larger has to come first, or its dark disc would cover the smaller one.
    for (const float groove : {170.0f, 130.0f}) {
        ui::Image& ring = Icon(record.gameObject(), "Groove", art::Circle(), {0.16f, 0.14f, 0.2f, 1.0f});
        RectOf(ring).Pin({0.5f, 0.5f}, {groove, groove});
        ui::Image& gap = Icon(ring.gameObject(), "Gap", art::Circle(), {0.05f, 0.04f, 0.08f, 1.0f});
        RectOf(gap).Pin({0.5f, 0.5f}, {groove - 6.0f, groove - 6.0f});
    }
    ui::Image& label = Icon(record.gameObject(), "RecordLabel", art::Circle(), palette::kSun);
    RectOf(label).Pin({0.5f, 0.5f}, {70.0f, 70.0f});
    Icon(label.gameObject(), "Hole", art::Circle(), palette::kNight).GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {12.0f, 12.0f});
    view.RecordLabel = &label;
    GameObject& sleeve = Panel(frame, "Sleeve", palette::kMagenta, true);
    Place(RectOf(sleeve), {0.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {130.0f, 0.0f});
    view.Sleeve = sleeve.GetComponent<ui::Image>();
    // A note, not a play symbol: the sleeve is a picture, and a triangle would look like a button.
    ui::Image& note = Icon(sleeve, "Note", art::Note(), palette::Alpha(palette::kText, 0.35f));
    RectOf(note).Pin({0.5f, 0.5f}, {60.0f, 60.0f});

    // While the song charts: a shade, the spinner and how far it is.
    GameObject& working = Panel(frame, "Charting", palette::Alpha(palette::kShade, 0.7f), true);
    RectOf(working).Stretch();
    GameObject& spinner = Icon(working, "Spinner", art::SpinnerArc(), palette::kCyan).gameObject();
    RectOf(spinner).Pin({0.5f, 0.5f}, {150.0f, 150.0f});
    spinner.AddComponent<LoadingScreenManager>().Progress = &spinner.transform();
    ui::Text& percent = Label(working, "Percent", "0%", 40.0f, true, palette::kText, ui::TextAnchor::MiddleCenter, true);
    RectOf(percent).Pin({0.5f, 0.5f}, {210.0f, 60.0f});
    percent.minFontSize = 24.0f; // "WAITING" fits the cover whole
    working.SetActive(false);
    // Spinner is the whole charting overlay, shade and percentage included; the turning arc alone
    // is Ring. Hiding Ring would leave the shade over the cover.
    view.Spinner = &working;
    view.Ring = &spinner;
    view.Percent = &percent;
}

// The difficulty switch: a press takes the next chart.
void DifficultySwitch(GameObject& card, MySongCard& view) {
    GameObject& switchObject = Panel(card, "DifficultySwitch", palette::Alpha(palette::kText, 0.1f), true);
    // The plate begins 6 left of the other texts and is 216 wide and 52 high.
    Place(RectOf(switchObject), {0.0f, 1.0f}, {0.0f, 1.0f}, {kLeft - 6.0f, -192.0f}, {kLeft + 210.0f, -140.0f});
    auto& switchButton = switchObject.AddComponent<ui::Button>();
    switchButton.colors.pressedColor = {0.62f, 0.62f, 0.7f, 1.0f};
    TouchArea(switchButton);
    ui::Text& difficulty = Label(switchObject, "Difficulty", "MEDIUM", 32.0f, true, palette::kText, ui::TextAnchor::MiddleLeft, true);
    // Stops 44 short of the right edge to keep clear of the arrow, whose area begins at 40.
    Place(RectOf(difficulty), {0.0f, 0.0f}, {1.0f, 1.0f}, {16.0f, 0.0f}, {-44.0f, 0.0f});
    ui::Text& arrows = Label(switchObject, "Next", ">", 32.0f, true, palette::kDimText);
    Place(RectOf(arrows), {1.0f, 0.0f}, {1.0f, 1.0f}, {-40.0f, 0.0f}, {-8.0f, 0.0f});
    view.DifficultyBtn = &switchButton;
    view.Difficulty = &difficulty;
}

// Why a song can't be played, where PLAY would be.
void WhyNotPlayable(GameObject& card, MySongCard& view) {
    ui::Text& message = Label(card, "Message", "", 34.0f, true, palette::kMagenta, ui::TextAnchor::MiddleLeft);
    // This strip runs from 14 to 96 above the bottom, across the stars (14 to 80) and the lower
    // part of PLAY, which begins at 70. The message therefore needs those parts hidden while it
    // shows.
    Place(RectOf(message), {0.0f, 0.0f}, {1.0f, 0.0f}, {kLeft, 14.0f}, {-22.0f, 96.0f});
    message.gameObject().SetActive(false);
    view.Message = &message;
}

} // namespace

GameObject& BuildLevelCardTemplate(GameObject& parent) {
    // Designated initializers must follow the order of the fields in CardKind, so a new field goes
    // in the same position in both templates.
    return BuildCard<LevelViewManager>(parent, {.name = kLevelViewName,
                                                .edge = palette::kCardEdge,
                                                .starSize = {40.0f, 50.0f},
                                                .playShown = true,
                                                .cover = PreviewCover,
                                                .difficulty = DifficultyLabel,
                                                .besidePlay = UnlockSection});
}

GameObject& BuildMySongCardTemplate(GameObject& parent) {
    // PLAY starts hidden here, so a copied card offers no play button until its view turns it on.
    return BuildCard<MySongCard>(parent, {.name = kMySongViewName,
                                          .edge = palette::Alpha(palette::kCyan, 0.45f),
                                          .starSize = {48.0f, 48.0f},
                                          .playShown = false,
                                          .cover = RecordCover,
                                          .difficulty = DifficultySwitch,
                                          .besidePlay = WhyNotPlayable});
}

GameObject& BuildMySongsHeadingTemplate(GameObject& parent) {
    GameObject& heading = Element(parent, kMySongsHeadingName).gameObject();
    // This height fits the title and the rule alone. They hang from the top while the hint and the
    // button stand on the bottom, so showing the hint takes a taller heading: 108 for the rule's
    // lower edge plus 130 for the hint's top makes at least 238.
    RectOf(heading).sizeDelta = {1000.0f, 110.0f};
    ui::Text& title = Label(heading, "Title", "MY SONGS", 52.0f, true, palette::kMagenta, ui::TextAnchor::LowerLeft, true);
    Place(RectOf(title), {0.0f, 1.0f}, {1.0f, 1.0f}, {8.0f, -96.0f}, {0.0f, -20.0f});
    GameObject& rule = Panel(heading, "Rule", palette::Alpha(palette::kCyan, 0.6f), true);
    Place(RectOf(rule), {0.0f, 1.0f}, {1.0f, 1.0f}, {8.0f, -108.0f}, {0.0f, -102.0f});
    rule.GetComponent<ui::Image>()->raycastTarget = false;
    // The hint shows below the title when the folder has no songs, the list sets its text; on a
    // desktop the button beside it opens the folder.
    ui::Text& hint = Label(heading, "Hint", "", 34.0f, false, palette::kDimText, ui::TextAnchor::MiddleLeft);
    // Ends 330 from the right, 20 clear of the 310-wide button, and both are centred 70 above the
    // bottom.
    Place(RectOf(hint), {0.0f, 0.0f}, {1.0f, 0.0f}, {8.0f, 10.0f}, {-330.0f, 130.0f});
    hint.gameObject().SetActive(false);
    // The heading has no view component holding its parts, so code that needs the hint or this
    // button has to find it in the object tree. Keep the names and the nesting stable.
    ui::Button& open = TextButton(heading, MenuManager::kOpenFolderName, "OPEN FOLDER", palette::kCyan, palette::kInk, 32.0f);
    RectOf(open).Pin({1.0f, 0.0f}, {310.0f, 100.0f}, {0.0f, 20.0f});
    open.gameObject().SetActive(false);
    heading.SetActive(false);
    return heading;
}

} // namespace scenes
