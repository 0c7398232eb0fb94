#pragma once
// What actors look at while they talk, chosen per scene.
namespace qv {

enum class LookatBehaviourTypes : int { Default = 0, LookatCamera = 1, LookatObject = 2 };

} // namespace qv
