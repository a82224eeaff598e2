/*
 * Copies template objects with Instantiate and checks what the copy carries over, where its
 * references point and when its components wake. Component fields come across with their values,
 * and RemapReferences then lets a component turn references to template parts into references to
 * the copied parts. Waking waits until the whole copy exists and is active.
 */
#include "EngineFixture.h"

using namespace engine;
using enginetest::EngineTest;
using enginetest::Recorder;
using ::testing::ElementsAre;

namespace {

// A card template: the card points at its own label and at a shared list outside the template.
class Label : public Cloneable<Label> {
public:
    std::string text = "Level";
};

class Card : public Cloneable<Card> {
public:
    Ref<Label> title;
    Ref<GameObject> list;
    int levelId = 0;
    // Every Ref that may point into the template has to be passed to map, or the copy would keep
    // pointing at the template's own part. A target that was not copied is left as it is, so
    // passing list does no harm.
    void RemapReferences(const CloneMap& map) override {
        map(title);
        map(list);
    }
};

class TemplateTest : public EngineTest {};

TEST_F(TemplateTest, CopyKeepsHierarchySettingsAndRepointsInnerReferences) {
    auto& list = GameObject::Create("List");
    auto& cardTemplate = GameObject::Create("LevelItem");
    cardTemplate.SetTag("Card");
    auto& titleObject = GameObject::Create("Title", &cardTemplate.transform());
    titleObject.transform().SetLocalPosition({0, 40, 0});
    auto& title = titleObject.AddComponent<Label>();
    title.text = "Preset";
    auto& card = cardTemplate.AddComponent<Card>();
    card.title = &title;
    card.list = &list;
    card.levelId = 4;

    // The list is both the copy's new parent and the target of its outer reference, but it is not
    // part of what is copied.
    GameObject& copy = Instantiate(cardTemplate, &list.transform());
    EXPECT_EQ(copy.name(), "LevelItem");
    EXPECT_EQ(copy.tag(), "Card");
    EXPECT_EQ(copy.transform().parent(), &list.transform());
    ASSERT_EQ(copy.transform().childCount(), 1);
    GameObject& copiedTitle = copy.transform().GetChild(0)->gameObject();
    EXPECT_EQ(copiedTitle.transform().localPosition(), glm::vec3(0, 40, 0));

    Card* copiedCard = copy.GetComponent<Card>();
    ASSERT_NE(copiedCard, nullptr);
    EXPECT_EQ(copiedCard->levelId, 4);
    EXPECT_EQ(copiedCard->title.Get(), copiedTitle.GetComponent<Label>()) << "inner reference points into the copy";
    EXPECT_EQ(copiedCard->title->text, "Preset");
    EXPECT_EQ(copiedCard->list.Get(), &list) << "outer reference is kept";
}

TEST_F(TemplateTest, InactiveTemplateGivesInactiveCopiesThatWakeWhenShown) {
    auto& pooled = GameObject::Create("Cube");
    // Deactivated before the Recorder is added, so the template itself never wakes and the entries
    // checked below come from the copy alone.
    pooled.SetActive(false);
    pooled.AddComponent<Recorder>(&log, "cube").logFrames = false;
    GameObject& copy = Instantiate(pooled);
    EXPECT_FALSE(copy.activeSelf());
    EXPECT_TRUE(TakeLog().empty());
    copy.SetActive(true);
    EXPECT_THAT(TakeLog(), ElementsAre("cube.Awake", "cube.OnEnable"));
}

TEST_F(TemplateTest, CopiedComponentsWakeAfterTheWholeCopyExists) {
    class Probe : public Cloneable<Probe> {
    public:
        std::vector<std::string>* out = nullptr;
        void Awake() override {
            out->push_back(transform().childCount() == 1 ? "child present" : "child missing");
        }
    };
    auto& root = GameObject::Create("root");
    // Held inactive while it is put together, because Awake uses both the child and the out
    // pointer, which is null until it is assigned.
    root.SetActive(false);
    GameObject::Create("child", &root.transform());
    std::vector<std::string> out;
    root.AddComponent<Probe>().out = &out;
    root.SetActive(true);
    // Drops the entry made when the template itself woke. The copy carries the same out pointer
    // and so writes to this vector too.
    out.clear();
    Instantiate(root);
    EXPECT_THAT(out, ElementsAre("child present"));
}

} // namespace
