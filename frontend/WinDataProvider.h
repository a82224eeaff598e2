#pragma once
// The suggested levels under the results panel: up to five levels other than the one just
// played, those without three stars first in catalogue order, then finished ones drawn at
// random. Its cards send their analytics as "completion_...".
#include <memory>
#include <vector>

#include "frontend/MenuManager.h"

class WinDataProvider : public MenuManager::IDataProvider {
public:
    static constexpr std::size_t kSuggestions = 5;

    explicit WinDataProvider(int current) : _current(current) {}
    std::vector<std::shared_ptr<const LevelData>> GetData() override;
    std::string EventPrefix() const override { return "completion"; }

private:
    int _current;
};
