// Textures, render targets and meshes on the device.
#include "engine/gl/GlBackend.h"

#include "engine/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::detail::opengl {

namespace {

// Interleaved vertex: position 3, normal 3, tangent 4, uv 2, uv2 2, colour 4 floats.
constexpr int kFloatsPerVertex = 18;

// Formats not named here become plain RGBA8.
GLenum InternalFormat(RenderTextureFormat f) {
    switch (f) {
    case RenderTextureFormat::ARGBHalf: return GL_RGBA16F;
    case RenderTextureFormat::ARGBFloat: return GL_RGBA32F;
    case RenderTextureFormat::RGB565: return GL_RGB565;
    case RenderTextureFormat::R8: return GL_R8;
    default: return GL_RGBA8;
    }
}

// Rounds down to the nearest supported depth, with 16 as the floor. Callers ask only when the
// target has depth bits at all.
GLenum DepthFormat(int bits) {
    if (bits >= 32) return GL_DEPTH_COMPONENT32F;
    if (bits >= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT16;
}

GLint Wrap(TextureWrapMode w) {
    switch (w) {
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// Uploads the levels below the first of RGBA bytes, each the 2 x 2 mean of the one above (clamped
// at odd edges). Made here rather than by the driver: a software rasteriser builds its mipmap
// program on first use, a tenth of a second of one frame.
void UploadLowerLevels(const std::uint8_t* top, int width, int height, GLint internal) {
    constexpr int channels = 4;
    // Copied because each pass reads the level above and then swaps the two buffers; the caller's
    // pixels stay untouched.
    std::vector<std::uint8_t> above(top, top + static_cast<std::size_t>(width) * height * channels), below;
    int level = 0;
    while (width > 1 || height > 1) {
        // Halves rounding down, as GL expects of a mip chain: 5 x 3 is followed by 2 x 1 and then
        // 1 x 1. A side that has reached 1 stays there while the other shrinks.
        const int w = std::max(1, width / 2), h = std::max(1, height / 2);
        below.resize(static_cast<std::size_t>(w) * h * channels);
        for (int y = 0; y < h; ++y) {
            // Once a side is 1 both samples fall on index 0, so the mean is taken along the other
            // side alone.
            const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
                const auto at = [&](int sx, int sy) { return above.data() + (static_cast<std::size_t>(sy) * width + sx) * channels; };
                const std::uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
                std::uint8_t* out = below.data() + (static_cast<std::size_t>(y) * w + x) * channels;
                // Adding 2 rounds to the nearest value: 10, 10, 11 and 11 sum to 42, and 44 / 4
                // gives 11. The sum is an int, so four bytes cannot overflow it.
                for (int k = 0; k < channels; ++k) out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
            }
        }
        gl.TexImage2D(GL_TEXTURE_2D, ++level, internal, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        above.swap(below);
        width = w;
        height = h;
    }
    // Names the last level sent. A 256 x 256 texture ends at level 8, and a 1 x 1 texture skips
    // the loop and ends at 0.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
}

} // namespace

// Gives the texture a GL name on this device but no pixels; UploadTexture fills it. State left by
// another device, or of another kind, is replaced.
GlTexture& GlBackend::TextureOf(const Texture2D& t) {
    auto* g = dynamic_cast<GlTexture*>(t.Gpu());
    if (!g || g->device != Serial()) {
        auto made = std::make_unique<GlTexture>();
        made->device = Serial();
        gl.GenTextures(1, &made->name);
        g = made.get();
        t.SetGpu(std::move(made));
    }
    return *g;
}

void GlBackend::UploadTexture(const Texture2D& t) {
    GlTexture& g = TextureOf(t);
    // Without CPU pixels there is nothing to send, so the GL texture keeps whatever it holds.
    if (!t.IsReadable()) return;
    gl.BindTexture(GL_TEXTURE_2D, g.name);
    g.fallback = false;
    g.mips = t.MipChain();
    if (Texture2D::IsCompressed(t.Format())) {
        if (!UploadCompressed(t)) {
            Log::Warning("Texture '" + t.Name() + "': its compressed format is not drawable here; drawn in the "
                         "fallback colour");
            const Color32 c(Texture2D::FormatFallbackColor());
            const std::uint8_t texel[4] = {c.r, c.g, c.b, c.a};
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            // The single texel is the whole chain. This also hides any lower levels that a
            // compressed upload sent before it failed.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            g.fallback = true;
            // Makes ApplySampler choose a filter without mips, whatever the texture asked for.
            g.mips = false;
        }
    } else {
        GLint internal = GL_RGBA8;
        GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        // Points at the texture's own data, or after ToRgba at the shared rgba_ buffer, which the
        // next conversion overwrites. It is used up before this method returns.
        const void* pixels = t.GetRawTextureData().data();
        switch (t.Format()) {
        case TextureFormat::RGBAFloat: internal = GL_RGBA32F, type = GL_FLOAT; break;
        case TextureFormat::RFloat: internal = GL_R32F, format = GL_RED, type = GL_FLOAT; break;
        // Three-byte texels are sampled by the software rasteriser's slow general path: they go up as four.
        case TextureFormat::RGB24:
        case TextureFormat::ARGB32:
        case TextureFormat::Alpha8: pixels = ToRgba(t); break;
        default: break;
        }
        gl.TexImage2D(GL_TEXTURE_2D, 0, internal, t.Width(), t.Height(), 0, format, type, pixels);
        // GL's initial value. An earlier upload to the same name may have left a lower limit, such
        // as 0 from the fallback, and GenerateMipmap makes no level beyond the limit.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
        // The averaging works on four bytes per texel, so the float formats leave their mips to
        // the driver.
        if (g.mips && type == GL_UNSIGNED_BYTE && format == GL_RGBA) {
            UploadLowerLevels(static_cast<const std::uint8_t*>(pixels), t.Width(), t.Height(), internal);
        } else if (g.mips) {
            gl.GenerateMipmap(GL_TEXTURE_2D);
        }
    }
    g.uploaded = t.PixelVersion();
    // Forgets the applied sampler version so that the next line sets every parameter again: this
    // upload may have changed whether there are mips, and the minifying filter depends on it.
    g.sampler = ~0ull;
    ApplySampler(g.name, t, g.mips, g.sampler);
}

// Every level of the chain as the device's compressed format; false when the device has no such
// format or refuses the data.
bool GlBackend::UploadCompressed(const Texture2D& t) {
    GLenum internal = 0;
    switch (t.Format()) {
    case TextureFormat::ETC_RGB4: internal = 0x9274; break;    // ETC2 RGB8 decodes ETC1 data as it is
    case TextureFormat::ETC2_RGBA8: internal = 0x9278; break;  // ETC2 RGBA8 with EAC alpha
    case TextureFormat::DXT1: internal = s3tc_ ? 0x83F0 : 0; break;
    case TextureFormat::DXT5: internal = s3tc_ ? 0x83F3 : 0; break;
    case TextureFormat::ASTC_6x6: internal = astc_ ? 0x93B4 : 0; break;  // LDR 6 x 6
    case TextureFormat::PVRTC_RGBA4: internal = pvrtc_ ? 0x8C02 : 0; break;
    default: break;
    }
    // 0 stands for a format this device cannot take. Nothing has been sent at this point, and
    // UploadTexture falls back to one texel.
    if (!internal) return false;
    // The result is read from the GL error state at the end, so errors of earlier work must be
    // cleared first.
    DrainErrors("before a texture upload");
    const auto& data = t.GetRawTextureData();
    const int levels = t.MipCount();
    std::size_t offset = 0;
    for (int level = 0; level < levels; ++level) {
        // The shift can reach 0 on the shorter side, hence the 1: level 5 of a 64 x 16 texture is
        // 2 x 1.
        const int w = std::max(t.Width() >> level, 1), h = std::max(t.Height() >> level, 1);
        const std::size_t size = Texture2D::LevelSize(t.Format(), w, h);
        // Checked before each level, so GL never reads past the data when it is shorter than the
        // chain it claims to hold.
        if (offset + size > data.size()) return false;
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, internal, w, h, 0, static_cast<GLsizei>(size),
                                data.data() + offset);
        // Levels lie back to back in the data, the largest first.
        offset += size;
    }
    // The stored chain may stop before 1 x 1. Without this limit GL would treat the missing levels
    // as making the texture incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    return gl.GetError() == GL_NO_ERROR;
}

// RGB24, Alpha8 and ARGB32 texels as RGBA bytes.
const void* GlBackend::ToRgba(const Texture2D& t) {
    const auto& src = t.GetRawTextureData();
    const std::size_t n = static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height());
    // One buffer serves all conversions, so the returned pointer holds only until the next call.
    rgba_.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* d = rgba_.data() + i * 4;
        if (t.Format() == TextureFormat::RGB24) {
            d[0] = src[i * 3], d[1] = src[i * 3 + 1], d[2] = src[i * 3 + 2], d[3] = 255;
        } else if (t.Format() == TextureFormat::Alpha8) {
            // Alpha8 has no colour of its own: it becomes white with the stored alpha.
            d[0] = d[1] = d[2] = 255, d[3] = src[i];
        } else {
            // ARGB32 stores alpha first, so the bytes 255, 10, 20, 30 go up as 10, 20, 30, 255.
            d[0] = src[i * 4 + 1], d[1] = src[i * 4 + 2], d[2] = src[i * 4 + 3], d[3] = src[i * 4];
        }
    }
    return rgba_.data();
}

