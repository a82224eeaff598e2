/*
 * Keeps two lists under one mutex, the services that own a thread and the detached workers, so the
 * exit can end them in order. Entry and Work put themselves in on construction and take themselves
 * out on destruction. StopAll first cancels and waits for the workers, then takes the services off
 * the back one by one. Callbacks run with the mutex released, because they may come back into the
 * list; stopping_ and stopper_ tell Remove which service is being stopped meanwhile, and on which
 * thread.
 */
#include "platform/ServiceThreads.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

#include "diagnostics/Log.h"

namespace platform {
namespace {

void StopTheProcess() { ServiceThreads::Process().StopAll(); }

} // namespace

ServiceThreads& ServiceThreads::Process() {
    // Allocated and never deleted, so the atexit handler and the entries of static objects can
    // still use the list while statics are being destroyed.
    static auto* list = new ServiceThreads();
    return *list;
}

// ---- Entry ----------------------------------------------------------------------------------

ServiceThreads::Entry::Entry(ServiceThreads& list, std::string name, std::function<void()> stop)
    : list_(&list), id_(list.Add(std::move(name), std::move(stop))) {
    // Registered after whatever the service reads was made, so it runs before that goes.
    if (list_ == &Process()) std::atexit(StopTheProcess);
}

// The moved-from entry ends with a null list, so its destructor removes nothing and the id has one
// holder.
ServiceThreads::Entry::Entry(Entry&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ServiceThreads::Entry& ServiceThreads::Entry::operator=(Entry&& other) noexcept {
    if (this != &other) {
        // The service held until now has to leave the list first, or its id would be lost and its
        // stop would stay registered.
        Leave();
        list_ = std::exchange(other.list_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ServiceThreads::Entry::Leave() {
    if (list_) list_->Remove(id_);
    list_ = nullptr;
    id_ = 0;
}

// ---- Work -----------------------------------------------------------------------------------

ServiceThreads::Work::Work(ServiceThreads& list, std::function<void()> cancel)
    : list_(list), id_(list.AddWork(std::move(cancel))) {}

ServiceThreads::Work::~Work() { list_.RemoveWork(id_); }

// ---- the list -------------------------------------------------------------------------------

std::uint64_t ServiceThreads::Add(std::string name, std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    // Services and workers draw from one counter that starts at 1, which leaves 0 free to mean
    // "none" in stopping_.
    const std::uint64_t id = nextId_++;
    services_.push_back({id, std::move(name), std::move(stop)});
    return id;
}

// When StopAll has already popped the service there is nothing to erase, and the wait is what
// counts. A stop that calls Leave on StopAll's own thread skips the wait, since it would be
// waiting for itself.
void ServiceThreads::Remove(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    std::erase_if(services_, [id](const Service& service) { return service.id == id; });
    // Its stop may be running on StopAll's thread: the service can't go before it is done.
    if (stopper_ != std::this_thread::get_id())
        changed_.wait(lock, [this, id] { return stopping_ != id; });
}

std::uint64_t ServiceThreads::AddWork(std::function<void()> cancel) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    work_.push_back({id, std::move(cancel)});
    return id;
}

void ServiceThreads::RemoveWork(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(work_, [id](const Worker& worker) { return worker.id == id; });
    }
    changed_.notify_all();
}

void ServiceThreads::WaitForWork() {
    std::vector<std::function<void()>> cancels;
    {
        std::lock_guard lock(mutex_);
        for (const Worker& worker : work_)
            if (worker.cancel) cancels.push_back(worker.cancel);
    }
    // Called on copies after unlocking: a cancel that ends its worker leads to RemoveWork, which
    // needs the mutex.
    for (const auto& cancel : cancels) cancel();
    std::unique_lock lock(mutex_);
    // One deadline covers all the workers together, and it starts once every cancel has returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                 std::chrono::duration<double>(kWorkWaitSeconds));
    if (!changed_.wait_until(lock, deadline, [this] { return work_.empty(); })) {
        Log::Debug(TAG, "Can't wait for {0} background jobs after {1} s: the exit goes on without them", work_.size(),
                   kWorkWaitSeconds);
    }
}

void ServiceThreads::StopAll() {
    WaitForWork();
    while (true) {
        // Each pass looks at the list afresh, so a service started during another's stop is
        // stopped too. Started as A, B, C, they stop as C, B, A.
        Service service;
        {
            std::lock_guard lock(mutex_);
            if (services_.empty()) break;
            service = std::move(services_.back());
            services_.pop_back();
            stopping_ = service.id;
            stopper_ = std::this_thread::get_id();
        }
        try {
            if (service.stop) service.stop();
        } catch (const std::exception& e) {
            Log::Error(TAG, "Can't stop " + service.name + ": " + e.what(), &e);
        }
        {
            // Cleared before the notify, so a Remove waiting for this id finds its condition true
            // when it wakes.
            std::lock_guard lock(mutex_);
            stopping_ = 0;
            stopper_ = {};
        }
        changed_.notify_all();
    }
}

std::vector<std::string> ServiceThreads::Running() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Service& service : services_) names.push_back(service.name);
    return names;
}

std::size_t ServiceThreads::RunningWork() const {
    std::lock_guard lock(mutex_);
    return work_.size();
}

} // namespace platform
