/*
 * Fetches an address into a file and skips the transfer when the stored entity tag still matches.
 * Download prepares the request and the target folder, adds the tag if it may be sent, waits for
 * the request, then stores or deletes the tag and sets the result. Extraction from an Android
 * package reuses the same routine after checking platform and address. Tags pass TagRefusal both
 * before they are stored and before they are sent.
 */
#include "tasks/Tasks/DownloadFileTask.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "content/ContentPaths.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "platform/FileSystem.h"
#include "platform/http/WebRequest.h"

namespace TaskManager::Tasks {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Narrows a half-open range from both ends. Text made of blanks alone ends with begin equal to end
// and gives an empty string.
std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

} // namespace

DownloadFileTask::DownloadFileTask(std::string url, std::string localPath, std::optional<std::string> etagKey)
    : _url(std::move(url)), _path(std::move(localPath)), _etagKey(std::move(etagKey)) {}

engine::Routine DownloadFileTask::Start() { return Download(); }

std::optional<std::string> DownloadFileTask::RequestTag(const std::string& storedTag) {
    std::string tag = storedTag;
    // The search resumes at the position just erased, so for W/W/"abc" the second prefix, which
    // has moved to the front, is found too and "abc" with its quotes remains.
    for (std::size_t at = tag.find("W/"); at != std::string::npos; at = tag.find("W/", at)) tag.erase(at, 2);
    tag = Trimmed(tag);
    if (tag.empty() || !TagRefusal(tag).empty()) return std::nullopt;
    return tag;
}

std::string DownloadFileTask::TagRefusal(const std::string& receivedTag) {
    if (receivedTag.empty()) return "it is empty";
    if (receivedTag.size() > kMaxTagBytes)
        return "it is " + std::to_string(receivedTag.size()) + " bytes long, more than " + std::to_string(kMaxTagBytes);
    for (const char c : receivedTag) {
        // Where char is signed, the byte 0xc3 would be negative and print sign-extended. As
        // unsigned char it stays 195 and prints as 0xc3.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7e) {
            char code[8];
            std::snprintf(code, sizeof(code), "0x%02x", byte);
            return std::string("it holds the byte ") + code + ", which is not visible ASCII";
        }
    }
    return {};
}

engine::Routine DownloadFileTask::Download() {
    Log::Debug(TAG, "Starting download task: loading file from '" + _url + "' to '" + _path + "'");
    std::shared_ptr<platform::WebRequest> request;
    try {
        request = platform::WebRequest::Get(_url);
        if (!request) throw std::runtime_error("no request for this address");
        // A bare file name has an empty parent path. There is no folder to create then, and the
        // call is skipped.
        const std::filesystem::path folder = std::filesystem::path(_path).parent_path();
        if (!folder.empty() && !platform::FileSystem::CreateFolders(folder))
            throw std::runtime_error("can't create the folder '" + folder.string() + "'");
        request->SetOutputFile(_path);
    } catch (const std::exception& e) {
        Log::Error(TAG, std::string("Exception during task execution: ") + e.what(), &e);
        SetResult(Result::Failed);
        co_return;
    }

    // The file must exist before a tag is sent: a 304 answer carries no body, so without the file
    // the task would succeed and leave nothing on disk.
    if (_etagKey && !_etagKey->empty() && platform::FileSystem::IsFile(_path)) {
        const std::string stored = engine::PlayerPrefs::GetString(*_etagKey, "");
        const std::optional<std::string> tag = RequestTag(stored);
        Log::Debug(TAG, "E-TAG for request: {0}", tag.value_or(std::string()));
        if (tag) {
            request->SetRequestHeader("If-None-Match", *tag);
        } else if (!Trimmed(stored).empty()) {
            // Reached just for a stored value with something in it. An absent or blank tag is the
            // normal first run and is not logged.
            Log::Debug(TAG, "Can't send the stored E-TAG of '" + _path + "': it is not a tag that may be sent");
        }
    }

    // Stopping the routine drops the request, which aborts it; the client then removes its
    // temporary file and the target stays as it was.
    request->Send();
    co_await engine::WaitForAsync(request);

    if (!request->isNetworkError() && !request->isHttpError() && request->error().empty()) {
        const std::string tag = request->GetResponseHeader("ETag");
        Log::Debug(TAG, "Receiving E-TAG from server: " + tag);
        if (!tag.empty() && _etagKey && !_etagKey->empty()) {
            // A tag that is not stored leaves none: the next run downloads the file whole.
            if (const std::string refusal = TagRefusal(tag); refusal.empty()) {
                // Stored as received, with any "W/" prefix. RequestTag strips the prefix when the
                // tag is sent.
                engine::PlayerPrefs::SetString(*_etagKey, tag);
            } else {
                Log::Debug(TAG, "Can't store the E-TAG of '" + _path + "': " + refusal);
                engine::PlayerPrefs::DeleteKey(*_etagKey);
            }
            // Both a stored and a deleted tag are written out here, before the result is set.
            engine::PlayerPrefs::Save();
        }
        SetResult(Result::Success);
    } else {
        Log::Debug(TAG, "Can't load file from '{0}' with code: {1} and reason: '{2}'", _url, request->responseCode(),
                   request->error());
        SetResult(Result::Failed);
    }
}

ExtractAndroidResourcesTask::ExtractAndroidResourcesTask(std::string assetPath, std::string localPath)
    : DownloadFileTask(std::move(assetPath), std::move(localPath)) {}

// No tag key is passed to the base, so the request is unconditional. GetKey is inherited and uses
// the base class's TAG, so an extraction and a download of the same address share one key.
engine::Routine ExtractAndroidResourcesTask::Start() {
    Log::Debug(TAG, "Extracting android resource from " + _url + " to " + _path);
    if (ContentPaths::IsAndroid() && _url.starts_with("jar:")) {
        // Download sets the result itself. Without the return below, the code after this block
        // would overwrite it with Failed.
        co_await Download();
        co_return;
    }
    Log::Debug(TAG, "Not an android platform, or source path not in jar archive");
    SetResult(Result::Failed);
}

} // namespace TaskManager::Tasks
