#pragma once
// The desktop's rating popup: a small dialog in the front end's look on a canvas of its own
// above the scene (below the ads overlay), with a title, a line of text and three buttons.
// "RATE NOW" opens the game's store page in the browser; each button closes the dialog and
// then runs its choice's action.
//
// Lifecycle: Show builds the dialog in the active scene; a pick destroys it (end of frame), and
// so does a scene change, after which it is not showing. Main thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/GameObject.h"
#include "platform/rating/RatingPopup.h"

namespace scenes {

// Object names that input scripts and tests tap.
constexpr const char* kRatingDialogName = "RatingDialog";
constexpr const char* kRateNowName = "RateNowButton";
constexpr const char* kRateLaterName = "RateLaterButton";
constexpr const char* kNoThanksName = "NoThanksButton";

class RatingDialog final : public platform::RatingPopup {
public:
    static constexpr std::string_view TAG = "RatingDialog";

    void Show() override;
    bool Showing() const override { return static_cast<bool>(root_); }
    // What a press on a button does.
    void Pick(Choice choice);

private:
    // A press that comes after this popup was replaced picks nothing.
    std::function<void()> PickOnClick(Choice choice);

    engine::Ref<engine::GameObject> root_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

} // namespace scenes