bool GlBackend::SupportsTextureFormat(TextureFormat format) const {
    switch (format) {
    case TextureFormat::DXT1:
    case TextureFormat::DXT5: return s3tc_;
    case TextureFormat::ASTC_6x6: return astc_;
    case TextureFormat::PVRTC_RGBA4: return pvrtc_;
    // Takes in the ETC formats, which UploadCompressed maps without asking for an extension, and
    // the uncompressed ones.
    default: return true;
    }
}

void GlBackend::ApplySampler(GLuint name, const Texture& t, bool mips, std::uint64_t& applied) {
    // applied is the caller's record, kept beside the GL name. The parameters live in the texture
    // object itself, so while the versions agree there is nothing to send and not even a bind.
    if (applied == t.SamplerVersion()) return;
    gl.BindTexture(GL_TEXTURE_2D, name);
    // Any filter mode other than Point is treated as linear.
    bool point = t.GetFilterMode() == FilterMode::Point;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    // Bilinear samples the nearest mip level only: blending two levels per sample costs the
    // software rasteriser about half its frame rate on a textured scene.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     point ? (mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST) : (mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(t.WrapMode()));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(t.WrapMode()));
    applied = t.SamplerVersion();
}

std::uintptr_t GlBackend::NativeHandle(const Texture& t) {
    if (auto* rt = dynamic_cast<const RenderTexture*>(&t)) return TargetOf(*rt).color;
    // Unchecked: a texture that is not a RenderTexture must be a Texture2D.
    const auto& t2 = static_cast<const Texture2D&>(t);
    GlTexture& g = TextureOf(t2);
    // Sends the pixels first if that never happened, so that the name handed out has storage
    // behind it.
    if (g.uploaded == 0 && t2.IsReadable()) UploadTexture(t2);
    return g.name;
}

