#pragma once
// The counting number on a text: the gems earned on the results panel, the gems counter of the
// level list and of the shop. Shows `prefix` followed by the gems form of the number.
//
// Lifecycle (main thread):
//   first frame  finds the text and the optional tick sound on the same object
//   Animate      restarts the count-up from `from` to `to`; it runs as a routine of this
//                component, so it stops when the object is deactivated or destroyed
// The count-up measures its progress in real time: a slow frame rate means fewer steps, never
// a longer count, and it always ends on `to`. No text on the object: nothing is shown.
#include <string>

#include "engine/Component.h"

namespace engine::ui {
class Text;
}
namespace platform {
class AudioSource;
}

class CounterAnimator : public engine::Cloneable<CounterAnimator> {
public:
    std::string prefix;
    float duration = 1.5f; // seconds
    int steps = 10; // intermediate updates

    void Start() override;

    void Animate(int from, int to);
    void SetValue(int value);

private:
    engine::Routine CountUp(int from, int to);
    void Bind();

    float _time = 0.0f; // real time at which the current count-up began
    engine::ui::Text* _mText = nullptr;
    platform::AudioSource* _mAudio = nullptr;
    bool bound_ = false;
};
