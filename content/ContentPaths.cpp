/*
 * Answers where content lives: each getter returns the value set by its setter, or asks the
 * platform on every call while nothing is set. Join builds the paths from these folders.
 */
#include "content/ContentPaths.h"

#include <optional>
#include <utility>

#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/device/Device.h"

namespace {
// Optionals keep "not set" apart from an empty string, so setting an empty folder or host still
// overrides the platform.
std::optional<std::string> contentFolder;
std::optional<std::string> dataFolder;
std::optional<std::string> cdnHost;
std::optional<bool> android;

std::string WithoutTrailingSlash(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}
} // namespace

std::string ContentPaths::ContentFolder() { return contentFolder ? *contentFolder : platform::Paths::ContentFolder(); }
std::string ContentPaths::DataFolder() { return dataFolder ? *dataFolder : platform::Paths::DataFolder(); }
std::string ContentPaths::CdnHost() {
    if (cdnHost) return *cdnHost;
    return WithoutTrailingSlash(
        platform::Settings::Shipped().GetString(platform::Settings::CDN_HOST, ""));
}
bool ContentPaths::IsAndroid() { return android ? *android : platform::Device::IsAndroid(); }

void ContentPaths::SetContentFolder(std::string folder) { contentFolder = std::move(folder); }
void ContentPaths::SetDataFolder(std::string folder) { dataFolder = std::move(folder); }
void ContentPaths::SetCdnHost(std::string host) { cdnHost = WithoutTrailingSlash(std::move(host)); }
void ContentPaths::SetAndroid(bool isAndroid) { android = isAndroid; }

std::string ContentPaths::Join(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    // Both "a" and "a/" joined with "b" give "a/b"; a closing backslash counts as a separator too.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    path.append(name);
    return path;
}
