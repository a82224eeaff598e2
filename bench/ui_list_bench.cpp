// The level list's frame cost with a short and a very long catalogue: a 1080 x 1920 canvas,
// a scroll view whose content is a column of level cards (cover, title, author, difficulty,
// two buttons with labels, three stars), scrolled a little every frame. A frame is what the
// window run does: Engine::Step, then the UI draw list.
//
// Prints per-frame microseconds for lists of 10 and 1 000 cards, their ratio (goal: the long
// list costs at most 1.5x the short one, since only the cards in view are laid out and drawn)
// and the time it takes to build the 1 000 cards.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/render/UiBridge.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "platform/text/GlyphAtlas.h"

namespace {

namespace ui = engine::ui;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMeasuredFrames = 600;
constexpr float kScrollPerFrame = 9.0f;  // layout units; the list goes down and back up

ui::Text& AddText(ui::RectTransform& rt, std::string text, float size) {
    auto& label = rt.gameObject().AddComponent<ui::Text>();
    label.text = std::move(text);
    label.fontSize = size;
    label.wrap = false;
    return label;
}

// One level card, 1040 x 300, laid out the way the level list shows it.
void AddCard(ui::RectTransform& content, int index, const std::shared_ptr<void>& cover) {
    auto& card = ui::RectTransform::Create("Card" + std::to_string(index), content.transform());
    card.sizeDelta = {1040.0f, 300.0f};
    card.gameObject().AddComponent<ui::Image>().color = {0.1f, 0.1f, 0.15f, 1.0f};

    auto& art = ui::RectTransform::Create("Cover", card.transform());
    art.Pin({0.0f, 0.5f}, {260.0f, 260.0f}, {20.0f, 0.0f});
    art.pivot = {0.0f, 0.5f};
    art.gameObject().AddComponent<ui::RawImage>().texture = cover;

    auto& title = ui::RectTransform::Create("Title", card.transform());
    title.Pin({0.0f, 1.0f}, {700.0f, 60.0f}, {300.0f, -20.0f});
    title.pivot = {0.0f, 1.0f};
    AddText(title,
            "Level " + std::to_string(index + 1) +
                ": a very long name that a catalogue might well hold, longer than any card is wide",
            44.0f)
        .bold = true;
    auto& author = ui::RectTransform::Create("Author", card.transform());
    author.Pin({0.0f, 1.0f}, {700.0f, 44.0f}, {300.0f, -90.0f});
    author.pivot = {0.0f, 1.0f};
    AddText(author, "by Author " + std::to_string(index % 37), 32.0f);
    auto& difficulty = ui::RectTransform::Create("Difficulty", card.transform());
    difficulty.Pin({0.0f, 1.0f}, {300.0f, 44.0f}, {300.0f, -140.0f});
    difficulty.pivot = {0.0f, 1.0f};
    AddText(difficulty, index % 3 == 0 ? "Hard" : (index % 3 == 1 ? "Normal" : "Easy"), 32.0f);

    for (int s = 0; s < 3; ++s) {
        auto& star = ui::RectTransform::Create("Star" + std::to_string(s), card.transform());
        star.Pin({0.0f, 0.0f}, {48.0f, 48.0f}, {324.0f + 56.0f * static_cast<float>(s), 40.0f});
        star.gameObject().AddComponent<ui::Image>().color = {1.0f, 0.85f, 0.2f, 1.0f};
    }
    const char* labels[2] = {"Play", "Preview"};
    for (int b = 0; b < 2; ++b) {
        auto& button = ui::RectTransform::Create(labels[b], card.transform());
        button.Pin({1.0f, 0.0f}, {200.0f, 90.0f}, {-20.0f - 220.0f * static_cast<float>(b), 20.0f});
        button.pivot = {1.0f, 0.0f};
        button.gameObject().AddComponent<ui::Image>();
        button.gameObject().AddComponent<ui::Button>();
        auto& label = ui::RectTransform::Create("Label", button.transform());
        label.Stretch();
        AddText(label, labels[b], 36.0f).alignment = ui::TextAnchor::MiddleCenter;
    }
}

struct LevelList {
    ui::ScrollRect* scroll = nullptr;
    ui::RectTransform* content = nullptr;
    double buildMillis = 0;

