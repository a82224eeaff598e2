/*
 * Builds small object trees as templates, instantiates them and compares the copies with their
 * sources. A component class names its references in References(); in a copy, those that pointed
 * inside the template must point at the matching object of the copy, while those to the outside
 * stay as they were. The remaining fields come from the class's copy constructor. The last tests
 * check when copies wake: not while inactive, and not before their children exist.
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
    // Differs from the "Preset" set in the test below, so a label that was created afresh instead
    // of copied would show up.
    std::string text = "Level";
};

class Card : public Cloneable<Card> {
public:
    Ref<Label> title;
    Ref<GameObject> list;
    int levelId = 0;
    // Pointers to members, which let the copying code reach the references of any instance. The
    // plain levelId needs no entry, as the copy constructor carries it over.
    static auto References() { return std::tuple(&Card::title, &Card::list); }
};

// A level row with every kind of reference, and a download ticket that belongs to one row only:
// its copy constructor leaves the references to the list.
class Row : public Cloneable<Row> {
public:
    Ref<Label> title;
    Ref<GameObject> badge;
    Ref<Transform> spinner;
    // The references inside a container must be repointed one by one, in the same order.
    std::vector<Ref<Label>> stars;
    Ref<GameObject> list;
    int ticket = 0;
    static auto References() { return std::tuple(&Row::title, &Row::badge, &Row::spinner, &Row::stars, &Row::list); }

    // Declaring the copy constructor removes the implicit default one, which is needed to add a
    // Row to an object.
    Row() = default;
    // Passes on just the base, so the other members get their default values: ticket becomes 0 and
    // the references start out empty. The listed references must then be filled in from the source
    // through References().
    Row(const Row& other) : Cloneable(other) {}
};

// A row whose class forgot its badge from its list.
class ForgetfulRow : public Cloneable<ForgetfulRow> {
public:
    Ref<Label> title;
    // The implicit copy constructor copies this reference as it is, and without an entry in the
    // list nothing moves it to the copy's own badge.
    Ref<GameObject> badge;
    static auto References() { return std::tuple(&ForgetfulRow::title); }
};

class TemplateTest : public EngineTest {};

TEST_F(TemplateTest, CopyKeepsHierarchySettingsAndRepointsInnerReferences) {
    // Created outside the template's tree, so card.list is the outer reference that must not
    // change.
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

    GameObject& copy = Instantiate(cardTemplate, &list.transform());
    EXPECT_EQ(copy.name(), "LevelItem");
    EXPECT_EQ(copy.tag(), "Card");
    EXPECT_EQ(copy.transform().parent(), &list.transform());
    ASSERT_EQ(copy.transform().childCount(), 1);
    // Found by walking the copy's own tree, independently of the card's reference that is compared
    // with it below.
    GameObject& copiedTitle = copy.transform().GetChild(0)->gameObject();
    EXPECT_EQ(copiedTitle.transform().localPosition(), glm::vec3(0, 40, 0));

    Card* copiedCard = copy.GetComponent<Card>();
    ASSERT_NE(copiedCard, nullptr);
    EXPECT_EQ(copiedCard->levelId, 4);
    EXPECT_EQ(copiedCard->title.Get(), copiedTitle.GetComponent<Label>()) << "inner reference points into the copy";
    EXPECT_EQ(copiedCard->title->text, "Preset");
    EXPECT_EQ(copiedCard->list.Get(), &list) << "outer reference is kept";
}

// Every listed reference of a copy points inside that copy, whatever it was copied from: the
// template, or a copy of it (a list's card copied again) whose references already moved once.
TEST_F(TemplateTest, ListedReferencesFollowEachCopyAndCopiesOfCopies) {
    auto& list = GameObject::Create("List");
    auto& rowTemplate = GameObject::Create("Row");
    auto& titleObject = GameObject::Create("Title", &rowTemplate.transform());
    auto& badge = GameObject::Create("Badge", &rowTemplate.transform());
    // Nested under the badge, so that references two levels down are covered too. The resulting
    // tree is Title as child 0 and Badge as child 1 of the row, with Spinner as child 0 of the
    // badge.
    auto& spinner = GameObject::Create("Spinner", &badge.transform());
    auto& row = rowTemplate.AddComponent<Row>();
    row.title = &titleObject.AddComponent<Label>();
    row.badge = &badge;
    row.spinner = &spinner.transform();
    // The two labels sit on different objects at different depths, so a swapped or unmoved element
    // fails the comparison.
    row.stars = {&badge.AddComponent<Label>(), &spinner.AddComponent<Label>()};
    row.list = &list;
    row.ticket = 7;

    GameObject& copy = Instantiate(rowTemplate, &list.transform());
    // Here the source's references point into the first copy, not into the template, and must move
    // again.
    GameObject& copyOfCopy = Instantiate(copy, &list.transform());
    for (GameObject* made : {&copy, &copyOfCopy}) {
        SCOPED_TRACE(made == &copy ? "copy" : "copy of the copy");
        const Row& r = *made->GetComponent<Row>();
        GameObject& madeBadge = made->transform().GetChild(1)->gameObject();
        GameObject& madeSpinner = madeBadge.transform().GetChild(0)->gameObject();
        EXPECT_EQ(r.title.Get(), made->transform().GetChild(0)->gameObject().GetComponent<Label>());
        EXPECT_EQ(r.badge.Get(), &madeBadge);
        EXPECT_EQ(r.spinner.Get(), &madeSpinner.transform());
        EXPECT_THAT(r.stars, ElementsAre(madeBadge.GetComponent<Label>(), madeSpinner.GetComponent<Label>()));
        EXPECT_EQ(r.list.Get(), &list) << "a reference outside the template is kept";
        EXPECT_EQ(r.ticket, 0) << "the copy constructor still decides the rest";
    }
}

// A reference left out of the list would keep pointing into the template: debug builds stop there.
TEST_F(TemplateTest, AReferenceMissingFromTheListStopsADebugBuild) {
    // This style runs the death test in a freshly started process instead of continuing in a fork,
    // which matters when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& rowTemplate = GameObject::Create("Row");
    auto& badge = GameObject::Create("Badge", &rowTemplate.transform());
    auto& row = rowTemplate.AddComponent<ForgetfulRow>();
    row.badge = &badge;
    // In builds with NDEBUG this macro just executes the statement and expects no death.
    EXPECT_DEBUG_DEATH(Instantiate(rowTemplate), "missing from References");
}

TEST_F(TemplateTest, InactiveTemplateGivesInactiveCopiesThatWakeWhenShown) {
    auto& pooled = GameObject::Create("Cube");
    // Deactivated before the component is added, so adding it doesn't wake it.
    pooled.SetActive(false);
    pooled.AddComponent<Recorder>(&log, "cube").logFrames = false;
    GameObject& copy = Instantiate(pooled);
    EXPECT_FALSE(copy.activeSelf());
    // Covers the template and the copy alike, since both write to the same log under the name
    // "cube".
    EXPECT_TRUE(TakeLog().empty());
    copy.SetActive(true);
    // One Awake and not two: showing the copy leaves the template asleep.
    EXPECT_THAT(TakeLog(), ElementsAre("cube.Awake", "cube.OnEnable"));
}

TEST_F(TemplateTest, CopiedComponentsWakeAfterTheWholeCopyExists) {
    class Probe : public Cloneable<Probe> {
    public:
        // Copied as a plain pointer, so the copy's Awake reports into the same vector as the
        // original's.
        std::vector<std::string>* out = nullptr;
        void Awake() override {
            out->push_back(transform().childCount() == 1 ? "child present" : "child missing");
        }
    };
    auto& root = GameObject::Create("root");
    // Awake writes through out, which is still null when AddComponent returns. Keeping the root
    // inactive delays Awake until the pointer is set.
    root.SetActive(false);
    GameObject::Create("child", &root.transform());
    std::vector<std::string> out;
    root.AddComponent<Probe>().out = &out;
    root.SetActive(true);
    // Removes the entry the original made when it was activated; what remains comes from the copy.
    out.clear();
    // The root is active now, so its copy wakes within this call, without a frame being stepped.
    Instantiate(root);
    EXPECT_THAT(out, ElementsAre("child present"));
}

} // namespace
