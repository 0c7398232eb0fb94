// The bound target, the pass state, material uniforms and draws.
#include "engine/gl/GlBackend.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine::detail::opengl {

namespace {

// Cofactor expansion along row 0 of the upper-left 3x3 block, so translation has no part in the
// result. DrawMesh uses just the sign: a scale of (-1, 1, 1) gives -1, while (-1, -1, 1) gives +1,
// because two mirrored axes cancel out.
float Determinant3x3(const Matrix4x4& m) {
    return m.m(0, 0) * (m.m(1, 1) * m.m(2, 2) - m.m(1, 2) * m.m(2, 1)) -
           m.m(0, 1) * (m.m(1, 0) * m.m(2, 2) - m.m(1, 2) * m.m(2, 0)) +
           m.m(0, 2) * (m.m(1, 0) * m.m(2, 1) - m.m(1, 1) * m.m(2, 0));
}

} // namespace

// A null target clears bound_ and leaves the other cached values stale, which is why Clear and
// DrawMesh test bound_ before they use them.
void GlBackend::SetTarget(RenderTexture* target, const PixelRect& viewport) {
    bound_ = target;
    if (!target) return;
    const GlTarget& g = TargetOf(*target);
    gl.BindFramebuffer(GL_FRAMEBUFFER, g.DrawFbo());
    gl.Viewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // glClear ignores the viewport but obeys the scissor, so this keeps a clear inside the same
    // rectangle as the drawing.
    gl.Scissor(viewport.x, viewport.y, viewport.width, viewport.height);
    gl.Enable(GL_SCISSOR_TEST);
    boundDepth_ = target->DepthBits() > 0;
    boundWidth_ = target->Width();
    boundHeight_ = target->Height();
}

