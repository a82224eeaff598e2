#pragma once
// The platform's rating popup: a ready-made dialog that asks the player to rate the game in the
// store, with three choices (rate now, remind me later, never remind me). The game decides when
// to show it and sets what each choice does; the popup runs the chosen action once the player
// picks, and closes.
//
// Backends:
//   desktop   scenes/RatingDialog: a small dialog on a canvas above the scene, whose rate-now
//             choice also opens the store page (StorePageUrl) in the browser
//   recording RecordingRatingPopup: counts the shows; a test picks a choice for the player
//   Android   a thin JNI call into the store's in-app review flow; its three callbacks come
//             back on the UI thread and are posted to the main thread, where they call Choose
//   none      NullRatingPopup, until a backend is installed: a show is logged and goes nowhere
//
// Reached through RatingPopup::Get(), never cached beyond a frame. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class RatingPopup {
public:
    static constexpr std::string_view TAG = "RatingPopup";

    enum class Choice {
        RateNow = 0,
        Later = 1,
        NeverRemind = 2
    };
    using Action = std::function<void()>;

    virtual ~RatingPopup() = default;

    // Puts the popup in front of the player; a popup already showing stays as it is.
    virtual void Show() = 0;
    virtual bool Showing() const = 0;

    void SetAction(Choice choice, Action action) { actions_[Index(choice)] = std::move(action); }
    void ClearActions() { actions_ = {}; }
    bool HasAction(Choice choice) const { return static_cast<bool>(actions_[Index(choice)]); }

    // What a backend calls when the player picks: runs that choice's action, when one is set.
    // A copy runs, so that an action may set or clear the actions itself.
    void Choose(Choice choice) const;

    // The installed popup; a null popup until one is installed. Installing null puts the null
    // popup back.
    static RatingPopup& Get();
    static void Install(std::unique_ptr<RatingPopup> popup);

    // The store page of the game's listing (Settings::STORE_LISTING_ID); empty without one.
    static std::string StorePageUrl(std::string_view listingId);

private:
    static std::size_t Index(Choice choice) { return static_cast<std::size_t>(choice); }
    std::array<Action, 3> actions_;
};

// The popup of a platform that has none: a show is logged ("Can't show the rating popup: ...").
class NullRatingPopup final : public RatingPopup {
public:
    void Show() override;
    bool Showing() const override { return false; }
};

// Stands in for the player in tests: counts the shows and picks a choice when told.
class RecordingRatingPopup final : public RatingPopup {
public:
    void Show() override;
    bool Showing() const override { return showing_; }
    int shows() const { return shows_; }
    // The player picks `choice`: the popup closes and runs its action. False when not showing.
    bool Pick(Choice choice);

private:
    int shows_ = 0;
    bool showing_ = false;
};

} // namespace platform
