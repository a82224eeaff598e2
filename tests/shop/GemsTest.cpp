// The wallet as the level end, the level cards and the shop use it.
#include "shop/Gems.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/TestFolder.h"
#include "content/Prefs.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "shop/FreeGems.h"

namespace {

using engine::PlayerPrefs;
using UI::Gems;

// One raise of the count event as a handler received it: the balance before, the balance after,
// and whether that handler was the one subscribed last. The defaulted equality lets a test compare
// a whole recorded sequence at once.
struct Change {
    int from, to;
    bool active;
    bool operator==(const Change&) const = default;
};

// Wallet, event, store and dispatcher are process-wide, so SetUp must replace or empty each of
// them; otherwise a test would inherit its predecessor's balance, handlers or posted work.
class GemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        // A new store alone is not enough: the cached balance would still answer Count().
        Gems::ResetCache();
        Gems::OnGemsCountChanged().Clear();
        engine::MainThreadDispatcher::Instance().Clear();
        sub = Gems::SubscribeGemsCountChanged([this](int f, int t, bool a) { changes.push_back({f, t, a}); });
    }
    // The handler captures this fixture while the event outlives it, so no handler may remain once
    // the test ends.
    void TearDown() override { Gems::OnGemsCountChanged().Clear(); }

    std::vector<Change> changes;
    engine::Subscription sub;
};

TEST_F(GemsTest, FreshInstallStartsAtZeroAndAddWritesAndNotifies) {
    EXPECT_EQ(Gems::Count(), 0);
    Gems::Add(100);
    EXPECT_EQ(Gems::Count(), 100);
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::GEMS_COUNT_I, -1), 100);
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges()) << "every change is flushed at once";
    EXPECT_EQ(changes, (std::vector<Change>{{0, 100, true}}));
}

TEST_F(GemsTest, BalanceIsReadFromTheStoreOnce) {
    // Must come before the first Count(), which fixes the cached value; the 7 written later
    // reaches the store but not the wallet.
    PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, 250);
    EXPECT_EQ(Gems::Count(), 250);
    PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, 7);
    EXPECT_EQ(Gems::Count(), 250) << "cached for the process's lifetime";
}

TEST_F(GemsTest, ZeroAndNegativeAmountsAreIgnored) {
    Gems::Add(0);
    Gems::Add(-5);
    EXPECT_EQ(Gems::Count(), 0);
    EXPECT_TRUE(changes.empty());
    // An ignored amount leaves before the write, so not even a 0 is stored.
    EXPECT_FALSE(PlayerPrefs::HasKey(Prefs::GEMS_COUNT_I));
}

TEST_F(GemsTest, RemoveSpendsOnlyWhatTheBalanceAllows) {
    Gems::Add(100);
    changes.clear();
    EXPECT_FALSE(Gems::Remove(150));
    EXPECT_EQ(Gems::Count(), 100);
    EXPECT_TRUE(changes.empty());

    // Unlike Add(0), removing nothing succeeds and still raises the event, which is the 100 to 100
    // entry expected below.
    EXPECT_TRUE(Gems::Remove(0));
    EXPECT_TRUE(Gems::Remove(100));
    EXPECT_EQ(Gems::Count(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::GEMS_COUNT_I, -1), 0);
    EXPECT_EQ(changes, (std::vector<Change>{{100, 100, true}, {100, 0, true}}));
}

TEST_F(GemsTest, TheBalanceStopsAtItsLargestCountInsteadOfWrapping) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, kMax - 10);
    Gems::Add(300);
    EXPECT_EQ(Gems::Count(), kMax);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::GEMS_COUNT_I, -1), kMax);
    // The event carries the balance actually reached, so a gain of 300 is reported as a change of
    // 10.
    EXPECT_EQ(changes, (std::vector<Change>{{kMax - 10, kMax, true}}));
    Gems::Add(kMax);
    EXPECT_EQ(Gems::Count(), kMax);
}

// A balance stored by something other than the game (an edited or damaged file, an older
// build) is read into the wallet's range, so the next gain is neither swallowed nor wrapped.
TEST_F(GemsTest, AStoredBalanceOutsideTheWalletsRangeReadsAsItsNearerEnd) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* stored; // as the store's file holds it
        int read;
        int afterAGainOf100;
    } cases[] = {
        {"250", 250, 350},
        {"-50", 0, 100},
        {"99999999999", kMax, kMax},
        {"-99999999999", 0, 100},
        {"2147483647", kMax, kMax},
        {"4294967296", kMax, kMax}, // would read as 0 if cut to 32 bits
    };
    for (const auto& c : cases) {
        const TestFolder folder;
        const std::string path = (folder / "prefs.db").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The row is written through SQLite itself because SetInt takes an int and could not store
        // 99999999999. The number is spliced in unquoted, so it lands as a 64-bit integer. Table
        // layout, key and type 0 have to match what the preference store reads.
        const std::string sql = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                                "WITHOUT ROWID; INSERT INTO prefs VALUES('GEMS_COUNT', 0, " +
                                std::string(c.stored) + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        PlayerPrefs::Install(engine::OpenSqlitePrefStore(path));
        // Without this the second case would still see the first one's 350.
        Gems::ResetCache();
        changes.clear();
        EXPECT_EQ(Gems::Count(), c.read) << c.stored;
        Gems::Add(100);
        EXPECT_EQ(Gems::Count(), c.afterAGainOf100) << c.stored;
        // The change starts from the corrected balance, not the stored one: -50 gives 0 to 100. At
        // the upper end the event is raised although nothing moves, from kMax to kMax.
        EXPECT_EQ(changes, (std::vector<Change>{{c.read, c.afterAGainOf100, true}})) << c.stored;
        // Takes the file's store out of use before the folder goes out of scope.
        PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    }
}

