/*
 * Creates the objects of the playable level and connects them. The builder goes from the camera,
 * avatar and track through the pool templates and sounds to the UI, and creates the GameManager
 * after them, so that its pointers can be filled from objects that already exist. The level
 * screens, the visuals and the quality control follow. The order counts: the visuals search for
 * objects by name, so a renamed or later object would stay undressed, and the post volume is
 * looked for after the visuals have run.
 */
#include "scenes/GameScene.h"

#include "frontend/ScreenTrace.h"

#include "content/Prefs.h"
#include "engine/Animator.h"
#include "engine/PlayerPrefs.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "scenes/GameSceneVisuals.h"
#include "scenes/StageDressing.h"
#include "scenes/LevelScreens.h"
#include "scenes/Widgets.h"
#include "gameplay/LowPassFilter.h"
#include "gameplay/GameManager.h"
#include "gameplay/HitSounds.h"
#include "gameplay/Pool.h"
#include "gameplay/DestroyMe.h"
#include "gameplay/SliceController.h"
#include "gameplay/SoundPool.h"
#include "gameplay/TargetController.h"
#include "perf/FPSDisplay.h"
#include "perf/PerfManager.h"
#include "perf/PerfMonitor.h"
#include "platform/audio/AudioSource.h"

using engine::GameObject;

