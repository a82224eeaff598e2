/*
 * Fills one card from a blade record and then restyles it as the shop's broadcasts arrive.
 * SetArmor draws a cached icon at once; otherwise it registers a wait and starts a load, and the
 * arrival ends in ShowIcon. The ticket in iconWait_ ties these together: zero means no wait, so
 * each cancel is followed by a reset to zero.
 */
#include "shop/BladeViewManager.h"

#include <exception>

#include "caching/CacheManager.h"
#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "widgets/CardArrivals.h"
#include "widgets/CoverTexture.h"

BladeViewManager::BladeViewManager() {
    OnMessage("WeaponChanged", &BladeViewManager::WeaponChanged);
    OnMessage("WeaponEquipped", &BladeViewManager::WeaponEquipped);
}

// A copy is a new card: the template's parts and pictures, no blade and no wait.
BladeViewManager::BladeViewManager(const BladeViewManager& other)
    : Cloneable(other), Backgrounds(other.Backgrounds) {}

BladeViewManager::~BladeViewManager() { Dispose(); }

// Bound once the references point into this card (a copy wakes after its remap).
void BladeViewManager::Awake() {
    // The blade is read at the click, not at binding, so a card filled or refilled after Awake
    // sends the blade it shows now.
    if (Parent) Parent->onClick.Subscribe([this] { gameObject().SendMessageUpwards("LoadWeapon", engine::MessageArg(_armor)); });
}

void BladeViewManager::SetArmor(const BundleInfo& armor) {
    _armor = armor;
    // A refilled card may still wait for its former icon; without this the old ticket would be
    // overwritten and could no longer be cancelled.
    Frontend::CardArrivals::Cancel(iconWait_);
    iconWait_ = 0;
    _cover = armor.icon;
    if (!_cover.empty()) {
        auto& icons = Caching::CacheManager::TextureCache();
        if (Caching::TexturePtr hit = icons.Get(_cover, COVER_TEXTURE_SIZE, COVER_TEXTURE_SIZE)) {
            ShowIcon(hit);
        } else {
            // The wait is registered before Load is called, so an arrival during that call is not
            // missed.
            iconWait_ = Frontend::CardArrivals::WaitForCover(_cover, [this](const Caching::TextureAddedEventArgs& args) {
                // An arrival without a texture or for another address leaves the wait in place.
                if (!Icon || !args.Texture || args.URL != _cover) return;
                Frontend::CardArrivals::Cancel(iconWait_);
                iconWait_ = 0;
                ShowIcon(args.Texture);
            });
            icons.Load(_cover, COVER_TEXTURE_SIZE, COVER_TEXTURE_SIZE);
        }
    }
    if (Parent) Parent->interactable = armor.enabled;
    if (CommingSoon) CommingSoon->SetActive(!armor.enabled);
}

void BladeViewManager::ShowIcon(const std::shared_ptr<const void>& texture) {
    if (!Icon) return;
    try {
        // The cast is unchecked: callers must pass a pointer that really holds a Texture2D.
        auto image = std::static_pointer_cast<const TaskManager::Misc::Texture2D>(texture);
        if (auto drawable = Frontend::CoverTexture::For(image)) Icon->texture = drawable;
    } catch (const std::exception& e) {
        Log::Error(TAG, std::string("Error: ") + e.what());
    }
}

void BladeViewManager::WeaponChanged(const BundleInfo& item) {
    if (!Parent) return;
    if (auto* background = Parent->GetComponent<engine::ui::Image>())
        background->sprite = Backgrounds[item.target == _armor.target ? 1 : 0];
}

void BladeViewManager::WeaponEquipped(const BundleInfo& item) {
    if (Equipped) Equipped->SetActive(item.target == _armor.target);
}

void BladeViewManager::Dispose() {
    Frontend::CardArrivals::Cancel(iconWait_);
    iconWait_ = 0;
}

void BladeViewManager::OnDestroy() { Dispose(); }
