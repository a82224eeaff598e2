/*
 * Passes content requests and song loading either to functions installed through SetStartGet and
 * SetLoadClip or, when none is installed, to the platform. WebContentRequest wraps the platform's
 * request so that callers see only the ContentRequest interface.
 */
#include "content/ContentIO.h"

#include <utility>

#include "platform/http/WebRequest.h"

namespace {

// The platform's HTTP client seen as a ContentRequest.
class WebContentRequest final : public ContentRequest {
public:
    explicit WebContentRequest(std::shared_ptr<platform::WebRequest> request) : request_(std::move(request)) {}
    // Dropping the last reference to an unfinished request cancels the transfer, so whoever wants
    // the result must hold the pointer until isDone.
    ~WebContentRequest() override {
        if (!request_->isDone()) request_->Abort();
    }

    bool isDone() const override { return request_->isDone(); }
    float progress() const override { return request_->progress(); }
    long responseCode() const override { return request_->responseCode(); }
    bool isNetworkError() const override { return request_->isNetworkError(); }
    bool isHttpError() const override { return request_->isHttpError(); }
    std::string error() const override { return request_->error(); }
    std::uint64_t downloadedBytes() const override { return request_->downloadedBytes(); }
    std::string text() const override { return request_->text(); }

private:
    std::shared_ptr<platform::WebRequest> request_;
};

std::shared_ptr<ContentRequest> StartWebRequest(const std::string& url, const std::string& outputFile) {
    std::shared_ptr<platform::WebRequest> request = platform::WebRequest::Get(url);
    if (!request) return nullptr;
    // The output file has to be set before Send starts the transfer.
    if (!outputFile.empty()) request->SetOutputFile(outputFile);
    request->Send();
    return std::make_shared<WebContentRequest>(std::move(request));
}

// A static inside a function is made on first use, so installing a function works even during the
// start-up of other globals.
ContentIO::StartGet& InstalledGet() {
    static ContentIO::StartGet startGet;
    return startGet;
}

ContentIO::LoadClip& InstalledLoadClip() {
    static ContentIO::LoadClip loadClip;
    return loadClip;
}

} // namespace

void ContentIO::SetStartGet(StartGet startGet) { InstalledGet() = std::move(startGet); }
void ContentIO::SetLoadClip(LoadClip loadClip) { InstalledLoadClip() = std::move(loadClip); }

std::shared_ptr<ContentRequest> ContentIO::Get(const std::string& url, const std::string& outputFile) {
    // An empty function tests false and falls through to the platform. A null returned by an
    // installed function is passed on as it is.
    if (const StartGet& startGet = InstalledGet()) return startGet(url, outputFile);
    return StartWebRequest(url, outputFile);
}

std::shared_ptr<platform::AudioClip> ContentIO::LoadAudioClip(const std::string& address) {
    if (const LoadClip& loadClip = InstalledLoadClip()) return loadClip(address);
    return platform::LoadAudioClip(address);
}
