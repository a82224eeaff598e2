/*
 * Runs the static AnalyticsManager calls against fake services that write each call down as a line
 * of text, then compares those lines, their order included. The fixture installs a fresh in-memory
 * preference store and the fakes before each test, because the manager and the store are global
 * and would carry state across tests. What the product-analytics service receives depends on its
 * dependency check, so a test either goes through StartReady or leaves the check unanswered on
 * purpose. The parameterised suites put the same expectations to each service, counter or level
 * operation.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsManager.h"
#include "analytics/AnalyticsTestSupport.h"
#include "analytics/AttributionEvents.h"
#include "common/LogCapture.h"
#include "content/Prefs.h"
#include "diagnostics/DebugConsole.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"

namespace {

using analyticstest::FakeServices;
using platform::analytics::DependencyStatus;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Builder = AnalyticsManager::ParamsBuilder;

// Looks up an event's attribution token when the test runs, so the expected lines need not spell
// tokens out.
std::string Token(std::string_view event) { return Analytics::AttributionEvents::FromEventName(event); }

class AnalyticsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new store for each test means the level counters start unset, which the expected
        // "total:1" relies on.
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        AnalyticsManager::InstallServices(fakes.services);
        Analytics::AttributionEvents::Tokens(); // read at first use, which logs what it lacks
        // Has to follow the token read above. Otherwise the lines about absent tokens would turn
        // up in the test that happens to use a token first.
        LogCapture::Take();
    }
    // Takes the fakes away from the manager before the fixture that owns them is destroyed.
    void TearDown() override { AnalyticsManager::InstallServices({}); }

    // Started, with the dependency check passed; the calls so far forgotten.
    void StartReady() {
        // StartServices has to come first, since it hands the fake the check that AnswerCheck then
        // answers. The start-up calls are cleared at the end, so a test sees just what it causes
        // itself. The ASSERT leaves this helper alone, not the test that called it.
        AnalyticsManager::StartServices();
        fakes.AnswerCheck(DependencyStatus::Available);
        ASSERT_TRUE(AnalyticsManager::analytics_ready.load());
        calls().clear();
    }
    // Refers to the live record, so clear() empties the fake's own log, and lines needed later
    // must be copied out first.
    std::vector<std::string>& calls() { return fakes.log->calls; }

    FakeServices fakes;
};

TEST_F(AnalyticsManagerTest, AnEventWithoutParametersReachesEveryServiceWithoutParameters) {
    StartReady();
    // A null parameter set reaches each service in its own way: as null for app-metrics and
    // app-events, as a call without parameters for product-analytics, and as an empty list for
    // attribution.
    AnalyticsManager::SendEventNew("new_session", nullptr);

    EXPECT_THAT(calls(), ElementsAre("app-metrics report new_session null", "product-analytics log new_session",
                                     "app-events log new_session sum=none null", "attribution track new_session []"));
}

TEST_F(AnalyticsManagerTest, ParametersReachEachServiceInItsOwnForm) {
    StartReady();
    AnalyticsManager::SendEventNew("video_ads_started", Builder()
                                                            .WithParam("ad_type", "rewarded")
                                                            .WithParam("placement", "revive")
                                                            .WithParam("connection", true)
                                                            .Build());

    // App-metrics and app-events keep the value types, so the bool stays true. Product-analytics
    // and attribution take text, so the same bool arrives as "True".
    EXPECT_THAT(calls(),
                ElementsAre(R"(app-metrics report video_ads_started {ad_type:"rewarded", placement:"revive", connection:true})",
                            R"(product-analytics log video_ads_started [ad_type="rewarded", placement="revive", connection="True"])",
                            R"(app-events log video_ads_started sum=none {ad_type:"rewarded", placement:"revive", connection:true})",
                            R"(attribution track video_ads_started [ad_type="rewarded", placement="revive", connection="True"])"));
}

TEST_F(AnalyticsManagerTest, UntilTheDependencyCheckPassesTheOtherServicesStillGetEvents) {
    AnalyticsManager::StartServices();
    // The check has been asked for but not answered, so the first event below is sent while its
    // result is still open.
    calls().clear();
    const auto params = Builder().WithParam("track_id", 3).Build();
    AnalyticsManager::SendEventNew("game_pause_touched", params);

    // A failed check has to leave things as an open one did: product-analytics is passed over, and
    // the others get the same three lines again.
    fakes.AnswerCheck(DependencyStatus::Missing);
    AnalyticsManager::SendEventNew("game_pause_touched", params);

    const std::vector<std::string> once{"app-metrics report game_pause_touched {track_id:3}",
                                        "app-events log game_pause_touched sum=none {track_id:3}",
                                        "attribution track " + Token("game_pause_touched") + " [track_id=\"3\"]"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(calls(), twice);
    EXPECT_FALSE(AnalyticsManager::analytics_ready.load());
}

TEST_F(AnalyticsManagerTest, AppEventsAreSkippedUntilThatServiceIsInitialised) {
    // StartServices is not called either, so product-analytics is missing from the expected lines
    // as well.
    fakes.SetAppEventsInitialized(false);
    AnalyticsManager::SendEventNew("new_session");
    EXPECT_THAT(calls(), ElementsAre("app-metrics report new_session null", "attribution track new_session []"));
}

// Each service in turn fails every call; a level lost must still reach the other four in
// full, and each failure must be logged with the service's name.
class FailingServiceTest : public AnalyticsManagerTest, public ::testing::WithParamInterface<const char*> {};

// Runs the same level report twice. The first run, with all services working, gives the expected
// lines once those of the failing service are taken out; the second, with that service throwing,
// must produce exactly those. So the expectation follows the report and need not be written out
// for each service.
TEST_P(FailingServiceTest, TheOtherServicesStillGetTheWholeLevelReport) {
    const std::string failing = GetParam();
    StartReady();
    AnalyticsManager::LevelFailed(3, 42.9f, 0.756f);
    std::vector<std::string> expected;
    for (const std::string& call : calls()) {
        // Searching from position 0 backwards matches the start of the line alone. The added space
        // makes the whole service name match.
        if (call.rfind(failing + " ", 0) != 0) expected.push_back(call);
    }
    const std::size_t failingCalls = calls().size() - expected.size();
    // Guards against a parameter that matches no call, with which the comparison below would prove
    // nothing.
    ASSERT_GT(failingCalls, 0u);

    // The first run raised the stored fail counter to 2. Without a new store the second run would
    // send total:2 and differ from the expected lines.
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    calls().clear();
    LogCapture::Take();
    // From here each call to this service throws and is not recorded.
    fakes.log->failing = {failing};
    AnalyticsManager::LevelFailed(3, 42.9f, 0.756f);

    EXPECT_EQ(calls(), expected);
    const std::vector<std::string> failures = LogCapture::TakeFailures();
    ASSERT_FALSE(failures.empty());
    for (const std::string& line : failures) {
        EXPECT_THAT(line, HasSubstr("AnalyticsManager: Can't send "));
        EXPECT_THAT(line, HasSubstr(" to the " + failing + " service: " + failing + " is down"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachService, FailingServiceTest,
                         ::testing::Values("app-metrics", "product-analytics", "app-events", "attribution",
                                           "game-analytics"),
                         [](const auto& p) {
                             // Test names may not contain dashes, so "app-metrics" becomes
                             // "appmetrics".
                             std::string name = p.param;
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(AnalyticsManagerTest, AServiceThrowingSomethingOtherThanAnExceptionIsContainedToo) {
    fakes.log->failing = {"attribution"};
    // Makes the fake throw a value not derived from std::exception. It has no message to pass on,
    // so the log line carries a fixed text in its place.
    fakes.log->throwNonException = true;
    AnalyticsManager::SendEventNew("new_session");
    EXPECT_THAT(calls(), ElementsAre("app-metrics report new_session null", "app-events log new_session sum=none null"));
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("AnalyticsManager: Can't send event 'new_session' to the attribution service: an error that "
                            "is not an exception"));
}

TEST_F(AnalyticsManagerTest, ANullValueFailsOnlyTheAttributionStep) {
    StartReady();
    // Attribution needs each value as text, and null has none, so its whole call is dropped. The
    // other three can express null and still get both parameters.
    AnalyticsManager::SendEventNew("rate_us", Builder().WithParam("show_reason", nullptr).WithParam("rate_result", 5).Build());

    EXPECT_THAT(calls(), ElementsAre("app-metrics report rate_us {show_reason:null, rate_result:5}",
                                     "product-analytics log rate_us [show_reason=null, rate_result=\"5\"]",
                                     "app-events log rate_us sum=none {show_reason:null, rate_result:5}"));
    EXPECT_THAT(LogCapture::TakeFailures(),
                ElementsAre("AnalyticsManager: Can't send event 'rate_us' to the attribution service: parameter "
                            "'show_reason' is null and has no text form"));
}

// One stored level counter: the preference key it lives under, the event that carries it, and the
// call that sends that event. The call is a plain function pointer, so the lambdas given for it
// can't capture anything.
struct TotalCase {
    const char* name;
    std::string_view key;
    std::string event;
    void (*play)();
};

// GoogleTest finds this by its name and argument type and prints the case by it; without it a
// struct like this shows up as raw bytes.
void PrintTo(const TotalCase& c, std::ostream* os) { *os << c.name; }

class LevelTotalTest : public AnalyticsManagerTest, public ::testing::WithParamInterface<TotalCase> {};

// The stored counter starts at 1 and each event carries the value before its increment.
TEST_P(LevelTotalTest, FirstEventSendsOneAndTheStoreKeepsTheNextValue) {
    const TotalCase& c = GetParam();
    // Reads the counter out of the app-metrics line for the event. The number starts six
    // characters after the start of "total:", and stoi stops at the first character that is no
    // digit, so "total:1, progress:50}" gives 1. Without such a line the result is -1, which no
    // expectation accepts.
    auto totalSent = [&] {
        for (const std::string& call : calls()) {
            if (call.rfind("app-metrics report " + c.event + " ", 0) == 0) {
                const std::size_t at = call.find("total:");
                return std::stoi(call.substr(at + 6));
            }
        }
        return -1;
    };
    c.play();
    EXPECT_EQ(totalSent(), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(c.key, 0), 2);
    EXPECT_FALSE(engine::PlayerPrefs::Store().HasPendingChanges()) << "the counter must be saved";

    // Has to be cleared before the second play, as totalSent stops at the first matching line and
    // would find the old one.
    calls().clear();
    c.play();
    EXPECT_EQ(totalSent(), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(c.key, 0), 3);
}

INSTANTIATE_TEST_SUITE_P(
    EachCounter, LevelTotalTest,
    ::testing::Values(TotalCase{"Open", Prefs::TOTAL_OPEN_I, "game_level_started", [] { AnalyticsManager::LevelStarted(3, 1.0f); }},
                      TotalCase{"Win", Prefs::TOTAL_WIN_I, "game_level_completed", [] { AnalyticsManager::LevelCompleted(3, 10.0f); }},
                      TotalCase{"Fail", Prefs::TOTAL_FAIL_I, "game_level_failed",
                                [] { AnalyticsManager::LevelFailed(3, 10.0f, 0.5f); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnalyticsManagerTest, ACounterAlreadyStoredIsContinued) {
    // The stored number is the one to send next: 41 goes out with the event, and 42 is kept.
    engine::PlayerPrefs::SetInt(Prefs::TOTAL_WIN_I, 41);
    AnalyticsManager::LevelCompleted(3, 10.0f);
    // The general event is sent before the level_finish report, so it is the first app-metrics
    // line.
    EXPECT_EQ(fakes.log->Of("app-metrics").front(), "app-metrics report game_level_completed {track_id:3, total:41}");
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Prefs::TOTAL_WIN_I, 0), 42);
}

// Each pair is a volume and the sound_off flag expected for it.
class SoundOffTest : public AnalyticsManagerTest, public ::testing::WithParamInterface<std::pair<float, int>> {};

TEST_P(SoundOffTest, SoundCountsAsOffUpToATenthOfTheVolume) {
    const auto [volume, soundOff] = GetParam();
    AnalyticsManager::LevelStarted(3, volume);
    EXPECT_EQ(fakes.log->Of("app-metrics").front(),
              "app-metrics report game_level_started {track_id:3, sound_off:" + std::to_string(soundOff) + ", total:1}");
}

// The limit itself counts as off. As a double, 0.1f is slightly more than 0.1, so a comparison
// against the double 0.1 would turn the first case into 0.
INSTANTIATE_TEST_SUITE_P(Volumes, SoundOffTest,
                         ::testing::Values(std::pair{0.1f, 1}, std::pair{0.11f, 0}, std::pair{0.0f, 1},
                                           std::pair{1.0f, 0}));

TEST_F(AnalyticsManagerTest, TheProductLevelEventsDoNotWaitForTheDependencyCheck) {
    // The services were never started, so the general game_level events skip product-analytics,
    // and its own level_start and level_end are the only lines it gets.
    AnalyticsManager::LevelStarted(3, 0.5f);
    AnalyticsManager::LevelCompleted(3, 5.0f);
    EXPECT_THAT(fakes.log->Of("product-analytics"),
                ElementsAre("product-analytics log level_start [level_name=\"Level3\"]",
                            "product-analytics log level_end [level_name=\"Level3\", success=\"True\"]"));
}

// Each level operation goes to the general path first, then to each level vocabulary, and
// ends with one flush of the app metrics.
struct LevelOperation {
    const char* name;
    std::function<void()> run;
    std::function<std::vector<std::string>()> calls; // read at run time: the tokens load at first use
};

// Prints the case by name in test output, as the function members have no readable form.
void PrintTo(const LevelOperation& op, std::ostream* os) { *os << op.name; }

class LevelOperationTest : public AnalyticsManagerTest, public ::testing::WithParamInterface<LevelOperation> {};

TEST_P(LevelOperationTest, GoesToTheGeneralPathThenToTheLevelVocabularies) {
    StartReady();
    GetParam().run();
    // Compares the whole record, so a changed order or an extra call fails as much as a missing
    // one.
    EXPECT_EQ(calls(), GetParam().calls());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, LevelOperationTest,
    ::testing::Values(
        LevelOperation{"Started",
                       [] { AnalyticsManager::LevelStarted(3, 0.5f); },
                       []() -> std::vector<std::string> {
                           // Volume 0.5 is above the sound-off limit, hence sound_off:0.
                           // App-metrics gets two reports, the general event and its own
                           // level_start, before the flush.
                           return {"app-metrics report game_level_started {track_id:3, sound_off:0, total:1}",
                                   "product-analytics log game_level_started [track_id=\"3\", sound_off=\"0\", total=\"1\"]",
                                   "app-events log game_level_started sum=none {track_id:3, sound_off:0, total:1}",
                                   "attribution track " + Token("game_level_started") +
                                       " [track_id=\"3\", sound_off=\"0\", total=\"1\"]",
                                   "game-analytics progression start Level3",
                                   "product-analytics log level_start [level_name=\"Level3\"]",
                                   "app-metrics report level_start {level:3}", "app-metrics flush"};
                       }},
        // Won: full progress and whole seconds.
        LevelOperation{"Won",
                       [] { AnalyticsManager::LevelCompleted(3, 42.9f); },
                       []() -> std::vector<std::string> {
                           // The general event carries no time; the 42.9 seconds show up as
                           // time:42 in level_finish alone. Progress is not passed in by the
                           // caller and is reported as 100.
                           return {"app-metrics report game_level_completed {track_id:3, total:1}",
                                   "product-analytics log game_level_completed [track_id=\"3\", total=\"1\"]",
                                   "app-events log game_level_completed sum=none {track_id:3, total:1}",
                                   "attribution track " + Token("game_level_completed") + " [track_id=\"3\", total=\"1\"]",
                                   "game-analytics progression complete Level3",
                                   "product-analytics log level_end [level_name=\"Level3\", success=\"True\"]",
                                   "app-metrics report level_finish {level:3, result:\"win\", time:42, progress:100}",
                                   "app-metrics flush"};
                       }},
        // Lost: progress and seconds cut towards zero.
        LevelOperation{"Lost",
                       [] { AnalyticsManager::LevelFailed(3, 42.9f, 0.756f); },
                       []() -> std::vector<std::string> {
                           // The fraction 0.756 becomes 75.6 percent and is cut to 75, in the
                           // general event and in level_finish alike. The time is again in
                           // level_finish alone.
                           return {"app-metrics report game_level_failed {track_id:3, total:1, progress:75}",
                                   "product-analytics log game_level_failed [track_id=\"3\", total=\"1\", progress=\"75\"]",
                                   "app-events log game_level_failed sum=none {track_id:3, total:1, progress:75}",
                                   "attribution track " + Token("game_level_failed") +
                                       " [track_id=\"3\", total=\"1\", progress=\"75\"]",
                                   "game-analytics progression fail Level3",
                                   "product-analytics log level_end [level_name=\"Level3\", success=\"False\"]",
                                   "app-metrics report level_finish {level:3, result:\"lose\", time:42, progress:75}",
                                   "app-metrics flush"};
                       }}),
    [](const ::testing::TestParamInfo<LevelOperation>& param) { return std::string(param.param.name); });

// Seconds and progress as passed to LevelFailed, followed by the whole seconds and percent
// expected in the report.
struct Truncation {
    float seconds;
    float progress;
    int time;
    int percent;
};

void PrintTo(const Truncation& c, std::ostream* os) { *os << c.seconds << " s at " << c.progress; }

class TruncationTest : public AnalyticsManagerTest, public ::testing::WithParamInterface<Truncation> {};

TEST_P(TruncationTest, TimeAndProgressAreCutTowardZero) {
    const Truncation& c = GetParam();
    AnalyticsManager::LevelFailed(1, c.seconds, c.progress);
    // Index 1 is the level_finish report; index 0 is the general game_level_failed event, which
    // has no time.
    EXPECT_EQ(fakes.log->Of("app-metrics").at(1), "app-metrics report level_finish {level:1, result:\"lose\", time:" +
                                                      std::to_string(c.time) +
                                                      ", progress:" + std::to_string(c.percent) + "}");
}

INSTANTIATE_TEST_SUITE_P(Values, TruncationTest,
                         ::testing::Values(Truncation{42.9f, 0.756f, 42, 75}, Truncation{0.99f, 0.0f, 0, 0},
                                           Truncation{59.999f, 1.0f, 59, 100}, Truncation{1.0f, 0.999f, 1, 99},
                                           Truncation{std::nanf(""), std::nanf(""), 0, 0},
                                           Truncation{std::numeric_limits<float>::infinity(), 0.5f, 2147483647, 50}),
                         [](const auto& p) { return std::to_string(p.index) + "_time" + std::to_string(p.param.time) + "_progress" + std::to_string(p.param.percent); });

// The event name expected at the services, and the manager call that must send it for a given
// level number.
struct SecondPathCase {
    const char* event;
    void (*send)(int);
};

void PrintTo(const SecondPathCase& c, std::ostream* os) { *os << c.event; }

class SecondPathTest : public AnalyticsManagerTest, public ::testing::WithParamInterface<SecondPathCase> {};

TEST_P(SecondPathTest, LevelOpenedAndReplayedGoThroughTheDesignAndPredefinedPath) {
    const std::string event = GetParam().event;
    StartReady();
    GetParam().send(12);

    // This path differs from the general one: game-analytics gets a design event with value 0 and
    // comes first, app-metrics gets nothing, and the only parameter is the level's name.
    EXPECT_THAT(calls(), ElementsAre("game-analytics design Game:" + event + " 0",
                                     "product-analytics log " + event + " [LevelName=\"Level12\"]",
                                     "app-events log " + event + " sum=none {LevelName:\"Level12\"}",
                                     "attribution track " + Token(event) + " [LevelName=\"Level12\"]"));
}

TEST_P(SecondPathTest, BeforeTheCheckTheProductServiceOnlyGetsADebugLine) {
    const std::string event = GetParam().event;
    // Called without StartReady, so the dependency check has not even been asked for.
    GetParam().send(12);

    EXPECT_TRUE(fakes.log->Of("product-analytics").empty());
    // The three are game-analytics, app-events and attribution, which don't depend on the check.
    EXPECT_EQ(calls().size(), 3u);
    // Reads all log lines and not just failures: an event held back while the service isn't ready
    // is not treated as an error.
    EXPECT_THAT(LogCapture::Take(), ::testing::Contains("AnalyticsManager: Event '" + event +
                                                        "' not sent to the product-analytics service: it is not ready yet"));
}

// The event names differ from the method names: LevelOpened sends "LevelStart", and LevelReplayed
// sends "LevelReplay".
INSTANTIATE_TEST_SUITE_P(Events, SecondPathTest,
                         ::testing::Values(SecondPathCase{"LevelStart", AnalyticsManager::LevelOpened},
                                           SecondPathCase{"LevelReplay", AnalyticsManager::LevelReplayed}),
                         [](const auto& p) { return std::string(p.param.event); });

TEST_F(AnalyticsManagerTest, StartUpInitialisesAppEventsWithActivationAsItsCompletion) {
    // The fakes start with app events already initialised, so the first-time path has to be asked
    // for.
    fakes.SetAppEventsInitialized(false);
    AnalyticsManager::StartServices();
    EXPECT_THAT(calls(), ElementsAre("app-events init", "app-events activate", "game-analytics init", "product-analytics check"));
    EXPECT_FALSE(AnalyticsManager::analytics_ready.load());

    fakes.AnswerCheck(DependencyStatus::Available);
    // The debug log level is set once the check has passed, so it is also a sign that the service
    // was taken into use.
    EXPECT_EQ(calls().back(), "product-analytics log-level debug");
    EXPECT_TRUE(AnalyticsManager::analytics_ready.load());
}

TEST_F(AnalyticsManagerTest, StartUpOnlyActivatesAnAppEventsServiceAlreadyInitialised) {
    // Keeps the fake's default of app events already initialised, so no "app-events init" is
    // expected.
    AnalyticsManager::StartServices();
    EXPECT_THAT(calls(), ElementsAre("app-events activate", "game-analytics init", "product-analytics check"));
}

TEST_F(AnalyticsManagerTest, AFailedDependencyCheckIsToldOnTheDebugConsoleAndLeavesTheServiceUnused) {
    std::vector<std::string> console;
    // The old output is kept and put back before the expectations, because the lambda writes to a
    // local vector and must not stay installed after the test.
    const auto previous = DebugConsole::SetOutput([&](std::string_view line) { console.emplace_back(line); });
    AnalyticsManager::StartServices();
    fakes.AnswerCheck(DependencyStatus::Outdated);
    DebugConsole::SetOutput(previous);

    EXPECT_THAT(console, ElementsAre("Can't use the product-analytics service: its dependency check ended with status "
                                     "'outdated'"));
    EXPECT_FALSE(AnalyticsManager::analytics_ready.load());
    // Nothing follows the check: the log level, set only on success, was not touched.
    EXPECT_EQ(calls().back(), "product-analytics check");
}

TEST_F(AnalyticsManagerTest, ACheckAnsweredAfterTheServicesWereReplacedIsIgnored) {
    AnalyticsManager::StartServices();
    // Takes the unanswered callback out of the fake, so it can be called after the services have
    // been swapped.
    auto stale = fakes.TakePendingCheck();
    ASSERT_TRUE(stale);
    FakeServices replacement;
    AnalyticsManager::InstallServices(replacement.services);
    // This answer is about the old services. Accepting it would mark the replacement as ready
    // although its own check never ran.
    stale(DependencyStatus::Available);
    EXPECT_FALSE(AnalyticsManager::analytics_ready.load());
}

TEST_F(AnalyticsManagerTest, TheComponentStartsTheServicesAndActivatesTheAppOnReturnToTheForeground) {
    engine::Engine engine;
    engine::GameObject::Create("Analytics").AddComponent<AnalyticsManager>();
    // One frame is enough for the component to start the services, with no direct call to
    // StartServices.
    engine.Step(1.0f / 60.0f);
    EXPECT_THAT(calls(), ElementsAre("app-events activate", "game-analytics init", "product-analytics check"));

    calls().clear();
    // Going to the background sends nothing; the activation belongs to the return.
    engine.SetApplicationPause(true);
    EXPECT_TRUE(calls().empty());
    engine.SetApplicationPause(false);
    EXPECT_THAT(calls(), ElementsAre("app-events activate"));
}

TEST_F(AnalyticsManagerTest, LevelNamesAndParameters) {
    // The number goes into the name unchanged, with no offset and no padding, so level 0 is
    // "Level0".
    EXPECT_EQ(AnalyticsManager::GetLevelName(12), "Level12");
    EXPECT_EQ(AnalyticsManager::GetLevelParams(0), Builder().WithParam("LevelName", "Level0").Build());
}

TEST_F(AnalyticsManagerTest, WithoutServicesEventsGoNowhere) {
    // Replaces the fakes that SetUp installed. The fixture's record still exists, so it would show
    // a call that reached them after all.
    AnalyticsManager::InstallServices({});
    EXPECT_FALSE(AnalyticsManager::HasServices());
    AnalyticsManager::LevelStarted(3, 1.0f);
    // LevelStarted and LevelOpened take different paths through the manager, so both have to cope
    // with having no services.
    AnalyticsManager::LevelOpened(3);
    EXPECT_TRUE(calls().empty());
    // Having no services is a normal state, not an error, so nothing is logged as a failure.
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

} // namespace
