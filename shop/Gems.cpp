/*
 * Keeps the balance in a cached count backed by the preference store. Add and Buy follow the same
 * path: read the count, compute the new one in 64 bits, write and save it, then tell the
 * subscribers, who therefore find Count already up to date.
 */
#include "shop/Gems.h"

#include <utility>

#include "content/Prefs.h"
#include "content/StoredCounter.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "widgets/GemsText.h"

namespace UI {

std::int32_t Gems::_count = -1;

std::int32_t Gems::Count() {
    if (_count < 0) _count = StoredCounter::Read(Prefs::GEMS_COUNT_I);
    return _count;
}

void Gems::Add(std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t from = Count();
    // Widening first avoids 32-bit overflow: 2147483600 + 100 is 2147483700, which is then held at
    // 2147483647.
    _count = StoredCounter::Saturate(std::int64_t{from} + count);
    Save();
    NotifyGemsChanged(from, _count);
}

void Gems::PostAdd(std::int32_t count) {
    engine::MainThreadDispatcher::Instance().Enqueue([count] { Add(count); });
}

bool Gems::Remove(std::int32_t count) { return Buy(count, {}); }

bool Gems::Buy(std::int32_t price, const std::function<void()>& writeGoods) {
    const std::int32_t from = Count();
    if (from < price) return false;
    _count = StoredCounter::Saturate(std::int64_t{from} - price);
    engine::PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, _count);
    // Runs between the balance write and the single save, so both reach the store together; Remove
    // passes an empty function, which is skipped.
    if (writeGoods) writeGoods();
    engine::PlayerPrefs::Save();
    NotifyGemsChanged(from, _count);
    return true;
}

std::string Gems::ToGemsString(std::int64_t count) { return GemsText(count); }

void Gems::Save() {
    // Going through Count loads an unread balance first, so the -1 marker is not written to the
    // store.
    engine::PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, Count());
    engine::PlayerPrefs::Save();
}

void Gems::NotifyGemsChanged(std::int32_t from, std::int32_t to) { OnGemsCountChanged().RaiseMarkingLast(from, to); }

GemsChangedEvent& Gems::OnGemsCountChanged() {
    static GemsChangedEvent event;
    return event;
}

engine::Subscription Gems::SubscribeGemsCountChanged(GemsChangedEvent::Handler handler) {
    return engine::Subscribe(OnGemsCountChanged(), std::move(handler));
}

void Gems::ResetCache() { _count = -1; }

} // namespace UI
