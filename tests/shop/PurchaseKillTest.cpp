// A purchase killed at any step: the next start finds either the gems with nothing bought or
// the purchase paid for, never the gems gone and the level or blade still locked.
#include "shop/Purchase.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestFolder.h"
#include "content/LevelDataExt.h"
#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "shop/BundleInfoExt.h"
#include "shop/Gems.h"

namespace {

namespace fs = std::filesystem;
using engine::IPrefStore;
using engine::PlayerPrefs;

// Buys a level and a blade over and over, each time in a forked child that ends just before a
// later change or save, and checks in the parent what reached the disk. A dry run on a memory
// store counts the steps of one purchase, and that count sets the number of rounds. Each round
// starts from its own database file with the same balance of 500, so no round sees what an earlier
// one left. The parent opens that file again only after the child is gone.
constexpr int kBalance = 500;

// Passes every call to the real store and ends the process, as a kill would, just before the
// `killAt`-th change or save (counted from 0); -1 never. `steps` counts what it passed on.
class StepKillingStore : public IPrefStore {
public:
    StepKillingStore(std::unique_ptr<IPrefStore> inner, int killAt) : inner_(std::move(inner)), killAt_(killAt) {}

    int steps = 0;

    void SetInt(std::string_view key, int value) override {
        Step();
        inner_->SetInt(key, value);
    }
    void SetFloat(std::string_view key, float value) override {
        Step();
        inner_->SetFloat(key, value);
    }
    void SetString(std::string_view key, std::string_view value) override {
        Step();
        inner_->SetString(key, value);
    }
    void DeleteKey(std::string_view key) override {
        Step();
        inner_->DeleteKey(key);
    }
    void DeleteAll() override {
        Step();
        inner_->DeleteAll();
    }
    // A save counts as a step of its own, so one round ends after the last change but before it is
    // saved.
    bool Save() override {
        Step();
        return inner_->Save();
    }
    // Reads pass through uncounted: they change nothing, so a kill before one leaves the same
    // store as a kill before the next change.
    int GetInt(std::string_view key, int fallback) const override { return inner_->GetInt(key, fallback); }
    float GetFloat(std::string_view key, float fallback) const override { return inner_->GetFloat(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return inner_->GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
    bool HasPendingChanges() const override { return inner_->HasPendingChanges(); }

private:
    // Compares the count before raising it: with killAt_ 2, calls 0 and 1 pass and the third ends
    // the process. _exit runs no destructors or exit handlers, so nothing can be saved on the way
    // out.
    void Step() {
        if (steps++ == killAt_) _exit(0);
    }
    std::unique_ptr<IPrefStore> inner_;
    int killAt_;
};

struct Goods {
    const char* name;
    int price;
    std::function<bool()> buy;
    std::function<bool(const IPrefStore&)> bought; // read from a store opened afresh
};

void PrintTo(const Goods& goods, std::ostream* out) { *out << goods.name; }

LevelData PricedLevel() {
    LevelData level;
    level.id = 7;
    level.gems = 150;
    return level;
}

BundleInfo PricedBlade() {
    BundleInfo blade;
    blade.id = 3;
    blade.gems = 200;
    blade.ads = 2;
    return blade;
}

std::vector<Goods> AllGoods() {
    return {
        {"level", PricedLevel().gems, [] { return UI::Purchase::Level(PricedLevel()); },
         [](const IPrefStore& store) { return store.GetInt("LEVEL_UNLOCKED_7", 0) == 1; }},
        {"blade", PricedBlade().gems, [] { return UI::Purchase::Blade(PricedBlade()); },
         [](const IPrefStore& store) {
             // A blade is bought only if it is both unlocked and selected. With just one of the
             // two keys written, the full 500 must still be there.
             return store.GetInt("WEAPON_UNLOCKED_3", 0) == 1 && store.GetInt(Prefs::BLADE_ID_I, -1) == 3;
         }},
    };
}

class PurchaseKill : public ::testing::TestWithParam<Goods> {
protected:
    // The installed store and the gem cache outlive a test, so both are replaced before the next
    // one runs.
    void TearDown() override {
        PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        UI::Gems::ResetCache();
    }

    // A store on disk holding the balance and nothing bought.
    std::string FreshStore(int round) const {
        std::string path = (folder / ("prefs-" + std::to_string(round) + ".db")).string();
        auto store = engine::OpenSqlitePrefStore(path);
        store->SetInt(Prefs::GEMS_COUNT_I, kBalance);
        store->SetInt(Prefs::BLADE_ID_I, 0);
        // EXPECT, not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(store->Save());
        return path;
    }

    TestFolder folder;
};

TEST_P(PurchaseKill, EveryStepLeavesTheOldBalanceOrThePaidPurchase) {
    const Goods& goods = GetParam();
    // How many changes and saves one purchase makes.
    int steps = 0;
    {
        auto counting = std::make_unique<StepKillingStore>(engine::MakeMemoryPrefStore(), -1);
        // Ownership moves to PlayerPrefs below; this pointer stays good while that store is
        // installed.
        StepKillingStore* probe = counting.get();
        counting->SetInt(Prefs::GEMS_COUNT_I, kBalance);
        PlayerPrefs::Install(std::move(counting));
        UI::Gems::ResetCache();
        // Setting the balance above already counted as a step, so it is taken off again.
        const int before = probe->steps;
        ASSERT_TRUE(goods.buy());
        steps = probe->steps - before;
    }
    ASSERT_GT(steps, 0);

    int paid = 0;
    // The last round has killAt equal to steps, a step never reached, so the purchase runs to its
    // end. With 4 steps, rounds 0 to 3 are killed and round 4 pays.
    for (int killAt = 0; killAt <= steps; ++killAt) {
        SCOPED_TRACE("killed before step " + std::to_string(killAt) + " of " + std::to_string(steps));
        const std::string path = FreshStore(killAt);
        const pid_t buyer = fork();
        ASSERT_NE(buyer, -1);
        if (buyer == 0) {
            // The child opens the database itself, as an SQLite connection must not be carried
            // across a fork.
            PlayerPrefs::Install(std::make_unique<StepKillingStore>(engine::OpenSqlitePrefStore(path), killAt));
            UI::Gems::ResetCache();
            goods.buy();
            _exit(0); // killed after the purchase
        }
        int status = 0;
        ASSERT_EQ(waitpid(buyer, &status, 0), buyer);
        // Both planned exits give 0, so a crash or another exit code is not mistaken for a kill.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const auto reopened = engine::OpenSqlitePrefStore(path);
        // The fallback of -1 matches neither expected balance, so a lost balance fails too.
        const int balance = reopened->GetInt(Prefs::GEMS_COUNT_I, -1);
        const bool bought = goods.bought(*reopened);
        if (bought) {
            // 350 is left after the level at 150, and 300 after the blade at 200.
            EXPECT_EQ(balance, kBalance - goods.price) << "bought without paying";
            ++paid;
        } else {
            EXPECT_EQ(balance, kBalance) << "paid for nothing";
        }
    }
    // Without this, a purchase that never took effect would pass every round with its balance
    // untouched.
    EXPECT_GE(paid, 1) << "no round got to the end of the purchase";
}

INSTANTIATE_TEST_SUITE_P(Goods, PurchaseKill, ::testing::ValuesIn(AllGoods()),
                         [](const ::testing::TestParamInfo<Goods>& goods) { return std::string(goods.param.name); });

} // namespace
