#pragma once
// The role of an actor in a two-actor animation.
namespace qv {

enum class InteractionAnimationType : int { Null = 0, Actor = 1, Target = 2, Reaction = 3 };

} // namespace qv
