/*
 * Checks how a menu's controls are looked up by name, shown text or path, and how the screen is
 * dumped as JSON. SetUp builds one menu for each UiLookupTest case, which queries it through
 * FindControl, IsShowing or Dump, often after altering it and running another frame. Expected
 * positions follow from the fixture's 1080 x 1920 screen, measured from its bottom-left corner.
 * The last test needs no screen and checks string escaping alone.
 */
#include <functional>
#include <string>

#include "engine/ui/UiLookup.h"
#include "ui/UiFixture.h"

namespace uitest {
namespace {

using engine::ui::FindControl;
using engine::ui::RectTransform;

// A menu: a PLAY button (its label a child) left of a SHOP button, and a 400 x 400 list view
// (masked) at the top with one card inside it and one scrolled out below it.
class UiLookupTest : public UiTest {
protected:
    // Runs before each test and is also called by hand to rebuild a destroyed menu, so it has to
    // reassign all four pointers. Offsets are from the parent's centre: PLAY at (-300, 0) is
    // centred on (540 - 300, 960) = (240, 960).
    void SetUp() override {
        canvas = &MakeCanvas("Menu");
        play = &MakeButton(*canvas, "PlayButton", {300, 120}, {-300, 0});
        auto& label = RectTransform::Create("Label", play->transform());
        label.Stretch();
        label.gameObject().AddComponent<engine::ui::Text>().text = "PLAY";
        shop = &MakeButton(*canvas, "ShopButton", {300, 120}, {300, 0});
        // The view covers y 1360 to 1760. ShownCard, at 1610 to 1710, lies inside it; HiddenCard,
        // at 1110 to 1210, lies wholly below, so the mask hides it although it is active.
        auto& view = Element(*canvas, "List", {400, 400}, {0, 600});
        view.gameObject().AddComponent<engine::ui::RectMask2D>();
        MakeButton(view, "ShownCard", {300, 100}, {0, 100});
        hidden = &MakeButton(view, "HiddenCard", {300, 100}, {0, -400});
        Step();
    }
    // Borrowed from objects the engine holds; they dangle once the canvas is destroyed, until
    // SetUp runs again.
    engine::ui::Canvas* canvas = nullptr;
    engine::ui::Button* play = nullptr;
    engine::ui::Button* shop = nullptr;
    engine::ui::Button* hidden = nullptr;
};

TEST_F(UiLookupTest, FindsAControlByItsNameOrTheTextItShowsAtItsCentre) {
    for (const char* name : {"PlayButton", "PLAY"}) {
        const auto found = FindControl(name);
        ASSERT_EQ(found.control, &play->gameObject()) << name;
        EXPECT_EQ(found.centre(), glm::vec2(240, 960)) << name;
    }
    // The label is no control, and a text matches whole or not at all.
    EXPECT_EQ(FindControl("Label").control, nullptr);
    EXPECT_EQ(FindControl("PLA").control, nullptr);
}

TEST_F(UiLookupTest, OfTwoMatchesTheOneDrawnOnTopWins) {
    // A later sibling draws over an earlier one...
    shop->gameObject().SetName("PlayButton");
    // The rename counts at once, with no frame in between. The two buttons don't overlap, so "on
    // top" means draw order, not what covers a given point.
    EXPECT_EQ(FindControl("PlayButton").control, &shop->gameObject());
    // ...and a canvas of a higher sorting order over both, though it came first in the hierarchy.
    auto& popup = MakeCanvas("Popup", 5);
    auto& ok = MakeButton(popup, "PlayButton", {200, 100});
    // Made last but sorted lowest: a lookup that simply took the newest match would return this
    // canvas's button instead of the one in the popup.
    auto& under = MakeCanvas("Under", -1);
    MakeButton(under, "PlayButton", {200, 100});
    Step();
    EXPECT_EQ(FindControl("PlayButton").control, &ok.gameObject());
}

TEST_F(UiLookupTest, ANameWithASlashNamesTheControlAndSomeOfItsAncestors) {
    // The same button on two cards: the card's name tells them apart.
    for (const char* card : {"Card_1", "Card_2"}) {
        // The character at index 5 is the card's digit, which puts Card_1 at -300 and Card_2 at
        // -500.
        auto& holder = Element(*canvas, card, {300, 120}, {0, card[5] == '1' ? -300.0f : -500.0f});
        MakeButton(holder, "Play", {200, 80});
    }
    Step();
    const auto second = FindControl("Card_2/Play");
    ASSERT_NE(second.control, nullptr);
    EXPECT_EQ(second.control->transform().parent()->gameObject().name(), "Card_2");
    EXPECT_EQ(FindControl("Menu/Card_1/Play").control->transform().parent()->gameObject().name(), "Card_1");
    // Ancestors further up may be skipped, but not reordered, and names match whole.
    EXPECT_NE(FindControl("Menu/Play").control, nullptr);
    EXPECT_EQ(FindControl("Card_1/Menu/Play").control, nullptr);
    EXPECT_EQ(FindControl("ard_2/Play").control, nullptr);
    // A counter reading "2/3" is found by what it reads.
    auto& counter = Element(*canvas, "Counter", {200, 80}, {0, -700});
    counter.gameObject().AddComponent<engine::ui::Text>().text = "2/3";
    Step();
    // The counter has a Text but no Button, so it is asked for with IsShowing, not as a control.
    EXPECT_TRUE(engine::ui::IsShowing("2/3"));
    EXPECT_FALSE(engine::ui::IsShowing("1/3"));
}

// One way to put a control out of reach: `spoil` alters the fresh menu, `name` is then looked up,
// and `reason` is the exact text the failed lookup must give. `what` only labels a failure.
struct Unreachable {
    const char* what;
    const char* name;
    std::function<void(UiLookupTest&, engine::ui::Button& play)> spoil;
    const char* reason;
};

TEST_F(UiLookupTest, AControlThatIsNotShowingOrCantBePressedIsNotFoundAndSaysWhy) {
    // The `auto&` parameters make each lambda a template, so the component calls on `b` need the
    // `template` keyword to parse. The masked case changes nothing, since HiddenCard is out of
    // view from the start.
    const Unreachable cases[] = {
        {"inactive", "PLAY", [](auto&, auto& b) { b.gameObject().SetActive(false); }, "no such control showing"},
        {"disabled", "PLAY", [](auto&, auto& b) { b.interactable = false; }, "it is not interactable"},
        {"faded out", "PLAY", [](auto&, auto& b) { b.gameObject().template AddComponent<engine::ui::CanvasGroup>().alpha = 0; },
         "no such control showing"},
        {"group forbids", "PLAY",
         [](auto&, auto& b) { b.gameObject().template AddComponent<engine::ui::CanvasGroup>().interactable = false; },
         "it is not interactable"},
        {"canvas off", "PLAY", [](auto&, auto& b) { b.transform().parent()->gameObject().template GetComponent<engine::ui::Canvas>()->SetEnabled(false); },
         "no such control showing"},
        {"masked out", "HiddenCard", [](auto&, auto&) {}, "no such control showing"},
    };
    for (const Unreachable& c : cases) {
        c.spoil(*this, *play);
        Step();
        const auto found = FindControl(c.name);
        EXPECT_EQ(found.control, nullptr) << c.what;
        EXPECT_EQ(found.reason, c.reason) << c.what;
        // Spoilt state must not leak into the next case, so the whole menu goes. The rebuild after
        // the last case also provides the intact menu for the ShownCard check below.
        engine.DestroyImmediate(canvas->gameObject());
        SetUp(); // a fresh menu for the next case
    }
    // Inside the mask, the card is found.
    EXPECT_NE(FindControl("ShownCard").control, nullptr);
}

TEST_F(UiLookupTest, TheDumpListsWhatShowsWithItsTextStateRectAndImage) {
    play->GetComponent<engine::ui::Image>()->sprite = engine::ui::MakeSprite("button_green");
    shop->interactable = false;
    auto& photo = Element(*canvas, "Photo", {100, 50}, {0, -600});
    // Any shared object will do as the texture here: the dump shows just the word "texture" for
    // it, while a sprite shows its own name.
    photo.gameObject().AddComponent<engine::ui::RawImage>().texture = std::make_shared<int>(1);
    Element(*canvas, "Gone", {10, 10}).gameObject().SetActive(false);
    Step();

    std::string json;
    engine::ui::Dump(json);
    // Looks for a fragment anywhere in the dump and doesn't stop the test, so one run reports
    // every missing fragment.
    const auto has = [&](const std::string& line) {
        EXPECT_NE(json.find(line), std::string::npos) << line << "\nnot in\n"
                                                      << json;
    };
    // A rect is left, bottom, width, height: 240 - 150 = 90 and 960 - 60 = 900. The label is
    // stretched over the button, so it has the same one.
    has(R"({"path":"Menu/PlayButton","name":"PlayButton","text":null,"active":true,"interactable":true,"rect":[90,900,300,120],"image":"button_green","visible":true})");
    has(R"({"path":"Menu/PlayButton/Label","name":"Label","text":"PLAY","active":true,"interactable":null,"rect":[90,900,300,120],"image":null,"visible":true})");
    has(R"("path":"Menu/ShopButton","name":"ShopButton","text":null,"active":true,"interactable":false,)");
    has(R"("path":"Menu/List/HiddenCard",)");
    // A masked-out card is still listed, but as not visible; the inactive "Gone" is left out
    // altogether.
    has(R"("rect":[390,1110,300,100],"image":null,"visible":false})");
    has(R"("path":"Menu/Photo","name":"Photo","text":null,"active":true,"interactable":null,"rect":[490,335,100,50],"image":"texture",)");
    EXPECT_EQ(json.find("Gone"), std::string::npos);
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");
}

TEST(UiLookupJson, StringsEscapeQuotesBackslashesAndControlCharactersAndKeepUtf8) {
    // The NUL is appended as a separate string because a literal would end at it. 0x1f is the last
    // control code that gets escaped; 0x7f passes through as a raw byte, like the UTF-8 text.
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\levels", R"("C:\\levels")"},
        {"two\nlines\ttab\r", R"("two\nlines\ttab\r")"},
        {std::string("bell\x07nul", 8) + std::string(1, '\0'), R"("bell\u0007nul\u0000")"},
        {"\x1f\x7f", "\"\\u001f\x7f\""},
        {"Éclair ★", "\"Éclair ★\""},
    };
    for (const auto& c : cases) {
        std::string out;
        engine::ui::AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json);
    }
}

} // namespace
} // namespace uitest
