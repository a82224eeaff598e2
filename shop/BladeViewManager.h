#pragma once
// One card of the blade shop: the blade's icon, the coming-soon mark of a blade not yet
// available, the selected look and the equipped mark. Pressing it sends "LoadWeapon" with its
// blade up to the shop; the shop's "WeaponChanged" and "WeaponEquipped" broadcasts come back
// down. Cards match those by the blade's model (`target`), so blades sharing a model light up
// together.
//
// Lifecycle (main thread):
//   creation     answers the two broadcasts
//   Awake        binds the card's click
//   Armor = x    fills the card; an icon not in the texture cache is asked for and the card
//                waits for it (frontend/CardArrivals), keeping the template's picture meanwhile
//   destroyed    Dispose(): the wait for the icon ends, so an icon that comes later finds no card
#include <array>
#include <string>

#include "content/Records.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class BladeViewManager : public engine::Cloneable<BladeViewManager> {
public:
    static constexpr const char* TAG = "BladeViewManager";
    static constexpr int COVER_TEXTURE_SIZE = 360;

    engine::Ref<engine::ui::RawImage> Icon;
    engine::Ref<engine::ui::Button> Parent;
    engine::Ref<engine::GameObject> CommingSoon;
    engine::Ref<engine::GameObject> Equipped;
    static auto References() {
        using C = BladeViewManager;
        return std::tuple(&C::Icon, &C::Parent, &C::CommingSoon, &C::Equipped);
    }
    // 0: the normal card, 1: the selected one.
    std::array<engine::ui::SpriteRef, 2> Backgrounds;

    BladeViewManager();
    BladeViewManager(const BladeViewManager& other);
    ~BladeViewManager() override;

    const BundleInfo& Armor() const { return _armor; }
    void SetArmor(const BundleInfo& armor);

    void WeaponChanged(const BundleInfo& item);
    void WeaponEquipped(const BundleInfo& item);
    void Dispose();

    bool waitingForIcon() const { return iconWait_ != 0; }
    const std::string& iconAddress() const { return _cover; }

    void Awake() override;
    void OnDestroy() override;

private:
    void ShowIcon(const std::shared_ptr<const void>& texture);

    BundleInfo _armor;
    std::string _cover;
    std::uint64_t iconWait_ = 0; // a CardArrivals ticket
};
