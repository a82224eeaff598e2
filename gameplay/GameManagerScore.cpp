// Scoring: catches, combo and miss, the progress bar's stars and the level's records.
#include "gameplay/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"
#include "gameplay/GameManagerInternal.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/TargetController.h"

using engine::PlayerPrefs;
using gamemanager::Showing;
using Utils::Extensions;

// The binary search relies on _catches being in ascending order, which Catch keeps by inserting at
// the lower bound. CheckCollisions asks this before it counts a miss, so a cube that slips past in
// a row where another was caught leaves the combo alone.
bool GameManager::HasCatch(int key) const { return std::binary_search(_catches.begin(), _catches.end(), key); }

// A cube's row key is its local z in tenths, cut towards zero: z 12.34 gives 123, so cubes within
// the same tenth share a key. Null and objects not tagged Cube give 0.
int GameManager::GetCatchIndex(const engine::GameObject* target) {
    if (!target || !target->CompareTag(TAGS::Cube)) return 0;
    return static_cast<int>(target->transform().localPosition().z * 10.0f);
}

// Score and combo grow with each cube, while the sound, the attack and the camera shake come once
// per row. CheckCollisions has already marked the target as caught and dropped its reference
// before calling. The key is taken first, before the object is disposed of or switched off.
void GameManager::Catch(engine::Transform& block) {
    engine::GameObject& object = block.gameObject();
    const int key = GetCatchIndex(&object);
    if (auto* controller = object.GetComponent<TargetController>()) controller->Dispose();
    else object.SetActive(false);

    score += scoreScale;
    if (scoreLabel) scoreLabel->text = std::to_string(score);
    // Gets the count from before this catch: the first catch passes 0, which only clears the miss
    // label, and the second shows X1.
    ShowCombo(combo);
    combo += 1;
    if (combo > maxCombo) maxCombo = combo;
    GameTrace::Event("catch").Int("row", key).Int("score", score).Int("combo", combo);

    // A further cube of a row already caught leaves here, scored but silent.
    auto it = std::lower_bound(_catches.begin(), _catches.end(), key);
    if (it != _catches.end() && *it == key) return;
    _catches.insert(it, key);

    if (!_soundPool.empty()) {
        // Wrapping before use rather than after the increment keeps the index valid even if the
        // list has become shorter. Two pools play 0, 1, 0, 1.
        if (_currentSoundPoolIndex >= static_cast<int>(_soundPool.size())) _currentSoundPoolIndex = 0;
        if (SoundPool* pool = _soundPool[static_cast<std::size_t>(_currentSoundPoolIndex)].Get()) pool->Play();
        _currentSoundPoolIndex += 1;
    }
    if (Ninja) Ninja->SwitchToState(PlayerState::ATTACK);
    if (CameraAnimator) CameraAnimator->SetTrigger(engine::Random::Range(1, 3) == 1 ? "shake1" : "shake2");
}

void GameManager::ShowCombo(int c) {
    if (Showing(missLabel)) missLabel->SetActive(false);
    if (c > 0 && comboSection) {
        engine::Animation* animation = comboSection->GetComponent<engine::Animation>();
        const char* clip = "Combo_Zoom";
        // A hidden section is switched on and plays its entrance clip; one still on screen only
        // zooms.
        if (!comboSection->activeSelf()) {
            comboSection->SetActive(true);
            clip = "Combo_Animation";
        }
        if (animation) animation->Play(clip);
        if (comboValue) comboValue->text = Extensions::FormatWith("X{0}", c);
    }
    AutoHideCombo();
}

void GameManager::ShowMiss() {
    if (comboSection) comboSection->SetActive(false);
    if (missLabel && !missLabel->activeSelf()) missLabel->SetActive(true);
    AutoHideCombo();
}

void GameManager::AutoHideCombo() {
    // Without stopping the earlier timer, a message shown at 3 s would vanish at 3.5 s, when the
    // one from 0 s runs out, instead of at 6.5 s.
    if (_autoHide) StopCoroutine(_autoHide);
    _autoHide = StartCoroutine(HideCombo(3.5f));
}

engine::Routine GameManager::HideCombo(float delay) {
    co_await engine::WaitForSeconds(delay);
    if (Showing(comboSection)) comboSection->SetActive(false);
    if (Showing(missLabel)) missLabel->SetActive(false);
}

void GameManager::UpdateProgress() {
    if (!LevelProgress) return;
    const float z = trackZ();
    // The track moves towards negative z, so the distance covered is its absolute value: z -30
    // with levelEnd 120 sets 0.25. The levelEnd test also prevents a division by zero.
    if (levelEnd > 0.0f && z < 0.0f) LevelProgress->SetValue(std::abs(z) / levelEnd);
    // Lights just the star of the current count; lower stars rely on earlier calls.
    switch (Utils::Common::GetStarCount(LevelProgress->value())) {
    case 3:
        if (Star3) HighlightStar(*Star3);
        break;
    case 2:
        if (Star2) HighlightStar(*Star2);
        break;
    case 1:
        if (Star1) HighlightStar(*Star1);
        break;
    default:
        break;
    }
}

void GameManager::HighlightStar(engine::ui::Image& star) {
    if (star.sprite == StarHighlighted) return;
    star.sprite = StarHighlighted;
    star.transform().SetLocalScale({1.74f, 1.41f, 1.0f});
}

// Each record is compared and written on its own, so a level's best score and best combo may come
// from different runs. A missing record reads as 0, so a result of 0 writes nothing.
void GameManager::UpdateRecords() {
    const float progress = LevelProgress ? LevelProgress->value() : 0.0f;
    const std::string progressKey = Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, currentLevelId);
    const std::string scoreKey = Extensions::FormatWith(Prefs::LEVEL_SCORE_XI_I, currentLevelId);
    const std::string comboKey = Extensions::FormatWith(Prefs::LEVEL_COMBO_XI_I, currentLevelId);
    if (PlayerPrefs::GetFloat(progressKey, 0.0f) < progress) PlayerPrefs::SetFloat(progressKey, progress);
    if (PlayerPrefs::GetInt(scoreKey, 0) < score) PlayerPrefs::SetInt(scoreKey, score);
    if (PlayerPrefs::GetInt(comboKey, 0) < maxCombo) PlayerPrefs::SetInt(comboKey, maxCombo);
    PlayerPrefs::Save();
}
