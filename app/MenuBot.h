#pragma once
// The autoplay bot's way through the screens around a level: it accepts the consent screen
// and starts the selected level from the level list (the first open one when that one is
// locked), pressing and releasing like a finger through the real pointer routing. In the level
// the level bot (gameplay/AutoPlayer) takes over.
//
// Main thread; Feed goes before a frame's Step.
#include <glm/glm.hpp>

namespace app {

class MenuBot {
public:
    static constexpr long kPatienceFrames = 30; // between two looks for something to press

    void Feed(long frame);

private:
    bool Press(const char* name, long frame);
    long releaseAt_ = -1;
    long nextLook_ = 0;
    glm::vec2 at_{0.0f};
};

} // namespace app
