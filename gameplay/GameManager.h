#pragma once
// The level controller of "GameScene": one run of one level.
//
// Creation: time scale 1, frame-rate setting, level-opened report, subscriptions to the ads
// events and the ads switch. First frame: banner hidden, task queue paused, tuning read, the
// level loaded (song and targets), start view shown, waiting for the first touch. A song that
// is not on the device is fetched behind the loading overlay while frames go on; the level
// waits for it (up to `songDeadlineSeconds`) and is refused with a message panel when it does
// not arrive, as it is for a chart that can't be played.
// Every frame: steering, camera blend, the track step (follows the song's playback time once
// it has played half a second), the collision pass, progress; nothing while the pause screen,
// the revive screen or the results show.
// Level end: a bomb muffles the song and shows the failure screen, then (three times a scene)
// the revive offer; a win plays on for up to five seconds; both end on the results panel. Focus
// lost or a system pause pauses. Ad events arrive on the ad network's thread: their work is
// posted to the main thread and does nothing once the scene is gone. Destroyed: unsubscribes,
// releases the haptics. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/Records.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Ui.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/ReviveScreenManager.h"
#include "gameplay/SoundPool.h"
#include "platform/audio/AudioSource.h"

struct LevelData;
class LowPassFilter;
class WinDataProvider;

class GameManager : public engine::Component, public ReviveScreenManager::IRevive {
public:
    static constexpr const char* TAG = "GameManager";
    static GameManager* Instance;

    struct TAGS {
        static constexpr const char* Cube = "Cube";
        static constexpr const char* Bomb = "Bomb";
    };

    struct Target {
        std::string type; // "Cube" or "Bomb", also the pool's name
        glm::vec3 position{0.0f};
        engine::Ref<engine::Transform> element;
        bool cacthed = false;
    };

    // Level session.
    engine::Ref<platform::AudioSource> MainSound;
    engine::Ref<engine::GameObject> poolObject; // the track
    engine::Ref<engine::GameObject> player; // the avatar's root
    float gameSpeed = 10.0f;
    float initDistance = 200.0f;
    float playerPhxScale = 0.6f;
    float armPhxScale = 0.6f;
    float distThr = 0.0f;
    glm::vec2 pos1{0.0f};
    glm::vec2 pos2{0.0f};
    int _head = 0;
    bool instatiating = false;
    float levelEnd = 0.0f;
    int currentLevelId = 0;
    bool gamePaused = false;
    bool tutorialMode = false;
    bool tutorialEnd = false;
    bool revived = false;
    bool gameEnd = false;
    engine::Ref<engine::GameObject> Cube; // cube template, for the slicer warm-up

    // Screens that block the frame update while showing.
    engine::Ref<engine::GameObject> pauseScreen;
    engine::Ref<engine::GameObject> buttonsPanel; // the results panel
    engine::Ref<engine::GameObject> reviveScreen;

    // Level end and results.
    engine::Ref<LowPassFilter> DieFilter; // on the song: muffles it after a bomb
    engine::Ref<platform::AudioSource> FailSound;
    engine::Ref<engine::GameObject> DieScreen;
    engine::Ref<engine::GameObject> gameOverScreen; // an image faded in by its animation
    engine::Ref<engine::GameObject> WinScreenListContainer;
    int reviveCount = 3;
    static constexpr float kDieCutoff = 350.0f;
    static constexpr float kOpenCutoff = 22000.0f;
    static constexpr float kWonPlayOutSeconds = 5.0f;

    // Revive, pause and navigation.
    engine::Ref<engine::GameObject> LoadingScreen;
    engine::Ref<engine::Transform> PlatformFX;
    bool replayAfterInter = false;
    bool mainSceneAfterInter = false;

    // Scoring, combo and progress.
    int score = 0;
    int scoreScale = 10;
    engine::Ref<engine::ui::Text> scoreLabel;
    int combo = 0;
    int maxCombo = 0;
    engine::Ref<engine::GameObject> comboSection;
    engine::Ref<engine::ui::Text> comboValue;
    engine::Ref<engine::GameObject> missLabel;
    engine::Ref<engine::ui::Slider> LevelProgress;
    engine::Ref<engine::ParticleSystem> LevelProgressFx;
    engine::Ref<engine::ui::Image> Star1;
    engine::Ref<engine::ui::Image> Star2;
    engine::Ref<engine::ui::Image> Star3;
    engine::ui::SpriteRef StarHighlighted;

    // Player control and camera.
    float moveVelocity = 1.0f;
    bool isMoving = false;
    glm::vec3 touchPoint{0.0f};
    engine::Ref<engine::Camera> MainCamera;
    glm::vec3 cameraTutorialMode{0.0f, 1.69f, -6.18f};
    glm::vec3 cameraGameMode{0.0f, 5.6f, -12.9f};
    float cameraGameAngle = 13.6f;
    float cameraLerpTime = 1.0f;
    float cameraCurrentLerpTime = 0.0f;
    glm::vec3 initialCameraPosition{0.0f};
    glm::quat initialCameraRotation{1, 0, 0, 0};
    engine::Ref<engine::GameObject> tutorialPanel;
    engine::Ref<engine::ui::Button> BladeShopButton;
    engine::Ref<PlayerManager> Ninja;
    engine::Ref<engine::Animator> CameraAnimator;

