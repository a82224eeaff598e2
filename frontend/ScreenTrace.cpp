/*
 * Keeps no state: each line takes the object's name at the moment it is switched on or off.
 */
#include "frontend/ScreenTrace.h"

#include "engine/GameObject.h"
#include "gameplay/GameTrace.h"

void ScreenTrace::OnEnable() { GameTrace::Event("screen").Text("name", gameObject().name()).Bool("shown", true); }

void ScreenTrace::OnDisable() { GameTrace::Event("screen").Text("name", gameObject().name()).Bool("shown", false); }
