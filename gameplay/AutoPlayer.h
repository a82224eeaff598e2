#pragma once
// A bot that plays a level through the same pointer input a player uses: it touches the lower
// part of the screen to start, then drags toward the next row of cubes and keeps clear of
// bombs. At a revive offer it declines, once the decline button shows. Call Feed before each frame.
#include <glm/glm.hpp>

class GameManager;

class AutoPlayer {
public:
    void Feed(const GameManager& manager);

private:
    float DesiredX(const GameManager& manager, float avatarX, float avatarZ) const;
    float AvoidBombs(const GameManager& manager, float avatarX, float avatarZ, float desired) const;

    bool Decline();

    bool held_ = false;
    bool declining_ = false; // pressed the decline button: release it next
    bool reGrip_ = false; // the pointer reached the screen's edge: lift and touch again
    glm::vec2 pointer_{0.0f};
};
