#pragma once
// Object pools: targets and slice fragments are recycled, never destroyed during play.
// A pooled object is free while its object is inactive.
#include <memory>
#include <string>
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
    static void Reset();
};

// Scene component: builds the pools at creation.
class PoolSetup : public engine::Component {
public:
    std::vector<PoolPart> pools;
    engine::Ref<engine::GameObject> poolParent;

    void Awake() override { Initialize(); }
    void Initialize();
};
