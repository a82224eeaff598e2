#pragma once
// The registry of catalogues by record type. The game asks it for the blades:
//   const auto& blades = ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>();
//   for (const BundleInfo& blade : blades) ...
// Made on first use, which reads the blade catalogue and then the level list ("levels.json",
// which nothing asks for; the game plays from the presets). The lists never change after.
// Main thread; no locks.
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "content/Config.h"
#include "content/Configs.h"

namespace ConfigManager {

class ConfigManager {
public:
    static constexpr const char* TAG = "ConfigManager";

    static ConfigManager& GetInstance();
    // Builds the registry afresh, reading the documents again. Tests only.
    static void ResetForTests();

    // The catalogue of records T; std::out_of_range for a type that has none.
    template <class T>
    const IConfig<T>& GetConfig() const {
        auto found = _configs.find(std::type_index(typeid(T)));
        if (found == _configs.end()) throw std::out_of_range("no catalogue of that record type");
        return *static_cast<const IConfig<T>*>(found->second.get());
    }

private:
    ConfigManager();

    static std::unique_ptr<ConfigManager> _instance;
    // Each entry points at the IConfig<T> of its record type T; GetConfig casts it back.
    std::unordered_map<std::type_index, std::shared_ptr<const void>> _configs;
};

} // namespace ConfigManager