namespace scenes {
namespace {

GameObject& Child(GameObject& parent, const char* name) { return GameObject::Create(name, &parent.transform()); }

namespace ui = engine::ui;

const glm::vec4 kTextColour{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kComboColour{1.0f, 0.85f, 0.3f, 1.0f};
const glm::vec4 kMissColour{1.0f, 0.35f, 0.35f, 1.0f};
const glm::vec4 kPanelColour{0.05f, 0.05f, 0.12f, 0.55f};
const glm::vec4 kBarColour{1.0f, 1.0f, 1.0f, 0.2f};
const glm::vec4 kFillColour{0.3f, 0.9f, 1.0f, 0.9f};
const glm::vec4 kStarColour{1.0f, 0.85f, 0.3f, 1.0f};

// A text filling a rectangle of its own under `parent`, centred.
struct LabelParts {
    // References to components that the label's object holds; the struct itself may go out of
    // scope and the label stays.
    ui::Text& text;
    ui::RectTransform& rect;
    void Stretch() { rect.Stretch(); }
    void Pin(glm::vec2 point, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f)) { rect.Pin(point, size, position); }
    GameObject& gameObject() { return text.gameObject(); }
    operator ui::Text&() { return text; }
};

LabelParts Label(GameObject& parent, const char* name, std::string text, float size, bool bold, glm::vec4 colour) {
    ui::RectTransform& rect = ui::RectTransform::Create(name, parent.transform());
    auto& label = rect.gameObject().AddComponent<ui::Text>();
    label.text = std::move(text);
    label.fontSize = size;
    label.bold = bold;
    label.color = colour;
    label.alignment = ui::TextAnchor::MiddleCenter;
    return {label, rect};
}

// A coloured rectangle pinned to a point of its parent.
GameObject& Panel(GameObject& parent, const char* name, glm::vec2 point, glm::vec2 size, glm::vec4 colour) {
    ui::RectTransform& rect = ui::RectTransform::Create(name, parent.transform());
    // The point serves as the anchor in the parent and as the panel's own pivot. The start panel
    // at {0.5, 0.3} thus has its own 30% height, 51 of 170, at 576 of 1920 units from the bottom,
    // and covers 525 to 695.
    rect.Pin(point, size);
    rect.gameObject().AddComponent<ui::Image>().color = colour;
    return rect.gameObject();
}

// A pooled target or fragment template; kept under an inactive root so it never plays itself.
PoolObject& Template(GameObject& root, const char* name, const char* tag, bool target) {
    GameObject& object = Child(root, name);
    object.SetTag(tag);
    if (target) object.AddComponent<TargetController>();
    return object.AddComponent<PoolObject>();
}

} // namespace

void BuildGameScene(engine::Scene& scene) {
    // Camera.
    GameObject& cameraObject = GameObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.fieldOfView = 60.0f;
    camera.farClipPlane = 600.0f;
    auto& cameraAnimator = cameraObject.AddComponent<engine::Animator>();

    // Avatar: root with the hit sounds, the model with its animator, the blade trail and hand.
    GameObject& player = GameObject::Create(kPlayerName);
    auto& playerManager = player.AddComponent<PlayerManager>();
    // The visuals look up Player/Ninja and its children Slash and WeaponHolder by these names; a
    // renamed one is reported in the debug log and left undressed.
    GameObject& ninja = Child(player, "Ninja");
    ninja.AddComponent<engine::Animator>();
    auto& slash = Child(ninja, "Slash").AddComponent<engine::ParticleSystem>();
    slash.duration = 0.3f;
    playerManager.Slash = &slash;
    GameObject& weaponHolder = Child(ninja, "WeaponHolder");
    // One sound pool for each hit sound, added in index order, so the n-th SoundPool on the player
    // holds clip n, counting from 0.
    for (int i = 0; i < HitSounds::kCount; ++i) {
        auto& pool = player.AddComponent<SoundPool>();
        pool.Clip = HitSounds::Get(i);
    }

    // Track: everything on it scrolls toward the avatar.
    GameObject& track = GameObject::Create(kTrackName);
    track.transform().SetPosition({0.0f, 0.0f, kTrackStartOffset});
    // Child of the track, so pooled objects placed in it move along with the track.
    GameObject& poolParent = Child(track, "Pool");

    GameObject& templates = GameObject::Create("Templates");
    // Switched off before the templates are added, so none of them is active under it, not even
    // during the build.
    templates.SetActive(false);
    PoolObject& cube = Template(templates, "Cube", GameManager::TAGS::Cube, true);
    PoolObject& bomb = Template(templates, "Bomb", GameManager::TAGS::Bomb, true);
    PoolObject& lowerHull = Template(templates, "LowerHull", "Untagged", false);
    PoolObject& upperHull = Template(templates, "UpperHull", "Untagged", false);
    // Slicing: the cube is cut when caught (its solid mesh and cut material come with the
    // visuals); the halves fall and tumble, and go back to their pool after a while.
    cube.gameObject().AddComponent<SliceController>();
    for (PoolObject* hull : {&lowerHull, &upperHull}) {
        hull->gameObject().AddComponent<engine::physics::RigidBody>();
        hull->gameObject().AddComponent<DestroyMe>();
    }

    // The setup gets pointers to the templates, not copies. The visuals dress the templates
    // further down, and the pools have to copy them after that, or the copies would lack mesh and
    // material.
    auto& poolSetup = GameObject::Create("PoolSetup").AddComponent<PoolSetup>();
    poolSetup.poolParent = &poolParent;
    poolSetup.pools = {{"Cube", &cube, 40, nullptr},
                       {"Bomb", &bomb, 16, nullptr},
                       {"LowerHull", &lowerHull, 16, nullptr},
                       {"UpperHull", &upperHull, 16, nullptr}};

    GameObject& mainSoundObject = GameObject::Create("MainSound");
    auto& mainSound = mainSoundObject.AddComponent<platform::AudioSource>();
    // The filter sits beside the song's source, while the fail sound has an object of its own and
    // so no filter next to it.
    auto& dieFilter = mainSoundObject.AddComponent<LowPassFilter>();
    auto& failSound = GameObject::Create("FailSound").AddComponent<platform::AudioSource>();
    failSound.SetClip(HitSounds::Fail());

    // UI, laid out on a 1080 x 1920 canvas.
    GameObject& canvasObject = GameObject::Create("Canvas");
    canvasObject.AddComponent<ui::RectTransform>();
    canvasObject.AddComponent<ui::Canvas>();

    GameObject& startPanel = Panel(canvasObject, "StartPanel", {0.5f, 0.3f}, {900.0f, 170.0f}, kPanelColour);
    Label(startPanel, "Hint", "TOUCH TO START", 72.0f, true, kTextColour).Stretch();
    startPanel.AddComponent<ScreenTrace>();

    // Rounded and in the front end's colours, as the level list's own BLADES button.
    auto& shopButton = widgets::TextButton(canvasObject, "BladeShopButton", "BLADES", widgets::palette::kCyan,
                                           widgets::palette::kInk, 44.0f);
    // The button's 86% and 90% points lie on those of the canvas: on 1080 x 1920 it covers 722 to
    // 962 across and 1629 to 1739 up, so it stays inside the canvas.
    shopButton.GetComponent<ui::RectTransform>()->Pin({0.86f, 0.9f}, {240.0f, 110.0f});

    auto scoreLabel = Label(canvasObject, "ScoreLabel", "0", 110.0f, true, kTextColour);
    scoreLabel.Pin({0.5f, 1.0f}, {700.0f, 150.0f}, {0.0f, -190.0f});
    // A bare container without an image: switching it off or animating it affects the combo number
    // inside as well.
    GameObject& comboSection = GameObject::Create("ComboSection", &canvasObject.transform());
    comboSection.AddComponent<ui::RectTransform>().Pin({0.5f, 0.78f}, {600.0f, 160.0f});
    auto& comboAnimation = comboSection.AddComponent<engine::Animation>();
    comboAnimation.AddClip("Combo_Animation", 0.5f);
    comboAnimation.AddClip("Combo_Zoom", 0.25f);
    auto comboValue = Label(comboSection, "ComboValue", "", 96.0f, true, kComboColour);
    comboValue.Stretch();
    // Combo and miss label share one place, 600 x 160 at 78% of the height, and both start hidden.
    comboSection.SetActive(false);
    auto missText = Label(canvasObject, "MissLabel", "MISS", 96.0f, true, kMissColour);
    missText.Pin({0.5f, 0.78f}, {600.0f, 160.0f});
    GameObject& missLabel = missText.gameObject();
    missLabel.SetActive(false);

    // The progress bar across the top with its three stars at the star thresholds.
    GameObject& progressObject = Panel(canvasObject, "LevelProgress", {0.5f, 1.0f}, {860.0f, 26.0f}, kBarColour);
    progressObject.GetComponent<ui::RectTransform>()->SetAnchoredPosition({0.0f, -70.0f});
    auto& progress = progressObject.AddComponent<ui::Slider>();
    // The bar shows progress and takes no input from the player.
    progress.interactable = false;
    GameObject& fill = Panel(progressObject, "Fill", {0.0f, 0.5f}, {0.0f, 0.0f}, kFillColour);
    auto& fillRect = *fill.GetComponent<ui::RectTransform>();
    // Both anchors lie on the left edge and the size adds nothing, so the fill starts with no
    // width and the full height of the bar.
    fillRect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    fillRect.sizeDelta = {0.0f, 0.0f};
    progress.fillRect = &fillRect;
    auto& progressFx = Child(progressObject, "LevelProgressFx").AddComponent<engine::ParticleSystem>();
    progressFx.loop = true;
    const ui::SpriteRef dimStar = ui::MakeSprite("star");
    // Fractions of the bar's width: on 860 units the points are 180.6, 516 and 842.8. The values
    // place the stars and are not passed to the manager, so a change of its thresholds has to be
    // made here too.
    const float thresholds[3] = {0.21f, 0.6f, 0.98f};
    ui::Image* stars[3];
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Star" + std::to_string(i + 1);
        GameObject& star = Panel(progressObject, name.c_str(), {thresholds[i], 0.5f}, {54.0f, 54.0f}, kStarColour);
        stars[i] = star.GetComponent<ui::Image>();
        stars[i]->sprite = dimStar;
    }

