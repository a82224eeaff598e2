#pragma once
// The primary pointer (mouse or first touch) as the game reads it during a frame.
// The platform (a window, a replayed input file, a bot) feeds events before Engine::Step; the
// edges (went down / went up this frame) hold for that one frame. Positions are pixels from
// the bottom-left corner of the screen.
#include <string_view>

#include <glm/glm.hpp>

namespace engine {

class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static glm::vec3 mousePosition();
    // "Mouse X" / "Mouse Y": pointer movement this frame, 0.1 per pixel.
    static float GetAxis(std::string_view axis);

    // Feeding side.
    static void PointerDown(glm::vec2 position);
    static void PointerMove(glm::vec2 position);
    static void PointerUp(glm::vec2 position);
    static void EndFrame(); // called by the engine after each frame
    static void Reset();

    // Sees every fed event ('d' down, 'm' move, 'u' up): what --record writes to a file.
    using Recorder = void (*)(char kind, glm::vec2 position, void* user);
    static void SetRecorder(Recorder recorder, void* user);
};

} // namespace engine
