#pragma once
// The two platform services the catalogue calls: HTTP GETs (the content server, and files
// inside the Android package) and decoding a song into a clip. By default they are the
// platform's HTTP client and audio decoder; tests install stand-ins.
//
//   auto request = ContentIO::Get(url, outputFile); // already sent; null when it can't start
//   co_await engine::WaitForAsync(request);
//   if (request->Succeeded()) ...
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "platform/audio/AudioClip.h"

// One GET as the catalogue sees it. The outcome is valid once isDone() is true.
class ContentRequest : public engine::AsyncOperation {
public:
    virtual long responseCode() const = 0;
    virtual bool isNetworkError() const = 0;
    virtual bool isHttpError() const = 0;
    virtual std::string error() const = 0; // empty on success
    virtual std::uint64_t downloadedBytes() const = 0;
    virtual std::string text() const = 0; // the body, when no output file was given

    bool Succeeded() const { return !isNetworkError() && !isHttpError() && error().empty(); }
};

class ContentIO {
public:
    // Starts a GET of `url`. With an `outputFile` the body goes to a temporary file that
    // replaces `outputFile` only when the whole request succeeded, so a failed or cut-off
    // download never leaves a file there.
    using StartGet = std::function<std::shared_ptr<ContentRequest>(const std::string& url, const std::string& outputFile)>;
    // Decodes the song at a path or "file://" address; null when there is none.
    using LoadClip = std::function<std::shared_ptr<platform::AudioClip>(const std::string& address)>;

    // An empty function puts the platform's service back.
    static void SetStartGet(StartGet startGet);
    static void SetLoadClip(LoadClip loadClip);

    static std::shared_ptr<ContentRequest> Get(const std::string& url, const std::string& outputFile = {});
    static std::shared_ptr<platform::AudioClip> LoadAudioClip(const std::string& address);

    ContentIO() = delete;
};
