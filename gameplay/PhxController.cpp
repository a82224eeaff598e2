/*
 * Builds the tuning panel from a fixed table of preferences. Start walks the table in order, takes
 * each key's default and range from Defaults, and has AddHeader and AddSettings clone their
 * templates under Parent. The cloned row's controller only receives its fields here; no preference
 * is read or written in this code. Missing templates or values are logged and skipped, so the rest
 * of the panel still appears.
 */
#include "gameplay/PhxController.h"

#include "content/Defaults.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Ui.h"
#include "content/SceneNames.h"

// Table order is display order, and an empty heading keeps a row under the heading above it. The
// size is part of the type here and in the header: an extra entry won't compile until both are
// raised, while a missing one would leave a blank row at the end.
const std::array<PhxController::Row, 15> PhxController::Rows{{
    {"Настройки блока", Prefs::BLOCK_SCALE_F, "Масштаб блока", "Масштаб блока"},
    {"", Prefs::SLICE_X_MIN_F, "Min. разброс по горизонтали", "Минимальный разброс осколков по горизонтали"},
    {"", Prefs::SLICE_X_MAX_F, "Max. разброс по горизонтали", "Максимальный разброс осколков по горизонтали"},
    {"", Prefs::SLICE_Y_MIN_F, "Min. разброс по вертикали", "Минимальный разброс осколков по вертикали"},
    {"", Prefs::SLICE_Y_MAX_F, "Max. разброс по вертикали", "Максимальный разброс осколков по вертикали"},
    {"", Prefs::SLICE_VEL_MIN_F, "Min. ускорение", "Минимальное ускорение осколков"},
    {"", Prefs::SLICE_VEL_MAX_F, "Max. ускорение", "Максимальный ускорение осколков"},
    {"Настройки аватара", Prefs::PLAYER_SCALE_F, "Масштаб аватара", "Визуальный размер аватара"},
    {"", Prefs::PLAYER_BOMB_F, "Тушка аватара", "Физический размер аватара"},
    {"", Prefs::PLAYER_CUBE_F, "Длина оружия", "Радиус действия оружия"},
    {"Настройки уровня", Prefs::LEVEL_SPEED_F, "Скорость уровня", "Коэффициент скорости уровня"},
    {"", Prefs::LEVEL_RENDER_DEPTH_F, "Глубина отрисовки", "Глубина отрисовки игровых объектов"},
    {"", Prefs::LEVEL_SWIPE_VELOSITY_F, "Чувствительность управления", "Чувствительность управления"},
    {"Настройки звука", Prefs::LEVEL_SOUND_MAIN_F, "Громкость главного трека", "Громкость главного трека"},
    {"", Prefs::LEVEL_SOUND_BEAT_F, "Громкость ударов", "Громкость ударов"},
}};

namespace {

// A copy of `original` under `parent`, at the parent's origin and unrotated.
engine::GameObject& PlaceCopy(const engine::GameObject& original, engine::GameObject& parent) {
    // The copy gets its parent first, so the local values set below are relative to the container.
    // The scale is not reset. glm's quaternion constructor takes w first, which makes (1, 0, 0, 0)
    // the identity.
    engine::GameObject& copy = engine::Instantiate(original, &parent.transform(), false);
    copy.transform().SetLocalPosition(glm::vec3(0.0f));
    copy.transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    return copy;
}

} // namespace

void PhxController::Start() {
    for (const Row& row : Rows) {
        const Defaults::TuningValue* tuning = Defaults::FindTuning(row.key);
        // Checked before the heading is added, so a skipped row that opens a group takes its
        // heading with it.
        if (!tuning) {
            Log::Debug(TAG, "Can't list {0}: it has no built-in value", row.key);
            continue;
        }
        if (!row.heading.empty()) AddHeader(std::string(row.heading));
        // The table holds string views, which don't convert to std::string implicitly, hence the
        // explicit copies.
        AddSettings(std::string(row.key), std::string(row.title), std::string(row.description), tuning->defaultValue,
                    tuning->min, tuning->max, ValueType::Float);
    }
}

engine::GameObject* PhxController::AddHeader(const std::string& header) {
    if (!SettingsHeader || !Parent) {
        Log::Debug(TAG, "Can't add the heading {0}: the heading template or the container is missing", header);
        return nullptr;
    }
    engine::GameObject& copy = PlaceCopy(*SettingsHeader, *Parent);
    if (auto* text = copy.GetComponentInChildren<engine::ui::Text>(true)) {
        text->text = header;
    } else {
        // A heading without a text is only logged: the copy stays in the panel and is still
        // returned.
        Log::Debug(TAG, "Can't show the heading {0}: its template has no text", header);
    }
    return &copy;
}

SettingController* PhxController::AddSettings(const std::string& key, const std::string& title,
                                              const std::string& descr, float def, float min, float max,
                                              ValueType vtype) {
    if (!SettingElement || !Parent) {
        Log::Debug(TAG, "Can't add the row of {0}: the row template or the container is missing", key);
        return nullptr;
    }
    // SettingElement refers to the controller, so the object it sits on is what gets cloned, and
    // the clone's own controller is then looked up.
    engine::GameObject& copy = PlaceCopy(SettingElement->gameObject(), *Parent);
    auto* row = copy.GetComponent<SettingController>();
    if (!row) {
        Log::Debug(TAG, "Can't add the row of {0}: its template has no row controller", key);
        return nullptr;
    }
    // Filled in the same call as the cloning, because the row sets itself up from these fields at
    // its first frame.
    row->mParamName = key;
    row->mTitle = title;
    row->mDescription = descr;
    row->mMinValue = min;
    row->mMaxValue = max;
    row->mDefaultValue = def;
    row->mType = vtype;
    return row;
}

// Saves nothing itself; it only switches the scene.
void PhxController::Back() { engine::SceneManager::LoadScene(scenes::kGameScene); }
