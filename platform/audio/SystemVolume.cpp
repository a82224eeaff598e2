/*
 * Keeps the default output's volume as a number from 0 to 1, followed over a PulseAudio connection
 * or set by hand. On the server's thread, a ready connection asks for the default output's name,
 * then for that output's volume, and publishes it; a change event starts again from the name.
 * Publish stores the value at once and posts the news to the main thread, where the handlers run.
 * Start and Stop share one follower under followerMutex.
 */
#include "platform/audio/SystemVolume.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include <pulse/pulseaudio.h>

#include "diagnostics/Log.h"
#include "engine/MainThreadDispatcher.h"
#include "platform/ServiceThreads.h"

namespace platform {
namespace {

std::atomic<float> current{1.0f};
std::atomic<bool> following{false};

engine::Event<float>& ChangedEvent() {
    static engine::Event<float> changed;
    return changed;
}

// Any thread: the handlers hear of it on the main thread, at the next frame.
void Publish(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Storing and comparing in one step means that two reports of 0.5 in a row raise one event.
    // The handlers get the volume captured here, while Current() may already hold a newer one.
    if (current.exchange(volume) == volume) return;
    engine::MainThreadDispatcher::Instance().Enqueue([volume] { ChangedEvent().Raise(volume); });
}

// One connection to a sound server and its own thread; every callback runs on that thread.
class PulseFollower {
public:
    // The callbacks are set before connecting, so no change of state is missed, and no lock is
    // needed because the loop's thread starts last. After a failure the object still exists, and
    // the destructor takes down as much as was made.
    explicit PulseFollower(const std::string& server) : server_(server) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) {
            Fail("the sound server's event loop can't be made");
            return;
        }
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Plexa");
        if (!context_) {
            Fail("the sound server's connection can't be made");
            return;
        }
        pa_context_set_state_callback(context_, &PulseFollower::OnState, this);
        pa_context_set_subscribe_callback(context_, &PulseFollower::OnEvent, this);
        // No autospawn: a game has no business starting the desktop's sound server.
        if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            Fail(Unreachable());
            return;
        }
        if (pa_threaded_mainloop_start(loop_) < 0) Fail("the sound server's thread can't be started");
    }

    ~PulseFollower() {
        if (!loop_) return;
        if (context_) {
            // The lock keeps the server's thread out while the callbacks are detached, so none
            // runs on a half-destroyed follower. It must be released before the stop below, which
            // waits for that thread and would otherwise deadlock. For the same reason the
            // destructor can't run on the server's thread.
            pa_threaded_mainloop_lock(loop_);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            pa_threaded_mainloop_unlock(loop_);
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    PulseFollower(const PulseFollower&) = delete;
    PulseFollower& operator=(const PulseFollower&) = delete;

private:
    std::string Where() const { return server_.empty() ? "the user's sound server" : "the sound server at '" + server_ + "'"; }
    std::string Unreachable() const {
        return Where() + " can't be reached (" + pa_strerror(pa_context_errno(context_)) + ")";
    }

    // Once per connection: a server that fails again says nothing new.
    void Fail(const std::string& reason) {
        following.store(false);
        if (failed_) return;
        failed_ = true;
        Log::Error(SystemVolume::TAG, "Can't follow the system volume: " + reason + "; it stays at " +
                                          std::to_string(static_cast<int>(current.load() * 100.0f)) + "%");
    }

    void AskDefaultOutput() {
        // Dropping the reference does not cancel the request; the answer still comes to
        // OnServerInfo.
        if (pa_operation* op = pa_context_get_server_info(context_, &PulseFollower::OnServerInfo, this)) pa_operation_unref(op);
    }

    static void OnState(pa_context* context, void* self) {
        auto& follower = *static_cast<PulseFollower*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
            // Subscribed before the first question, so a change made while the answer is on its
            // way still brings an event.
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) pa_operation_unref(op);
            follower.AskDefaultOutput();
            break;
        }
        case PA_CONTEXT_FAILED:
            // following_ tells a connection lost after it had delivered a volume from one that
            // never got that far.
            follower.Fail(follower.following_ ? follower.Where() + " was lost (" + pa_strerror(pa_context_errno(context)) + ")"
                                              : follower.Unreachable());
            break;
        default: break;
        }
    }

    static void OnEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* self) {
        const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // A change of any output may be the default's; a server change may pick another default.
        if (type == PA_SUBSCRIPTION_EVENT_CHANGE &&
            (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER))
            static_cast<PulseFollower*>(self)->AskDefaultOutput();
    }

    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self) {
        auto& follower = *static_cast<PulseFollower*>(self);
        if (!info || !info->default_sink_name || !*info->default_sink_name) {
            follower.Fail(follower.Where() + " has no default output");
            return;
        }
        if (pa_operation* op = pa_context_get_sink_info_by_name(context, info->default_sink_name, &PulseFollower::OnOutput, self))
            pa_operation_unref(op);
    }

    static void OnOutput(pa_context*, const pa_sink_info* info, int last, void* self) {
        // The answer comes as a list: a call for the output, then a closing one with `last` set
        // and no info. An error also sets `last`.
        if (last || !info) return;
        auto& follower = *static_cast<PulseFollower*>(self);
        if (!follower.following_) {
            follower.following_ = true;
            Log::Debug(SystemVolume::TAG, "Following the volume of the output '{0}'", info->name ? info->name : "");
        }
        following.store(true);
        // A muted output counts as 0 whatever its level. Otherwise the channels are averaged
        // against full volume, 65536: left at 65536 and right at 32768 average 49152, which gives
        // 0.75. An output boosted above full gives more than 1, which Publish cuts to 1.
        const float volume = info->mute ? 0.0f
                                        : static_cast<float>(pa_cvolume_avg(&info->volume)) / static_cast<float>(PA_VOLUME_NORM);
        Publish(volume);
    }

    std::string server_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool failed_ = false; // server thread only, after the constructor
    bool following_ = false; // an output's volume has come
};

