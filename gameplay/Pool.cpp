#include "gameplay/Pool.h"

#include "content/Defaults.h"
#include "content/Prefs.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"

using engine::GameObject;

std::vector<PoolPart> PoolManager::pools;
engine::Ref<GameObject> PoolManager::objectsParent;

void PoolObject::ReturnToPool() { gameObject().SetActive(false); }

void ObjectPooling::Initialize(int count, PoolObject& sample, engine::Transform& parent) {
    objects.clear();
    objectsParent = &parent.gameObject();
    for (int i = 0; i < count; ++i) AddObject(sample, parent);
}

PoolObject* ObjectPooling::AddObject(PoolObject& sample, engine::Transform& parent) {
    const float scale = engine::PlayerPrefs::GetFloat(Prefs::BLOCK_SCALE_F, Defaults::BLOCK_SCALE);
    GameObject& copy = engine::Instantiate(sample.gameObject(), &parent);
    copy.transform().SetLocalScale(glm::vec3(scale));
    PoolObject* pooled = copy.GetComponent<PoolObject>();
    objects.emplace_back(pooled);
    if (auto* animator = copy.GetComponentInChildren<engine::Animator>(true)) animator->StartPlayback();
    copy.SetActive(false);
    return pooled;
}

PoolObject* ObjectPooling::GetObject() {
    for (const auto& ref : objects)
        if (PoolObject* o = ref.Get(); o && !o->gameObject().activeSelf()) return o;
    if (objects.empty() || !objects.front() || !objectsParent) return nullptr;
    return AddObject(*objects.front(), objectsParent->transform());
}

void PoolManager::Initialize(std::vector<PoolPart> newPools, GameObject* parent) {
    pools = std::move(newPools);
    if (!parent) parent = &GameObject::Create("Pool");
    objectsParent = parent;
    for (auto& part : pools) {
        if (!part.prefab) continue;
        part.ferula = std::make_shared<ObjectPooling>();
        part.ferula->Initialize(part.count, *part.prefab, parent->transform());
    }
}

GameObject* PoolManager::GetObject(std::string_view name, const glm::vec3& position, const glm::quat& rotation) {
    for (auto& part : pools) {
        if (part.name != name) continue;
        if (!part.ferula) return nullptr;
        PoolObject* pooled = part.ferula->GetObject();
        if (!pooled) return nullptr;
        GameObject& object = pooled->gameObject();
        object.transform().SetLocalPosition(position);
        object.transform().SetRotation(rotation);
        object.SetActive(true);
        return &object;
    }
    return nullptr;
}

void PoolManager::Reset() {
    pools.clear();
    objectsParent.Reset();
}

void PoolSetup::Initialize() { PoolManager::Initialize(pools, poolParent.Get()); }
