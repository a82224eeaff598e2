#pragma once
// The player's gems: the one currency, earned at the end of a level and in the gems shop and
// spent on levels and blades. The balance lives in the preference store under GEMS_COUNT and
// is cached after the first read; every change is written and flushed at once.
//
// Threads: the wallet and the store belong to the main thread. A reward that lands on another
// thread goes through PostAdd, which re-posts the addition to the main thread. The change
// event's subscriber list is a snapshot swapped under a short lock, so subscribing,
// unsubscribing and raising are safe from any thread; a subscriber that touches UI and may be
// reached off the main thread posts its work to engine::MainThreadDispatcher.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Event.h"

namespace UI {

// The wallet's change event: every subscriber gets (from, to, active), and `active` is true
// only for the last subscriber, so the counter shown last counts up and the others jump.
using GemsChangedEvent = engine::Event<std::int32_t, std::int32_t, bool>;

class Gems {
public:
    static constexpr const char* FORMAT = "### ### ###";

    static std::int32_t Count();
    // Adds `count` gems when `count` is positive; anything else is ignored. The balance stops at
    // the largest 32-bit count instead of wrapping round to a negative one.
    static void Add(std::int32_t count);
    // From any thread: Add on the main thread at the start of the next frame.
    static void PostAdd(std::int32_t count);
    // Spends `count` gems if the balance allows; false leaves everything unchanged.
    [[nodiscard]] static bool Remove(std::int32_t count);
    // A purchase: spends `price` and writes what it buys in one save of the store, so that a
    // kill at any moment leaves either the old balance with nothing bought or the new balance
    // with the purchase. `writeGoods` only sets preferences (it must not save). False, with
    // nothing run or written, when the balance is short.
    [[nodiscard]] static bool Buy(std::int32_t price, const std::function<void()>& writeGoods);
    // The amount as every counter shows it (see widgets/GemsText.h).
    static std::string ToGemsString(std::int64_t count);
    static void Save();
    static void NotifyGemsChanged(std::int32_t from, std::int32_t to);

    static GemsChangedEvent& OnGemsCountChanged();
    static engine::Subscription SubscribeGemsCountChanged(GemsChangedEvent::Handler handler);

    // Forgets the cached balance, so the next Count reads the store again (a new store in tests).
    static void ResetCache();

    Gems() = delete;

private:
    static std::int32_t _count; // -1: not yet read from the store
};

} // namespace UI
