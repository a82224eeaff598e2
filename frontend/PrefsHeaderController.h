#pragma once
// The title line of a settings section; screens write its text through Header.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class PrefsHeaderController : public engine::Cloneable<PrefsHeaderController> {
public:
    engine::Ref<engine::ui::Text> Header;
    static auto References() { return std::tuple(&PrefsHeaderController::Header); }
};
