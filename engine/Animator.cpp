/*
 * Keeps the playback state of animators, legacy animations and particle effects as flags and
 * timers, which Update moves on by game time. An animator finds its parameters by name in short
 * lists and raises `changed` only after storing the new state, so a listener already reads it.
 * Animations and non-looping effects clear their own playing flag once their time is up. Particle
 * controls can act on a whole subtree of objects.
 */
#include "engine/Animator.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {
namespace {
// Lives as long as the program, so CurrentState can return a reference even for a layer that
// doesn't exist.
const std::string kNoState;

// Linear search that gives the list's end when the name is absent; as a template it serves the
// const and the mutable callers alike.
template <class List>
auto Named(List& list, std::string_view name) {
    auto it = list.begin();
    while (it != list.end() && it->name != name) ++it;
    return it;
}
} // namespace

Animator::Animator() { MakeRoom(); }

Animator::Animator(const Animator& other)
    : Cloneable(other), changed(other.changed), bools_(other.bools_), triggers_(other.triggers_),
      layers_(other.layers_), playback_(other.playback_) {
    // Copying a vector need not copy its spare capacity, so the room is reserved again.
    MakeRoom();
}

void Animator::MakeRoom() {
    bools_.reserve(kRoomForParameters);
    triggers_.reserve(kRoomForParameters);
    layers_.reserve(kRoomForLayers);
}

void Animator::SetBool(std::string_view name, bool value) {
    auto it = Named(bools_, name);
    if (it == bools_.end()) bools_.push_back({std::string(name), value});
    else it->value = value;
}

bool Animator::GetBool(std::string_view name) const {
    auto it = Named(bools_, name);
    return it != bools_.end() && it->value;
}

void Animator::SetTrigger(std::string_view name) {
    auto it = Named(triggers_, name);
    if (it == triggers_.end()) triggers_.push_back({std::string(name), true});
    else it->value = true;
    // Setting a trigger that is already pending raises the event again, but still leaves just one
    // trigger to consume.
    changed.Raise(std::string(name), -1);
}

void Animator::ResetTrigger(std::string_view name) {
    auto it = Named(triggers_, name);
    if (it != triggers_.end()) it->value = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    auto it = Named(triggers_, name);
    return it != triggers_.end() && it->value;
}

// Tests and clears in one step, so a pending trigger satisfies one caller; the entry stays in the
// list for the next SetTrigger.
bool Animator::ConsumeTrigger(std::string_view name) {
    auto it = Named(triggers_, name);
    if (it == triggers_.end() || !it->value) return false;
    it->value = false;
    return true;
}

void Animator::Play(std::string_view state, int layer) {
    if (layer < 0) layer = 0;
    // Layers below the requested one are created too: Play on layer 2 of an empty animator makes
    // three, the first two with time 0. Growing the list can move the strings, so don't hold a
    // CurrentState reference across a Play.
    if (static_cast<std::size_t>(layer) >= layers_.size()) layers_.resize(static_cast<std::size_t>(layer) + 1);
    Layer& playing = layers_[static_cast<std::size_t>(layer)];
    playing.state.assign(state); // into the string's own room: a short state name allocates nothing
    playing.time = 0.0f;
    changed.Raise(std::string(state), layer);
}

const std::string& Animator::CurrentState(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return kNoState;
    return layers_[static_cast<std::size_t>(layer)].state;
}

float Animator::StateTime(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return 0.0f;
    return layers_[static_cast<std::size_t>(layer)].time;
}

// clear() keeps the capacity of the vectors. The playback flag and the listeners of `changed` are
// left as they are.
void Animator::OnDisable() {
    bools_.clear();
    triggers_.clear();
    layers_.clear();
}

void Animator::Update() {
    for (auto& layer : layers_) layer.time += Time::deltaTime();
}

void Animation::AddClip(std::string name, float length) {
    // The first clip added becomes the current one. It is copied here because the next line moves
    // `name` away; adding a known name again just replaces its length.
    if (clip_.empty()) clip_ = name;
    clips_[std::move(name)] = length;
}

bool Animation::HasClip(std::string_view name) const { return clips_.find(name) != clips_.end(); }

void Animation::SetClip(std::string_view name) {
    if (HasClip(name)) clip_ = std::string(name);
}

bool Animation::Play() {
    if (!HasClip(clip_)) return false;
    playing_ = true;
    time_ = 0.0f;
    ++playCount_;
    return true;
}

bool Animation::Play(std::string_view name) {
    SetClip(name);
    // SetClip ignores an unknown name, so the comparison fails and the clip that was playing
    // carries on undisturbed.
    return clip_ == name && Play();
}

void Animation::Stop() {
    playing_ = false;
    time_ = 0.0f;
}

void Animation::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    auto it = clips_.find(clip_);
    // The time is kept at the end, unlike in Stop: with a length of 1.0 and steps of 0.4 the third
    // update ends the clip at 1.2. SetClip doesn't reset the time either, so switching to a
    // shorter clip during play can end it at the next update.
    if (it == clips_.end() || time_ >= it->second) playing_ = false;
}

namespace {
// Walks the subtree without collecting it, so playing an effect allocates nothing.
template <class F>
void ForEachParticleSystem(const GameObject& object, F& f) {
    // An object's own systems come before those of its children, and inactive objects are visited
    // as well.
    for (const auto& component : object.components())
        if (auto* p = dynamic_cast<ParticleSystem*>(component.get())) f(*p);
    for (const Transform* child : object.transform().children()) ForEachParticleSystem(child->gameObject(), f);
}
} // namespace

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    // Without children only this component is affected, not other systems on the same object; with
    // them, this one is reached through its own game object.
    if (!withChildren) f(*this);
    else ForEachParticleSystem(gameObject(), f);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        // An effect that is already playing keeps its time, but the call still counts as a play.
        if (!p.playing_) p.time_ = 0.0f;
        p.playing_ = true;
        ++p.playCount_;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) { p.playing_ = false; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) { p.time_ = 0.0f; });
}

void ParticleSystem::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    // A looping effect's time is not wrapped, so it grows past `duration`.
    if (!loop && time_ >= duration) playing_ = false;
}

} // namespace engine
