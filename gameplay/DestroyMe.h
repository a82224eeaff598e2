#pragma once
// On slice fragments: back to the pool `deathtimer` seconds after being taken out.
#include <glm/glm.hpp>

#include "engine/Component.h"

class DestroyMe : public engine::Cloneable<DestroyMe> {
public:
    float timer = 0.0f; // seconds since activated
    float deathtimer = 10.0f; // lifetime in seconds
    bool restoreScale = false;
    glm::vec3 initialScale{1.0f}; // local scale at activation

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
};