// The GL name to sample for a texture, brought up to date.
GLuint GlBackend::Sampled(Texture* t) {
    // The texture must not be null.
    if (auto* rt = dynamic_cast<RenderTexture*>(t)) {
        GlTarget& g = TargetOf(*rt);
        // Draws into a multisampled target land in its renderbuffers; the texture sampled here
        // only has them after a resolve.
        Resolve(*rt, g);
        // Targets have a single level, so a filter that expects mips must not be chosen.
        ApplySampler(g.color, *rt, false, g.sampler);
        return g.color;
    }
    auto* t2 = static_cast<Texture2D*>(t);
    GlTexture& g = TextureOf(*t2);
    // Never applied: upload what is there, so a texture filled but not applied still shows.
    if (g.uploaded == 0 && t2->IsReadable()) UploadTexture(*t2);
    ApplySampler(g.name, *t2, g.mips, g.sampler);
    return g.name;
}

GlTarget& GlBackend::TargetOf(const RenderTexture& t) {
    auto* g = dynamic_cast<GlTarget*>(t.Gpu());
    // Any change of size, samples, depth or format builds a new target, and the old picture is not
    // carried over. Do not hold on to a returned reference across such a change.
    if (g && g->device == Serial() && g->width == t.Width() && g->height == t.Height() &&
        g->samples == t.AntiAliasing() && g->depthBits == t.DepthBits() && g->format == t.Format()) {
        return *g;
    }
    auto made = std::make_unique<GlTarget>();
    made->device = Serial();
    made->width = t.Width();
    made->height = t.Height();
    made->samples = t.AntiAliasing();
    made->depthBits = t.DepthBits();
    made->format = t.Format();
    GLenum internal = InternalFormat(t.Format());
    gl.GenTextures(1, &made->color);
    gl.BindTexture(GL_TEXTURE_2D, made->color);
    // No pixels are passed, but GL still checks that the format and type are valid ones; the
    // storage itself follows the internal format.
    const bool bytes = internal == GL_RGBA8 || internal == GL_RGB565 || internal == GL_R8;
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t.Width(), t.Height(), 0, GL_RGBA,
                  bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
    // One level: complete whatever the filter, as copies between textures need.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.CreateFramebuffers(1, &made->fbo);
    gl.NamedFramebufferTexture(made->fbo, GL_COLOR_ATTACHMENT0, made->color, 0);
    // With several samples there are two framebuffers: msFbo takes the draws and owns the depth,
    // while fbo wraps the plain texture that Resolve fills. With one sample, fbo does both jobs
    // and the depth hangs on it.
    if (made->samples > 1) {
        gl.CreateFramebuffers(1, &made->msFbo);
        gl.CreateRenderbuffers(1, &made->msColor);
        gl.NamedRenderbufferStorageMultisample(made->msColor, made->samples, internal, t.Width(), t.Height());
        gl.NamedFramebufferRenderbuffer(made->msFbo, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made->msColor);
        if (t.DepthBits() > 0) {
            gl.CreateRenderbuffers(1, &made->msDepth);
            gl.NamedRenderbufferStorageMultisample(made->msDepth, made->samples, DepthFormat(t.DepthBits()),
                                                   t.Width(), t.Height());
            gl.NamedFramebufferRenderbuffer(made->msFbo, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->msDepth);
        }
    } else if (t.DepthBits() > 0) {
        gl.CreateRenderbuffers(1, &made->depth);
        // 0 samples gives ordinary storage, to match the colour texture.
        gl.NamedRenderbufferStorageMultisample(made->depth, 0, DepthFormat(t.DepthBits()), t.Width(), t.Height());
        gl.NamedFramebufferRenderbuffer(made->fbo, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->depth);
    }
    GLenum status = gl.CheckNamedFramebufferStatus(made->DrawFbo(), GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Only logged. The target is stored all the same, so the message appears once per target
        // built and not on every use.
        Log::Error("RenderTexture '" + t.Name() + "': framebuffer incomplete (" + std::to_string(status) + ")");
    }
    GlTarget* raw = made.get();
    t.SetGpu(std::move(made));
    return *raw;
}

