#pragma once
// Fetches a model package through the package cache (downloaded unless that address is
// cached at that version) and takes out the object named `target`, of type T (a
// Misc::ModelTemplate for the blades). The package is let go afterwards; the object stays.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "diagnostics/Log.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tasks/Tasks/BaseTask.h"

namespace TaskManager::Tasks {

template <class T = Misc::ModelTemplate>
class DownloadAssetBundleTask : public BaseTask {
public:
    static constexpr const char* TAG = "TaskManager.DownloadAssetBundleTask";

    // `cache` null: the shared package cache, as it is when the task runs.
    DownloadAssetBundleTask(std::string url, std::string target, int version,
                            std::shared_ptr<Misc::IModelPackageCache> cache = nullptr)
        : _url(std::move(url)), _version(version), _target(std::move(target)), _cache(std::move(cache)) {}

    [[nodiscard]] std::optional<std::string> GetKey() const override { return std::string(TAG) + ":" + _url; }
    engine::Routine Start() override { return Load(); }

    const std::string& GetUrl() const { return _url; }
    int GetVersion() const { return _version; }
    const std::string& GetTarget() const { return _target; }

    // The object of the last successful run.
    std::shared_ptr<const T> Asset;

protected:
    engine::Routine Load() {
        Log::Debug(TAG, "Starting {0} task for version {1} & url: {2}", TAG, _version, _url);
        Asset.reset();
        std::shared_ptr<Misc::IModelPackageCache> cache = _cache ? _cache : Misc::ModelPackageCache::Shared();
        auto fetched = std::make_shared<Misc::PackageFetch>();
        if (cache) co_await cache->Fetch(_url, _version, fetched);
        else fetched->error = "no package cache";
        if (!fetched->error.empty()) {
            Log::Debug(TAG, "Can't load asset bundle due reason: " + fetched->error);
            SetResult(Result::Failed);
            co_return;
        }
        if (!fetched->package) {
            Log::Debug(TAG, "Can't load asset bundle due undefine reason");
            SetResult(Result::Failed);
            co_return;
        }
        Log::Debug(TAG, "Download complete, try to extract target: " + _target);
        std::shared_ptr<Misc::AssetRequest> request = fetched->package->LoadAssetAsync(_target);
        co_await engine::WaitForAsync(request);
        std::shared_ptr<const Misc::PackageObject> object = request->TakeResult();
        if (!request->Error().empty())
            Log::Debug(TAG, "Can't extract " + _target + " from " + _url + ": " + request->Error());
        Asset = std::dynamic_pointer_cast<const T>(object);
        fetched->package->Unload();
        SetResult(Asset ? Result::Success : Result::Failed);
    }

    std::string _url;
    int _version;
    std::string _target;
    std::shared_ptr<Misc::IModelPackageCache> _cache;
};

} // namespace TaskManager::Tasks
