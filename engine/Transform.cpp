/*
 * Turns local placements into world ones along the parent chain and keeps the results. Setters
 * write the local fields and then call MarkMoved; getters recompute a flagged value after asking
 * the parent for its own. World setters go the other way, converting through the parent before
 * they store local values. The hierarchy is held twice, as a transform's parent_ pointer and as
 * its entry in the parent's children_ list, and SetParent changes both sides together.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace engine {
namespace {
constexpr const char* TAG = "Transform";

// Counts values, not transforms: a first read of position under a fresh root adds 2, one for the
// root's matrix and one for the position.
long worldRecomputes = 0;

// std::fmod keeps the sign of its input, hence the second step: 450 becomes 90, and -90 stays -90
// until 360 is added, giving 270.
float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d;
}
} // namespace

glm::quat EulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts on a vector first, so this product turns about Z, then X, then Y.
    // QuatToEuler relies on the same order.
    return glm::normalize(qy * qx * qz);
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q)); // m[column][row]
    // In the Y * X * Z product this element is minus the sine of x. Rounding can push it slightly
    // past 1, where asin would return NaN, so it is clamped.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    // Past about 89.7 degrees of pitch the cosine of x is close to zero. It scales both arguments
    // of each atan2 below, which would then be mostly rounding noise.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll folds into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z))};
}

std::weak_ptr<void> Transform::LifetimeToken() const { return gameObject_->LifetimeToken(); }

glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = EulerToQuat(degrees);
    MarkMoved();
}

long Transform::WorldRecomputes() { return worldRecomputes; }

void Transform::MarkMoved() {
    // A wholly stale transform's subtree is wholly stale already: the walk stops there.
    if (stale_ == kAll) return;
    stale_ = kAll;
    for (Transform* child : children_) child->MarkMoved();
}

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    // The product is translation * rotation * scale, so a point is scaled first, then turned, then
    // moved.
    return glm::scale(m, localScale_);
}

// Each value is computed with the same arithmetic as a walk up the chain, so kept and walked
// values agree to the bit.
const glm::mat4& Transform::WorldMatrix() const {
    if (stale_ & kMatrix) {
        ++worldRecomputes;
        // Reading the parent's matrix also clears the parent's kMatrix bit. That keeps the early
        // return in MarkMoved correct: a parent whose child holds a kept value is never wholly
        // stale, so its next move reaches the child.
        world_ = parent_ ? parent_->WorldMatrix() * localMatrix() : localMatrix();
        stale_ &= static_cast<std::uint8_t>(~kMatrix);
    }
    return world_;
}

glm::mat4 Transform::localToWorldMatrix() const { return WorldMatrix(); }

glm::mat4 Transform::worldToLocalMatrix() const {
    if (stale_ & kInverse) {
        ++worldRecomputes;
        worldInverse_ = glm::inverse(WorldMatrix());
        stale_ &= static_cast<std::uint8_t>(~kInverse);
    }
    return worldInverse_;
}

glm::vec3 Transform::position() const {
    // A root leaves kPosition set here, unlike the matching bits in rotation and lossyScale.
    // Children derive their position from its matrix, not from its position, so nothing depends on
    // that bit.
    if (!parent_) return localPosition_;
    if (stale_ & kPosition) {
        ++worldRecomputes;
        worldPosition_ = glm::vec3(parent_->WorldMatrix() * glm::vec4(localPosition_, 1.0f));
        stale_ &= static_cast<std::uint8_t>(~kPosition);
    }
    return worldPosition_;
}

void Transform::SetPosition(const glm::vec3& worldPosition) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
    MarkMoved();
}

glm::quat Transform::rotation() const {
    // Cleared on a root too: a child's kept rotation came from it.
    if (!parent_) {
        stale_ &= static_cast<std::uint8_t>(~kRotation);
        return localRotation_;
    }
    if (stale_ & kRotation) {
        ++worldRecomputes;
        worldRotation_ = parent_->rotation() * localRotation_;
        stale_ &= static_cast<std::uint8_t>(~kRotation);
    }
    return worldRotation_;
}

void Transform::SetRotation(const glm::quat& worldRotation) {
    // Solves world = parent * local for the local rotation. Normalizing keeps rounding errors from
    // building up over repeated turns.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * worldRotation : worldRotation);
    MarkMoved();
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

glm::vec3 Transform::lossyScale() const {
    if (!parent_) {
        stale_ &= static_cast<std::uint8_t>(~kScale);
        return localScale_;
    }
    if (stale_ & kScale) {
        ++worldRecomputes;
        // Multiplies axis by axis and ignores rotation: a parent scale of (2, 1, 1) and a local
        // one of (1, 3, 1) give (2, 3, 1) even if the child is turned. With a turned child and an
        // uneven parent scale this is only an approximation of the matrix.
        worldScale_ = parent_->lossyScale() * localScale_;
        stale_ &= static_cast<std::uint8_t>(~kScale);
    }
    return worldScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

void Transform::Translate(const glm::vec3& delta, Space space) {
    // A Self delta is turned by the world rotation but not scaled, so its length stays in world
    // units.
    SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
    // Multiplying on the right turns about the object's own axes; multiplying the world rotation
    // on the left turns about the world's.
    if (space == Space::Self) SetLocalRotation(localRotation_ * EulerToQuat(eulerDegrees));
    else SetRotation(EulerToQuat(eulerDegrees) * rotation());
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf is true for the transform itself, so parenting to itself is refused too. A cycle
    // would make the walks up the parents endless.
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Debug(TAG, "Can't put '{0}' under its own descendant '{1}'", gameObject_->name(),
                   newParent->gameObject().name());
        return;
    }
    // These must be read before parent_ changes, because all three are computed through the old
    // parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    if (parent_) parent_->RemoveChild(this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    MarkMoved();

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        if (parent_) {
            const glm::vec3 ps = parent_->lossyScale();
            // Divides out the new parent's scale: a world scale of 2 under a parent scale of 4
            // becomes 0.5. An axis the parent flattens to 0 gets 0 instead of a division by zero.
            localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                                    ps.z != 0 ? worldScale.z / ps.z : 0.0f);
        } else {
            localScale_ = worldScale;
        }
        MarkMoved();
    }
    if (Engine* engine = Engine::TryCurrent()) engine->Reparented(*gameObject_);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

void Transform::DetachChildren() {
    // Iterates over a copy because each SetParent call erases the child from children_.
    const std::vector<Transform*> detached = children_;
    for (Transform* child : detached) child->SetParent(nullptr, true);
}

Transform* Transform::Find(std::string_view name) const {
    const auto slash = name.find('/');
    const std::string_view head = name.substr(0, slash);
    for (Transform* child : children_) {
        if (child->gameObject().name() == head) {
            if (slash == std::string_view::npos) return child;
            // A failed search below one match goes on to the next sibling of the same name. For
            // "arm/hand" with two children called "arm", the second is tried when the first has no
            // "hand".
            if (Transform* found = child->Find(name.substr(slash + 1))) return found;
        }
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // Clamped after the erase, so the limit is the count of the other siblings: index 5 among
    // three siblings becomes 2, the last place. SetAsLastSibling relies on this when it passes the
    // full count.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Leaves the child's parent_ pointer as it is; SetParent replaces it right after this call.
void Transform::RemoveChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // Its placement no longer goes through this one (re-parented, or destroyed and cut loose).
    child->MarkMoved();
}

} // namespace engine
