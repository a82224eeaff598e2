#pragma once
// A key-value map of bounded size that drops the least recently used entry when a new one
// does not fit. Get (a hit) and Add count as a use; Contain, GetItems and a missed Get leave
// the order alone. Every operation is constant-time: the map finds the list node, the list
// moves or drops it without a search.
//
// With autodestroy the cache owns its values: a value that leaves by eviction, Remove or
// Clear is destroyed at once through the cache's destroy function (by default
// DestroyCachedValue, which releases an engine object immediately and lets go of anything
// else). Without it the cache only refers to its values.
//
// Main thread only; no locks.
#include <cassert>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace Caching::Utils {

template <class K, class V>
struct LRUCacheItem {
    LRUCacheItem(K k, V v) : Key(std::move(k)), Value(std::move(v)) {}
    const K Key;
    V Value;
};

// What an autodestroy cache does with a value it drops.
template <class V>
void DestroyCachedValue(V& value) {
    if constexpr (std::is_convertible_v<V, engine::GameObject*>) {
        engine::GameObject* object = value;
        if (object && !object->IsDestroyed() && engine::Engine::TryCurrent())
            engine::Engine::Current().DestroyImmediate(*object);
    } else {
        value = V{}; // the last reference going is what releases a shared resource
    }
}

template <class K, class V, class Hash = std::hash<K>>
class LRUCache {
public:
    using Item = LRUCacheItem<K, V>;
    using Destroy = std::function<void(V&)>;

    LRUCache(int capacity, bool autodestroy, Destroy destroy = &DestroyCachedValue<V>)
        : _capacity(capacity), _autodestroy(autodestroy), _destroy(std::move(destroy)) {
        assert(capacity >= 1 && "a cache holds at least one entry");
        _cacheMap.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
    }
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;
    ~LRUCache() = default; // leaving the cache is not the same as being destroyed by it

    int Count() const { return static_cast<int>(_cacheMap.size()); }
    int Capacity() const { return _capacity; }

    // The value, made the most recently used; nothing on a miss.
    [[nodiscard]] std::optional<V> Get(const K& key) {
        auto found = _cacheMap.find(key);
        if (found == _cacheMap.end()) return std::nullopt;
        _lruList.splice(_lruList.end(), _lruList, found->second);
        return found->second->Value;
    }

    // Appends the entry as the most recently used, evicting the least recently used first
    // when the cache is full. A key already present is replaced (as Remove, then Add).
    void Add(const K& key, V val) {
        if (_cacheMap.count(key) != 0) Remove(key);
        if (Count() >= _capacity) RemoveFirst();
        _lruList.emplace_back(key, std::move(val));
        _cacheMap.emplace(key, std::prev(_lruList.end()));
    }

    bool Contain(const K& key) const { return _cacheMap.count(key) != 0; }

    void Remove(const K& key) {
        auto found = _cacheMap.find(key);
        if (found == _cacheMap.end()) return;
        auto node = found->second;
        _cacheMap.erase(found);
        Drop(node);
    }

    void Clear() {
        // least to most recently used
        while (!_lruList.empty()) RemoveFirst();
    }

    // All values, in no particular order.
    std::vector<V> GetItems() const {
        std::vector<V> values;
        values.reserve(_lruList.size());
        for (const Item& item : _lruList) values.push_back(item.Value);
        return values;
    }

    // The keys from least to most recently used.
    std::vector<K> KeysInOrderOfUse() const {
        std::vector<K> keys;
        keys.reserve(_lruList.size());
        for (const Item& item : _lruList) keys.push_back(item.Key);
        return keys;
    }

private:
    using Node = typename std::list<Item>::iterator;

    void RemoveFirst() {
        if (_lruList.empty()) return;
        Node first = _lruList.begin();
        _cacheMap.erase(first->Key);
        Drop(first);
    }

    void Drop(Node node) {
        V value = std::move(node->Value);
        _lruList.erase(node);
        if (_autodestroy && _destroy) _destroy(value);
    }

    int _capacity;
    bool _autodestroy;
    Destroy _destroy;
    std::unordered_map<K, Node, Hash> _cacheMap;
    std::list<Item> _lruList; // front: least recently used
};

} // namespace Caching::Utils
