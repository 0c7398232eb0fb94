#pragma once
// The device's records of engine textures, render targets and meshes, kept on them as their GPU
// objects; each frees its GL names while its device is the live one.
#include "engine/RenderBackend.h"
#include "engine/gl/GlFunctions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail::opengl {

struct GlTexture : GpuObject {
    GLuint name = 0;
    std::uint64_t uploaded = 0;
    std::uint64_t sampler = ~0ull;
    bool mips = false;
    bool fallback = false;  // the format is not drawable here: one texel of the fallback colour
    ~GlTexture() override {
        if (Live(device) && name) gl.DeleteTextures(1, &name);
    }
};

struct GlTarget : GpuObject {
    GLuint color = 0;         // the texture others sample
    GLuint fbo = 0;           // draws here without multisampling, and the resolve destination
    GLuint depth = 0;         // renderbuffer
    GLuint msFbo = 0;         // multisampled drawing
    GLuint msColor = 0, msDepth = 0;
    std::uint64_t sampler = ~0ull;
    int width = 0, height = 0, samples = 1, depthBits = 0;
    RenderTextureFormat format = RenderTextureFormat::ARGB32;
    ~GlTarget() override {
        if (!Live(device)) return;
        if (fbo) gl.DeleteFramebuffers(1, &fbo);
        if (msFbo) gl.DeleteFramebuffers(1, &msFbo);
        if (color) gl.DeleteTextures(1, &color);
        GLuint rbs[3] = {depth, msColor, msDepth};
        for (GLuint rb : rbs) {
            if (rb) gl.DeleteRenderbuffers(1, &rb);
        }
    }
    GLuint DrawFbo() const { return msFbo ? msFbo : fbo; }
};

struct GlMesh : GpuObject {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::uint64_t version = 0;
    std::vector<std::size_t> offsets, counts;  // per sub-mesh, in indices
    bool lost = false;  // no data: the mesh's CPU copy was gone when this device needed it
    ~GlMesh() override {
        if (!Live(device)) return;
        if (vao) gl.DeleteVertexArrays(1, &vao);
        if (vbo) gl.DeleteBuffers(1, &vbo);
        if (ibo) gl.DeleteBuffers(1, &ibo);
    }
};

} // namespace engine::detail::opengl
