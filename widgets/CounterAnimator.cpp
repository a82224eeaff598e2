/*
 * Counts a text from one number to another: Animate stops any running count, notes the start time
 * and starts CountUp, which writes interpolated values through SetValue until the duration has
 * passed.
 */
#include "widgets/CounterAnimator.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Ui.h"
#include "platform/audio/AudioSource.h"
#include "widgets/GemsText.h"

void CounterAnimator::Start() { Bind(); }

// Also called on first use, for a counter told to count in the frame it was created.
void CounterAnimator::Bind() {
    if (bound_) return;
    bound_ = true;
    _mText = GetComponent<engine::ui::Text>();
    _mAudio = GetComponent<platform::AudioSource>();
}

void CounterAnimator::Animate(int from, int to) {
    Bind();
    StopAllCoroutines();
    _time = engine::Time::realtimeSinceStartup();
    StartCoroutine(CountUp(from, to), "CountUp");
}

engine::Routine CounterAnimator::CountUp(int from, int to) {
    float d = 0.0f;
    // 1.5 s in 10 steps waits 0.15 s between updates; zero or negative steps would break the
    // division, so they wait the whole duration.
    const float step = steps > 0 ? duration / static_cast<float>(steps) : duration;
    while (true) {
        // Tested before the division below, so a duration of zero shows `to` at once.
        if (d >= duration) {
            SetValue(to);
            co_return;
        }
        const double t = static_cast<double>(d) / static_cast<double>(duration);
        // Worked in double, so `to - from` can't overflow an int.
        SetValue(static_cast<int>(from + (static_cast<double>(to) - from) * t));
        d = engine::Time::realtimeSinceStartup() - _time;
        if (_mAudio) _mAudio->Play();
        co_await engine::WaitForSeconds(step);
    }
}

void CounterAnimator::SetValue(int value) {
    Bind();
    if (_mText) _mText->text = prefix + UI::GemsText(value);
}