TEST_F(GemsTest, AShortBalanceBuysNothingAndWritesNothing) {
    Gems::Add(100);
    changes.clear();
    bool wrote = false;
    // The callback stands for handing over the goods and runs only if the balance covers the
    // price; here it is one gem short.
    EXPECT_FALSE(Gems::Buy(101, [&] { wrote = true; }));
    EXPECT_FALSE(wrote);
    EXPECT_EQ(Gems::Count(), 100);
    EXPECT_TRUE(changes.empty());

    EXPECT_TRUE(Gems::Buy(100, [&] { wrote = true; PlayerPrefs::SetInt("BOUGHT", 1); }));
    EXPECT_TRUE(wrote);
    EXPECT_EQ(PlayerPrefs::GetInt("BOUGHT", 0), 1);
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges()) << "the goods are saved with the payment";
    EXPECT_EQ(changes, (std::vector<Change>{{100, 0, true}}));
}

TEST_F(GemsTest, OnlyTheLastSubscriberIsActive) {
    std::vector<Change> second;
    // Both handlers hear every change; only the flag differs, and it moves to the newest
    // subscriber.
    auto later = Gems::SubscribeGemsCountChanged([&](int f, int t, bool a) { second.push_back({f, t, a}); });
    Gems::Add(10);
    EXPECT_EQ(changes, (std::vector<Change>{{0, 10, false}}));
    EXPECT_EQ(second, (std::vector<Change>{{0, 10, true}}));

    later.Reset(); // the later counter is disabled: the first one counts up again
    Gems::Add(5);
    EXPECT_EQ(changes.back(), (Change{10, 15, true}));
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(GemsTest, UnsubscribingInsideAHandlerKeepsTheRaiseWhole) {
    engine::Subscription self;
    int calls = 0;
    // The handler drops its own subscription while the event is being raised. The first Add
    // reaches both handlers, the second only the fixture's, hence 1 call against 2 recorded
    // changes.
    self = Gems::SubscribeGemsCountChanged([&](int, int, bool) { ++calls; self.Reset(); });
    Gems::Add(1);
    Gems::Add(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(GemsTest, PostAddWaitsForTheMainThread) {
    Gems::PostAdd(300);
    // Posting only queues the gain; the balance moves when the dispatcher runs its pending work.
    EXPECT_EQ(Gems::Count(), 0);
    engine::MainThreadDispatcher::Instance().RunPending();
    EXPECT_EQ(Gems::Count(), 300);
}

// Every change to the wallet and the gift's day is saved at once: a store opened afresh on the
// same file (what the next start reads) sees it.
TEST(GemsOnDisk, EachChangeIsSavedBeforeItReturns) {
    const TestFolder folder;
    const std::string file = (folder / "prefs.db").string();
    // The expected values are running totals, not differences, so the steps depend on their order:
    // 250, less 100 is 150, plus the gift's 100 is 250, plus 5 is 255.
    struct Step {
        const char* what;
        std::function<void()> run;
        int gems;
        std::string giftDay;
    };
    const std::vector<Step> steps = {
        {"add", [] { Gems::Add(250); }, 250, ""},
        {"spend", [] { EXPECT_TRUE(Gems::Remove(100)); }, 150, ""},
        {"daily gift", [] { EXPECT_TRUE(UI::FreeGems::Claim("202467")); }, 250, "202467"},
        {"posted add", [] { Gems::PostAdd(5); engine::MainThreadDispatcher::Instance().RunPending(); }, 255, "202467"},
    };
    PlayerPrefs::Install(engine::OpenSqlitePrefStore(file));
    Gems::ResetCache();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // A second store on the same file bypasses both the wallet's cache and the installed
        // store's memory, so it sees only what has been saved.
        const auto reopened = engine::OpenSqlitePrefStore(file);
        EXPECT_EQ(reopened->GetInt(Prefs::GEMS_COUNT_I, -1), step.gems);
        EXPECT_EQ(reopened->GetString(Prefs::FREE_GEMS_TOKEN_S, ""), step.giftDay);
    }
    // This test has no fixture to clean up after it, so it leaves a memory store and an empty
    // cache behind.
    PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    Gems::ResetCache();
}

TEST(GemsString, GroupsDigitsInThrees) {
    // Groups are counted from the right and at most two spaces are set, so beyond nine digits the
    // front group grows: 1234567890 becomes "1234 567 890". A minus sign stays attached to the
    // front group.
    const std::vector<std::tuple<long long, std::string>> cases = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1 000"},
        {123456, "123 456"},
        {1000000, "1 000 000"},
        {999999999, "999 999 999"},
        {1234567890, "1234 567 890"},
        {-1500, "-1 500"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(Gems::ToGemsString(value), text) << value;
}

} // namespace
