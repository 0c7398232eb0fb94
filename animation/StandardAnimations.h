/*
 * Numbers the standard animations, with Idle as the zero value.
 */
#pragma once
namespace qv {

enum class StandardAnimations : int { Idle = 0, NoAnimation = 1, EmptyState = 2, IntroCameraAnimation = 3 };

} // namespace qv
