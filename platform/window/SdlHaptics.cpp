/*
 * Open looks for one device that can rumble and hands it to a new object, which holds either a
 * controller or a haptic device, with the other pointer null. Light and Heavy go through Rumble,
 * which picks the call for whichever is set. The destructor undoes what Open started.
 */
#include "platform/window/SdlHaptics.h"

#include <SDL2/SDL.h>

#include "diagnostics/Log.h"

namespace platform::window {
namespace {
constexpr const char* TAG = "SdlHaptics";
// Open and the destructor must use the same mask, since SDL counts starts and stops for each
// subsystem.
constexpr Uint32 kSubsystems = SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER;
} // namespace

std::unique_ptr<SdlHaptics> SdlHaptics::Open() {
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        Log::Debug(TAG, "Can't start the haptics system: {0}", SDL_GetError());
        return nullptr;
    }
    // Controllers are tried first; the plain haptic devices are reached only when none of them
    // rumbles.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(i);
        if (controller && SDL_GameControllerHasRumble(controller))
            return std::unique_ptr<SdlHaptics>(new SdlHaptics(nullptr, controller));
        if (controller) SDL_GameControllerClose(controller);
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        // SDL needs the rumble effect initialised before Rumble can play it.
        if (haptic && SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0)
            return std::unique_ptr<SdlHaptics>(new SdlHaptics(haptic, nullptr));
        if (haptic) SDL_HapticClose(haptic);
    }
    Log::Debug(TAG, "Can't find a device that vibrates: impacts are only counted");
    // No object exists to do this later, so the start is balanced here.
    SDL_QuitSubSystem(kSubsystems);
    return nullptr;
}

SdlHaptics::~SdlHaptics() {
    if (haptic_) SDL_HapticClose(haptic_);
    if (controller_) SDL_GameControllerClose(controller_);
    SDL_QuitSubSystem(kSubsystems);
}

void SdlHaptics::Rumble(float strength, unsigned milliseconds) {
    if (controller_) {
        // Maps 0..1 to the 16-bit motor range: 0.3 gives 19660. A strength outside 0..1 would not
        // fit Uint16.
        const auto level = static_cast<Uint16>(strength * 0xFFFF);
        if (SDL_GameControllerRumble(controller_, level, level, milliseconds) != 0)
            Log::Debug(TAG, "Can't rumble the controller: {0}", SDL_GetError());
    } else if (haptic_) {
        if (SDL_HapticRumblePlay(haptic_, strength, milliseconds) != 0)
            Log::Debug(TAG, "Can't rumble the haptic device: {0}", SDL_GetError());
    }
}

void SdlHaptics::Light() { Rumble(0.3f, 30); }
void SdlHaptics::Heavy() { Rumble(0.9f, 140); }

} // namespace platform::window
