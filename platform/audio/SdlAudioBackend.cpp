/*
 * Plays the mixer's output through an SDL audio device and follows changes of the default output.
 * The constructor opens the device, after which SDL calls Fill on its own thread to render
 * straight into its buffer. Device events only raise a flag; BeginFrame answers it by reading the
 * name again and applying the new device's calibration. If opening fails the object exists without
 * a device, and MakeDeviceAudioBackend returns null.
 */
#include "platform/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <string>

#include "diagnostics/Log.h"
#include "platform/audio/AudioSystem.h"

namespace platform {
namespace {
constexpr const char* TAG = "SdlAudioBackend";

// SDL's name of the default output device, or "default" when it gives none.
std::string DefaultOutputName() {
    char* name = nullptr;
    SDL_AudioSpec format{};
    if (SDL_GetDefaultAudioInfo(&name, &format, 0) != 0 || name == nullptr || name[0] == '\0') {
        SDL_free(name);
        return IAudioBackend::kDefaultDevice;
    }
    // Copied first, because SDL allocated the name and it is freed on the next line.
    std::string result(name);
    SDL_free(name);
    return result;
}

mixer::MixingBackend::Options MixerOptions(const SdlAudioBackend::Options& o) {
    mixer::MixingBackend::Options m;
    m.outputRate = o.frequency;
    m.latencyFrames = o.bufferFrames + o.extraLatencyFrames;
    return m;
}
} // namespace

// SDL may call both functions off the main thread, so they leave the device name and calibration
// alone and report back through atomics.
struct SdlCallback {
    static void Fill(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlAudioBackend*>(user);
        // A frame is two floats, 8 bytes: 8192 bytes are 1024 frames.
        const int frames = bytes / static_cast<int>(2 * sizeof(float));
        self->Render(reinterpret_cast<float*>(stream), frames, mixer::SteadySeconds());
        self->callbacks_.fetch_add(1, std::memory_order_relaxed);
    }
    static int Watch(void* user, SDL_Event* event) {
        const bool output = (event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) &&
                            event->adevice.iscapture == 0;
        // Relaxed order is enough: the flag carries no data, and BeginFrame asks SDL for the name
        // itself.
        if (output) static_cast<SdlAudioBackend*>(user)->devicesChanged_.store(true, std::memory_order_relaxed);
        return 1;
    }
};

SdlAudioBackend::SdlAudioBackend() : SdlAudioBackend(Options{}) {}

SdlAudioBackend::SdlAudioBackend(const Options& options) : MixingBackend(MixerOptions(options)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(TAG, std::string("Can't open the audio device: ") + SDL_GetError());
        return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = options.frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(options.bufferFrames);
    want.callback = &SdlCallback::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No change allowed: SDL converts to whatever the hardware takes, so the mixer always
    // makes 48 kHz stereo float in blocks of the size asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log::Error(TAG, std::string("Can't open the audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return;
    }
    bufferFrames_ = have.samples;
    outputDevice_ = DefaultOutputName();
    SDL_AddEventWatch(&SdlCallback::Watch, this);
    watching_ = true;
    // Set from the buffer size SDL reports for the opened device, before the first callback can
    // run.
    SetOutputLatency(static_cast<double>(have.samples + options.extraLatencyFrames));
    Log::Debug(TAG, "Opened the audio device '{0}' ({1}): {2} Hz, {3} frames a buffer", outputDevice_,
               SDL_GetCurrentAudioDriver(), have.freq, static_cast<int>(have.samples));
    // SDL opens a device paused, so Fill is not called until this line, when the setup it relies
    // on is done.
    SDL_PauseAudioDevice(device_, 0);
    entry_ = ServiceThreads::Entry(ServiceThreads::Process(), "audio device", [this] { CloseDevice(); });
}

SdlAudioBackend::~SdlAudioBackend() {
    entry_.Leave();
    // The watch and the device both hold a pointer to this object, so they go before the mixer
    // base class that Fill renders through is destroyed.
    if (watching_) SDL_DelEventWatch(&SdlCallback::Watch, this);
    CloseDevice();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::CloseDevice() {
    // Both the service entry and the destructor may close the device. The lock makes the second
    // wait for the first, and the zeroed id then leaves it nothing to do.
    std::lock_guard closing(closeMutex_);
    if (device_ != 0) SDL_CloseAudioDevice(device_); // waits for a callback in progress
    device_ = 0;
}

void SdlAudioBackend::BeginFrame(double unscaledSeconds) {
    // The flag is cleared before the name is read, so a change arriving meanwhile is handled next
    // frame.
    if (devicesChanged_.exchange(false, std::memory_order_relaxed)) {
        std::string name = DefaultOutputName();
        // Plugging in a device that does not become the default leaves the name, and so the
        // calibration, as it was.
        if (name != outputDevice_) {
            Log::Debug(TAG, "The audio output moved from '{0}' to '{1}'", outputDevice_, name);
            outputDevice_ = std::move(name);
            OutputDeviceChanged(outputDevice_);
        }
    }
    MixingBackend::BeginFrame(unscaledSeconds);
}

std::unique_ptr<IAudioBackend> MakeDeviceAudioBackend() {
    auto backend = std::make_unique<SdlAudioBackend>();
    if (!backend->isOpen()) {
        Log::Error(TAG, "Can't use the audio device: sound stays headless");
        return nullptr;
    }
    return backend;
}

bool UseDeviceAudio() {
    auto backend = MakeDeviceAudioBackend();
    // On failure the backend already installed stays in use.
    if (!backend) return false;
    AudioSystem::Instance().SetBackend(std::move(backend));
    return true;
}

} // namespace platform
