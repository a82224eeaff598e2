#include "shop/Gems.h"

#include <algorithm>
#include <limits>

#include "content/Prefs.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "widgets/GemsText.h"

namespace UI {

engine::SubscriptionId GemsChangedEvent::Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    const engine::SubscriptionId id = nextId_++;
    auto next = std::make_shared<List>(list_ ? *list_ : List{});
    next->emplace_back(id, std::move(handler));
    list_ = std::move(next);
    return id;
}

bool GemsChangedEvent::Unsubscribe(engine::SubscriptionId id) {
    std::lock_guard lock(mutex_);
    if (!list_) return false;
    auto next = std::make_shared<List>();
    bool found = false;
    for (const auto& entry : *list_) {
        if (entry.first == id) found = true;
        else next->push_back(entry);
    }
    if (found) list_ = next->empty() ? nullptr : std::move(next);
    return found;
}

void GemsChangedEvent::Clear() {
    std::lock_guard lock(mutex_);
    list_.reset();
}

std::size_t GemsChangedEvent::HandlerCount() const {
    std::lock_guard lock(mutex_);
    return list_ ? list_->size() : 0;
}

void GemsChangedEvent::Raise(std::int32_t from, std::int32_t to) const {
    std::shared_ptr<const List> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = list_;
    }
    if (!snapshot) return;
    const std::size_t last = snapshot->size() - 1;
    for (std::size_t i = 0; i < snapshot->size(); ++i) (*snapshot)[i].second(from, to, i == last);
}

std::int32_t Gems::_count = -1;

std::int32_t Gems::Count() {
    if (_count < 0) _count = engine::PlayerPrefs::GetInt(Prefs::GEMS_COUNT_I, 0);
    return _count;
}

namespace {
std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}
} // namespace

void Gems::Add(std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t from = Count();
    _count = Saturated(std::int64_t{from} + count);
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
    _count = Saturated(std::int64_t{from} - price);
    engine::PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, _count);
    if (writeGoods) writeGoods();
    engine::PlayerPrefs::Save();
    NotifyGemsChanged(from, _count);
    return true;
}

std::string Gems::ToGemsString(std::int64_t count) { return GemsText(count); }

void Gems::Save() {
    engine::PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, Count());
    engine::PlayerPrefs::Save();
}

void Gems::NotifyGemsChanged(std::int32_t from, std::int32_t to) { OnGemsCountChanged().Raise(from, to); }

GemsChangedEvent& Gems::OnGemsCountChanged() {
    static GemsChangedEvent event;
    return event;
}

engine::Subscription Gems::SubscribeGemsCountChanged(GemsChangedEvent::Handler handler) {
    return engine::Subscribe(OnGemsCountChanged(), std::move(handler));
}

void Gems::ResetCache() { _count = -1; }

} // namespace UI
