/*
 * Checks how a message sent by name travels through a GameObject tree: up from an object through
 * its ancestors, or down from it through its active descendants. Listeners append a labelled line
 * to one shared vector, so its contents show who was reached and in which order. GoogleTest builds
 * the fixture anew for each test, so the tree and the vector start fresh.
 */
#include "EngineFixture.h"

using namespace engine;
using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace {

struct LevelPick {
    int id = 0;
};

class Listener : public Component {
public:
    Listener(std::vector<std::string>* out, std::string label) : out_(out), label_(std::move(label)) {
        // The three handlers take an int, nothing and a struct, so sends with and without an
        // argument are covered.
        OnMessage("LoadLevelHandler", &Listener::OnLoadLevel);
        OnMessage("PreviewStopped", &Listener::OnPreviewStopped);
        OnMessage("WeaponChanged", &Listener::OnWeapon);
    }

private:
    void OnLoadLevel(int id) { out_->push_back(label_ + ".load:" + std::to_string(id)); }
    void OnPreviewStopped() { out_->push_back(label_ + ".stopped"); }
    void OnWeapon(const LevelPick& pick) { out_->push_back(label_ + ".weapon:" + std::to_string(pick.id)); }
    std::vector<std::string>* out_;
    std::string label_;
};

class MessageTest : public EngineTest {
protected:
    // root -> list -> card -> label, and a sibling "other" under root
    GameObject& root = GameObject::Create("root");
    GameObject& list = GameObject::Create("list", &root.transform());
    GameObject& card = GameObject::Create("card", &list.transform());
    GameObject& label = GameObject::Create("label", &card.transform());
    GameObject& other = GameObject::Create("other", &root.transform());
    std::vector<std::string> got;
};

TEST_F(MessageTest, UpwardsReachesTheObjectAndItsAncestorsOnly) {
    root.AddComponent<Listener>(&got, "root");
    card.AddComponent<Listener>(&got, "card");
    label.AddComponent<Listener>(&got, "label");
    // A sibling of list is no ancestor of card, so this listener must stay silent, as must the one
    // on label below card.
    other.AddComponent<Listener>(&got, "other");
    card.SendMessageUpwards("LoadLevelHandler", 7);
    EXPECT_THAT(got, ElementsAre("card.load:7", "root.load:7")) << "list has no receiver; that is fine";
}

TEST_F(MessageTest, DownwardsReachesTheObjectAndItsActiveDescendants) {
    list.AddComponent<Listener>(&got, "list");
    label.AddComponent<Listener>(&got, "label");
    other.AddComponent<Listener>(&got, "other");
    auto& hidden = GameObject::Create("hidden", &list.transform());
    hidden.AddComponent<Listener>(&got, "hidden");
    // The listener is already attached, so only the inactive state can keep it out of the result.
    hidden.SetActive(false);
    list.BroadcastMessage("PreviewStopped");
    list.BroadcastMessage("WeaponChanged", LevelPick{3});
    EXPECT_THAT(got, ElementsAre("list.stopped", "label.stopped", "list.weapon:3", "label.weapon:3"));
}

TEST_F(MessageTest, UnknownNamesAndMismatchedArgumentsAreIgnored) {
    card.AddComponent<Listener>(&got, "card");
    card.SendMessageUpwards("NoSuchHandler", 1);
    // The name matches but the handler takes an int; text must be dropped, not converted.
    card.SendMessageUpwards("LoadLevelHandler", std::string("seven"));
    card.SendMessageUpwards("LoadLevelHandler");
    EXPECT_TRUE(got.empty());
}

} // namespace