void GlBackend::Clear(bool color, bool depth, const Color& value) {
    if (!bound_) return;
    GLbitfield mask = 0;
    if (color) {
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(value.r, value.g, value.b, value.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth && boundDepth_) {
        // glClear obeys the write masks. A pass without zWrite leaves depth writes off, and the
        // depth clear would then do nothing.
        gl.DepthMask(GL_TRUE);
        gl.ClearDepth(1.0);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) gl.Clear(mask);
    bound_->SetNeedsResolve(true);
}

// The shader's own declaration chooses the fallback. A name the shader does not declare, and a
// default other than black or grey, both end at white.
Texture* GlBackend::DefaultTexture(const Shader& shader, const std::string& name) {
    const ShaderProperty* prop = shader.FindProperty(name);
    std::string which = prop ? prop->defaultTexture : "white";
    if (which == "black") return Texture2D::BlackTexture();
    if (which == "grey" || which == "gray") return Texture2D::GrayTexture();
    return Texture2D::WhiteTexture();
}

// The glUniform calls write to the program in use, so p must be current already; DrawMesh sees to
// that. A value set on the material wins over one derived from a texture.
void GlBackend::SetMaterialUniforms(const Program& p, const Shader& shader, const Material& m) {
    GLint unit = 0;
    auto endsWith = [](const std::string& s, const char* tail) {
        std::size_t n = std::strlen(tail);
        // The strict comparison refuses a name that is nothing but the suffix, so the texture name
        // cut from it below is never empty.
        return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
    };
    for (const Uniform& u : p.uniforms) {
        if (u.location < 0) continue;
        switch (u.type) {
        case GL_SAMPLER_2D: {
            Texture* t = m.GetTexture(u.name);
            // Sampling the texture that is being drawn into gives undefined results in GL, so the
            // bound target is replaced as if it were unset.
            if (!t || t == bound_) t = DefaultTexture(shader, u.name);
            gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            gl.BindTexture(GL_TEXTURE_2D, Sampled(t));
            // The increment comes last, so the unit just bound is the one the sampler reads: the
            // first sampler gets 0, the next 1.
            gl.Uniform1i(u.location, unit++);
            break;
        }
        case GL_FLOAT_MAT4: {
            Matrix4x4 mat = m.GetMatrix(u.name);
            gl.UniformMatrix4fv(u.location, 1, GL_FALSE, mat.Data());
            break;
        }
        default: {
            Vector4 v{};
            if (!m.FindVector(u.name, v)) {
                if (endsWith(u.name, "_ST")) {
                    // "_MainTex_ST" loses 3 characters and asks for the tiling of "_MainTex".
                    v = m.GetTextureST(u.name.substr(0, u.name.size() - 3));
                } else if (endsWith(u.name, "_TexelSize")) {
                    Texture* t = m.GetTexture(u.name.substr(0, u.name.size() - 10));
                    float w = t ? static_cast<float>(t->Width()) : 1.0f, h = t ? static_cast<float>(t->Height()) : 1.0f;
                    // A 256 x 128 texture gives (1/256, 1/128, 256, 128); without a texture all
                    // four are 1.
                    v = {1.0f / w, 1.0f / h, w, h};
                }
            }
            switch (u.type) {
            case GL_FLOAT: gl.Uniform1f(u.location, v.x); break;
            case GL_FLOAT_VEC2: gl.Uniform2f(u.location, v.x, v.y); break;
            case GL_FLOAT_VEC3: gl.Uniform3f(u.location, v.x, v.y, v.z); break;
            case GL_FLOAT_VEC4: gl.Uniform4f(u.location, v.x, v.y, v.z, v.w); break;
            case GL_INT:
            // The cast drops the fraction, so 2.9 becomes 2 and a bool of 0.5 becomes false.
            case GL_BOOL: gl.Uniform1i(u.location, static_cast<GLint>(v.x)); break;
            default: break;
            }
        }
        }
    }
}

// GL state outlives a draw, so each setting is written in both its on and off form; a skipped one
// would leak in from the previous pass.
void GlBackend::ApplyPassState(const ShaderPass& sp) {
    if (sp.zTest && boundDepth_) {
        gl.Enable(GL_DEPTH_TEST);
        // Equal depths pass, so a later pass over the same geometry is not rejected by the depth
        // of the first.
        gl.DepthFunc(GL_LEQUAL);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthMask(sp.zWrite && boundDepth_ ? GL_TRUE : GL_FALSE);
    switch (sp.cull) {
    case CullMode::Off: gl.Disable(GL_CULL_FACE); break;
    case CullMode::Back: gl.Enable(GL_CULL_FACE), gl.CullFace(GL_BACK); break;
    case CullMode::Front: gl.Enable(GL_CULL_FACE), gl.CullFace(GL_FRONT); break;
    }
    switch (sp.blend) {
    case BlendMode::Opaque: gl.Disable(GL_BLEND); break;
    case BlendMode::Alpha:
        gl.Enable(GL_BLEND);
        // Alpha has its own source factor of one so that coverage adds up: 0.5 over 0.5 gives 0.5
        // + 0.5 * 0.5 = 0.75, where the colour factor would give 0.5.
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Premultiplied:
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        break;
    }
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// A bad index, an empty sub-mesh, or a missing program or mesh skips the draw silently. After that
// the order matters: program, uniforms, framebuffer, pass state, draw.
void GlBackend::DrawMesh(const Mesh& mesh, int subMesh, const Material& material, int pass, const Matrix4x4& model,
                         const FrameConstants& frame) {
    const Shader* shader = material.GetShader();
    if (!bound_ || !shader || pass < 0 || pass >= shader->PassCount()) return;
    if (subMesh < 0 || subMesh >= mesh.SubMeshCount() || mesh.IndexCount(subMesh) == 0) return;
    Program* p = ProgramFor(*shader, pass, ProgramKey(shader->Pass(pass), material.VariantKey(), frame));
    if (!p) return;
    GlMesh* g = MeshOf(mesh);
    if (!g) return;
    gl.UseProgram(p->id);
    Matrix4x4 vp = frame.projection * frame.view;
    auto mat = [](GLint loc, const Matrix4x4& m) {
        if (loc >= 0) gl.UniformMatrix4fv(loc, 1, GL_FALSE, m.Data());
    };
    mat(p->objectToWorld, model);
    // Tested here as well as in mat, since the argument would be inverted before mat could look at
    // the location.
    if (p->worldToObject >= 0) mat(p->worldToObject, model.Inverse());
    mat(p->matrixV, frame.view);
    mat(p->matrixP, frame.projection);
    mat(p->matrixVP, vp);
    if (p->cameraPos >= 0) gl.Uniform3f(p->cameraPos, frame.cameraPosition.x, frame.cameraPosition.y, frame.cameraPosition.z);
    if (p->lightCount >= 0) gl.Uniform1i(p->lightCount, frame.lightCount);
    if (p->lightDirection >= 0) {
        // glUniform3fv reads tightly packed floats: the z of light 2 lands at index 8. The whole
        // array is sent, whatever lightCount says.
        float d[FrameConstants::MAX_LIGHTS * 3];
        for (int i = 0; i < FrameConstants::MAX_LIGHTS; ++i) {
            d[i * 3] = frame.lightDirections[i].x, d[i * 3 + 1] = frame.lightDirections[i].y,
            d[i * 3 + 2] = frame.lightDirections[i].z;
        }
        gl.Uniform3fv(p->lightDirection, FrameConstants::MAX_LIGHTS, d);
    }
    if (p->lightColor >= 0) {
        float c[FrameConstants::MAX_LIGHTS * 4];
        for (int i = 0; i < FrameConstants::MAX_LIGHTS; ++i) {
            c[i * 4] = frame.lightColors[i].r, c[i * 4 + 1] = frame.lightColors[i].g,
            c[i * 4 + 2] = frame.lightColors[i].b, c[i * 4 + 3] = frame.lightColors[i].a;
        }
        gl.Uniform4fv(p->lightColor, FrameConstants::MAX_LIGHTS, c);
    }
    // Taking the array by reference with its size makes a wrongly sized one a compile error.
    auto vec4s = [](GLint loc, const Vector4 (&v)[FrameConstants::MAX_LIGHTS]) {
        if (loc < 0) return;
        float f[FrameConstants::MAX_LIGHTS * 4];
        for (int i = 0; i < FrameConstants::MAX_LIGHTS; ++i) {
            f[i * 4] = v[i].x, f[i * 4 + 1] = v[i].y, f[i * 4 + 2] = v[i].z, f[i * 4 + 3] = v[i].w;
        }
        gl.Uniform4fv(loc, FrameConstants::MAX_LIGHTS, f);
    };
    vec4s(p->lightPosition, frame.lightPositions);
    vec4s(p->lightParams, frame.lightParams);
    if (p->ambient >= 0) gl.Uniform4f(p->ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b, frame.ambient.a);
    // At 10 seconds this is (0.5, 10, 20, 30).
    if (p->time >= 0) gl.Uniform4f(p->time, frame.time / 20.0f, frame.time, frame.time * 2.0f, frame.time * 3.0f);
    if (p->screenParams >= 0) {
        float w = static_cast<float>(boundWidth_), h = static_cast<float>(boundHeight_);
        gl.Uniform4f(p->screenParams, w, h, 1.0f / w, 1.0f / h);
    }
    SetMaterialUniforms(*p, *shader, material);
    // Sampling render textures may have bound another framebuffer for resolving.
    gl.BindFramebuffer(GL_FRAMEBUFFER, TargetOf(*bound_).DrawFbo());
    ApplyPassState(shader->Pass(pass));
    // A mirroring model matrix turns the winding over; without this such objects draw inside out.
    gl.FrontFace(Determinant3x3(model) < 0.0f ? GL_CCW : GL_CW);
    gl.BindVertexArray(g->vao);
    const auto sm = static_cast<std::size_t>(subMesh);
    // With an element buffer in the vertex array, the pointer is a byte offset. The offsets count
    // indices, so 36 becomes 144.
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(g->counts[sm]), GL_UNSIGNED_INT,
                    reinterpret_cast<const void*>(g->offsets[sm] * sizeof(std::uint32_t)));
    bound_->SetNeedsResolve(true);
}
} // namespace engine::detail::opengl
