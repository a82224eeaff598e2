#pragma once
// Placement of a game object: local position, rotation and scale relative to its parent.
// Axes: +X right, +Y up, +Z forward. Euler angles are degrees, applied Z, then X, then Y.
//
// The world placement is kept between reads: every local change, re-parenting and removal
// from a parent marks the transform and its whole subtree stale, and the next read of each
// world value (matrix, position, rotation, scale, inverse) recomputes that value once, from
// the parent's kept ones. A root's world values are its local ones. Main thread only.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

enum class Space {
    Self,
    World
};

class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *gameObject_; }
    // A transform lives and dies with its object, so a Ref<Transform> follows the object.
    std::weak_ptr<void> LifetimeToken() const;

    glm::vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        MarkMoved();
    }
    glm::quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = glm::normalize(q);
        MarkMoved();
    }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        MarkMoved();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& worldPosition);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& worldRotation);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }

    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    Transform& root();
    // worldPositionStays keeps the world placement; otherwise the local values are kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    void DetachChildren();
    Transform* Find(std::string_view name) const; // direct child by name, or a "a/b" path
    bool IsChildOf(const Transform& other) const; // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // How many times a world placement has been recomputed in this process; tests count
    // through it that unchanged transforms are not recomputed.
    static long WorldRecomputes();

private:
    friend class GameObject;
    friend class Engine;
    void RemoveChild(Transform* child);
    // Marks this transform's world placement, and its subtree's, as needing a recompute.
    void MarkMoved();
    // The world matrix, recomputed (the parents' first) when stale.
    const glm::mat4& WorldMatrix() const;

    // Which kept world values need a recompute. A value is kept only while the parent's values
    // it came from are, so a wholly stale transform has a wholly stale subtree.
    enum Stale : std::uint8_t {
        kMatrix = 1,
        kInverse = 2,
        kPosition = 4,
        kRotation = 8,
        kScale = 16,
        kAll = 31
    };

    // What a move and a physics step touch comes first, the matrices last, so that a step
    // reads as few cache lines as the uncached transform did.
    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    mutable std::uint8_t stale_ = kAll;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Transform*> children_;
    glm::vec3 localScale_{1.0f};
    mutable glm::vec3 worldScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable glm::mat4 worldInverse_{1.0f};
};

// Euler angles (degrees, Z then X then Y) to a rotation and back.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);

} // namespace engine
