#pragma once
// The program cache of a shader: its compiled variants by pass and keywords, with the locations of
// the built-in and material uniforms.
#include "engine/RenderBackend.h"
#include "engine/gl/GlFunctions.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine::detail::opengl {

struct Uniform {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
};

struct Program {
    GLuint id = 0;
    bool ok = false;
    std::vector<Uniform> uniforms;  // material ones (not qv_)
    GLint objectToWorld = -1, worldToObject = -1, matrixV = -1, matrixP = -1, matrixVP = -1, cameraPos = -1,
          lightCount = -1, lightDirection = -1, lightColor = -1, lightPosition = -1, lightParams = -1, ambient = -1,
          time = -1, screenParams = -1;
};

struct GlPrograms : GpuObject {
    std::uint64_t version = 0;
    std::map<std::string, Program> variants;  // "pass|keywords"
    ~GlPrograms() override {
        if (!Live(device)) return;
        for (auto& [key, p] : variants) {
            if (p.id) gl.DeleteProgram(p.id);
        }
    }
};

} // namespace engine::detail::opengl
