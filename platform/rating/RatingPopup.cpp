/*
 * Holds the one installed popup in a function-local static that starts as the null popup, so Get
 * has an object to return from the first call on. Install swaps that object, and a pick reaches
 * the game's action through Choose.
 */
#include "platform/rating/RatingPopup.h"

#include "diagnostics/Log.h"

namespace platform {
namespace {

constexpr std::string_view kStorePagePrefix = "https://play.google.com/store/apps/details?id=";

std::unique_ptr<RatingPopup>& Installed() {
    static std::unique_ptr<RatingPopup> popup = std::make_unique<NullRatingPopup>();
    return popup;
}

} // namespace

void RatingPopup::Choose(Choice choice) const {
    const Action action = actions_[Index(choice)];
    if (action) action();
}

RatingPopup& RatingPopup::Get() { return *Installed(); }

void RatingPopup::Install(std::unique_ptr<RatingPopup> popup) {
    Installed() = popup ? std::move(popup) : std::make_unique<NullRatingPopup>();
}

std::string RatingPopup::StorePageUrl(std::string_view listingId) {
    if (listingId.empty()) return {};
    return std::string(kStorePagePrefix) + std::string(listingId);
}

void NullRatingPopup::Show() { Log::Error(TAG, "Can't show the rating popup: this platform has none installed"); }

void RecordingRatingPopup::Show() {
    ++shows_;
    showing_ = true;
}

bool RecordingRatingPopup::Pick(Choice choice) {
    if (!showing_) return false;
    // Closed before the action runs, so an action that calls Show again leaves the popup showing.
    showing_ = false;
    Choose(choice);
    return true;
}

} // namespace platform