    explicit LevelList(engine::Engine& engine, int cards) {
        auto& canvasObject = engine.CreateObject("Canvas");
        canvasObject.AddComponent<ui::RectTransform>();
        canvasObject.AddComponent<ui::Canvas>();
        auto& view = ui::RectTransform::Create("Levels", canvasObject.transform());
        view.Stretch({0.0f, 0.0f, 200.0f, 0.0f});
        view.gameObject().AddComponent<ui::Image>().color = glm::vec4(0.0f);
        view.gameObject().AddComponent<ui::RectMask2D>();
        scroll = &view.gameObject().AddComponent<ui::ScrollRect>();
        scroll->horizontal = false;
        scroll->movementType = ui::MovementType::Unrestricted;
        scroll->inertia = false;
        content = &ui::RectTransform::Create("Content", view.transform());
        content->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        content->pivot = {0.5f, 1.0f};
        content->sizeDelta = {0.0f, 0.0f};
        auto& column = content->gameObject().AddComponent<ui::VerticalLayoutGroup>();
        column.padding = {20.0f, 20.0f, 20.0f, 20.0f};
        column.spacing = 20.0f;
        content->gameObject().AddComponent<ui::ContentSizeFitter>().verticalFit = ui::FitMode::PreferredSize;
        scroll->content = content;

        auto cover = std::make_shared<int>(0);  // stands for a cover texture the renderer owns
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < cards; ++i) AddCard(*content, i, cover);
        buildMillis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }
};

struct Result {
    double microsPerFrame = 0;
    double buildMillis = 0;
    std::size_t quads = 0;
};

Result Measure(int cards) {
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    Result result;
    engine::Engine engine;
    LevelList list(engine, cards);
    result.buildMillis = list.buildMillis;
    engine::render::UiBridge bridge;
    engine::render::UiDrawList drawn;
    auto frame = [&] {
        engine.Step(kFrame);
        drawn.Clear();
        bridge.Build(drawn);
    };
    for (int i = 0; i < 30; ++i) frame();  // glyphs rasterised, vectors grown

    // Down the list and back, the same distance for both lengths.
    float offset = 0.0f;
    float direction = 1.0f;
    const float reach = 2500.0f;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kMeasuredFrames; ++i) {
        offset += direction * kScrollPerFrame;
        if (offset > reach || offset < 0.0f) direction = -direction;
        list.content->SetAnchoredPosition({0.0f, offset});
        frame();
    }
    const auto end = std::chrono::steady_clock::now();
    result.microsPerFrame = std::chrono::duration<double, std::micro>(end - began).count() / kMeasuredFrames;
    result.quads = drawn.indices.size() / 6;
    return result;
}

} // namespace

int main() {
    platform::text::GlyphAtlas fonts;
    fonts.LoadFace(ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont);
    fonts.LoadFace(ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont);
    ui::Fonts::Install(&fonts);

    // Interleaved runs, the quickest of each kept: the figure survives a busy machine.
    Measure(10);
    Result shortList = Measure(10);
    Result longList = Measure(1000);
    for (int run = 1; run < 3; ++run) {
        const Result s = Measure(10);
        const Result l = Measure(1000);
        if (s.microsPerFrame < shortList.microsPerFrame) shortList = s;
        if (l.microsPerFrame < longList.microsPerFrame) longList = l;
        if (l.buildMillis < longList.buildMillis) longList.buildMillis = l.buildMillis;
    }
    std::printf("frame, 10 cards:    %.2f us (%zu quads)\n", shortList.microsPerFrame, shortList.quads);
    std::printf("frame, 1 000 cards: %.2f us (%zu quads)\n", longList.microsPerFrame, longList.quads);
    std::printf("long/short = %.2fx (goal <= 1.5x)\n", longList.microsPerFrame / shortList.microsPerFrame);
    std::printf("building 1 000 cards: %.2f ms\n", longList.buildMillis);
    ui::Fonts::Install(nullptr);
    return 0;
}
