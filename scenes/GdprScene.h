#pragma once
// Builds "GDPR": the consent screen of the first start, with the links to the terms of use and
// the privacy policy, the accept button and the loading overlay the first level loads behind.
#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (tests, input scripts) looks up.
constexpr const char* kAcceptName = "AcceptButton";
constexpr const char* kTermsName = "TermsButton";
constexpr const char* kPolicyName = "PolicyButton";
constexpr const char* kGdprLoadingName = "LoadingScreen";

void BuildGdprScene(engine::Scene& scene);
void RegisterGdprScene();

} // namespace scenes
