#pragma once
// The catalogues behind ConfigManager. Each reads its document once, while it is built: the
// copy in the writable data folder when it is there and parses, otherwise the copy in the
// package. A cached copy that parses wins even when its list is empty. Nothing in the game
// writes the cached copies.
//
// Main thread. Reading the packaged copy on Android blocks until the platform's HTTP client
// has delivered it. A copy that can't be read or parsed is logged with "Can't load config
// file from ..." and gives nothing; with neither copy the catalogue is empty.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content/Config.h"
#include "content/Records.h"

namespace Configs {

// Reads a document: the whole file, or on Android a "jar:" address fetched through the HTTP
// client; a leading byte-order mark is dropped. Nothing (logged) on any failure.
[[nodiscard]] std::optional<std::string> ReadConfigText(const std::string& path);

template <class W, class T>
class BaseConfig : public ConfigManager::IConfig<T> {
public:
    static constexpr const char* TAG = "BaseConfig";

    int Count() const override { return static_cast<int>(Items.size()); }
    const T& GetItem(int idx) const override {
        if (idx < 0) throw std::out_of_range("config index " + std::to_string(idx));
        return Items.at(static_cast<std::size_t>(idx));
    }
    const std::vector<T>& All() const override { return Items; }

    const std::string& InternalConfigURI() const { return _internalConfigURI; }
    const std::string& CachedConfigURI() const { return _cachedConfigURI; }

protected:
    BaseConfig(std::string internalConfigURI, std::string cachedConfigURI)
        : _internalConfigURI(std::move(internalConfigURI)), _cachedConfigURI(std::move(cachedConfigURI)) {}

    // The wrapper's records, or an empty list when there is no wrapper.
    virtual std::vector<T> GetItems(const std::optional<W>& wrapper) const = 0;
    [[nodiscard]] virtual std::optional<W> Parse(std::string_view text, const std::string& path, std::string* reason) const = 0;

    // Called once by the final class's constructor.
    void Load();

    std::vector<T> Items;
    std::string _internalConfigURI;
    std::string _cachedConfigURI;

private:
    [[nodiscard]] std::optional<W> LoadConfig(const std::string& path) const;
};

class LevelConfig final : public BaseConfig<Levels, LevelData> {
public:
    static constexpr const char* ConfigName = "levels.json";
    LevelConfig();

protected:
    std::vector<LevelData> GetItems(const std::optional<Levels>& wrapper) const override;
    [[nodiscard]] std::optional<Levels> Parse(std::string_view text, const std::string& path, std::string* reason) const override;
};

class WeaponConfig final : public BaseConfig<Bundles, BundleInfo> {
public:
    static constexpr const char* ConfigName = "bundles.json";
    WeaponConfig();

protected:
    std::vector<BundleInfo> GetItems(const std::optional<Bundles>& wrapper) const override;
    [[nodiscard]] std::optional<Bundles> Parse(std::string_view text, const std::string& path, std::string* reason) const override;
};

} // namespace Configs