void GlBackend::Resolve(const RenderTexture& t, GlTarget& g) {
    // The flag lives on the texture and is cleared below, so repeated sampling or reading between
    // draws costs one blit. Targets with one sample have no msFbo and leave here.
    if (!g.msFbo || !t.NeedsResolve()) return;
    // Both rectangles are the full target, as a multisampled blit may not scale. Only colour is
    // resolved; depth stays behind in the renderbuffer.
    gl.BlitNamedFramebuffer(g.msFbo, g.fbo, 0, 0, g.width, g.height, 0, 0, g.width, g.height, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
    t.SetNeedsResolve(false);
}

bool GlBackend::CreateRenderTexture(const RenderTexture& t) {
    TargetOf(t);
    return true;
}

void GlBackend::ReleaseRenderTexture(const RenderTexture& t) {
    // Keeps bound_ from pointing at a texture that may be about to go. No GL object is freed here.
    if (bound_ == &t) bound_ = nullptr;
}

// A software rasteriser copies memory far faster than it shades a full-screen pass.
bool GlBackend::CopyPicture(const Texture& source, RenderTexture& dest) {
    const auto* src = dynamic_cast<const RenderTexture*>(&source);
    // The copy moves raw texels, without scaling or conversion, so size and format must agree. The
    // source may be multisampled, since it is resolved first. The destination may not: its plain
    // texture would be written, and the next resolve would cover the copy with the old samples.
    if (!src || src == &dest || src->Width() != dest.Width() || src->Height() != dest.Height() ||
        src->Format() != dest.Format() || dest.AntiAliasing() > 1) {
        return false;
    }
    GlTarget& from = TargetOf(*src);
    Resolve(*src, from);
    const GlTarget& to = TargetOf(dest);
    gl.CopyImageSubData(from.color, GL_TEXTURE_2D, 0, 0, 0, 0, to.color, GL_TEXTURE_2D, 0, 0, 0, 0, dest.Width(),
                        dest.Height(), 1);
    dest.SetNeedsResolve(true);
    // Refused (an earlier error is taken for one too): the copy is drawn instead.
    return gl.GetError() == GL_NO_ERROR;
}

// Returns null when the mesh cannot be drawn on this device. Otherwise the buffers match the
// mesh's current version when it returns.
GlMesh* GlBackend::MeshOf(const Mesh& mesh) {
    auto* g = dynamic_cast<GlMesh*>(mesh.Gpu());
    // A lost entry is a marker with no buffers. It makes later calls return quietly instead of
    // warning on every draw, until the mesh is readable again.
    if (g && g->lost) {
        if (!mesh.IsReadable()) return nullptr;
        g = nullptr;  // written again since: a fresh upload
    }
    if ((!g || g->device != Serial()) && !mesh.IsReadable()) {
        // Its data went to another device and is gone from the CPU: there is nothing to send.
        Log::Warning("Mesh '" + mesh.Name() + "' is no longer readable and was not uploaded to this device; not drawn");
        auto lost = std::make_unique<GlMesh>();
        lost->device = Serial();
        lost->lost = true;
        mesh.SetGpu(std::move(lost));
        return nullptr;
    }
    if (!g || g->device != Serial()) {
        auto made = std::make_unique<GlMesh>();
        made->device = Serial();
        gl.CreateVertexArrays(1, &made->vao);
        gl.CreateBuffers(1, &made->vbo);
        gl.CreateBuffers(1, &made->ibo);
        const GLuint vao = made->vao;
        // The stride is 18 floats, or 72 bytes. Layout and buffer bindings are stored in the
        // vertex array, so they are set once and later uploads only replace the buffers' contents.
        gl.VertexArrayVertexBuffer(vao, 0, made->vbo, 0, kFloatsPerVertex * sizeof(float));
        gl.VertexArrayElementBuffer(vao, made->ibo);
        // Component counts in the order of the shader's input locations. They put the attributes
        // at floats 0, 3, 6, 10, 12 and 14, or bytes 0, 12, 24, 40, 48 and 56, and must agree with
        // the order in which Upload writes.
        const GLint sizes[6] = {3, 3, 4, 2, 2, 4};
        GLuint offset = 0;
        for (GLuint a = 0; a < 6; ++a) {
            gl.EnableVertexArrayAttrib(vao, a);
            gl.VertexArrayAttribFormat(vao, a, sizes[a], GL_FLOAT, GL_FALSE, offset * sizeof(float));
            gl.VertexArrayAttribBinding(vao, a, 0);
            offset += static_cast<GLuint>(sizes[a]);
        }
        g = made.get();
        mesh.SetGpu(std::move(made));
    }
    if (g->version != mesh.Version()) Upload(mesh, *g);
    return g;
}

void GlBackend::Upload(const Mesh& mesh, GlMesh& g) {
    const std::size_t n = mesh.Vertices().size();
    // scratch_ and indices_ are kept between uploads to reuse their memory. Their contents mean
    // nothing once the buffers are filled.
    scratch_.resize(n * kFloatsPerVertex);
    const auto& p = mesh.Vertices();
    const auto& nr = mesh.Normals();
    const auto& tg = mesh.Tangents();
    const auto& uv = mesh.Uv();
    const auto& uv2 = mesh.Uv2();
    const auto& col = mesh.Colors();
    for (std::size_t i = 0; i < n; ++i) {
        float* v = scratch_.data() + i * kFloatsPerVertex;
        v[0] = p[i].x, v[1] = p[i].y, v[2] = p[i].z;
        // Optional arrays may be empty or shorter than the positions. Each missing entry gets a
        // default: a normal along -z, a tangent along +x, zero coordinates and white, which leaves
        // a multiplied colour unchanged.
        Vector3 nn = i < nr.size() ? nr[i] : Vector3(0, 0, -1);
        v[3] = nn.x, v[4] = nn.y, v[5] = nn.z;
        Vector4 tt = i < tg.size() ? tg[i] : Vector4(1, 0, 0, 1);
        v[6] = tt.x, v[7] = tt.y, v[8] = tt.z, v[9] = tt.w;
        Vector2 a = i < uv.size() ? uv[i] : Vector2(0, 0);
        Vector2 b = i < uv2.size() ? uv2[i] : Vector2(0, 0);
        v[10] = a.x, v[11] = a.y, v[12] = b.x, v[13] = b.y;
        Color c = i < col.size() ? col[i] : Color::White();
        v[14] = c.r, v[15] = c.g, v[16] = c.b, v[17] = c.a;
    }
    // Gives the same buffer name new storage of the right size, so the vertex array's reference to
    // it still holds.
    gl.NamedBufferData(g.vbo, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_DYNAMIC_DRAW);
    indices_.clear();
    g.offsets.clear();
    g.counts.clear();
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& tri = mesh.GetTriangles(s);
        // All submeshes share one index buffer. The offset counts indices, not bytes: submeshes of
        // 6 and 3 indices get offsets 0 and 6. An empty submesh still takes its place, so
        // positions in both lists match submesh numbers.
        g.offsets.push_back(indices_.size());
        g.counts.push_back(tri.size());
        indices_.insert(indices_.end(), tri.begin(), tri.end());
    }
    gl.NamedBufferData(g.ibo, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
                       GL_DYNAMIC_DRAW);
    // Recorded once everything is sent, so MeshOf skips the upload until the mesh changes again.
    g.version = mesh.Version();
}
} // namespace engine::detail::opengl
