/*
 * Keeps ready-made copies of templates and lends them out by name. PoolManager holds the named
 * parts in static state and passes a request to the part's ObjectPooling, which picks the first
 * inactive copy; the manager then poses it and switches it on. A copy stays in its pool's list
 * while it is out, and its active flag alone tells free from taken. Initialize has to run before
 * GetObject or Warm can find a pool.
 */
#include "gameplay/Pool.h"

#include <algorithm>

#include "content/Prefs.h"
#include "content/TuningPrefs.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "diagnostics/Log.h"

using engine::GameObject;

namespace {
constexpr const char* TAG = "Pool";
}

std::vector<PoolPart> PoolManager::pools;
engine::Ref<GameObject> PoolManager::objectsParent;

void PoolObject::ReturnToPool() { gameObject().SetActive(false); }

void ObjectPooling::Initialize(int count, PoolObject& sample, engine::Transform& parent) {
    objects.clear();
    objectsParent = &parent.gameObject();
    for (int i = 0; i < count; ++i) AddObject(sample, parent);
}

PoolObject* ObjectPooling::AddObject(PoolObject& sample, engine::Transform& parent) {
    PoolObject* pooled = Copy(sample, parent);
    pooled->gameObject().SetActive(false);
    return pooled;
}

PoolObject* ObjectPooling::Copy(PoolObject& sample, engine::Transform& parent) {
    // Read for each copy, so a changed preference reaches later copies, not those already pooled.
    const float scale = TuningPrefs::Read(Prefs::BLOCK_SCALE_F);
    GameObject& copy = engine::Instantiate(sample.gameObject(), &parent);
    copy.transform().SetLocalScale(glm::vec3(scale));
    PoolObject* pooled = copy.GetComponent<PoolObject>();
    objects.emplace_back(pooled);
    if (auto* animator = copy.GetComponentInChildren<engine::Animator>(true)) animator->StartPlayback();
    return pooled;
}

void ObjectPooling::Reserve(int count, PoolObject& sample) {
    // Compares the total, free or not: a pool of 5 asked for 8 gains three copies, one of 10 gains
    // none.
    if (!objectsParent || static_cast<int>(objects.size()) >= count) return;
    objects.reserve(static_cast<std::size_t>(count));
    // The whole pool out at once, then back: the engine's lists that an object joins when it
    // comes out (renderers, bodies) grow here to hold every copy, not during play.
    std::vector<GameObject*> out;
    out.reserve(static_cast<std::size_t>(count));
    // Copies already in play stay out of this list, or the last loop would take them back mid-use.
    for (const auto& ref : objects)
        if (PoolObject* o = ref.Get(); o && !o->gameObject().activeSelf()) {
            o->gameObject().SetActive(true);
            out.push_back(&o->gameObject());
        }
    while (static_cast<int>(objects.size()) < count)
        out.push_back(&Copy(sample, objectsParent->transform())->gameObject());
    for (GameObject* object : out) object->SetActive(false);
}

// The result is still inactive, so a second call before the caller activates it returns the same
// object.
PoolObject* ObjectPooling::GetObject() {
    for (const auto& ref : objects)
        if (PoolObject* o = ref.Get(); o && !o->gameObject().activeSelf()) return o;
    if (objects.empty() || !objects.front() || !objectsParent) return nullptr;
    // The level's warm-up counted too few: one copy now, during play.
    Log::Debug(TAG, "Pool of {0} ran dry with {1} objects out: one more copied", objects.front()->gameObject().name(),
               static_cast<int>(objects.size()));
    return AddObject(*objects.front(), objectsParent->transform());
}

void PoolManager::Initialize(std::vector<PoolPart> newPools, GameObject* parent) {
    pools = std::move(newPools);
    if (!parent) parent = &GameObject::Create("Pool");
    objectsParent = parent;
    for (auto& part : pools) {
        // A part without a template gets no pool built, and GetObject returns null for a part that
        // has none.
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
        // Posed while still inactive, so whatever runs on activation sees the new place. The
        // position is relative to the parent.
        object.transform().SetLocalPosition(position);
        object.transform().SetRotation(rotation);
        object.SetActive(true);
        return &object;
    }
    return nullptr;
}

PoolPart* PoolManager::Find(std::string_view name) {
    for (auto& part : pools)
        if (part.name == name) return &part;
    return nullptr;
}

bool PoolManager::Warm(std::string_view name, int count) {
    PoolPart* part = Find(name);
    if (!part || !part->ferula || !part->prefab) return false;
    part->ferula->Reserve(count, *part->prefab);
    return true;
}

// A gap equal to `stay` still counts as out: times 0, 1, 1.5 and 4 with a stay of 1.5 give 3,
// reached at 1.5. Neither index moves back, so the work is linear; an empty list gives 0.
int MostOutAtOnce(std::span<const float> takenAt, float stay) {
    // Two fingers over the sorted times: `first` is the earliest still out when `last` is taken.
    int most = 0;
    std::size_t first = 0;
    for (std::size_t last = 0; last < takenAt.size(); ++last) {
        // `first` never passes `last`: a stay below zero still leaves the one just taken out.
        while (first < last && takenAt[last] - takenAt[first] > stay) ++first;
        most = std::max(most, static_cast<int>(last - first + 1));
    }
    return most;
}

void PoolManager::Reset() {
    pools.clear();
    objectsParent.Reset();
}

// The manager receives a copy of the list, so the pools it builds are not visible in this
// component's own `pools`.
void PoolSetup::Initialize() { PoolManager::Initialize(pools, poolParent.Get()); }
