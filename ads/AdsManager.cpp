#include "ads/AdsManager.h"

#include "diagnostics/Log.h"

namespace {
AdsManager* g_instance = nullptr;
}

AdsManager* AdsManager::Instance() { return g_instance; }

void AdsManager::Awake() { g_instance = this; }

void AdsManager::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
}

void AdsManager::ShowBanner() {
    bannerShown_ = true;
    Log::Debug(TAG, "ShowBanner()");
}

void AdsManager::HideBanner() {
    bannerShown_ = false;
    Log::Debug(TAG, "HideBanner()");
}
