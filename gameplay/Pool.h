#pragma once
// Object pools: targets and slice fragments are recycled, never destroyed during play.
// A pooled object is free while its object is inactive. The level's load warms each pool to
// the most objects its chart can have out at once; a pool that still runs dry grows by one
// copy (logged), so a wrong estimate costs a copy during play, never a missing object.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"

// On every pooled object; deactivating the object gives it back.
class PoolObject : public engine::Cloneable<PoolObject> {
public:
    void ReturnToPool();
};

class ObjectPooling {
public:
    std::vector<engine::Ref<PoolObject>> objects; // in creation order
    engine::Ref<engine::GameObject> objectsParent;

    void Initialize(int count, PoolObject& sample, engine::Transform& parent);
    PoolObject* GetObject();
    PoolObject* AddObject(PoolObject& sample, engine::Transform& parent);
    // Copies `sample` until the pool holds `count` objects.
    void Reserve(int count, PoolObject& sample);

private:
    // A copy of `sample` under `parent`, in the pool and still active.
    PoolObject* Copy(PoolObject& sample, engine::Transform& parent);
};

struct PoolPart {
    std::string name;
    engine::Ref<PoolObject> prefab; // the template to copy
    int count = 0;
    std::shared_ptr<ObjectPooling> ferula;
};

class PoolManager {
public:
    static std::vector<PoolPart> pools;
    static engine::Ref<engine::GameObject> objectsParent;

    static void Initialize(std::vector<PoolPart> newPools, engine::GameObject* parent);
    static engine::GameObject* GetObject(std::string_view name, const glm::vec3& position, const glm::quat& rotation);
    // The part named `name` (null when there is none).
    static PoolPart* Find(std::string_view name);
    // Grows pool `name` to at least `count` objects before play; false when there is no such pool.
    static bool Warm(std::string_view name, int count);
    static void Reset();
};

// The most objects out at once when one is taken at each of `takenAt` (ascending) and each
// stays out for `stay` (the same unit): the count of the busiest stretch of that length.
int MostOutAtOnce(std::span<const float> takenAt, float stay);

// Scene component: builds the pools at creation.
class PoolSetup : public engine::Component {
public:
    std::vector<PoolPart> pools;
    engine::Ref<engine::GameObject> poolParent;

    void Awake() override { Initialize(); }
    void Initialize();
};
