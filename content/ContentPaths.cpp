#include "content/ContentPaths.h"

#include <utility>

namespace {
std::string contentFolder;
std::string dataFolder;
std::string cdnHost;
bool android = false;
} // namespace

const std::string& ContentPaths::ContentFolder() { return contentFolder; }
const std::string& ContentPaths::DataFolder() { return dataFolder; }
const std::string& ContentPaths::CdnHost() { return cdnHost; }
bool ContentPaths::IsAndroid() { return android; }

void ContentPaths::SetContentFolder(std::string folder) { contentFolder = std::move(folder); }
void ContentPaths::SetDataFolder(std::string folder) { dataFolder = std::move(folder); }
void ContentPaths::SetCdnHost(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    cdnHost = std::move(host);
}
void ContentPaths::SetAndroid(bool isAndroid) { android = isAndroid; }

std::string ContentPaths::Join(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    path.append(name);
    return path;
}
