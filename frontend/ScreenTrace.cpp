/*
 * Traces the object's name with shown true when it is enabled and false when disabled.
 */
#include "frontend/ScreenTrace.h"

#include "engine/GameObject.h"
#include "diagnostics/GameTrace.h"

void ScreenTrace::OnEnable() { GameTrace::Event("screen").Text("name", gameObject().name()).Bool("shown", true); }

void ScreenTrace::OnDisable() { GameTrace::Event("screen").Text("name", gameObject().name()).Bool("shown", false); }
