#pragma once
// On the cube and bomb templates. Dispose resolves the target: this first version raises Kill
// and puts the object back in its pool; the slicer will cut it into halves first.
#include "engine/Component.h"
#include "engine/Event.h"

class TargetController : public engine::Cloneable<TargetController> {
public:
    engine::Event<> Kill;
    bool resolved = false;

    void Dispose();
    void Despawn();
    void OnEnable() override { resolved = false; }
};
