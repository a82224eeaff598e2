/*
 * Folds the fed pointer events into one shared state that the game's queries read. Edges and
 * movement gather until EndFrame clears them, so it must run after the game has read them and
 * before the next frame's events. The state has no lock, so feeding and reading belong on one
 * thread.
 */
#include "engine/Input.h"

namespace engine {
namespace {
constexpr float kAxisPerPixel = 0.1f;

struct PointerState {
    bool held = false;
    bool down = false;
    bool up = false;
    glm::vec2 position{0.0f};
    glm::vec2 frameStart{0.0f}; // position when the frame began, for the movement axes
};
PointerState g_pointer;
Input::Recorder g_recorder = nullptr;
void* g_recorderUser = nullptr;

void Record(char kind, glm::vec2 position) {
    if (g_recorder) g_recorder(kind, position, g_recorderUser);
}
} // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && g_pointer.down; }
bool Input::GetMouseButton(int button) { return button == 0 && g_pointer.held; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && g_pointer.up; }
glm::vec3 Input::mousePosition() { return {g_pointer.position, 0.0f}; }

float Input::GetAxis(std::string_view axis) {
    // Moving from x = 100 to x = 130 within a frame gives 30 * 0.1 = 3.
    if (axis == "Mouse X") return (g_pointer.position.x - g_pointer.frameStart.x) * kAxisPerPixel;
    if (axis == "Mouse Y") return (g_pointer.position.y - g_pointer.frameStart.y) * kAxisPerPixel;
    return 0.0f;
}

void Input::PointerDown(glm::vec2 position) {
    Record('d', position);
    g_pointer.down = true;
    g_pointer.held = true;
    g_pointer.position = position;
    // The jump to a new press position isn't movement, so the axes restart from zero here.
    g_pointer.frameStart = position;
}

void Input::PointerMove(glm::vec2 position) {
    Record('m', position);
    g_pointer.position = position;
}

void Input::PointerUp(glm::vec2 position) {
    Record('u', position);
    // `down` is left set, so a press and release within one frame shows both edges with `held`
    // false.
    g_pointer.up = true;
    g_pointer.held = false;
    g_pointer.position = position;
}

void Input::EndFrame() {
    g_pointer.down = false;
    g_pointer.up = false;
    g_pointer.frameStart = g_pointer.position;
}

// Drops a held button without an up edge; the recorder stays installed.
void Input::Reset() { g_pointer = PointerState{}; }

void Input::SetRecorder(Recorder recorder, void* user) {
    g_recorder = recorder;
    g_recorderUser = user;
}

} // namespace engine
