// The rate prompt at a level end: rationed to three prompts in all, one per application
// session, and every fifth eligible level end; the player's choice goes to analytics.
#include <cstdint>
#include <string>

#include "analytics/AnalyticsManager.h"
#include "content/Prefs.h"
#include "content/StoredCounter.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "gameplay/GameManager.h"
#include "diagnostics/GameTrace.h"
#include "platform/device/Device.h"
#include "platform/rating/RatingPopup.h"

namespace {

using Choice = platform::RatingPopup::Choice;

const std::string kRateTag = std::string(GameManager::TAG) + "Rate";
constexpr int kMaxPrompts = 3;
constexpr int kEndsBeforePrompt = 4; // ends that only count; the next one prompts

void SendRateResult(int result) {
    AnalyticsManager::SendEventNew(
        "rate_us",
        AnalyticsManager::ParamsBuilder().WithParam("show_reason", "new_player").WithParam("rate_result", result).Build());
}

void Skip(const char* reason) { GameTrace::Event("rate_prompt").Text("state", "skipped").Text("reason", reason); }

} // namespace

void GameManager::ShowRate() {
    Log::Debug(kRateTag, "Try to shown rate dlg");
    if (StoredCounter::Read(Prefs::RATE_SHOWN_COUNT_I) >= kMaxPrompts) {
        Log::Debug(kRateTag, "Too many rates, skip it");
        Skip("too_many");
        return;
    }

    const std::int64_t session = platform::Device::SessionCount();
    const int last = engine::PlayerPrefs::GetInt(Prefs::RATE_LAST_SESSION_I, -1);
    Log::Debug(kRateTag, "Current session: {0}, rated session: {1}", session, last);
    // Ends in the prompt's own session don't count, so the next prompt waits for a later one.
    if (session == last) {
        Skip("same_session");
        return;
    }

    const int counter = StoredCounter::Read(Prefs::RATE_COUNTER_I);
    Log::Debug(kRateTag, "Current rate counter: {0}", counter);
    platform::RatingPopup& popup = platform::RatingPopup::Get();
    if (counter < kEndsBeforePrompt) {
        Log::Debug(kRateTag, "Attemp {0}, skip now", counter);
        engine::PlayerPrefs::SetInt(Prefs::RATE_COUNTER_I, counter + 1);
        popup.ClearActions();
        Skip("counting");
    } else {
        Log::Debug(kRateTag, "Rate dlg was shown");
        popup.Show();
        popup.SetAction(Choice::RateNow, [] { SendRateResult(5); });
        popup.SetAction(Choice::Later, [] { SendRateResult(0); });
        popup.SetAction(Choice::NeverRemind, [] { SendRateResult(1); });
        StoredCounter::Increment(Prefs::RATE_SHOWN_COUNT_I);
        engine::PlayerPrefs::SetInt(Prefs::RATE_LAST_SESSION_I, static_cast<int>(session));
        engine::PlayerPrefs::SetInt(Prefs::RATE_COUNTER_I, 0);
        GameTrace::Event("rate_prompt").Text("state", "shown");
    }
    engine::PlayerPrefs::Save();
}
