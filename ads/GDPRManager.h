#pragma once
// The consent screen of the scene "GDPR", shown on the first start: the player may read the
// terms of use and the privacy policy in the browser, and accepts. Acceptance is remembered
// ("GDPR_APPLIED" = 1), goes to the ad network as consent, and takes the player straight into
// "GameScene" behind the loading overlay.
//
// Lifecycle: main thread. Nothing happens at creation; ShowTerms, ShowPolicy and Accept are
// bound to the screen's buttons by the scene. The level-opening routine runs on this
// component until "GameScene" replaces the scene.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/Ui.h"

class GDPRManager : public engine::Cloneable<GDPRManager> {
public:
    static constexpr const char* TAG = "GdprManager";
    static constexpr const char* TERMS_PATH = "/terms";
    static constexpr const char* POLICY_PATH = "/privacy-policy";

    engine::Ref<engine::ui::Button> AcceptBtn;
    engine::Ref<engine::GameObject> LoadingScreen;
    static auto References() { return std::tuple(&GDPRManager::AcceptBtn, &GDPRManager::LoadingScreen); }

    void ShowTerms();
    void ShowPolicy();
    // The first call accepts; later ones do nothing.
    void Accept();

    // The page addresses, on the web site of the shipped settings; empty when it has none.
    static std::string TermsUrl();
    static std::string PolicyUrl();

private:
    engine::Routine OpenLevel();
    bool accepted_ = false;
};
