#pragma once
// Base of the asset caches: an LRUCache keyed by text, whose key is built from several parts
// (an address plus sizes or a version) run together with no separator, and which announces
// every stored object through OnObjectAdded. That event is how screens that asked for an
// asset learn that it has arrived.
//
// Lifecycle: lives as long as its owner. Puts replace an entry under the same key without
// destroying the old object; eviction only forgets the object, it never destroys it.
// Threads: main thread. Subscribing and unsubscribing are safe at any time, also from inside
// a handler of the event; a raise calls the handlers subscribed when it began.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "caching/Utils/LRUCache.h"
#include "diagnostics/Log.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace Caching {

using KeyPart = std::variant<std::string, int>;
using KeyParts = std::vector<KeyPart>;

// The text form of one part.
std::string KeyPartText(const KeyPart& part);
// The parts' text forms joined with nothing between them: ("a.png", 225, 225) -> "a.png225225".
std::string CompositeKey(const KeyParts& parts);

// Whether a stored value stands for nothing: null, or an engine object already destroyed.
template <class T>
bool IsAbsent(const T& value) {
    if constexpr (requires { value == nullptr; }) {
        if (value == nullptr) return true;
    }
    if constexpr (requires { value->IsAlive(); }) {
        if constexpr (std::is_base_of_v<engine::Object, std::remove_cvref_t<decltype(*value)>>)
            return !value->IsAlive();
    }
    return false;
}

// A name for the log line of a put.
template <class T>
std::string DescribeObject(const T& value) {
    if constexpr (requires { value->name; }) return value->name;
    else return "object";
}

template <class T, class TE>
class GameObjectCache {
public:
    static constexpr const char* TAG = "GameObjectCache";

    explicit GameObjectCache(int capacity) : _capacity(capacity), _cache(capacity, false) {}
    virtual ~GameObjectCache() = default;
    GameObjectCache(const GameObjectCache&) = delete;
    GameObjectCache& operator=(const GameObjectCache&) = delete;

    int Capacity() const { return _capacity; }
    int Count() const { return _cache.Count(); }

    // Raised with the cache as sender after every successful put.
    engine::EventHandler<TE> OnObjectAdded;

    engine::SubscriptionId SubscribeObjectAdded(typename engine::EventHandler<TE>::Handler handler) {
        return OnObjectAdded.Subscribe(std::move(handler));
    }
    bool UnsubscribeObjectAdded(engine::SubscriptionId id) { return OnObjectAdded.Unsubscribe(id); }

    // The composite keys from least to most recently used (diagnostics and tests).
    std::vector<std::string> KeysInOrderOfUse() const { return _cache.KeysInOrderOfUse(); }

protected:
    // A hit counts as a use.
    [[nodiscard]] std::optional<T> GetInternal(const KeyParts& key) { return _cache.Get(GetKey(key)); }

    void PutInternal(const T& obj, const KeyParts& key) {
        if (IsAbsent(obj)) return;
        const std::string textKey = GetKey(key);
        Log::Debug(TAG, "Put object {0} in cache with key: {1}", DescribeObject(obj), textKey);
        _cache.Remove(textKey);
        _cache.Add(textKey, obj);
        if (!OnObjectAdded.Empty()) OnObjectAdded.Raise(static_cast<const void*>(this), ToEventArgs(obj, key));
    }

    virtual TE ToEventArgs(const T& obj, const KeyParts& key) const = 0;

private:
    static std::string GetKey(const KeyParts& key) { return CompositeKey(key); }

    int _capacity;
    Utils::LRUCache<std::string, T> _cache;
};

} // namespace Caching
