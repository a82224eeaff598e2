#pragma once
// What the local ad network has on screen, as the renderer draws it: at most one full-screen
// ad over the game, and the banner strip. Plain values, read as a snapshot.
#include <string>

#include "platform/ads/AdNetwork.h"

namespace platform::ads {

struct AdOverlay {
    bool visible = false;
    AdFormat format = AdFormat::Interstitial; // Interstitial or Rewarded while visible
    std::string adUnitId;
    std::string placement;
    double secondsShown = 0.0;
    double length = 0.0; // seconds a rewarded video runs; 0 for an interstitial
    bool canClose = false; // an interstitial only after its first seconds
    bool watchedToEnd = false; // a rewarded video played to its end: the reward is given
    bool clicked = false;
};

struct BannerStrip {
    bool created = false;
    bool visible = false;
    bool loaded = false; // has a creative to draw
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
};

} // namespace platform::ads
