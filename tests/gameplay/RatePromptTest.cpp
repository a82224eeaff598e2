/*
 * Calls ShowRate over made-up sessions and checks four outcomes: whether the rating prompt
 * appears, what the preferences then hold, which analytics event is sent, and what the log and
 * trace say. Before each test the fixture installs a memory preference store, a recording popup
 * and a client that keeps events as text, so results are read back from those. Most tests set a
 * session number, call ShowRate a few times and then answer the popup with Pick, which is what
 * brings the rate event. One further test uses the same event log for volume changes.
 */
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsManager.h"
#include "common/LogCapture.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "gameplay/GameManager.h"
#include "diagnostics/GameTrace.h"
#include "platform/device/Device.h"
#include "platform/rating/RatingPopup.h"

namespace {

namespace pa = platform::analytics;
using Choice = platform::RatingPopup::Choice;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The app-metrics service hears every event: "rate_us show_reason=new_player rate_result=0".
class EventLog final : public pa::IAppMetricsClient {
public:
    void ReportEvent(std::string_view name, const pa::Dictionary* parameters) override {
        std::string line(name);
        // Without parameters the line is the bare name. Otherwise entries are appended in
        // dictionary order, so tests can compare whole lines, and a value that has no text is
        // written as "null".
        if (parameters)
            for (const auto& entry : *parameters) line += " " + entry.name + "=" + pa::TextOf(entry.value).value_or("null");
        events.push_back(line);
    }
    void FlushEventBuffer() override {}
    std::vector<std::string> events;
};

class RatePromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh store for each test means that no count, session or shown total carries over
        // from the test before.
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        auto recording = std::make_unique<platform::RecordingRatingPopup>();
        // The raw pointer has to be taken before the move: afterwards the installed popup belongs
        // to RatingPopup and the local unique_ptr is empty.
        popup = recording.get();
        platform::RatingPopup::Install(std::move(recording));
        pa::AnalyticsServices services;
        services.appMetrics = analytics;
        AnalyticsManager::InstallServices(services);
        platform::Device::SetSessionCount(1);
        // Takes and drops what has been logged so far, so the log test compares just the lines of
        // its own call.
        LogCapture::Take();
    }
    // The popup, the services and the session number are reached through static calls, so they are
    // put back here to keep them out of the next test.
    void TearDown() override {
        platform::RatingPopup::Install(nullptr);
        AnalyticsManager::InstallServices({});
        platform::Device::Reset();
    }

    // `count` level ends that reach the results, in session `session`.
    void Ends(std::int64_t session, int count) {
        platform::Device::SetSessionCount(session);
        for (int i = 0; i < count; ++i) gm.ShowRate();
    }
    // The fallback of -100 lies outside the values the tests expect, so a key that was not written
    // cannot pass for a stored 0.
    static int Pref(std::string_view key) { return engine::PlayerPrefs::GetInt(key, -100); }
    // "shown count / last session / counter", as stored.
    static std::string Stored() {
        return std::to_string(Pref(Prefs::RATE_SHOWN_COUNT_I)) + "/" + std::to_string(Pref(Prefs::RATE_LAST_SESSION_I)) +
               "/" + std::to_string(Pref(Prefs::RATE_COUNTER_I));
    }
    // rfind with start position 0 matches only at the beginning of the text, which makes it a
    // prefix test. Events keep the order in which they were reported.
    std::vector<std::string> RateEvents() const {
        std::vector<std::string> rate;
        for (const auto& event : analytics->events)
            if (event.rfind("rate_us", 0) == 0) rate.push_back(event);
        return rate;
    }

    GameManager gm;
    platform::RecordingRatingPopup* popup = nullptr;
    std::shared_ptr<EventLog> analytics = std::make_shared<EventLog>();
};

TEST_F(RatePromptTest, ANewPlayersFirstFourEndsOnlyCountAndTheFifthShowsThePrompt) {
    // Session 7 differs from the shown count of 1, so "1/7/0" would expose two values stored under
    // each other's keys.
    platform::Device::SetSessionCount(7);
    for (int end = 1; end <= 4; ++end) {
        gm.ShowRate();
        EXPECT_EQ(popup->shows(), 0) << "end " << end;
        EXPECT_EQ(Pref(Prefs::RATE_COUNTER_I), end);
        EXPECT_FALSE(engine::PlayerPrefs::Store().HasPendingChanges()) << "each count is saved, end " << end;
    }

    gm.ShowRate();
    EXPECT_EQ(popup->shows(), 1);
    EXPECT_TRUE(popup->Showing());
    // The fifth end does not leave a 5 behind: showing the prompt puts the counter back to 0 and
    // stores the session.
    EXPECT_EQ(Stored(), "1/7/0");
    EXPECT_FALSE(engine::PlayerPrefs::Store().HasPendingChanges());
    EXPECT_TRUE(popup->HasAction(Choice::RateNow) && popup->HasAction(Choice::Later) && popup->HasAction(Choice::NeverRemind));
    EXPECT_THAT(RateEvents(), IsEmpty()) << "nothing is reported until the player picks";
}

