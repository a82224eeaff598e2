#pragma once
// Every thread the game's services keep beside the frame loop (the ad network's callback
// clock, the HTTP transfer thread, the analytics writers and outbox, the catalogue reader, the
// system volume, the audio device and its song streams) and every detached worker (a decode, a
// chart, a browser being opened), stopped in one place before the process's statics go: a
// thread still running then can reach a static already destroyed (the shipped settings, the
// log's sink).
//
//   Entry     a service's place in the list, held by the service from its thread's start; it
//             leaves the list when the service stops on its own or goes
//   Work      held by a detached worker while it runs
//   StopAll   asks every running worker to give up and waits for them (up to kWorkWaitSeconds),
//             then stops the services, the latest started first; once done, a service started
//             afterwards is stopped by the next call
//
// The end of main calls Process().StopAll(); an exit that skips it (std::exit from anywhere)
// still reaches it: every Entry of the process's list registers StopAll with std::atexit, so
// it runs before the destruction of every static finished before that service started.
//
// Threads: Entry, Work and StopAll are safe from any thread. A service's stop must not wait on
// a thread that is itself destroying that service (its own callback thread letting go of it).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class ServiceThreads {
public:
    static constexpr std::string_view TAG = "ServiceThreads";
    static constexpr double kWorkWaitSeconds = 5.0;

    // The process's list, never destroyed (entries of static services leave it at the exit).
    static ServiceThreads& Process();

    ServiceThreads() = default;
    ServiceThreads(const ServiceThreads&) = delete;
    ServiceThreads& operator=(const ServiceThreads&) = delete;

    class Entry {
    public:
        Entry() = default;
        // `stop` ends and joins the service's thread; it may be called again by the service.
        Entry(ServiceThreads& list, std::string name, std::function<void()> stop);
        ~Entry() { Leave(); }
        Entry(Entry&& other) noexcept;
        Entry& operator=(Entry&& other) noexcept;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        // Out of the list (the service has stopped); waits while StopAll is stopping it on
        // another thread.
        void Leave();

    private:
        ServiceThreads* list_ = nullptr;
        std::uint64_t id_ = 0;
    };

    class Work {
    public:
        // `cancel` (may be empty) asks the worker to give up; called from StopAll's thread.
        explicit Work(ServiceThreads& list, std::function<void()> cancel = {});
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        ServiceThreads& list_;
        std::uint64_t id_;
    };

    void StopAll();

    // The names of the services in the list, in the order they started.
    std::vector<std::string> Running() const;
    std::size_t RunningWork() const;

private:
    struct Service {
        std::uint64_t id;
        std::string name;
        std::function<void()> stop;
    };
    struct Worker {
        std::uint64_t id;
        std::function<void()> cancel;
    };

    std::uint64_t Add(std::string name, std::function<void()> stop);
    void Remove(std::uint64_t id);
    std::uint64_t AddWork(std::function<void()> cancel);
    void RemoveWork(std::uint64_t id);
    void WaitForWork();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t nextId_ = 1;
    std::vector<Service> services_;
    std::vector<Worker> work_;
    std::uint64_t stopping_ = 0; // the service StopAll is stopping now, 0 when none
    std::thread::id stopper_;
};

} // namespace platform
