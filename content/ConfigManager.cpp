/*
 * Builds the single registry on the first GetInstance call; both catalogues read their documents
 * while they are constructed here. Each is converted to its IConfig base before the address is
 * stored as void, because GetConfig casts straight back to that base.
 */
#include "content/ConfigManager.h"

namespace ConfigManager {

std::unique_ptr<ConfigManager> ConfigManager::_instance;

ConfigManager& ConfigManager::GetInstance() {
    if (!_instance) _instance.reset(new ConfigManager());
    return *_instance;
}

void ConfigManager::ResetForTests() { _instance.reset(); }

ConfigManager::ConfigManager() {
    // blades first: start-up asks for them
    std::shared_ptr<const IConfig<BundleInfo>> weapons = std::make_shared<const Configs::WeaponConfig>();
    _configs[std::type_index(typeid(BundleInfo))] = std::shared_ptr<const void>(weapons, weapons.get());
    std::shared_ptr<const IConfig<LevelData>> levels = std::make_shared<const Configs::LevelConfig>();
    _configs[std::type_index(typeid(LevelData))] = std::shared_ptr<const void>(levels, levels.get());
}

} // namespace ConfigManager
