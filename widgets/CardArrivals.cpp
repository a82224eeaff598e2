/*
 * Holds the waits for covers and songs in one shared state. A wait subscribes to the cache or
 * queue if needed, takes a ticket and files its handler under a key; when an event comes, the
 * listener hands that key to Deliver, which calls the handlers filed there. Both kinds draw
 * tickets from one counter, so Cancel can tell from the ticket alone which table to clear.
 * Cancelling the last wait of a kind also ends its subscription.
 */
#include "widgets/CardArrivals.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "caching/CacheManager.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/DownloadFileTask.h"

namespace Frontend {
namespace {

// Two indexes over the same waits: by key for delivery, by ticket for cancelling. The ticket index
// stores multimap iterators, which stay valid while other entries come and go, so both must be
// changed together.
template <class Handler>
struct Waits {
    std::multimap<std::string, std::pair<CardArrivals::Ticket, Handler>> byKey;
    std::unordered_map<CardArrivals::Ticket, typename decltype(byKey)::iterator> byTicket;

    void Add(CardArrivals::Ticket ticket, const std::string& key, Handler handler) {
        byTicket[ticket] = byKey.emplace(key, std::make_pair(ticket, std::move(handler)));
    }
    bool Remove(CardArrivals::Ticket ticket) {
        const auto it = byTicket.find(ticket);
        if (it == byTicket.end()) return false;
        byKey.erase(it->second);
        byTicket.erase(it);
        return true;
    }
    // Calls every handler waiting under `key` now; one cancelled by an earlier one is skipped.
    template <class... A>
    void Deliver(const std::string& key, A&&... args) {
        // Tickets are collected first because a handler may add or cancel waits, which could erase
        // the entry a direct loop stands on. A wait added under this key during delivery is not
        // called in this round.
        std::vector<CardArrivals::Ticket> due;
        for (auto [it, end] = byKey.equal_range(key); it != end; ++it) due.push_back(it->second.first);
        for (const CardArrivals::Ticket ticket : due) {
            const auto found = byTicket.find(ticket);
            if (found == byTicket.end()) continue;
            const Handler handler = found->second->second.second; // the handler may cancel itself
            // The arguments are passed on without forwarding, since several handlers may receive
            // the same ones and the first must not move them away.
            handler(args...);
        }
    }
};

struct State {
    // Starts at 1 because ticket 0 stands for no wait.
    CardArrivals::Ticket next = 1;
    Waits<CardArrivals::CoverHandler> covers;
    Waits<CardArrivals::SongHandler> songs;
    Caching::TextureCache* cache = nullptr;
    engine::SubscriptionId cacheListener = 0;
    engine::Ref<TaskManager::TaskManager> queue;
    engine::SubscriptionId queueListener = 0;
};

State& The() {
    static State state;
    return state;
}

// The listeners live while something waits: the next first wait listens to the cache and the
// queue live at that moment, whatever was replaced meanwhile.
void ListenToCovers() {
    State& s = The();
    Caching::TextureCache& cache = Caching::CacheManager::TextureCache();
    if (s.cacheListener != 0 && s.cache == &cache) return;
    s.cache = &cache;
    s.cacheListener = cache.SubscribeObjectAdded(
        [](const void*, const Caching::TextureAddedEventArgs& args) { The().covers.Deliver(args.URL, args); });
}

void StopListeningToCovers() {
    State& s = The();
    // The stored pointer may belong to a cache that has since been replaced, so it is compared
    // with the live one before it is used.
    if (s.cacheListener != 0 && s.cache == &Caching::CacheManager::TextureCache()) s.cache->UnsubscribeObjectAdded(s.cacheListener);
    s.cache = nullptr;
    s.cacheListener = 0;
}

void ListenToSongs() {
    State& s = The();
    TaskManager::TaskManager& queue = TaskManager::TaskManager::GetInstance();
    if (s.queueListener != 0 && s.queue.Get() == &queue) return;
    s.queue = &queue;
    s.queueListener = queue.SubscribeTaskCompleted([](const void*, const TaskManager::TaskCompleteEventArgs& args) {
        // The queue reports every kind of task; those that are not file downloads give null here
        // and are ignored.
        const auto* download = dynamic_cast<const TaskManager::Tasks::DownloadFileTask*>(args.Task.get());
        if (!download) return;
        const bool arrived = args.Task->GetResult() == TaskManager::Result::Success;
        The().songs.Deliver(download->GetPath(), arrived);
    });
}

void StopListeningToSongs() {
    State& s = The();
    // The queue is held by a Ref, which is tested itself instead of being compared with the live
    // queue.
    if (s.queueListener != 0 && s.queue) s.queue->UnsubscribeTaskCompleted(s.queueListener);
    s.queue = nullptr;
    s.queueListener = 0;
}

} // namespace

CardArrivals::Ticket CardArrivals::WaitForCover(const std::string& url, CoverHandler handler) {
    ListenToCovers();
    const Ticket ticket = The().next++;
    The().covers.Add(ticket, url, std::move(handler));
    return ticket;
}

CardArrivals::Ticket CardArrivals::WaitForSong(const std::string& songPath, SongHandler handler) {
    ListenToSongs();
    const Ticket ticket = The().next++;
    The().songs.Add(ticket, songPath, std::move(handler));
    return ticket;
}

// Ticket 0 and a ticket already cancelled change nothing, so cancelling twice is harmless.
void CardArrivals::Cancel(Ticket ticket) {
    if (ticket == 0) return;
    State& s = The();
    if (s.covers.Remove(ticket)) {
        if (s.covers.byTicket.empty()) StopListeningToCovers();
    } else if (s.songs.Remove(ticket) && s.songs.byTicket.empty()) {
        StopListeningToSongs();
    }
}

std::size_t CardArrivals::CoverWaits() { return The().covers.byTicket.size(); }
std::size_t CardArrivals::SongWaits() { return The().songs.byTicket.size(); }

} // namespace Frontend