TEST_F(RatePromptTest, EndsInThePromptsSessionChangeNothingAndTheNextPromptComesAtTheFifthEndOfALaterSession) {
    Ends(1, 5);
    ASSERT_EQ(popup->shows(), 1);
    ASSERT_TRUE(popup->Pick(Choice::Later));

    // Nine more ends would be enough for another prompt if they counted, yet the counter stays at
    // 0 because the session is still the prompt's own.
    Ends(1, 9);
    EXPECT_EQ(popup->shows(), 1);
    EXPECT_EQ(Stored(), "1/1/0");

    // The new session counts from 0, so four ends store 4 and leave the last session at 1. The
    // fifth then shows prompt two and stores "2/2/0".
    Ends(2, 4);
    EXPECT_EQ(popup->shows(), 1);
    EXPECT_EQ(Stored(), "1/1/4");
    EXPECT_FALSE(popup->HasAction(Choice::RateNow) || popup->HasAction(Choice::Later) || popup->HasAction(Choice::NeverRemind))
        << "a counted end takes the last prompt's actions off the popup";
    Ends(2, 1);
    EXPECT_EQ(popup->shows(), 2);
    EXPECT_EQ(Stored(), "2/2/0");
}

TEST_F(RatePromptTest, AfterTheThirdPromptNothingIsShownAgain) {
    for (std::int64_t session = 1; session <= 3; ++session) {
        Ends(session, 5);
        ASSERT_TRUE(popup->Pick(Choice::Later));
    }
    ASSERT_EQ(popup->shows(), 3);
    ASSERT_EQ(Stored(), "3/3/0");

    // Ten ends a session is twice what brought each earlier prompt. The stored session staying at
    // 3 shows that these calls write nothing.
    for (std::int64_t session = 4; session <= 6; ++session) Ends(session, 10);
    EXPECT_EQ(popup->shows(), 3);
    EXPECT_EQ(Stored(), "3/3/0") << "not even counted";
}

TEST_F(RatePromptTest, EachChoiceSendsOneRateEventWithItsResult) {
    const struct {
        Choice choice;
        const char* event;
    } cases[] = {
        {Choice::RateNow, "rate_us show_reason=new_player rate_result=5"},
        {Choice::Later, "rate_us show_reason=new_player rate_result=0"},
        {Choice::NeverRemind, "rate_us show_reason=new_player rate_result=1"},
    };
    std::int64_t session = 1;
    for (const auto& c : cases) {
        // Wiping the preferences makes each choice answer a first prompt, and clearing the events
        // leaves one line to match for the current choice.
        engine::PlayerPrefs::DeleteAll();
        analytics->events.clear();
        Ends(session++, 5);
        ASSERT_TRUE(popup->Pick(c.choice));
        EXPECT_THAT(RateEvents(), ElementsAre(c.event));
    }
}

// The log and the trace tell, call by call, why the prompt did or did not come.
TEST_F(RatePromptTest, EveryCallLogsItsStepsAndTracesOneLine) {
    const TestFolder folder;
    const std::filesystem::path file = folder / "rate-trace.jsonl";
    ASSERT_TRUE(GameTrace::Open(file.string()));

    // Nothing is stored yet, so the rated session is logged as -1. The counter is logged before it
    // is raised, hence 0 for the first end.
    Ends(3, 1);
    std::vector<std::string> rateLines;
    for (auto& line : LogCapture::Take())
        if (line.rfind("GameManagerRate: ", 0) == 0) rateLines.push_back(line);
    EXPECT_THAT(rateLines, ElementsAre("GameManagerRate: Try to shown rate dlg",
                                       "GameManagerRate: Current session: 3, rated session: -1",
                                       "GameManagerRate: Current rate counter: 0", "GameManagerRate: Attemp 0, skip now"));

    // With the end above this makes five, so the trace gets four "counting" lines in all and then
    // "shown". The sixth call, still in session 3, gives "same_session".
    Ends(3, 4);
    Ends(3, 1);
    // Raises the shown count from 1 to 3 directly instead of playing two more prompts. The session
    // moves on to 4 as well, so that "too_many" is the reason reported and not "same_session".
    engine::PlayerPrefs::SetInt(Prefs::RATE_SHOWN_COUNT_I, 3);
    Ends(4, 1);
    // The trace is closed before it is read, so that all seven lines are in the file.
    GameTrace::Close();

    std::vector<std::string> events;
    // Frame and time vary between runs, so the capture starts at "event". Lines of other events do
    // not match and are passed over.
    const std::regex stamp(R"re(^\{"frame":-?[0-9]+,"t":[-0-9.]+,("event":"rate_prompt".*)\}$)re");
    for (const std::string& line : testfiles::ReadLines(file))
        if (std::smatch m; std::regex_match(line, m, stamp)) events.push_back(m[1]);
    const std::string counting = R"("event":"rate_prompt","state":"skipped","reason":"counting")";
    EXPECT_THAT(events, ElementsAre(counting, counting, counting, counting, R"("event":"rate_prompt","state":"shown")",
                                    R"("event":"rate_prompt","state":"skipped","reason":"same_session")",
                                    R"("event":"rate_prompt","state":"skipped","reason":"too_many")"));
}

} // namespace

namespace {

// The device's volume moving during a level is reported once per real move, with its direction.
TEST_F(RatePromptTest, AVolumeChangeInALevelIsReportedWithItsDirection) {
    gm.currentLevelId = 4;
    gm._currentVolume = 0.5f;
    // From 0.5 to 0.8 is a rise and gives direction=1, the repeated 0.8 gives no event, and 0.8 to
    // 0.3 is a fall and gives direction=0.
    for (const float volume : {0.8f, 0.8f, 0.3f}) gm.VolumeChanged(volume);
    std::vector<std::string> changes;
    for (const auto& event : analytics->events)
        if (event.rfind("app_sound_level_changed", 0) == 0) changes.push_back(event);
    EXPECT_THAT(changes, ElementsAre("app_sound_level_changed track_id=4 direction=1",
                                     "app_sound_level_changed track_id=4 direction=0"));
    EXPECT_FLOAT_EQ(gm._currentVolume, 0.3f);
}

} // namespace
