/*
 * Adds up frame time from activation and, once the lifetime is reached, returns the object to its
 * pool, or merely deactivates it when it has no PoolObject.
 */
#include "gameplay/DestroyMe.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "gameplay/Pool.h"

void DestroyMe::OnEnable() {
    timer = 0.0f;
    initialScale = transform().localScale();
}

void DestroyMe::Update() {
    timer += engine::Time::deltaTime();
    if (deathtimer > timer) return;
    if (auto* pooled = GetComponent<PoolObject>()) pooled->ReturnToPool();
    else gameObject().SetActive(false);
}

void DestroyMe::OnDisable() {
    timer = 0.0f;
    if (restoreScale) transform().SetLocalScale(initialScale);
}
