#pragma once
// Vibration through SDL: a game controller's rumble, or the first haptic device that can
// rumble. Install the backend with platform::Haptics::Install(SdlHaptics::Open()); without such
// a device Open gives nothing (after a debug "Can't" line) and impacts are only counted.
#include <memory>

#include "platform/Haptics.h"

struct _SDL_Haptic;
struct _SDL_GameController;

namespace platform::window {

class SdlHaptics : public IHapticsBackend {
public:
    static std::unique_ptr<SdlHaptics> Open();
    ~SdlHaptics() override;

    void Light() override;
    void Heavy() override;

private:
    SdlHaptics(_SDL_Haptic* haptic, _SDL_GameController* controller) : haptic_(haptic), controller_(controller) {}
    void Rumble(float strength, unsigned milliseconds);
    _SDL_Haptic* haptic_;
    _SDL_GameController* controller_;
};

} // namespace platform::window
