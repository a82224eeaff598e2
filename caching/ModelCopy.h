#pragma once
// A copy of a blade model placed in a scene: the blade shop's stand and the runner's hand show
// the blade this way. The copy is one object named after the model, under `parent` at its own
// origin, drawn lit in the package's colours. Copies of one model share one mesh.
#include <memory>

#include "engine/GameObject.h"
#include "tasks/Misc/IModelPackageCache.h"

namespace scenes {

engine::GameObject& PlaceModelCopy(engine::GameObject& parent,
                                   const std::shared_ptr<const TaskManager::Misc::ModelTemplate>& model);

} // namespace scenes
