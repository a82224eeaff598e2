/*
 * Drives the desktop rating dialog through the real UI, with scripted taps, while a full-screen
 * button lies beneath it. The fixture installs the dialog as the process-wide rating popup and
 * gives each choice an action that adds a word to one list. That list shows which button took a
 * press, or that the press fell through to the scene. Each test shows the dialog, plays a few
 * frames, and then checks the list, the last opened address and whether the dialog is gone.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiLookup.h"
#include "platform/Settings.h"
#include "platform/device/Device.h"
#include "scenes/RatingDialog.h"

namespace {

using Choice = platform::RatingPopup::Choice;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A scene with a PLAY button in the middle of the screen, where the dialog's box will be, and
// the desktop dialog as the rating popup, each choice writing its name.
class RatingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Input, screen and device state are static and outlive a test, so they are put in a known
        // state here and mostly again in TearDown.
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        platform::Device::Reset();
        auto& canvasObject = engine.CreateObject("Canvas");
        canvasObject.AddComponent<engine::ui::RectTransform>();
        canvasObject.AddComponent<engine::ui::Canvas>();
        auto& playRect = engine::ui::RectTransform::Create("PlayButton", canvasObject.transform());
        // The button fills the 1080 x 1920 screen, so a press that gets past the dialog adds
        // "play" wherever it lands.
        playRect.Pin({0.5f, 0.5f}, {1080, 1920});
        playRect.gameObject().AddComponent<engine::ui::Image>();
        playRect.gameObject().AddComponent<engine::ui::Button>().onClick.Subscribe([this] { picked.push_back("play"); });

        auto owned = std::make_unique<scenes::RatingDialog>();
        // Install takes ownership, so this pointer is borrowed. It may be used only until another
        // popup is installed.
        dialog = owned.get();
        platform::RatingPopup::Install(std::move(owned));
        // The actions capture the fixture, so the popup must be gone before the fixture is.
        // TearDown sees to that.
        dialog->SetAction(Choice::RateNow, [this] { picked.push_back("rate now"); });
        dialog->SetAction(Choice::Later, [this] { picked.push_back("later"); });
        dialog->SetAction(Choice::NeverRemind, [this] { picked.push_back("never"); });
        engine.Step(kFrame);
        LogCapture::Take();
    }
    void TearDown() override {
        // Done here because the engine and `picked` are still alive; members are destroyed only
        // after TearDown returns.
        platform::RatingPopup::Install(nullptr);
        platform::Device::Reset();
        engine::Input::Reset();
    }

    void Play(const std::string& text, long to) {
        app::InputScript script;
        std::istringstream in(text);
        std::string error;
        ASSERT_TRUE(script.Parse(in, "rate.txt", error)) << error;
        // Frames start at 1 on each call, with a new script, so a line's number counts from the
        // call and not from the start of the test.
        for (long frame = 1; frame <= to; ++frame) {
            script.Run(frame, engine);
            engine.Step(kFrame);
        }
    }

    static constexpr float kFrame = 1.0f / 60.0f;
    engine::Engine engine;
    scenes::RatingDialog* dialog = nullptr;
    std::vector<std::string> picked;
};

TEST_F(RatingDialogTest, RateNowOpensTheStorePageOfTheListingRunsItsActionAndCloses) {
    const std::string listing = platform::Settings::Shipped().GetString(platform::Settings::STORE_LISTING_ID);
    // The find() check further down would succeed for an empty id in any address, so the id must
    // hold something.
    ASSERT_FALSE(listing.empty());
    dialog->Show();
    dialog->Show(); // already showing: still one dialog
    engine.Step(kFrame);
    EXPECT_TRUE(engine::ui::IsShowing("ENJOYING PLEXA?"));
    // One canvas belongs to the scene and one to the dialog. A third would mean that the second
    // Show built another dialog.
    EXPECT_EQ(engine.FindObjectsOfType<engine::ui::Canvas>().size(), 2u);

    // The tap presses on frame 1 and releases on frame 2, which makes the pick. The third frame
    // leaves time for the dialog to go.
    Play("1 tap RATE NOW\n", 3);
    EXPECT_THAT(picked, ElementsAre("rate now")) << "the dialog took the press, not the button below";
    EXPECT_EQ(platform::Device::LastOpenedURL(), platform::RatingPopup::StorePageUrl(listing));
    EXPECT_NE(platform::Device::LastOpenedURL().find(listing), std::string::npos);
    EXPECT_FALSE(dialog->Showing());
    EXPECT_FALSE(engine::ui::IsShowing(scenes::kRatingDialogName));
}

TEST_F(RatingDialogTest, EachButtonRunsItsOwnChoiceAndOnlyRateNowOpensTheStore) {
    const struct {
        const char* button;
        const char* choice;
    } cases[] = {{scenes::kRateNowName, "rate now"}, {scenes::kRateLaterName, "later"}, {scenes::kNoThanksName, "never"}};
    for (const auto& c : cases) {
        // One dialog serves all three rounds, so the list and the last address are emptied before
        // each. Otherwise the store page from the first round would still be seen in the second.
        picked.clear();
        platform::Device::Reset();
        dialog->Show();
        Play(std::string("1 tap ") + c.button + "\n", 3);
        EXPECT_THAT(picked, ElementsAre(c.choice)) << c.button;
        // Both sides must agree: for "later" the address is empty and the choice is not "rate
        // now", while for "rate now" both are false.
        EXPECT_EQ(platform::Device::LastOpenedURL().empty(), std::string(c.choice) != "rate now") << c.button;
        EXPECT_FALSE(dialog->Showing()) << c.button;
    }
    EXPECT_THAT(LogCapture::TakeFailures(), IsEmpty());
}

TEST_F(RatingDialogTest, OnlyOnePickCountsAndAPressOutsideTheBoxStaysOnTheShade) {
    dialog->Show();
    engine.Step(kFrame);
    // The dialog goes at the end of the frame; a second press before then picks nothing.
    dialog->Pick(Choice::Later);
    dialog->Pick(Choice::NeverRemind);
    engine.Step(kFrame);
    EXPECT_THAT(picked, ElementsAre("later"));

    picked.clear();
    dialog->Show();
    // Presses near the bottom edge, away from the box in the middle. Plain down and up lines are
    // used because a tap needs a control's name. The empty list shows that the full-screen button
    // did not get the press.
    Play("1 down 0.5 0.05\n2 up 0.5 0.05\n", 3);
    EXPECT_THAT(picked, IsEmpty()) << "the scene below waits for a choice";
    EXPECT_TRUE(dialog->Showing());

    // A popup put in its place leaves the dialog's buttons without a choice to run.

    platform::RatingPopup::Install(std::make_unique<platform::RecordingRatingPopup>());
    // The tap finds the button by its name, and `dialog` is no longer used because the popup it
    // pointed to has been replaced.
    Play(std::string("1 tap ") + scenes::kRateLaterName + "\n", 3);
    EXPECT_THAT(picked, IsEmpty());
}

} // namespace
