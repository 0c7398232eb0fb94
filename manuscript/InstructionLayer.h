/*
 * Names the four instruction layers with fixed values from 0 to 3.
 */
#pragma once

namespace qv {

enum class InstructionLayer { Scene = 0, Character = 1, Sound = 2, Music = 3 };

} // namespace qv
