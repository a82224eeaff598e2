#pragma once
// The level's look: the lit track with its five lanes receding into fog, the scenery on both
// sides (sent back down the track once past the avatar), the stage effects that make it react
// to the music, the cubes (with a material of their own for cut faces) and the bombs, the
// runner with its blade, the light, the fog, the glow and the camera's shakes.
//
// AddGameSceneVisuals runs at the end of building "GameScene": it finds the scene's objects by
// name and attaches meshes, materials and the procedural animations; anything it does not
// find is logged ("Can't find ...") and skipped. The cube and bomb templates are dressed
// before the pools copy them, so every pooled target shares one mesh and one material and is
// drawn in one instanced batch.

namespace scenes {

void AddGameSceneVisuals();

} // namespace scenes
