#pragma once
// The shaders of scene effects: mesh particles, whose quads are spread out from one point by their
// second texture coordinates, and a window sky that drifts with the material's "_CustomTime".
#include "engine/Shader.h"

#include <vector>

namespace engine::detail {

std::vector<ShaderSource> EffectShaders();

} // namespace engine::detail
