/*
 * Resolves a target once per activation, running Kill's handlers before the object is deactivated.
 */
#include "gameplay/TargetController.h"

#include "engine/GameObject.h"

void TargetController::Dispose() {
    if (resolved) return;
    resolved = true;
    Kill.Raise();
    Despawn();
}

void TargetController::Despawn() { gameObject().SetActive(false); }
