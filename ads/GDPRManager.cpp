/*
 * Opens the legal pages in the browser and turns the player's acceptance into saved consent, ad
 * consent and the first level load. Accept() does its work in one pass on the main thread, then
 * leaves OpenLevel() to follow the scene load frame by frame.
 */
#include "ads/GDPRManager.h"

#include <memory>

#include "ads/AdsAnalytics.h"
#include "ads/AdsManager.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "platform/Settings.h"
#include "platform/device/Device.h"
#include "content/SceneNames.h"

namespace {

std::string SiteUrl(const char* path) {
    const std::string host = platform::Settings::Shipped().GetString(platform::Settings::WEB_SITE_HOST);
    // The paths begin with a slash, so none is added. An empty host gives an empty address, which
    // Open() logs and refuses.
    return host.empty() ? std::string() : host + path;
}

void Open(const std::string& url, const char* what) {
    if (url.empty()) {
        Log::Error(GDPRManager::TAG, std::string("Can't open the ") + what + ": no web site host in the settings");
        return;
    }
    platform::Device::OpenURL(url);
}

} // namespace

std::string GDPRManager::TermsUrl() { return SiteUrl(TERMS_PATH); }
std::string GDPRManager::PolicyUrl() { return SiteUrl(POLICY_PATH); }

void GDPRManager::ShowTerms() {
    Log::Debug(TAG, "ShowTerms() called");
    Open(TermsUrl(), "terms of use");
}

void GDPRManager::ShowPolicy() {
    Log::Debug(TAG, "ShowPolicy() called");
    Open(PolicyUrl(), "privacy policy");
}

void GDPRManager::Accept() {
    // A second tap before the button greys out must not start a second level load.
    if (accepted_) return;
    accepted_ = true;
    Log::Debug(TAG, "Accept() called");
    if (AcceptBtn) AcceptBtn->interactable = false;
    AdsAnalytics::SendEventNew("app_accepted_policies", nullptr);
    engine::PlayerPrefs::SetInt(Prefs::GDPR_APPLIED_I, 1);
    AdsManager::SetConsentEnabled(true);
    if (LoadingScreen) LoadingScreen->SetActive(true);

    // Fetch the first level's song while the level scene loads; the scene fetches what it
    // still misses itself.
    const std::shared_ptr<const Levels> levels = JsonHandler::GetInstance().GetData();
    if (levels && !levels->levels.empty()) {
        // The reference points into the level list, which the local shared pointer keeps alive.
        // With no list or an empty one, only this early fetch is skipped.
        const std::string& source = levels->levels.front().source;
        // The null callback means nothing here waits for the song.
        if (!JsonHandler::FileExist(source)) JsonHandler::Load(source, nullptr);
    }
    StartCoroutine(OpenLevel(), "OpenLevel");
}

// Checks once at the end of each frame until the load is done; a null operation ends the routine
// at once.
engine::Routine GDPRManager::OpenLevel() {
    const std::shared_ptr<engine::AsyncOperation> load =
        engine::SceneManager::LoadSceneAsync(scenes::kGameScene, engine::LoadSceneMode::Single);
    while (load && !load->isDone()) co_await engine::EndOfFrame();
}
