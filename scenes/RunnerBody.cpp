// The runner's body: the rig's joints and limbs, the blade in its holder and the swing's sparks.
#include <glm/glm.hpp>

#include "engine/render/Particles.h"
#include "engine/render/Shapes.h"
#include "scenes/RunnerRig.h"
#include "scenes/StageDressing.h"
#include "scenes/StageMaterials.h"
#include "scenes/StageMeshes.h"

using engine::GameObject;
using engine::render::MaterialHandle;
using engine::render::MeshHandle;
namespace shapes = engine::render::shapes;

namespace scenes {
namespace visuals {

// Joints are empty objects at the pivots, and the visible pieces hang from them as scaled
// children. Both weaponHolder and slash may be null, and then the blade or the sparks are left
// out. The static meshes and materials are made on the first call and shared by later runners, so
// changing one changes it for all of them.
void BuildRunner(GameObject& ninja, GameObject* weaponHolder, GameObject* slash) {
    const MeshHandle& limb = []() -> const MeshHandle& {
        static const MeshHandle box = shapes::Box(glm::vec3(1.0f));
        return box;
    }();
    static const MeshHandle head = shapes::Sphere(1.0f, 10, 14);
    static const MaterialHandle suit = Lit("Suit", {0.3f, 0.28f, 0.5f, 1.0f}, 0.35f);
    static const MaterialHandle accent = Lit("Sash", {0.95f, 0.15f, 0.22f, 1.0f}, 0.4f, 0.25f);
    static const MaterialHandle mask = Lit("Mask", {0.1f, 0.1f, 0.16f, 1.0f}, 0.6f);

    // The size goes on the piece and not on the joint. A scaled joint would stretch the limbs and
    // joints below it.
    auto part = [&](GameObject& joint, const char* name, const MeshHandle& mesh, const MaterialHandle& material,
                    const glm::vec3& at, const glm::vec3& size, const glm::vec3& euler = glm::vec3(0.0f)) {
        GameObject& piece = Child(joint, name, at);
        piece.transform().SetLocalScale(size);
        piece.transform().SetLocalEulerAngles(euler);
        Show(piece, mesh, {material});
    };

    auto& rig = ninja.AddComponent<RunnerRig>();
    // Creates the joint's object and records it in the rig, which poses the body through this
    // array. A parent has to be made before its children.
    auto joint = [&](RunnerRig::Joint which, GameObject& parent, const char* name, const glm::vec3& at) -> GameObject& {
        GameObject& j = Child(parent, name, at);
        rig.joints[which] = &j;
        return j;
    };

    GameObject& root = joint(RunnerRig::Root, ninja, "Rig", {0.0f, 0.0f, 0.0f});
    // With straight legs the sole ends at 0.92 - 0.02 - 0.42 - 0.43 - 0.03 = 0.02 above the rig's
    // origin. Changing a leg length means changing this height too.
    GameObject& hips = joint(RunnerRig::Hips, root, "Hips", {0.0f, 0.92f, 0.0f});
    GameObject& torso = joint(RunnerRig::Torso, hips, "Torso", {0.0f, 0.04f, 0.0f});
    part(torso, "Chest", limb, suit, {0.0f, 0.25f, 0.0f}, {0.34f, 0.48f, 0.2f});
    part(torso, "Sash", limb, accent, {0.0f, 0.03f, 0.0f}, {0.36f, 0.07f, 0.22f});
    GameObject& neck = joint(RunnerRig::Head, torso, "Head", {0.0f, 0.5f, 0.0f});
    part(neck, "Skull", head, mask, {0.0f, 0.15f, 0.0f}, glm::vec3(0.13f));
    part(neck, "Band", limb, accent, {0.0f, 0.19f, 0.0f}, {0.275f, 0.05f, 0.275f});
    // The two tails differ in length and angle, so they don't look like mirror images. Negative Z
    // is behind the runner.
    part(neck, "TailL", limb, accent, {-0.04f, 0.17f, -0.2f}, {0.03f, 0.025f, 0.22f}, {25.0f, -12.0f, 0.0f});
    part(neck, "TailR", limb, accent, {0.04f, 0.16f, -0.2f}, {0.03f, 0.025f, 0.2f}, {35.0f, 14.0f, 0.0f});

    // One pass per side. The sign mirrors the offsets across X, which puts the shoulders at -0.22
    // and 0.22 and the thighs at -0.1 and 0.1.
    for (int side = -1; side <= 1; side += 2) {
        const bool left = side < 0;
        const float x = static_cast<float>(side);
        GameObject& shoulder = joint(left ? RunnerRig::ShoulderL : RunnerRig::ShoulderR, torso,
                                     left ? "ShoulderL" : "ShoulderR", {x * 0.22f, 0.44f, 0.0f});
        // The box reaches from 0.01 to -0.29, a little past the elbow's pivot at -0.28, so the
        // limb pieces overlap where the arm bends.
        part(shoulder, "UpperArm", limb, suit, {0.0f, -0.14f, 0.0f}, {0.1f, 0.3f, 0.1f});
        GameObject& elbow = joint(left ? RunnerRig::ElbowL : RunnerRig::ElbowR, shoulder, left ? "ElbowL" : "ElbowR",
                                  {0.0f, -0.28f, 0.0f});
        part(elbow, "Forearm", limb, suit, {0.0f, -0.13f, 0.0f}, {0.085f, 0.27f, 0.085f});
        if (left) {
            part(elbow, "Hand", limb, mask, {0.0f, -0.29f, 0.0f}, glm::vec3(0.09f));
        } else {
            // The right arm alone has a wrist joint, because the blade's holder copies that
            // joint's position and rotation.
            GameObject& wrist = joint(RunnerRig::WristR, elbow, "WristR", {0.0f, -0.28f, 0.0f});
            part(wrist, "Hand", limb, mask, {0.0f, -0.02f, 0.0f}, glm::vec3(0.09f));
        }
        GameObject& thigh = joint(left ? RunnerRig::ThighL : RunnerRig::ThighR, hips, left ? "ThighL" : "ThighR",
                                  {x * 0.1f, -0.02f, 0.0f});
        part(thigh, "Thigh", limb, suit, {0.0f, -0.21f, 0.0f}, {0.13f, 0.42f, 0.13f});
        GameObject& knee = joint(left ? RunnerRig::KneeL : RunnerRig::KneeR, thigh, left ? "KneeL" : "KneeR",
                                 {0.0f, -0.42f, 0.0f});
        part(knee, "Shin", limb, suit, {0.0f, -0.21f, 0.0f}, {0.11f, 0.42f, 0.11f});
        part(knee, "Foot", limb, mask, {0.0f, -0.43f, 0.05f}, {0.12f, 0.06f, 0.25f});
    }

    // The blade, in the holder that follows the right wrist: it continues the arm (along -Y).
    if (weaponHolder) {
        rig.weaponHolder = weaponHolder;
        // The grip and guard form the first submesh and the edge the second. That order has to
        // match {hilt, edgeGlow} below, or the glow lands on the grip. Along Y the grip runs from
        // 0.11 to -0.11, and the edge from -0.14 to -0.96.
        static const MeshHandle blade = [] {
            MeshHandle mesh = engine::render::MakeMesh("Katana");
            shapes::AddBox(*mesh, At({0.0f, 0.0f, 0.0f}), {0.035f, 0.22f, 0.035f}, {0.12f, 0.1f, 0.14f, 1.0f});
            shapes::AddBox(*mesh, At({0.0f, -0.12f, 0.0f}), {0.1f, 0.02f, 0.08f}, {0.85f, 0.68f, 0.25f, 1.0f});
            MeshHandle edge = engine::render::MakeMesh("KatanaEdge");
            shapes::AddBox(*edge, At({0.0f, -0.55f, 0.01f}), {0.018f, 0.82f, 0.05f}, {0.7f, 0.95f, 1.0f, 1.0f});
            AppendSubMesh(*mesh, *edge);
            mesh->MarkChanged();
            return mesh;
        }();
        // The boxes carry their own colours, so both materials stay white and leave them untinted.
        static const MaterialHandle hilt = Lit("Hilt", glm::vec4(1.0f), 0.5f);
        static const MaterialHandle edgeGlow = Glow("BladeEdge", glm::vec4(1.0f), 0.8f);
        Show(Child(*weaponHolder, "Katana"), blade, {hilt, edgeGlow});
    }

    // The swing's trail: a spray of cyan sparks across the front of the runner.
    if (slash) {
        // At chest height and 0.55 in front of the object's parent origin, so the sparks start
        // ahead of the body.
        slash->transform().SetLocalPosition({0.1f, 1.15f, 0.55f});
        auto& sparks = slash->AddComponent<engine::render::ParticleEmitter>();
        // The cap holds one whole burst of 28 and 20 sparks of a second one.
        sparks.maxParticles = 48;
        sparks.burst = 28;
        sparks.lifetime = 0.32f;
        sparks.speed = 5.5f;
        sparks.direction = {0.0f, 0.2f, 1.0f};
        sparks.spreadDegrees = 70.0f;
        sparks.shape = engine::render::EmitShape::Box;
        sparks.shapeSize = {0.7f, 0.2f, 0.1f};
        sparks.gravity = {0.0f, -2.0f, 0.0f};
        sparks.drag = 2.5f;
        sparks.startSize = 0.16f;
        sparks.endSize = 0.02f;
        sparks.startColor = {0.6f, 0.95f, 1.0f, 1.0f};
        // Alpha falls to 0, so a spark fades out instead of vanishing at the end of its life.
        sparks.endColor = {0.3f, 0.4f, 1.0f, 0.0f};
    }
}

} // namespace visuals
} // namespace scenes