    // Over everything: the wait for a song that is still downloading, and the message of a
    // level that can't be played, with the way back to the level list.
    GameObject& loadingOverlay = widgets::LoadingOverlay(canvasObject, "LoadingOverlay", "LOADING THE SONG");
    auto [messagePanel, messageButton, messageText] =
        widgets::MessageScreen(canvasObject, "MessagePanel", "CAN'T PLAY THIS LEVEL", "", "OkButton");

    // The level controller.
    auto& manager = GameObject::Create("GameManager").AddComponent<GameManager>();
    manager.loadingOverlay = &loadingOverlay;
    manager.messagePanel = &messagePanel;
    manager.messageText = &messageText;
    manager.messageButton = &messageButton;
    manager.MainSound = &mainSound;
    manager.poolObject = &track;
    manager.player = &player;
    manager.Cube = &cube.gameObject();
    // scoreLabel is a local, but its text member is a reference, so this is the address of the
    // component, which stays valid after the return.
    manager.scoreLabel = &scoreLabel.text;
    manager.comboSection = &comboSection;
    manager.comboValue = &comboValue.text;
    manager.missLabel = &missLabel;
    manager.LevelProgress = &progress;
    manager.LevelProgressFx = &progressFx;
    manager.Star1 = stars[0];
    manager.Star2 = stars[1];
    manager.Star3 = stars[2];
    manager.StarHighlighted = engine::ui::MakeSprite("star_lit");
    manager.MainCamera = &camera;
    manager.tutorialPanel = &startPanel;
    manager.BladeShopButton = &shopButton;
    manager.Ninja = &playerManager;
    manager.WeaponHolder = &weaponHolder.transform();
    manager.CameraAnimator = &cameraAnimator;
    manager.DieFilter = &dieFilter;
    manager.FailSound = &failSound;
    // The lambda refers to the manager component, not to the local name, so it works after this
    // function has returned, for as long as the component exists.
    shopButton.onClick.Subscribe([&manager] { manager.BladeShopDelegate(); });
    BuildLevelScreens(manager);

    AddGameSceneVisuals();

    // Adaptive quality: the frame rate measured in windows, the quality stepped by it.
    GameObject& perf = GameObject::Create("PerfManager");
    auto& perfMonitor = perf.AddComponent<PerfMonitor>();
    auto& perfManager = perf.AddComponent<PerfManager>();
    // The tuning panel's switch shows their lines and the frame time over the level.
    if (engine::PlayerPrefs::GetInt(Prefs::PERF_OVERLAYS_I, 0) != 0) {
        perfMonitor.debug = true;
        perfManager.debug = true;
        perf.AddComponent<FPSDisplay>();
    }
    // The camera is listed in any case; the post volume joins when a root has its name, otherwise
    // nothing more is added.
    perfManager.PPObjects.emplace_back(&cameraObject);
    for (GameObject* root : scene.GetRootGameObjects())
        if (root->name() == visuals::kPostVolumeName) perfManager.PPObjects.emplace_back(root);
}

void RegisterGameScene() { engine::SceneManager::Register(kGameScene, BuildGameScene); }

} // namespace scenes
