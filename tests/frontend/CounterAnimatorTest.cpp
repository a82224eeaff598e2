// The counting number as the player sees it on the results panel and the gems counters.
#include "widgets/CounterAnimator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Ui.h"
#include "shop/Gems.h"

namespace {

// Gives each test a label object carrying both a text and the counter that writes to it. The
// engine is a member, so it exists before SetUp creates objects and is new for every test.
class CounterAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& label = engine::GameObject::Create("GemsLabel");
        text = &label.AddComponent<engine::ui::Text>();
        counter = &label.AddComponent<CounterAnimator>();
        // One frame passes before the test body, so the components have been through a frame when
        // a count begins.
        engine.Step(kFrame);
    }
    // Steps frames of `dt` until `seconds` have passed, recording every new text shown.
    std::vector<std::string> Run(float seconds, float dt = kFrame) {
        // Starts with the text already showing, so back() is valid from the start and the value
        // set by Animate counts as the first entry.
        std::vector<std::string> shown{text->text};
        for (float t = 0.0f; t < seconds; t += dt) {
            engine.Step(dt);
            // Compares with the last entry only, so a text that stays for several frames is
            // recorded once.
            if (text->text != shown.back()) shown.push_back(text->text);
        }
        return shown;
    }
    static int Number(std::string s) {
        // Thousands are grouped with a space, and stoi would stop there: "1 000" would read as 1
        // instead of 1000.
        std::erase(s, ' ');
        return std::stoi(s);
    }

    static constexpr float kFrame = 1.0f / 60.0f;
    engine::Engine engine;
    engine::ui::Text* text = nullptr;
    CounterAnimator* counter = nullptr;
};

TEST_F(CounterAnimatorTest, CountsUpInStepsAndEndsOnTheTarget) {
    counter->Animate(0, 1000);
    EXPECT_EQ(text->text, "0") << "the first value shows at once";
    const auto shown = Run(2.0f);
    EXPECT_EQ(shown.back(), "1 000");
    // The limits include the starting "0", so about ten changes after it fit.
    EXPECT_GE(shown.size(), 9u);
    EXPECT_LE(shown.size(), 12u) << "about ten steps, not one per frame";
    // Strictly rising, so the count never steps back on its way up.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LT(Number(shown[i - 1]), Number(shown[i]));
}

TEST_F(CounterAnimatorTest, CountsDownToo) {
    counter->Animate(500, 100);
    const auto shown = Run(2.0f);
    EXPECT_EQ(shown.front(), "500");
    EXPECT_EQ(shown.back(), "100");
}

TEST_F(CounterAnimatorTest, SlowFramesShortenTheCountButNeverLengthenIt) {
    counter->Animate(0, 90);
    // With frames of 0.4 s, t runs through 0, 0.4, 0.8, 1.2 and 1.6: five frames, so one frame may
    // have to cover several steps of the count.
    const auto shown = Run(2.0f, 0.4f); // ends one frame after the duration has passed
    EXPECT_EQ(shown.back(), "90");
    EXPECT_LT(shown.size(), 7u);
}

TEST_F(CounterAnimatorTest, ANewCountReplacesTheRunningOne) {
    counter->Animate(0, 1000);
    // Leaves the first count unfinished, so that a leftover of it could still overwrite the new
    // one.
    Run(0.5f);
    counter->Animate(2000, 3000);
    EXPECT_EQ(text->text, "2 000");
    EXPECT_EQ(Run(2.0f).back(), "3 000");
}

TEST_F(CounterAnimatorTest, PrefixAndSetValueShowAtOnce) {
    // Set before SetValue, as the prefix is put in front when the text is written.
    counter->prefix = "+";
    counter->SetValue(1500);
    EXPECT_EQ(text->text, "+1 500");
    counter->duration = 0.0f;
    counter->Animate(0, 42);
    EXPECT_EQ(text->text, "+42") << "no duration jumps to the target";
}

TEST(CounterAnimatorAlone, WithoutATextOfItsOwnNothingIsShownAndTheCountStillEnds) {
    engine::Engine engine;
    auto& bare = engine::GameObject::Create("Bare").AddComponent<CounterAnimator>();
    // A text beside it, on a child: not the counter's, so never written.
    auto& caption = engine::GameObject::Create("Caption").AddComponent<engine::ui::Text>();
    caption.gameObject().transform().SetParent(&bare.gameObject().transform());
    caption.text = "Gems";
    bare.Animate(0, 10);
    // Two seconds of frames, the same span the tests above allow for a full count.
    for (int i = 0; i < 120; ++i) engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine.runningRoutineCount(), 0u) << "the count-up ran to its end";
    bare.SetValue(3);
    EXPECT_EQ(caption.text, "Gems");
    // The counter must not have added a text to its object to make up for the missing one.
    EXPECT_EQ(bare.GetComponent<engine::ui::Text>(), nullptr);
}

} // namespace
