/*
 * Cuts a cube's mesh along a plane and launches the two halves as physics bodies. A kill event
 * picks a plane; the cut fills the shared buffers, one fragment comes from each named pool, and
 * each receives its mesh and a push mirrored sideways against the other's. WarmUp sends each plane
 * through this same path ahead of play. A launched half stays active here, and deactivating it
 * makes it free in its pool again.
 */
#include "gameplay/SliceController.h"

#include <algorithm>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "content/TuningPrefs.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/Random.h"
#include "engine/physics/RigidBody.h"
#include "gameplay/Pool.h"
#include "gameplay/TargetController.h"

using engine::GameObject;
using engine::physics::RigidBody;
using engine::render::MeshSlicer;

namespace {

constexpr const char* kLowerPool = "LowerHull";
constexpr const char* kUpperPool = "UpperHull";

// Stored values of 3 and 1 come out as lo = 1 and hi = 3.
void ReadRange(std::string_view minKey, std::string_view maxKey, float& lo, float& hi) {
    const float a = TuningPrefs::Read(minKey);
    const float b = TuningPrefs::Read(maxKey);
    lo = std::min(a, b);
    hi = std::max(a, b);
}

// One cut at a time on the main thread, its halves copied out at once: every cube cuts into the
// same buffers, grown by the warm-up before play. Never freed, so no exit order can outlive it.
engine::render::SlicedHull& CutBuffers() {
    static auto* hull = new engine::render::SlicedHull();
    return *hull;
}

// A fragment without a rigid body is left where it was placed.
void Push(GameObject& fragment, const glm::vec3& impulse, const glm::vec3& spin) {
    if (auto* body = fragment.GetComponent<RigidBody>()) {
        body->AddForce(impulse);
        body->AddTorque(spin);
    }
}

} // namespace

// A copy keeps the settings; its subscription is its own.
SliceController::SliceController(const SliceController& other)
    : engine::Cloneable<SliceController>(other), insideMaterial(other.insideMaterial),
      sliceX_min(other.sliceX_min), sliceX_max(other.sliceX_max), sliceY_min(other.sliceY_min),
      sliceY_max(other.sliceY_max), sliceV_min(other.sliceV_min), sliceV_max(other.sliceV_max),
      randomSlice(other.randomSlice), randomRotateVectors(other.randomRotateVectors) {}

void SliceController::ReadTuning() {
    ReadRange(Prefs::SLICE_X_MIN_F, Prefs::SLICE_X_MAX_F, sliceX_min,
              sliceX_max);
    ReadRange(Prefs::SLICE_Y_MIN_F, Prefs::SLICE_Y_MAX_F, sliceY_min,
              sliceY_max);
    ReadRange(Prefs::SLICE_VEL_MIN_F, Prefs::SLICE_VEL_MAX_F,
              sliceV_min, sliceV_max);
    tuningRead_ = true;
}

// At creation, not at the first frame: a pooled cube's first frame comes during play.
void SliceController::Awake() {
    // A second subscription would cut the cube twice for one kill.
    if (killSubscription_ != 0) return;
    if (auto* target = GetComponent<TargetController>()) {
        target_ = target;
        killSubscription_ = target->Kill.Subscribe([this] { Slice(); });
    }
}

void SliceController::Start() { ReadTuning(); }

void SliceController::OnEnable() {
    if (solidMesh) solidMesh->SetActive(true);
}

void SliceController::OnDestroy() {
    // The target may already be gone, and then there is nothing left to unsubscribe from.
    if (killSubscription_ != 0)
        if (TargetController* target = target_.Get()) target->Kill.Unsubscribe(killSubscription_);
    killSubscription_ = 0;
}

void SliceController::Slice() {
    // Leaves before the draw, which needs at least one plane to choose from.
    if (randomSlice.empty()) return;
    Slice(engine::Random::Range(0, static_cast<int>(randomSlice.size())));
}

