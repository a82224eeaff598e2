// Stand-ins that let this suite link while the platform's HTTP client and audio decoder are
// not part of the platform library yet. The tests never reach them: they install their own
// services through ContentIO. Weak, so that real definitions take precedence wherever the
// linker meets both.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/http/WebRequest.h"

#define PLEXA_STAND_IN __attribute__((weak))

namespace platform {

PLEXA_STAND_IN std::shared_ptr<WebRequest> WebRequest::Get(std::string) { return nullptr; }
PLEXA_STAND_IN void WebRequest::SetOutputFile(std::string) {}
PLEXA_STAND_IN void WebRequest::Send() {}
PLEXA_STAND_IN void WebRequest::Abort() {}
PLEXA_STAND_IN WebRequest::~WebRequest() = default;
PLEXA_STAND_IN bool WebRequest::isDone() const { return true; }
PLEXA_STAND_IN float WebRequest::progress() const { return 1.0f; }
PLEXA_STAND_IN long WebRequest::responseCode() const { return 0; }
PLEXA_STAND_IN bool WebRequest::isNetworkError() const { return true; }
PLEXA_STAND_IN bool WebRequest::isHttpError() const { return false; }
PLEXA_STAND_IN const std::string& WebRequest::error() const {
    static const std::string none = "no HTTP client in this build";
    return none;
}
PLEXA_STAND_IN std::uint64_t WebRequest::downloadedBytes() const { return 0; }
PLEXA_STAND_IN std::string WebRequest::text() const { return {}; }

PLEXA_STAND_IN AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(samples)) {}
PLEXA_STAND_IN std::shared_ptr<AudioClip> LoadAudioClip(const std::string&) { return nullptr; }

} // namespace platform
