/*
 * Picks up to kSuggestions levels, those below three stars first and random finished ones for the
 * places left.
 */
#include "frontend/WinDataProvider.h"

#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"

std::vector<std::shared_ptr<const LevelData>> WinDataProvider::GetData() {
    std::vector<std::shared_ptr<const LevelData>> open;
    std::vector<std::shared_ptr<const LevelData>> done;
    open.reserve(kSuggestions);
    if (const std::shared_ptr<const Levels> data = JsonHandler::GetInstance().GetData()) {
        for (const LevelData& level : data->levels) {
            if (level.id == _current) continue;
            const float best = engine::PlayerPrefs::GetFloat(
                Utils::Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, level.id), 0.0f);
            // Shares ownership of the whole catalogue while pointing at one level, so nothing is
            // copied and the level stays valid as long as the card holds it.
            std::shared_ptr<const LevelData> shared(data, &level);
            if (Utils::Common::GetStarCount(best) < 3) open.push_back(std::move(shared));
            else done.push_back(std::move(shared));
            if (open.size() >= kSuggestions) break;
        }
    }
    // With three open and four done, two are drawn; a short catalogue gives fewer than five.
    while (open.size() < kSuggestions && !done.empty()) {
        const auto pick = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(done.size())));
        open.push_back(done[pick]);
        // Removed once drawn, so no level is suggested twice.
        done.erase(done.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return open;
}
