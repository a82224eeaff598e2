#include "scenes/GameScene.h"

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "gameplay/GameManager.h"
#include "gameplay/HitSounds.h"
#include "gameplay/Pool.h"
#include "gameplay/SoundPool.h"
#include "gameplay/TargetController.h"
#include "platform/audio/AudioSource.h"

using engine::GameObject;

namespace scenes {
namespace {

GameObject& Child(GameObject& parent, const char* name) { return GameObject::Create(name, &parent.transform()); }

engine::ui::Text& Label(GameObject& parent, const char* name, std::string text) {
    auto& label = Child(parent, name).AddComponent<engine::ui::Text>();
    label.text = std::move(text);
    return label;
}

// A pooled target or fragment template; kept under an inactive root so it never plays itself.
PoolObject& Template(GameObject& root, const char* name, const char* tag, bool target) {
    GameObject& object = Child(root, name);
    object.SetTag(tag);
    if (target) object.AddComponent<TargetController>();
    return object.AddComponent<PoolObject>();
}

} // namespace

void BuildGameScene(engine::Scene&) {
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
    GameObject& ninja = Child(player, "Ninja");
    ninja.AddComponent<engine::Animator>();
    auto& slash = Child(ninja, "Slash").AddComponent<engine::ParticleSystem>();
    slash.duration = 0.3f;
    playerManager.Slash = &slash;
    Child(ninja, "WeaponHolder");
    for (int i = 0; i < HitSounds::kCount; ++i) {
        auto& pool = player.AddComponent<SoundPool>();
        pool.Clip = HitSounds::Get(i);
    }

    // Track: everything on it scrolls toward the avatar.
    GameObject& track = GameObject::Create(kTrackName);
    track.transform().SetPosition({0.0f, 0.0f, kTrackStartOffset});
    GameObject& poolParent = Child(track, "Pool");

    GameObject& templates = GameObject::Create("Templates");
    templates.SetActive(false);
    PoolObject& cube = Template(templates, "Cube", GameManager::TAGS::Cube, true);
    PoolObject& bomb = Template(templates, "Bomb", GameManager::TAGS::Bomb, true);
    PoolObject& lowerHull = Template(templates, "LowerHull", "Untagged", false);
    PoolObject& upperHull = Template(templates, "UpperHull", "Untagged", false);

    auto& poolSetup = GameObject::Create("PoolSetup").AddComponent<PoolSetup>();
    poolSetup.poolParent = &poolParent;
    poolSetup.pools = {{"Cube", &cube, 40, nullptr},
                       {"Bomb", &bomb, 16, nullptr},
                       {"LowerHull", &lowerHull, 16, nullptr},
                       {"UpperHull", &upperHull, 16, nullptr}};

    auto& mainSound = GameObject::Create("MainSound").AddComponent<platform::AudioSource>();

    // UI.
    GameObject& canvas = GameObject::Create("Canvas");
    GameObject& startPanel = Child(canvas, "StartPanel");
    Label(startPanel, "Hint", "TOUCH TO START");
    GameObject& shopButtonObject = Child(canvas, "BladeShopButton");
    auto& shopButton = shopButtonObject.AddComponent<engine::ui::Button>();
    Label(shopButtonObject, "Label", "BLADES");
    auto& scoreLabel = Label(canvas, "ScoreLabel", "0");
    GameObject& comboSection = Child(canvas, "ComboSection");
    auto& comboAnimation = comboSection.AddComponent<engine::Animation>();
    comboAnimation.AddClip("Combo_Animation", 0.5f);
    comboAnimation.AddClip("Combo_Zoom", 0.25f);
    auto& comboValue = Label(comboSection, "ComboValue", "");
    comboSection.SetActive(false);
    GameObject& missLabel = Label(canvas, "MissLabel", "MISS").gameObject();
    missLabel.SetActive(false);
    GameObject& progressObject = Child(canvas, "LevelProgress");
    auto& progress = progressObject.AddComponent<engine::ui::Slider>();
    progress.interactable = false;
    auto& progressFx = Child(progressObject, "LevelProgressFx").AddComponent<engine::ParticleSystem>();
    progressFx.loop = true;
    const engine::ui::SpriteRef dimStar = engine::ui::MakeSprite("star");
    engine::ui::Image* stars[3];
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Star" + std::to_string(i + 1);
        stars[i] = &Child(progressObject, name.c_str()).AddComponent<engine::ui::Image>();
        stars[i]->sprite = dimStar;
    }

    // The level controller.
    auto& manager = GameObject::Create("GameManager").AddComponent<GameManager>();
    manager.MainSound = &mainSound;
    manager.poolObject = &track;
    manager.player = &player;
    manager.Cube = &cube.gameObject();
    manager.scoreLabel = &scoreLabel;
    manager.comboSection = &comboSection;
    manager.comboValue = &comboValue;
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
    manager.CameraAnimator = &cameraAnimator;
}

void RegisterGameScene() { engine::SceneManager::Register(kGameScene, BuildGameScene); }

} // namespace scenes
