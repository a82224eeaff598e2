/*
 * Drives the analytics services that write to local files and compares what they wrote, line by
 * line. Calls enter through AnalyticsManager, which passes an event on to the installed services,
 * or go straight to one service; a service appends JSON lines to its own journal. The order
 * matters: services are installed, then started, then given events, and the journals are flushed
 * before a test reads them back. A fixed clock gives the lines a known time, so whole lines can be
 * compared. The last test takes the other way in, where the component sets up the services itself.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsManager.h"
#include "analytics/AnalyticsTestSupport.h"
#include "analytics/AttributionEvents.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "platform/Paths.h"

namespace {

using namespace analyticstest;
using ::testing::ElementsAre;

// The start of an expected line: the opening brace and the time field with its comma. The raw
// strings added to it carry on the same object and close it, so T plus "call":"init"} is one
// complete JSON line.
const std::string T = std::string("{\"time\":\"") + FixedClock::TIME + "\",";

// AnalyticsManager keeps the installed services in static state, so TearDown replaces them with an
// empty set. GoogleTest destroys the fixture's members after TearDown, so the folder still exists
// at that point.
class ServiceJournalTest : public ::testing::Test {
protected:
    // Preferences in memory start empty for each test, so counts kept there by one test can't
    // change the numbers another expects.
    void SetUp() override { engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore()); }
    void TearDown() override { AnalyticsManager::InstallServices({}); }

    // The service's name is also its file name: a service called x is read from analytics/x.jsonl
    // under the test's folder.
    std::vector<std::string> Journal(std::string_view service) const {
        return ReadLines(folder.Path() / "analytics" / (std::string(service) + ".jsonl"));
    }
    // Makes the services without installing or starting them. Tests that use them directly
    // therefore meet them in their unstarted state.
    pa::AnalyticsServices Local(const pa::AnalyticsConfig& config = {}) const {
        return pa::MakeLocalServices(config, folder.Path(), pa::JournalOptions{std::chrono::hours(1)});
    }

    FixedClock clock;
    TestFolder folder;
};

// One pair of calls is checked against five journals, because the services differ in which events
// they get and in how parameters are written.
TEST_F(ServiceJournalTest, EachServiceKeepsWhatItReceivesInItsOwnVocabulary) {
    AnalyticsManager::InstallServices(Local());
    AnalyticsManager::StartServices();
    AnalyticsManager::SendEventNew("new_session");
    // The second argument, 0.05, comes out as sound_off 1, and with the empty preference store
    // total is 1. Starting a level sends game_level_started and, to some services, a level start
    // in their own form.
    AnalyticsManager::LevelStarted(3, 0.05f);
    AnalyticsManager::FlushJournals();

    // Numbers stay numbers here. Flushing the journals is itself a call on this service, which is
    // why the last line is flush_event_buffer.
    EXPECT_THAT(Journal(pa::APP_METRICS),
                ElementsAre(T + R"("call":"report_event","name":"new_session"})",
                            T + R"("call":"report_event","name":"game_level_started","params":{"track_id":3,"sound_off":1,"total":1}})",
                            T + R"("call":"report_event","name":"level_start","params":{"level":3}})",
                            T + R"("call":"flush_event_buffer"})"));
    // The dependency check has to come first, since it opens the service for logging. Parameters
    // are a list of name and value pairs with the values as text, and the level is named "Level3"
    // instead of numbered 3.
    EXPECT_THAT(Journal(pa::PRODUCT_ANALYTICS),
                ElementsAre(T + R"("call":"check_dependencies","status":"available"})",
                            T + R"("call":"set_log_level","level":"debug"})",
                            T + R"("call":"log_event","name":"new_session"})",
                            T + R"("call":"log_event","name":"game_level_started","params":[{"name":"track_id","value":"3"},)"
                                R"({"name":"sound_off","value":"1"},{"name":"total","value":"1"}]})",
                            T + R"("call":"log_event","name":"level_start","params":[{"name":"level_name","value":"Level3"}]})"));
    // An event without a sum is written with value_to_sum null, not with the field left out. This
    // service gets no level_start.
    EXPECT_THAT(Journal(pa::APP_EVENTS),
                ElementsAre(T + R"("call":"init"})", T + R"("call":"activate_app"})",
                            T + R"("call":"log_app_event","name":"new_session","value_to_sum":null})",
                            T + R"("call":"log_app_event","name":"game_level_started","value_to_sum":null,)"
                                R"("params":{"track_id":3,"sound_off":1,"total":1}})"));
    // The token of game_level_started is looked up with the same function the game uses, so the
    // test doesn't repeat the table. Partner parameters are text, and an event without any has an
    // empty object.
    EXPECT_THAT(Journal(pa::ATTRIBUTION),
                ElementsAre(T + R"("call":"track_event","token":"new_session","partner_params":{}})",
                            T + R"("call":"track_event","token":")" +
                                Analytics::AttributionEvents::FromEventName("game_level_started") +
                                R"(","partner_params":{"track_id":"3","sound_off":"1","total":"1"}})"));
    // Neither new_session nor game_level_started arrives here; a level start becomes a progression
    // event.
    EXPECT_THAT(Journal(pa::GAME_ANALYTICS),
                ElementsAre(T + R"("call":"initialize"})",
                            T + R"("call":"progression_event","status":"start","progression":"Level3"})"));
}

TEST_F(ServiceJournalTest, TheDesignEventOfTheSecondPath) {
    AnalyticsManager::InstallServices(Local());
    AnalyticsManager::StartServices();
    AnalyticsManager::LevelReplayed(7);
    AnalyticsManager::FlushJournals();
    // back() needs a journal that isn't empty; the initialize line written at the start sees to
    // that. The level, 7, isn't part of the event: the identifier is the same for every level and
    // the value is 0.
    EXPECT_EQ(Journal(pa::GAME_ANALYTICS).back(), T + R"("call":"design_event","event_id":"Game:LevelReplay","value":0})");
}

TEST_F(ServiceJournalTest, TextIsEscapedSoThatEveryEventStaysOnOneLine) {
    // The client is built on its own journal, without the manager, so the file holds this one
    // event and no start-up lines.
    auto journal = std::make_shared<pa::JournalWriter>("app_metrics", folder.Path() / "a.jsonl");
    pa::AppMetricsClient client(journal);
    pa::Dictionary params;
    params.Add("skin_name", std::string("Kat\"ana\\\n\t\x01 \xC3\xA9"));
    params.Add("connection", false);
    params.Add("placement", pa::Value());
    client.ReportEvent("odd\rname", &params);
    EXPECT_TRUE(journal->Flush());

    // In the raw strings \n is a backslash and a letter, as it stands in the file. The two UTF-8
    // bytes sit in an ordinary string between them, since a raw string would keep \xC3 as four
    // characters.
    EXPECT_THAT(ReadLines(folder.Path() / "a.jsonl"),
                ElementsAre(T + R"("call":"report_event","name":"odd\rname","params":{"skin_name":"Kat\"ana\\\n\t\u0001 )"
                                "\xC3\xA9"
                                R"(","connection":false,"placement":null}})"));
}

// Using a service too early is a logic_error, while an attribution event without a token is an
// invalid_argument.
TEST_F(ServiceJournalTest, ServicesRefuseUseBeforeTheyAreStarted) {
    const pa::AnalyticsServices services = Local();
    const pa::Dictionary none;
    EXPECT_THROW(services.productAnalytics->LogEvent("new_session"), std::logic_error);
    EXPECT_THROW(services.appEvents->ActivateApp(), std::logic_error);
    EXPECT_THROW(services.appEvents->LogAppEvent("new_session", std::nullopt, &none), std::logic_error);
    EXPECT_THROW(services.gameAnalytics->SendDesignEvent("Game:LevelStart", 0), std::logic_error);
    EXPECT_THROW(services.attribution->TrackEvent(pa::AttributionEvent("")), std::invalid_argument);
    services.FlushJournals();
    // The refusals must come before anything is written: after the flush, no journal may hold a
    // line of a rejected call.
    for (auto service : {pa::APP_METRICS, pa::PRODUCT_ANALYTICS, pa::APP_EVENTS, pa::ATTRIBUTION, pa::GAME_ANALYTICS}) {
        EXPECT_TRUE(Journal(service).empty()) << service;
    }
}

TEST_F(ServiceJournalTest, AFailingDependencyCheckLeavesTheProductServiceClosed) {
    pa::AnalyticsConfig config;
    config.productAnalyticsDependencies = pa::DependencyStatus::Missing;
    const pa::AnalyticsServices services = Local(config);
    // Starts without a value, so a callback that never ran can't be mistaken for an answer. It is
    // compared right after the call, which means the check has to answer before it returns.
    std::optional<pa::DependencyStatus> answer;
    services.productAnalytics->CheckDependencies([&](pa::DependencyStatus status) { answer = status; });

    EXPECT_EQ(answer, pa::DependencyStatus::Missing);
    EXPECT_THROW(services.productAnalytics->LogEvent("new_session"), std::logic_error);
    services.FlushJournals();
    // The check is recorded even though it failed; the event refused after it is not.
    EXPECT_THAT(Journal(pa::PRODUCT_ANALYTICS), ElementsAre(T + R"("call":"check_dependencies","status":"missing"})"));
}

TEST_F(ServiceJournalTest, TheConfigurationComesFromTheSettings) {
    // Every key has a different value, so two settings read into each other's fields would show.
    const auto settings = platform::Settings::Parse("analytics.app_metrics.api_key = am\n"
                                                    "analytics.product_analytics.app_id = pid\n"
                                                    "analytics.product_analytics.api_key = pkey\n"
                                                    "analytics.app_events.app_id = eid\n"
                                                    "analytics.app_events.client_token = etoken\n"
                                                    "analytics.attribution.app_token = atoken\n"
                                                    "analytics.game_analytics.game_key = gkey\n"
                                                    "analytics.game_analytics.secret_key = gsecret\n",
                                                    "test.ini");
    const auto config = pa::AnalyticsConfig::FromSettings(settings);
    EXPECT_EQ(config.appMetricsApiKey, "am");
    EXPECT_EQ(config.productAnalyticsAppId, "pid");
    EXPECT_EQ(config.productAnalyticsApiKey, "pkey");
    EXPECT_EQ(config.appEventsAppId, "eid");
    EXPECT_EQ(config.appEventsClientToken, "etoken");
    EXPECT_EQ(config.attributionAppToken, "atoken");
    EXPECT_EQ(config.gameAnalyticsGameKey, "gkey");
    EXPECT_EQ(config.gameAnalyticsSecretKey, "gsecret");
    // The text sets neither of these two, so they show the defaults: dependencies available and no
    // collector.
    EXPECT_EQ(config.productAnalyticsDependencies, pa::DependencyStatus::Available);
    EXPECT_FALSE(config.collectorEnabled);
}

TEST_F(ServiceJournalTest, TheComponentStartsLocalServicesInTheDataFolderWhenNoneAreInstalled) {
    AnalyticsManager::InstallServices({});
    // The component picks its own folder, so the data folder is pointed at the one Journal reads
    // from.
    platform::Paths::SetDataFolder(folder.Path().string());
    {
        engine::Engine engine;
        engine::GameObject::Create("Analytics").AddComponent<AnalyticsManager>();
        // One frame is enough for the component to start and to mark analytics as ready.
        engine.Step(1.0f / 60.0f);
        EXPECT_TRUE(AnalyticsManager::analytics_ready.load());
        AnalyticsManager::SendEventNew("new_session");
        // Nothing flushes the journals by hand here. The event has to be on disk once the engine
        // has quit and left its scope.
        engine.Quit();
    }
    // The data folder is static state and would otherwise carry over into later tests.
    platform::Paths::SetDataFolder("");

    // There is no flush_event_buffer line, unlike after FlushJournals: the end of the run writes
    // the journal without that call.
    EXPECT_EQ(Journal(pa::APP_METRICS), (std::vector<std::string>{T + R"("call":"report_event","name":"new_session"})"}));
    EXPECT_EQ(Journal(pa::GAME_ANALYTICS), (std::vector<std::string>{T + R"("call":"initialize"})"}));
}

} // namespace