    // Hit feedback.
    std::vector<engine::Ref<SoundPool>> _soundPool;
    int _currentSoundPoolIndex = 0;

    // The blade in the avatar's hand: the equipped blade, its model from the model cache.
    engine::Ref<engine::Transform> WeaponHolder;
    std::optional<BundleInfo> _currentWeapon;
    void PutBladeInHand();

    // The song fetch at level start and the refusal of a level that can't be played.
    engine::Ref<engine::GameObject> loadingOverlay; // shown while the level waits for its song
    engine::Ref<engine::GameObject> messagePanel; // says why the level can't be played
    engine::Ref<engine::ui::Text> messageText;
    engine::Ref<engine::ui::Button> messageButton; // back to the level list
    float songDeadlineSeconds = 20.0f; // real seconds a missing song may take to arrive
    bool songLoading() const { return songLoading_; }
    bool refused() const { return !refusal_.empty(); }
    const std::string& refusal() const { return refusal_; }
    // Ends the level before it began: logs `reason`, shows `message` with the way back.
    void Refuse(const std::string& reason, const std::string& message);

    // Level session.
    void LoadLevel();
    // Grows the pools to the most targets and fragments the loaded chart can have out at once.
    void WarmPools();
    void Instatiate();
    engine::Routine StartInstatiate();
    void UpdateLevel();
    bool CheckCollisions(float dist);
    bool isCollided(const engine::Transform& playerTransform, const engine::Transform& t2, float dist);

    // Scoring.
    void Catch(engine::Transform& block);
    static int GetCatchIndex(const engine::GameObject* target);
    void ShowCombo(int c);
    void ShowMiss();
    void AutoHideCombo();
    engine::Routine HideCombo(float delay);
    void UpdateProgress();
    void HighlightStar(engine::ui::Image& star);
    void UpdateRecords();

    // Player control.
    void UpdatePlayer();
    void MovePlayer(float diff);
    bool MoveCamera(float x, float y, float z, float angle);

    // Level end and results.
    void GameEnd(bool failed);
    engine::Routine NotifyGameEnd(bool failed);
    bool failed() const { return failed_; }
    // The last step of a level end that reached the results: may ask the player to rate the
    // game (at most three times, once per session, every fifth level end).
    void ShowRate();
    // The system volume observer's report: "app_sound_level_changed" when it really moved.
    void VolumeChanged(float volume);
    float _currentVolume = 1.0f; // the device's volume last seen

    bool resultsShowing() const { return buttonsPanel && buttonsPanel->activeInHierarchy(); }
    bool reviveOffered() const { return reviveScreen && reviveScreen->activeInHierarchy(); }
    // The equipped blade's gems bonus in percent; 0 without an equipped blade.
    int EquippedBladeBonus() const;
    // Gems for a run's progress: the truncated percentage plus the blade's bonus, none below a star.
    static int GemsFor(float progress, int bladeBonus);

    // Pause and navigation, bound to the scene's buttons.
    void SetPauseDelegate();
    void RemovePauseDelegate();
    void PauseReplayDelegate();
    void CompletionReplayDelegate();
    void PauseMainDelegate();
    void CompletionMainDelegate();
    void MenuButton();
    void BladeShopDelegate();
    void SetPause();
    void RemovePause();
    void ReplayButton();
    void MainScreenButton();

    // IRevive, for the revive screen.
    void Break() override;
    void Revive() override;
    void MuteSound() override;
    void NormalizeSound() override;

    const std::vector<Target>& targets() const { return _targets; }
    float trackZ() const;
    // Row keys of the rows caught so far, sorted.
    const std::vector<int>& catches() const { return _catches; }
    bool HasCatch(int key) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;

private:
    bool ScreenShowing() const;
    void PutCameraInStartView();
    engine::Routine FetchSong(std::string source);
    void TakeSong(const std::string& source);
    void BackToLevelList();
    void Results();
    void SendTrackEvent(const char* name) const;
    // True when an interstitial shows first: the scene changes when it closes.
    bool LeaveAfterInterstitial(const char* placement, bool& flag, const char* scene);
    void OnInterstitialClosed();
    engine::Routine LoadSceneBehindOverlay(std::string scene, bool replay);

    std::vector<Target> _targets;
    std::vector<int> _catches; // sorted; reserved at load so catching never allocates
    engine::RoutineHandle _autoHide;
    bool failed_ = false;
    bool cameraReadyTraced_ = false;
    bool songLoading_ = false;
    bool songStarted_ = false; // the song was started by the track
    bool songEnded_ = false; // and has played to its end
    std::string refusal_;
    std::vector<engine::Subscription> subscriptions_;
    // Flipped when the scene goes: ad work posted to the main thread afterwards does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
