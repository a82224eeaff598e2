/*
 * Checks the connection each frame and sets the badge colour and offline note to match.
 */
#include "frontend/SongMark.h"

#include "engine/GameObject.h"
#include "platform/device/Device.h"

void SongMark::OnEnable() { Follow(); }

void SongMark::Update() { Follow(); }

void SongMark::OnDisable() {
    // Update no longer runs once disabled, so the note is hidden here.
    if (OfflineNote) OfflineNote->SetActive(false);
}

void SongMark::Follow() {
    offline_ = !platform::Device::IsInternetReachable();
    if (Badge) Badge->color = offline_ ? offlineColour : onlineColour;
    if (OfflineNote && OfflineNote->activeSelf() != offline_) OfflineNote->SetActive(offline_);
}
