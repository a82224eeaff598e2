#pragma once
// The device's cache of model packages: "<hash>.glb" with "<hash>.version" (version and
// address) in one folder, by default "GameData/BundleCache" in the data folder. A package is
// downloaded (through the client's temporary file, so a failed download leaves the old copy)
// when the folder has no copy of that address at that version; a copy of another version is
// replaced. A cached copy that fails to open is renamed "<hash>.glb.bad" and downloaded again
// at once. Main thread; parsing runs off it.
#include <atomic>
#include <memory>
#include <string>

#include "tasks/Misc/IModelPackageCache.h"

namespace TaskManager::Misc {

class ModelPackageCache : public IModelPackageCache {
public:
    static constexpr const char* TAG = "TaskManager.ModelPackageCache";

    // An empty folder means the data folder's "GameData/BundleCache", as it is now.
    explicit ModelPackageCache(std::string folder = {});

    // Makes the folder on the first call; after that a plain read, cheap enough for the
    // restriction checks that ask it for every waiting blade.
    bool IsReady() const override;
    bool IsCached(const std::string& url, int version) const override;
    engine::Routine Fetch(std::string url, int version, std::shared_ptr<PackageFetch> out) override;

    std::string Folder() const;
    std::string PackagePath(const std::string& url) const;

    // The cache the game uses; made on first use. Tests and the caches may install another.
    static std::shared_ptr<IModelPackageCache> Shared();
    static void SetShared(std::shared_ptr<IModelPackageCache> cache);

    // Reads a package from glTF binary bytes, checked whole so that every object in it builds;
    // null with `error` set when they are not one, or name a file outside them.
    static std::shared_ptr<ModelPackage> Parse(const std::vector<std::uint8_t>& bytes, std::string& error);

    // Renames a package that fails to open to "<name>.bad", over an older one.
    static void SetAside(const std::string& path);

private:
    std::string RecordPath(const std::string& url) const;

    std::string _folder;
    mutable std::atomic<bool> _ready{false};
};

} // namespace TaskManager::Misc