void SliceController::Slice(int t) {
    if (t < 0 || t >= static_cast<int>(randomSlice.size())) return;
    // A cut can come before the first frame. Unread ranges are zero, which would leave the halves
    // without any push.
    if (!tuningRead_) ReadTuning();
    GameObject* solid = solidMesh.Get();
    if (!solid) {
        Log::Error(TAG, "Can't cut " + gameObject().name() + ": it has no solid mesh");
        return;
    }
    const glm::vec3 p = transform().position();
    engine::render::SlicedHull& hull = CutBuffers();
    // A failed cut returns before the pools are touched, so no fragment is taken for nothing.
    if (!MeshSlicer::Cut(*solid, p, randomSlice[static_cast<std::size_t>(t)], hull)) return;

    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    GameObject* lower = PoolManager::GetObject(kLowerPool, p, identity);
    GameObject* upper = PoolManager::GetObject(kUpperPool, p, identity);
    // Both halves or neither: if just one pool delivered, its fragment is deactivated and so goes
    // back.
    if (!lower || !upper) {
        Log::Error(TAG, "Can't take the halves of a cut cube: a fragment pool is missing");
        if (lower) lower->SetActive(false);
        if (upper) upper->SetActive(false);
        return;
    }
    // Off the track: the halves fly on their own.
    lower->transform().SetParent(nullptr);
    upper->transform().SetParent(nullptr);
    MeshSlicer::FillLowerHull(hull, *solid, insideMaterial, *lower);
    MeshSlicer::FillUpperHull(hull, *solid, insideMaterial, *upper);
    // The pool applied `p` as a local position under its own parent. With that parent gone, the
    // halves are set to the cube's world position. They still belong to the pool, which finds them
    // by its list and not by the hierarchy.
    lower->transform().SetPosition(p);
    upper->transform().SetPosition(p);
    // Has to come before the push, or the speed of the last flight would add to the new one.
    for (GameObject* fragment : {lower, upper})
        if (auto* body = fragment->GetComponent<RigidBody>()) {
            body->velocity = glm::vec3(0.0f);
            body->angularVelocity = glm::vec3(0.0f); // a reused fragment forgets its last spin
        }

    const float x = engine::Random::Range(sliceX_min, sliceX_max);
    const float y = engine::Random::Range(sliceY_min, sliceY_max);
    const float v = engine::Random::Range(sliceV_min, sliceV_max);
    glm::vec3 rot(0.0f);
    // Repeated entries weigh the draw: in the default list three of six are {0, 1, 0}, so half the
    // cuts spin about that axis. An empty list gives no spin.
    if (!randomRotateVectors.empty())
        rot = randomRotateVectors[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(randomRotateVectors.size())))];
    // With x = 2, y = 3 and v = 10 the factor is 7: the lower half gets (-14, 21, 7) and the upper
    // (14, 21, 7), with opposite spins.
    Push(*lower, glm::vec3(-x, y, 1.0f) * 0.7f * v, rot);
    Push(*upper, glm::vec3(x, y, 1.0f) * 0.7f * v, -rot);
}

void SliceController::WarmUp() {
    // Each cut takes one fragment from both pools and leaves it out, so the next plane needs
    // another pair and a pool that is too small grows now.
    for (int t = 0; t < static_cast<int>(randomSlice.size()); ++t) Slice(t);
    const engine::render::SlicedHull& hull = CutBuffers();
    // The larger half sets the room for both pools: halves of 120 and 90 vertices give every
    // fragment room for 240.
    int vertices = 0;
    if (hull.lower) vertices = std::max(hull.lower->vertexCount(), vertices);
    if (hull.upper) vertices = std::max(hull.upper->vertexCount(), vertices);
    // Room for the largest hull of any plane, with a margin for uneven cuts.
    vertices *= 2;
    for (const PoolPart& part : PoolManager::pools) {
        if ((part.name != kLowerPool && part.name != kUpperPool) || !part.ferula) continue;
        // Goes through the whole list, so fragments still out from the cuts above are prepared as
        // well as the free ones.
        for (const auto& ref : part.ferula->objects)
            if (PoolObject* pooled = ref.Get()) MeshSlicer::PrepareTarget(pooled->gameObject(), vertices);
    }
}
