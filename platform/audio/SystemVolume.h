#pragma once
// The device's media volume, 0..1, and its changes: what the level-start report and the
// level's sound-level events read.
//
// Desktop: the default output of the sound server (PulseAudio). Start connects without
// waiting and follows the server on its own thread: the default output's volume is asked for
// when the server is ready, and again on every change of that output or of which output is the
// default. A muted output counts as 0; a volume above the server's 100% counts as 1. Until the
// server answers, and for good when no server can be reached (one line, "Can't follow the
// system volume: ..."), the volume is 1. A server lost later leaves the last volume it gave.
// Android would follow the music stream's volume through the bridge in the same way.
//
// Set stands in for the device (tests, input scripts); the next change of the server's own
// volume overrides it. Changed is raised on the main thread at the start of the next frame,
// with the volume the change brought.
//
// Threads: Current and Set from any thread; Start, Stop and Reset on the main thread. Stop
// (and the end of the process) ends the server's thread.
#include <string>
#include <string_view>

#include "engine/Event.h"

namespace platform {

class SystemVolume {
public:
    static constexpr std::string_view TAG = "SystemVolume";

    // Begins following. `server` names a sound server ("unix:/run/user/1000/pulse/native");
    // empty: the user's own. Does nothing while already following or trying to.
    static void Start(const std::string& server = {});
    // Stops following; the last volume stays.
    static void Stop();

    static float Current();
    // Clamped to 0..1; a change raises Changed.
    static void Set(float volume);
    // The sound server answered and its default output's volume is being followed.
    static bool Following();

    static engine::Event<float>& Changed();

    // Stopped, volume 1, no handlers.
    static void Reset();

    SystemVolume() = delete;
};

} // namespace platform
