/*
 * Checks the scripts that stand in for a player: how their text is parsed, which files are
 * accepted, and what the lines do to a running engine. A line has a frame number, an action and
 * its arguments. The running tests build a small screen and repeat one cycle per frame: the
 * script's input goes in, the engine steps, then the script does what needs the finished frame,
 * such as dumps and shots. Input, screen size and device volume are static state, so the tests set
 * or reset what they rely on.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "common/LogCapture.h"
#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "platform/audio/SystemVolume.h"

namespace {
namespace fs = std::filesystem;
using app::InputScript;
using engine::ui::RectTransform;

// The name walk.txt appears in error messages, which lets tests compare them in full without a
// file on disk.
bool Parse(InputScript& script, const std::string& text, std::string& error) {
    std::istringstream in(text);
    return script.Parse(in, "walk.txt", error);
}

TEST(InputScriptParse, ReadsEveryKindOfLineAndSkipsCommentsAndBlanks) {
    InputScript script;
    std::string error;
    // The text mixes in what must not become a line: comments, one of them indented, an empty line
    // and Windows line ends.
    ASSERT_TRUE(Parse(script,
                      "# a walk\n"
                      "1 down 0.25 0.5\n\n"
                      "  # indented note\r\n"
                      "2 move 0.3 0.5\r\n"
                      "3 up 0.3 0.5\n"
                      "4 tap   TOUCH TO START  \n"
                      "5 drag Level List 0 -0.25\n"
                      "6 focus lost\n6 focus gained\n7 pause\n7 resume\n"
                      "8 dump out/ui 8.json\n8 shot out/frame.png\n9 volume 0.25\n",
                      error))
        << error;
    std::vector<InputScript::Line> lines;
    // Lines come out with their frame numbers, and two on the same frame keep the order of the
    // text: focus lost stays ahead of focus gained on frame 6.
    for (const auto& [frame, line] : script.lines()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].kind, InputScript::Kind::Down);
    // Exact comparison works because 0.25 and 0.5 have exact binary forms.
    EXPECT_EQ(lines[0].at, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(lines[2].kind, InputScript::Kind::Up);
    // Blanks around the name are dropped, those inside it stay.
    EXPECT_EQ(lines[3].name, "TOUCH TO START");
    EXPECT_EQ(lines[4].kind, InputScript::Kind::Drag);
    // A name may hold spaces, so a drag is read from its end: the last two words are the movement
    // and what is left before them is the name.
    EXPECT_EQ(lines[4].name, "Level List");
    EXPECT_EQ(lines[4].at, glm::vec2(0.0f, -0.25f));
    EXPECT_EQ(lines[5].kind, InputScript::Kind::FocusLost);
    EXPECT_EQ(lines[6].kind, InputScript::Kind::FocusGained);
    EXPECT_EQ(lines[7].kind, InputScript::Kind::Pause);
    EXPECT_EQ(lines[8].kind, InputScript::Kind::Resume);
    EXPECT_EQ(lines[9].name, "out/ui 8.json");
    EXPECT_EQ(lines[10].kind, InputScript::Kind::Shot);
    EXPECT_EQ(lines[11].kind, InputScript::Kind::Volume);
    EXPECT_EQ(lines[11].volume, 0.25f);
}

// What --input names is read whole before the first frame, so it must be a file that ends.
TEST(InputScriptLoad, OnlyARegularFileOfAtMostTheLimitIsRead) {
    const TestFolder folder;
    const fs::path pipe = folder / "pipe";
    // Opening a pipe to read waits until someone opens it to write, and nobody does here. Load
    // must notice the file's kind without waiting on it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path large = folder / "large.txt";
    testfiles::WriteFile(large, "1 down 0.5 0.5\n");
    // One byte over the limit. The file begins with a valid line, so its size is what gets it
    // refused.
    fs::resize_file(large, InputScript::kMaxBytes + 1);
    const fs::path fits = folder / "fits.txt";
    std::string longest = "1 down 0.5 0.5\n#";
    // With the newline added below, the file is exactly kMaxBytes long. Everything after its first
    // line is one comment, so it loads as a single line.
    longest.resize(InputScript::kMaxBytes - 1, '#');
    testfiles::WriteFile(fits, longest + "\n");
    const struct {
        fs::path path;
        const char* why; // empty: loads
    } cases[] = {
        {pipe, "not a regular file"},
        {"/dev/null", "not a regular file"}, // as /dev/zero is, without filling the memory if it were read
        {folder.Path(), "not a regular file"},
        {large, "larger than 16777216 bytes"},
        {folder / "missing.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        InputScript script;
        // A pipe that is waited on holds the test: a writer that opens it lets a hung Load go.
        auto load = std::async(std::launch::async, [&] {
            ::testing::internal::CaptureStderr();
            // Load returns a bool and prints its reason, so standard error is caught around the
            // call to check the wording.
            const bool loaded = script.Load(c.path.string());
            return std::make_pair(loaded, ::testing::internal::GetCapturedStderr());
        });
        if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready && c.path == pipe) {
            // A Load stuck in opening the pipe counts as its reader, so this open succeeds, and
            // closing it gives Load an end of file. O_NONBLOCK matters if Load has just left: the
            // open then fails at once instead of waiting for a reader.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "Load waited on a pipe";
        }
        // get() waits for Load to finish, which is why a stuck one has to be let go first.
        const auto [loaded, printed] = load.get();
        EXPECT_FALSE(loaded) << c.path;
        EXPECT_NE(printed.find("plexa: Can't read input file '" + c.path.string() + "': " + c.why), std::string::npos)
            << printed;
    }
    InputScript script;
    EXPECT_TRUE(script.Load(fits.string()));
    EXPECT_EQ(script.lines().size(), 1u);
}

TEST(InputScriptParse, ABadLineIsRefusedWithItsNumber) {
    // The list covers a missing frame, unknown or missing words, blank names, extra arguments and
    // numbers out of range. "1 drag 0.1 0.2" fails because the two numbers leave no name, and "1
    // volume 1.5" because a volume runs from 0 to 1.
    const char* bad[] = {
        "down 0.5 0.5",
        "1 down 0.5",
        "1 hover 0.5 0.5",
        "1 tap",
        "1 tap   ",
        "1 drag List 0.1",
        "1 drag 0.1 0.2",
        "1 drag List x 0.2",
        "1 focus",
        "1 focus away",
        "1 pause now",
        "1 dump",
        "1 shot  ",
        "x tap Play",
        "1 volume",
        "1 volume loud",
        "1 volume 1.5",
        "1 volume -0.1",
        "1 volume 0.5 0.6",
    };
    for (const char* line : bad) {
        InputScript script;
        std::string error;
        // The bad line is the third, after a good line and a comment, so the number in the message
        // has to count comments as well.
        EXPECT_FALSE(Parse(script, std::string("1 down 0.5 0.5\n# fine so far\n") + line + "\n2 up 0.5 0.5\n", error))
            << line;
        // The message quotes the line without its trailing blanks: "1 tap   " is cut after
        // position 4 and reads "1 tap".
        EXPECT_EQ(error, "Can't read line 3 of 'walk.txt': " + std::string(line).substr(0, std::string(line).find_last_not_of(' ') + 1))
            << line;
        // Parsing is all or nothing: the good first line isn't kept either.
        EXPECT_TRUE(script.lines().empty()) << line;
    }
}

// Hears what the application is told.
class AppEvents : public engine::Component {
public:
    void OnApplicationFocus(bool focus) override { heard.push_back(focus ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
    std::vector<std::string> heard;
};

// Writes how many Updates it has seen on a label.
class UpdateCounter : public engine::Component {
public:
    // Counts before it writes, so the first Update shows "update 1". The label must be set before
    // the engine steps.
    void Update() override { label->text = "update " + std::to_string(++updates); }
    engine::ui::Text* label = nullptr;
    int updates = 0;
};

// A screen with a PLAY button and a list of levels (a 600 x 1000 view over 2500 of cards).
class InputScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Input::Reset();
        // Positions in scripts are fractions of the screen, so this size fixes the pixel numbers
        // below: 0.2 of the height is 384.
        engine::Screen::SetSize(1080, 1920);
        auto& canvasObject = engine.CreateObject("Canvas");
        canvasObject.AddComponent<RectTransform>();
        canvas = &canvasObject.AddComponent<engine::ui::Canvas>();

        auto& playRect = RectTransform::Create("PlayButton", canvas->transform());
        playRect.Pin({0.5f, 0.2f}, {300, 120});
        playRect.gameObject().AddComponent<engine::ui::Image>();
        play = &playRect.gameObject().AddComponent<engine::ui::Button>();
        // Stores the frame that Play is on, so a test can tell when a click came and not just that
        // it came.
        play->onClick.Subscribe([this] { clicks.push_back(frame); });
        auto& label = RectTransform::Create("Label", playRect.transform());
        label.Stretch();
        // Gives the button two names to be tapped by, its text PLAY and its object's name
        // PlayButton.
        label.gameObject().AddComponent<engine::ui::Text>().text = "PLAY";

        auto& view = RectTransform::Create("Levels", canvas->transform());
        view.Pin({0.5f, 0.6f}, {600, 1000});
        view.gameObject().AddComponent<engine::ui::Image>();
        list = &view.gameObject().AddComponent<engine::ui::ScrollRect>();
        auto& viewport = RectTransform::Create("Viewport", view.transform());
        viewport.Stretch();
        viewport.gameObject().AddComponent<engine::ui::RectMask2D>();
        content = &RectTransform::Create("Content", viewport.transform());
        // Tied to the viewport's top edge with the pivot at its top, so the content hangs down
        // from there. Scrolling further into the list raises its yMax.
        content->SetAnchors({0, 1}, {1, 1});
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 2500};
        list->content = content;
        list->viewport = &viewport;
        list->horizontal = false;
        list->movementType = engine::ui::MovementType::Clamped;

        events = &engine.CreateObject("App").AddComponent<AppEvents>();
        // One frame before any script gives the screen its layout. The log is then emptied, so a
        // test sees just the messages of its own script.
        engine.Step(kFrame);
        LogCapture::Take();
    }
    void TearDown() override { engine::Input::Reset(); }

    // Frames `from` to `to`, as the runners step them.
    void Play(InputScript& script, long from, long to, const InputScript::Shoot& shoot = {}) {
        // The counter is the fixture's member, not a local, because the button's handler and the
        // tests read it during the frame. Run comes before Step so the frame sees the input;
        // AfterStep follows so a dump shows the result.
        for (frame = from; frame <= to; ++frame) {
            script.Run(frame, engine);
            engine.Step(kFrame);
            script.AfterStep(frame, shoot);
        }
    }
    InputScript Script(const std::string& text) {
        InputScript script;
        std::string error;
        // A fatal ASSERT can't be used in a function that returns a value, so a bad script is
        // reported and the test goes on.
        EXPECT_TRUE(Parse(script, text, error)) << error;
        return script;
    }
    static constexpr float kFrame = 1.0f / 60.0f;
    // The pointers below refer to objects that live in this engine and don't own them.
    engine::Engine engine;
    engine::ui::Canvas* canvas = nullptr;
    engine::ui::Button* play = nullptr;
    engine::ui::ScrollRect* list = nullptr;
    RectTransform* content = nullptr;
    AppEvents* events = nullptr;
    std::vector<long> clicks;
    long frame = 0;
};

TEST_F(InputScriptRun, ATapPressesOnItsFrameAndReleasesOnTheNextSoTheButtonClicks) {
    InputScript script = Script("3 tap PLAY\n6 tap PlayButton\n");
    Play(script, 1, 3);
    // After frame 3 the button is held but not clicked; the click belongs to the release on frame
    // 4.
    EXPECT_TRUE(play->isPressed());
    EXPECT_TRUE(clicks.empty());
    Play(script, 4, 4);
    EXPECT_EQ(clicks, std::vector<long>{4});
    // Pin uses the same fractions for the anchor and the pivot, so the button's own 0.2 height
    // lies at 0.2 of the screen: 384 plus 0.3 of 120 is 420. Across, half of 1080 is 540.
    EXPECT_EQ(glm::vec2(engine::Input::mousePosition()), glm::vec2(540, 420)); // the button's centre
    Play(script, 5, 6);
    EXPECT_TRUE(script.HasAnythingFrom(7)); // the last line is done, its release is still to come
    Play(script, 7, 8);
    EXPECT_EQ(clicks, (std::vector<long>{4, 7}));
    EXPECT_FALSE(script.HasAnythingFrom(8));
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

TEST_F(InputScriptRun, AControlThatCantBeTappedIsLoggedAndTheScriptGoesOn) {
    play->interactable = false;
    InputScript script = Script("2 tap PLAY\n3 tap Settings\n4 down 0.1 0.1\n");
    Play(script, 1, 5);
    EXPECT_TRUE(clicks.empty());
    // The two reasons differ: one control was found but is disabled, the other isn't on the
    // screen.
    EXPECT_EQ(LogCapture::TakeFailures(), (std::vector<std::string>{"InputScript: Can't tap 'PLAY': it is not interactable",
                                                                    "InputScript: Can't tap 'Settings': no such control showing"}));
    EXPECT_TRUE(engine::Input::GetMouseButton(0)); // the line after them still ran
}

TEST_F(InputScriptRun, ADragScrollsTheListAndItGlidesOnAfterTheRelease) {
    const float top = content->screenRect().yMax();
    // The list can scroll by 2500 - 1000 = 1500, far more than the 384 pixels of this drag, so the
    // clamp at its end doesn't cut the movement short.
    InputScript script = Script("2 drag Levels 0 0.2\n");
    Play(script, 1, 12); // the press, ten moves, the release
    const float released = content->screenRect().yMax();
    // 0.2 of 1920 is 384, so the content must have risen by more than 364.
    EXPECT_GT(released - top, 0.2f * 1920 - 20); // the drag threshold's worth may be lost
    EXPECT_GT(list->velocity().y, 0.0f);
    // The script has nothing left for these frames, so any further movement comes from the list's
    // own velocity.
    Play(script, 13, 20);
    EXPECT_GT(content->screenRect().yMax(), released + 10); // inertia
    EXPECT_FALSE(script.HasAnythingFrom(13));
}

TEST_F(InputScriptRun, FocusAndPauseLinesReachTheApplication) {
    InputScript script = Script("2 focus lost\n2 pause\n4 resume\n5 focus gained\n");
    // Losing focus and pausing share frame 2 and must arrive in the order written.
    Play(script, 1, 6);
    EXPECT_EQ(events->heard, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

TEST_F(InputScriptRun, AVolumeLineTurnsTheDeviceVolumeBeforeItsFrame) {
    platform::SystemVolume::Reset();
    std::vector<std::string> heard; // the volume, and the frame it was heard on
    platform::SystemVolume::Changed().Subscribe(
        [&](float volume) { heard.push_back(std::to_string(volume).substr(0, 4) + "@" + std::to_string(frame)); });
    InputScript script = Script("3 volume 0.25\n5 volume 0\n");
    Play(script, 1, 2);
    // The script starts on frame 3, so until then the volume is the 1 that Reset left.
    EXPECT_EQ(platform::SystemVolume::Current(), 1.0f);
    Play(script, 3, 5);
    EXPECT_EQ(platform::SystemVolume::Current(), 0.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"0.25@3", "0.00@5"}));
    platform::SystemVolume::Reset();
}

TEST_F(InputScriptRun, ADumpShowsWhatTheFrameDrewAndAShotGoesToTheWindowOrIsLogged) {
    const TestFolder work;
    const std::string dump = (work / "ui.json").string();
    const std::string shot = (work / "frame.png").string();
    // The last path lies in a folder that doesn't exist, so that dump has to fail without stopping
    // the run.
    InputScript script = Script("2 dump " + dump + "\n2 shot " + shot + "\n3 dump " + (work / "missing" / "ui.json").string() + "\n");
    // What the frame's Update changed shows in its dump.
    auto& counter = engine.CreateObject("Counter").AddComponent<UpdateCounter>();
    counter.label = play->GetComponentInChildren<engine::ui::Text>();
    std::vector<std::string> shots;
    Play(script, 1, 3, [&](const std::string& path) { shots.push_back(path); });
    // The script takes no picture itself: it hands the path to the callback, which just records it
    // here.
    EXPECT_EQ(shots, std::vector<std::string>{shot});
    const std::string json = testfiles::ReadFile(dump);
    EXPECT_NE(json.find(R"("path":"Canvas/Levels","name":"Levels")"), std::string::npos) << json;
    // The counter was added after the fixture's own frame, so frame 2 is its second Update.
    // "update 1" here would mean the dump was made before the step.
    EXPECT_NE(json.find(R"("name":"Label","text":"update 2")"), std::string::npos) << json;
    const auto failures = LogCapture::TakeFailures();
    ASSERT_EQ(failures.size(), 1u);
    // rfind from position 0 asks whether the message begins with this text; the path and reason
    // after it are left open.
    EXPECT_EQ(failures[0].rfind("InputScript: Can't write the UI of frame 3 to '", 0), 0u) << failures[0];

    // Without a window there is nothing to shoot.
    InputScript headless = Script("1 shot " + shot + "\n");
    // Play is called without a callback, which is how the script learns that there is no window.
    Play(headless, 1, 1);
    EXPECT_EQ(LogCapture::TakeFailures(),
              std::vector<std::string>{"InputScript: Can't take a screenshot '" + shot +
                                       "': a headless run draws nothing; run with --window"});
}

} // namespace
