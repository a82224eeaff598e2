#pragma once
// On the cube template, next to its TargetController: when the cube is caught it is cut in
// two along one of four planes, and the halves (taken from the "LowerHull" and "UpperHull"
// pools) part sideways, rise and tumble on down the track.
//
// Creation (a pooled copy is made at the level's load): Slice() is subscribed to the
// TargetController's Kill. First frame: the push ranges are read from the tuning
// preferences, each pair ordered so that a reversed pair still works.
// When enabled (each time the pool hands the cube out): the solid mesh is shown again.
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshSlicer.h"
#include "gameplay/TargetController.h"

class SliceController : public engine::Cloneable<SliceController> {
public:
    static constexpr const char* TAG = "SliceController";

    engine::Ref<engine::GameObject> solidMesh;
    static auto References() { return std::tuple(&SliceController::solidMesh); }
    engine::render::MaterialHandle insideMaterial;
    float sliceX_min = 0.0f, sliceX_max = 0.0f;
    float sliceY_min = 0.0f, sliceY_max = 0.0f;
    float sliceV_min = 0.0f, sliceV_max = 0.0f;
    std::vector<glm::vec3> randomSlice{{1, 0, 0}, {0, 1, 0}, {3, 1, 0}, {-3, 1, 0}};
    std::vector<glm::vec3> randomRotateVectors{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};

    SliceController() = default;
    SliceController(const SliceController& other);

    // Cuts along a plane drawn at random, or along plane `t` (nothing when there is none).
    void Slice();
    void Slice(int t);
    // Every plane once, so that the first catches of a level find the cut buffers (shared by
    // every cube) and both fragment pools ready; the fragments' meshes get their room here too.
    void WarmUp();
    // Reads the push ranges from the preferences (done at the first frame, or by the first cut).
    void ReadTuning();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::SubscriptionId killSubscription_ = 0;
    engine::Ref<TargetController> target_;
    bool tuningRead_ = false;
};
