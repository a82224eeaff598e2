#pragma once
// What the cards of a list wait for: their cover from the texture cache, their song from the
// task queue. One listener on each serves every card, keyed by the cover's address and by the
// song's file, so that a list of a thousand cards makes two subscriptions, not two thousand,
// and an arrival reaches only the cards that wait for it.
//
// Lifecycle: the listeners are made on the first wait and follow the live cache and queue (a
// new cache or queue gets a new listener). A wait ends when its card cancels it (a card does in
// Dispose); after Cancel returns its handler is never called. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "caching/TextureCache.h"

namespace Frontend {

class CardArrivals {
public:
    using Ticket = std::uint64_t; // 0: no wait
    using CoverHandler = std::function<void(const Caching::TextureAddedEventArgs&)>;
    // `arrived` is true when the song's file is on the device, false when its download gave up.
    using SongHandler = std::function<void(bool arrived)>;

    // Every texture the cache announces under `url`, whatever its size, until cancelled.
    static Ticket WaitForCover(const std::string& url, CoverHandler handler);
    // Every download into `songPath` (the level's song in the song cache) that ends, until cancelled.
    static Ticket WaitForSong(const std::string& songPath, SongHandler handler);
    static void Cancel(Ticket ticket);

    // Waits in progress (tests and diagnostics).
    static std::size_t CoverWaits();
    static std::size_t SongWaits();

    CardArrivals() = delete;
};

} // namespace Frontend
