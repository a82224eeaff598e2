#pragma once
// The tuning panel of the "Settings" scene: lists the fifteen tuning preferences under their
// headings, one SettingController row each.
//
// Lifecycle:
//   Start   copies the heading template and the row template under Parent, in the panel's
//           order; the rows set themselves up at their own first frame, right after;
//   Back()  loads the level scene, which reads the changed values when it starts.
// Main thread only.
#include <array>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Object.h"
#include "gameplay/SettingController.h"

namespace engine {
class GameObject;
}

class PhxController : public engine::Cloneable<PhxController> {
public:
    static constexpr const char* TAG = "PhxController";

    engine::Ref<SettingController> SettingElement; // row template
    engine::Ref<engine::GameObject> SettingsHeader; // heading template, with a text below it
    engine::Ref<engine::GameObject> Parent; // container of the rows
    static auto References() {
        return std::tuple(&PhxController::SettingElement, &PhxController::SettingsHeader, &PhxController::Parent);
    }

    // What the panel shows of one tuning preference; the range and default come from Defaults.
    struct Row {
        std::string_view heading; // starts a new heading when not empty
        std::string_view key;
        std::string_view title;
        std::string_view description;
    };
    static const std::array<Row, 15> Rows;

    void Start() override;

    // The new heading object, or null (logged) when the template or the container is missing.
    engine::GameObject* AddHeader(const std::string& header);
    // The new row, or null (logged) when the template or the container is missing.
    SettingController* AddSettings(const std::string& key, const std::string& title, const std::string& descr,
                                   float def, float min, float max, ValueType vtype);
    void Back();
};
