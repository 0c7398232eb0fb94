#pragma once
// The kind of an actor: the application's own characters or avatar-platform characters. It picks
// the face-rig bindings, the animator controller and how the eye point is found.
namespace qv {

enum class QCDCharacterType : int { Quorvane = 1, Dovina = 2 };

} // namespace qv
