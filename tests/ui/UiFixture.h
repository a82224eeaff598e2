#pragma once
// A screen with the game's fonts and a pointer to press with: each test builds its canvas,
// feeds the pointer the way the platform does (before a frame) and steps frames.
#include <string>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "platform/text/GlyphAtlas.h"

namespace uitest {

// The regular and bold faces, read once for the whole run.
platform::text::GlyphAtlas& GameFonts();

class UiTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    UiTest() {
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        engine::ui::Fonts::Install(&GameFonts());
    }
    ~UiTest() override {
        engine::ui::Fonts::Install(nullptr);
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
    }

    engine::ui::Canvas& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto& canvas = engine.CreateObject(name).AddComponent<engine::ui::Canvas>();
        canvas.sortingOrder = sortingOrder;
        return canvas;
    }
    // An element pinned by its centre to the centre of its parent.
    engine::ui::RectTransform& Element(engine::Component& parent, const std::string& name, glm::vec2 size,
                                       glm::vec2 position = glm::vec2(0.0f)) {
        auto& rt = engine::ui::RectTransform::Create(name, parent.transform());
        rt.Pin({0.5f, 0.5f}, size, position);
        return rt;
    }
    engine::ui::Button& MakeButton(engine::Component& parent, const std::string& name, glm::vec2 size,
                                   glm::vec2 position = glm::vec2(0.0f)) {
        auto& rt = Element(parent, name, size, position);
        rt.gameObject().AddComponent<engine::ui::Image>();
        return rt.gameObject().AddComponent<engine::ui::Button>();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }
    // Pointer positions are screen pixels from the bottom-left corner.
    void Press(glm::vec2 at) {
        engine::Input::PointerDown(at);
        Step();
    }
    void MoveTo(glm::vec2 to, int frames = 1) {
        const glm::vec2 from{engine::Input::mousePosition()};
        for (int i = 1; i <= frames; ++i) {
            engine::Input::PointerMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            Step();
        }
    }
    void Release() {
        engine::Input::PointerUp(glm::vec2(engine::Input::mousePosition()));
        Step();
    }
    void Tap(glm::vec2 at) {
        Press(at);
        Release();
    }

    engine::Engine engine;
};

} // namespace uitest