std::mutex followerMutex;

// Made at the first Start, after what its thread posts to, and so destroyed before it at the
// end of the process, which ends the server's thread.
std::unique_ptr<PulseFollower>& Follower() {
    static std::unique_ptr<PulseFollower> follower; // guarded by followerMutex
    return follower;
}

} // namespace

void SystemVolume::Start(const std::string& server) {
    engine::MainThreadDispatcher::Instance();
    ChangedEvent();
    {
        std::lock_guard lock(followerMutex);
        std::unique_ptr<PulseFollower>& follower = Follower();
        // A follower that has failed still counts, so a new connection or another server needs a
        // Stop first.
        if (follower) return;
        follower = std::make_unique<PulseFollower>(server);
    }
    static ServiceThreads::Entry entry;
    // Registered outside the lock, as the Stop it names takes followerMutex itself.
    entry = ServiceThreads::Entry(ServiceThreads::Process(), "system volume", [] { Stop(); });
}

void SystemVolume::Stop() {
    std::unique_ptr<PulseFollower> stopped;
    {
        std::lock_guard lock(followerMutex);
        stopped = std::move(Follower());
    }
    // Destroyed after the lock is released, so nobody waits on the mutex while the server's thread
    // ends. `following` is cleared only then, since a last OnOutput could set it again. The volume
    // keeps its last value.
    stopped.reset();
    following.store(false);
}

float SystemVolume::Current() { return current.load(); }

// While a server is followed, its next report replaces a value set here.
void SystemVolume::Set(float volume) { Publish(volume); }

bool SystemVolume::Following() { return following.load(); }

engine::Event<float>& SystemVolume::Changed() { return ChangedEvent(); }

void SystemVolume::Reset() {
    // Stopped first, so that no late report overwrites the 1.0 stored below. A change already
    // posted to the main thread then finds no handlers.
    Stop();
    current.store(1.0f);
    ChangedEvent().Clear();
}

} // namespace platform
