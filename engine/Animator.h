#pragma once
// A state-machine animator as the game drives it: bool parameters, triggers, and states played
// by name on layers. The renderer's procedural clips read the current states and consume the
// triggers; without a renderer the state is kept so that tests and traces can read it.
//
// Creation (and a copy from a template) makes room for a few parameters and layers, so that
// the first trigger, bool or state of a level allocates nothing; a disabled animator forgets
// its parameters and states but keeps that room.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {

class Animator : public Cloneable<Animator> {
public:
    static constexpr std::size_t kRoomForParameters = 8;
    static constexpr std::size_t kRoomForLayers = 4;

    Animator();
    Animator(const Animator& other);

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // Takes a pending trigger away (what a transition does); false when it was not set.
    bool ConsumeTrigger(std::string_view name);

    void Play(std::string_view state, int layer = 0);
    const std::string& CurrentState(int layer = 0) const;
    // Time since the current state of the layer began (game time).
    float StateTime(int layer = 0) const;
    void StartPlayback() { playback_ = true; }
    bool inPlayback() const { return playback_; }

    // Raised for every Play and SetTrigger: (what, layer or -1 for triggers).
    Event<const std::string&, int> changed;

    void OnDisable() override; // a deactivated animator forgets its parameters and states
    void Update() override;

private:
    struct Layer {
        std::string state;
        float time = 0.0f;
    };
    struct Parameter {
        std::string name;
        bool value = false; // a bool's value, or whether a trigger is pending
    };
    void MakeRoom();
    // A few names each, so a flat list is quicker to search than a tree and can be kept.
    std::vector<Parameter> bools_;
    std::vector<Parameter> triggers_;
    std::vector<Layer> layers_;
    bool playback_ = false;
};

// A legacy animation: named clips with lengths, one playing at a time.
class Animation : public Cloneable<Animation> {
public:
    void AddClip(std::string name, float length);
    bool HasClip(std::string_view name) const;
    void SetClip(std::string_view name); // the current clip
    const std::string& clip() const { return clip_; }
    bool Play(); // plays the current clip from its start
    bool Play(std::string_view name);
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    int playCount() const { return playCount_; }

    void Update() override;

private:
    std::map<std::string, float, std::less<>> clips_;
    std::string clip_;
    bool playing_ = false;
    float time_ = 0.0f;
    int playCount_ = 0;
};

// A particle effect's controls; the renderer simulates and draws the particles.
class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    float duration = 1.0f;
    bool loop = false;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    int playCount() const { return playCount_; }

    void Update() override;

private:
    template <class F>
    void ForEach(bool withChildren, F&& f);
    bool playing_ = false;
    float time_ = 0.0f;
    int playCount_ = 0;
};

} // namespace engine
