/*
 * Shows one line of text about the state of saved progress, chosen anew each frame from the
 * preference store's notice. Create builds the canvas, strip and label once and hands the last two
 * to the component, whose Update then only sets the text and shows or hides the strip.
 */
#include "scenes/StorageNotice.h"

#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "scenes/Widgets.h"

namespace scenes {

namespace {
namespace ui = engine::ui;
using namespace widgets;

// Above the scenes' own dialogs, below the ads overlay (1000), whose banner strip it sits on.
constexpr int kAboveTheDialogs = 900;
constexpr float kBannerHeight = 96.0f;
constexpr float kStripHeight = 84.0f;
} // namespace

StorageNotice& StorageNotice::Create() {
    ui::Canvas& canvas = MakeCanvas(kStorageNoticeName, kAboveTheDialogs);
    engine::GameObject& root = canvas.gameObject();
    engine::DontDestroyOnLoad(root);
    auto& notice = root.AddComponent<StorageNotice>();

    engine::GameObject& strip = Panel(root, "Strip", palette::kShade);
    // Spans the full width, from 96 to 180 units above the bottom edge.
    Place(RectOf(strip), {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, kBannerHeight}, {0.0f, kBannerHeight + kStripHeight});
    strip.GetComponent<ui::Image>()->raycastTarget = false;
    ui::Text& line = Label(strip, "Message", "", 38.0f, true, palette::kSun, ui::TextAnchor::MiddleCenter, true);
    Place(RectOf(line), {0.0f, 0.0f}, {1.0f, 1.0f}, {40.0f, 0.0f}, {-40.0f, 0.0f});
    notice.strip_ = &strip;
    notice.line_ = &line;
    // Only the strip is hidden; the component sits on the root, so Update keeps running and can
    // show it again.
    strip.SetActive(false);
    return notice;
}

void StorageNotice::Update() {
    const engine::PrefStoreNotice store = engine::PlayerPrefs::Notice();
    const char* text = nullptr;
    // A full store wins over the other message, whose eight seconds don't run down meanwhile.
    if (store.storageFull) {
        text = kStorageFullText;
    } else if (store.notRestored && notRestoredShown_ < kNotRestoredSeconds) {
        notRestoredShown_ += engine::Time::unscaledDeltaTime();
        text = kNotRestoredText;
    }
    if (text) line_->text = text;
    if (strip_->activeSelf() != (text != nullptr)) strip_->SetActive(text != nullptr);
}

} // namespace scenes
