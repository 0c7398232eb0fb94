// OpenGL 4.5 core device, headless through EGL. The GL entry points are loaded by hand through
// eglGetProcAddress: only the ones below are used.
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/ReadbackPixels.h"
#include "engine/RenderBackend.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine::detail {

namespace {

// One list of the GL calls in use, expanded twice with different macros: into pointer members and
// into the code that loads them. A further GL function needs just one more line here, because the
// same name serves as the member and, with gl in front, as the symbol looked up.
#define QV_GL_FUNCTIONS(X)                                                         \
    X(PFNGLGETSTRINGPROC, GetString)                                               \
    X(PFNGLGETERRORPROC, GetError)                                                 \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                           \
    X(PFNGLENABLEPROC, Enable)                                                     \
    X(PFNGLDISABLEPROC, Disable)                                                   \
    X(PFNGLVIEWPORTPROC, Viewport)                                                 \
    X(PFNGLSCISSORPROC, Scissor)                                                   \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                             \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                             \
    X(PFNGLCLEARPROC, Clear)                                                       \
    X(PFNGLCOLORMASKPROC, ColorMask)                                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                               \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                               \
    X(PFNGLCULLFACEPROC, CullFace)                                                 \
    X(PFNGLFRONTFACEPROC, FrontFace)                                               \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                           \
    X(PFNGLFINISHPROC, Finish)                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                             \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                             \
    X(PFNGLMAPNAMEDBUFFERRANGEPROC, MapNamedBufferRange)                           \
    X(PFNGLUNMAPNAMEDBUFFERPROC, UnmapNamedBuffer)                                 \
    X(PFNGLFENCESYNCPROC, FenceSync)                                               \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                                     \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                             \
    X(PFNGLFLUSHPROC, Flush)                                                       \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                           \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                           \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                             \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                         \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                       \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                       \
    X(PFNGLCREATEFRAMEBUFFERSPROC, CreateFramebuffers)                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                   \
    X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, NamedFramebufferTexture)                   \
    X(PFNGLNAMEDFRAMEBUFFERRENDERBUFFERPROC, NamedFramebufferRenderbuffer)         \
    X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, CheckNamedFramebufferStatus)           \
    X(PFNGLBLITNAMEDFRAMEBUFFERPROC, BlitNamedFramebuffer)                         \
    X(PFNGLCOPYIMAGESUBDATAPROC, CopyImageSubData)                                 \
    X(PFNGLINVALIDATENAMEDFRAMEBUFFERDATAPROC, InvalidateNamedFramebufferData)     \
    X(PFNGLCREATERENDERBUFFERSPROC, CreateRenderbuffers)                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                           \
    X(PFNGLNAMEDRENDERBUFFERSTORAGEMULTISAMPLEPROC, NamedRenderbufferStorageMultisample) \
    X(PFNGLCREATEBUFFERSPROC, CreateBuffers)                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                       \
    X(PFNGLNAMEDBUFFERDATAPROC, NamedBufferData)                                   \
    X(PFNGLCREATEVERTEXARRAYSPROC, CreateVertexArrays)                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                   \
    X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, VertexArrayVertexBuffer)                   \
    X(PFNGLVERTEXARRAYELEMENTBUFFERPROC, VertexArrayElementBuffer)                 \
    X(PFNGLVERTEXARRAYATTRIBFORMATPROC, VertexArrayAttribFormat)                   \
    X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, VertexArrayAttribBinding)                 \
    X(PFNGLENABLEVERTEXARRAYATTRIBPROC, EnableVertexArrayAttrib)                   \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                         \
    X(PFNGLCREATESHADERPROC, CreateShader)                                         \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                 \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                               \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                       \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                             \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                 \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                             \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                               \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                               \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                               \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                               \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                               \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                             \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)

// The pointers start out null, so Load has to succeed before a call goes through this table.
struct GlFunctions {
#define QV_GL_MEMBER(type, name) type name = nullptr;
    QV_GL_FUNCTIONS(QV_GL_MEMBER)
#undef QV_GL_MEMBER

    bool Load(std::string& missing) {
// The name is turned into a string, so GetString is looked up as glGetString. A null result is
// noted and loading goes on, which lets missing name the absent functions together instead of
// stopping at the first.
#define QV_GL_LOAD(type, name)                                                            \
    name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));                         \
    if (!name) missing += "gl" #name " ";
        QV_GL_FUNCTIONS(QV_GL_LOAD)
#undef QV_GL_LOAD
        return missing.empty();
    }
};

// Global rather than a device member because the resource destructors below need GL calls and hold
// no device. MakeGlBackend fills it before constructing GlBackend, whose constructor already calls
// through it.
GlFunctions gl;

// The live GL device's serial; resources of any other serial are left alone (their context is gone).
std::uint64_t gLiveSerial = 0;
// Serial 0 means no device and fails the test even while gLiveSerial is 0 too, so a resource that
// was not stamped with a device makes no GL calls.
bool Live(std::uint64_t serial) { return serial != 0 && serial == gLiveSerial; }

// GL side of a Texture2D, handed to it through SetGpu. uploaded is the PixelVersion last sent,
// with 0 read as not sent yet. sampler is the SamplerVersion last applied, and its all-ones start
// value makes the first ApplySampler set the parameters.
struct GlTexture : GpuObject {
    GLuint name = 0;
    std::uint64_t uploaded = 0;
    std::uint64_t sampler = ~0ull;
    bool mips = false;
    bool fallback = false;  // the format is not drawable here: one texel of the fallback colour
    ~GlTexture() override {
        // Names are small numbers that a later context hands out again. Deleting one that came
        // from a closed context could destroy an unrelated texture of the new device.
        if (Live(device) && name) gl.DeleteTextures(1, &name);
    }
};

// GL side of a RenderTexture. At one sample, drawing goes straight to fbo, which wraps color.
// Above one it goes to msFbo, and Resolve copies the outcome into fbo. Size, samples, depth bits
// and format are kept so that TargetOf notices when the texture's settings have changed.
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
        // Which of these exist depends on the sample count and depth bits: depth alone, or msColor
        // with perhaps msDepth. Names left at 0 were not created and are skipped.
        GLuint rbs[3] = {depth, msColor, msDepth};
        for (GLuint rb : rbs) {
            if (rb) gl.DeleteRenderbuffers(1, &rb);
        }
    }
    // Draws and clears bind this one. Reads and copies use fbo or color instead, after Resolve has
    // brought them up to date.
    GLuint DrawFbo() const { return msFbo ? msFbo : fbo; }
};

// GL side of a Mesh: one vertex buffer and one index buffer for the whole mesh, with sub-meshes as
// ranges of the index buffer. version is the Mesh::Version last uploaded, and MeshOf uploads again
// when the two differ.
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

// A material value the linked program really uses, found by asking GL after linking. The name has
// its array suffix cut off and is the key that SetMaterialUniforms looks up in the Material.
struct Uniform {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
};

// One built variant. After a failed compile or link ok stays false and the entry stays in the map,
// so ProgramFor refuses it the next time without compiling again. A location of -1 means the
// program does not use that uniform, and DrawMesh then leaves it out.
struct Program {
    GLuint id = 0;
    bool ok = false;
    std::vector<Uniform> uniforms;  // material ones (not qv_)
    GLint objectToWorld = -1, worldToObject = -1, matrixV = -1, matrixP = -1, matrixVP = -1, cameraPos = -1,
          lightCount = -1, lightDirection = -1, lightColor = -1, lightPosition = -1, lightParams = -1, ambient = -1,
          time = -1, screenParams = -1;
};

// The variants of one shader at one Shader::Version; ProgramFor replaces the whole object when the
// version moves on. std::map keeps its nodes in place, so a Program pointer stays valid while
// further variants are added.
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

// Put in front of both stages of each program. The names must match the builtins table in
// ProgramFor, or their locations stay -1 and the values are not sent. The light arrays have length
// 4 written out here, while DrawMesh sends FrameConstants::MAX_LIGHTS entries, so a change to one
// needs a change to the other.
const char* kCommon = R"(
uniform mat4 qv_ObjectToWorld;
uniform mat4 qv_WorldToObject;
uniform mat4 qv_MatrixV;
uniform mat4 qv_MatrixP;
uniform mat4 qv_MatrixVP;
uniform vec3 qv_WorldSpaceCameraPos;
uniform int qv_LightCount;
uniform vec3 qv_LightDirection[4];
uniform vec4 qv_LightColor[4];
uniform vec4 qv_LightPosition[4];
uniform vec4 qv_LightParams[4];
uniform vec4 qv_Ambient;
uniform vec4 qv_Time;
uniform vec4 qv_ScreenParams;
)";

// Locations 0 to 5 follow the order of the sizes table in MeshOf and of the floats written by
// Upload. The three must change together, or attributes read each other's data.
const char* kVertexInputs = R"(
layout(location = 0) in vec3 qv_Position;
layout(location = 1) in vec3 qv_Normal;
layout(location = 2) in vec4 qv_Tangent;
layout(location = 3) in vec2 qv_Uv;
layout(location = 4) in vec2 qv_Uv2;
layout(location = 5) in vec4 qv_Color;
)";

// Used for passes that bring no vertex stage of their own. Normals go through the transposed
// inverse of the model matrix so that they stay perpendicular to a surface scaled unevenly: with a
// scale of 2 along x, a normal's x is multiplied by 0.5. The result is not of unit length, so a
// fragment stage that needs that has to normalise v_Normal.
const char* kStandardVertex = R"(
out vec2 v_Uv;
out vec2 v_Uv2;
out vec4 v_Color;
out vec3 v_Normal;
out vec3 v_WorldPos;
void main() {
    vec4 world = qv_ObjectToWorld * vec4(qv_Position, 1.0);
    v_WorldPos = world.xyz;
    v_Normal = transpose(mat3(qv_WorldToObject)) * qv_Normal;
    v_Uv = qv_Uv;
    v_Uv2 = qv_Uv2;
    v_Color = qv_Color;
    gl_Position = qv_MatrixVP * world;
}
)";

// Interleaved vertex: position 3, normal 3, tangent 4, uv 2, uv2 2, colour 4 floats.
constexpr int kFloatsPerVertex = 18;

// Used for the texture and for its multisampled renderbuffer alike, because a multisample resolve
// needs both to have the same format. Formats without a case of their own get 8 bits per channel.
GLenum InternalFormat(RenderTextureFormat f) {
    switch (f) {
    case RenderTextureFormat::ARGBHalf: return GL_RGBA16F;
    case RenderTextureFormat::ARGBFloat: return GL_RGBA32F;
    default: return GL_RGBA8;
    }
}

// Rounds down to a format GL offers: 32 or more gives the float format, 24 to 31 gives 24 bits,
// and the rest gives 16. Zero would give 16 as well, so callers test for a depth buffer first.
GLenum DepthFormat(int bits) {
    if (bits >= 32) return GL_DEPTH_COMPONENT32F;
    if (bits >= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT16;
}

// Expansion along the first row of the upper-left 3x3 part, leaving translation out. DrawMesh
// needs just the sign: a scale of (-1, 1, 1) gives -1, which marks a mirrored object.
float Determinant3x3(const Matrix4x4& m) {
    return m.m(0, 0) * (m.m(1, 1) * m.m(2, 2) - m.m(1, 2) * m.m(2, 1)) -
           m.m(0, 1) * (m.m(1, 0) * m.m(2, 2) - m.m(1, 2) * m.m(2, 0)) +
           m.m(0, 2) * (m.m(1, 0) * m.m(2, 1) - m.m(1, 1) * m.m(2, 0));
}

// The same mode is used for both axes by ApplySampler. Modes without a case repeat.
GLint Wrap(TextureWrapMode w) {
    switch (w) {
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// The device itself. GL objects are made on first need and hang on the engine resource through
// SetGpu, stamped with this device's serial; the TextureOf, TargetOf, MeshOf and ProgramFor
// methods find them again or build them anew after a device change. A frame calls SetTarget, then
// Clear and DrawMesh, which work on bound_. Calls must come from the thread on which the context
// is current; only the give-back of lent buffers may come from another one.
class GlBackend final : public RenderBackend {
public:
    // Expects the context to be current and the gl table to be loaded, as the body calls GL at
    // once. Setting gLiveSerial is what lets resources stamped with this serial free their GL
    // objects later.
    GlBackend(std::uint64_t serial, EGLDisplay display, EGLContext context, EGLSurface surface)
        : RenderBackend(serial), display_(display), context_(context), surface_(surface) {
        gLiveSerial = serial;
        name_ = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
        gl.FrontFace(GL_CW);  // clockwise triangles face the viewer
        GLint extensions = 0;
        gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
        // Core profiles list extensions one at a time by index; asking for a single long string is
        // an error there. The three flags decide which compressed formats UploadCompressed will
        // try and SupportsTextureFormat reports.
        for (GLint i = 0; i < extensions; ++i) {
            const std::string e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (e == "GL_EXT_texture_compression_s3tc") s3tc_ = true;
            if (e == "GL_KHR_texture_compression_astc_ldr") astc_ = true;
            if (e == "GL_IMG_texture_compression_pvrtc") pvrtc_ = true;
        }
        // Rows are packed without padding on the CPU side. With GL's default alignment of 4, an
        // RGB24 texture 3 wide, 9 bytes a row, would be read as 12 bytes a row and come out
        // slanted.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    }

    // The order matters: lent buffers can be unmapped and deleted only while the context is still
    // current, and gLiveSerial is cleared before the context goes so that resources outliving the
    // device make no GL calls.
    ~GlBackend() override {
        // Reads that were begun but not collected still own a buffer and a fence. A read leaves
        // this map once MapLanded takes it, so lent buffers are not deleted here.
        for (auto& [ticket, read] : reads_) {
            if (read.fence) gl.DeleteSync(read.fence);
            gl.DeleteBuffers(1, &read.buffer);
        }
        // Lent pictures live in this context's memory: their holders get a while to give them back.
        const bool allBack = lent_->WaitAllBack(LEND_RETURN_WAIT);
        // Moves what has come back into freeBuffers_ or deletes it, so the loop that follows frees
        // the rest of the unlent buffers. It has to come after the wait to catch buffers returned
        // during it.
        ReclaimLent();
        for (const PackBuffer& b : freeBuffers_) gl.DeleteBuffers(1, &b.name);
        // From here on Live is false for this device's serial, and the resource destructors skip
        // their GL calls.
        gLiveSerial = 0;
        // A context that is still current is only marked for deletion by eglDestroyContext, so it
        // is released from the thread first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (!allBack) {
            // Freeing the context would pull the bytes from under whoever still reads them.
            Log::Error("Pictures read back from the device were still in use when it closed; its memory is left as it is.");
            // A holder can still give its buffer back after this: its callback shares ownership of
            // LentBuffers, so the list it writes to still exists, though no device empties it any
            // more.
            return;
        }
        eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        // The display stays initialised: EGL shares it per process and a later device reuses it.
    }

    GraphicsBackend Kind() const override { return GraphicsBackend::OpenGL; }
    std::string DeviceName() const override { return name_; }

    // ---- textures ----

    GlTexture& TextureOf(const Texture2D& t) {
        // Null when the texture has no GPU object yet or one of another backend's type. Both
        // cases, and a serial from an earlier device, lead to a new GL name.
        auto* g = dynamic_cast<GlTexture*>(t.Gpu());
        if (!g || g->device != Serial()) {
            auto made = std::make_unique<GlTexture>();
            made->device = Serial();
            gl.GenTextures(1, &made->name);
            g = made.get();
            t.SetGpu(std::move(made));
        }
        // A new object has a name but no storage; UploadTexture supplies that. The reference stays
        // good as long as the texture keeps this GPU object.
        return *g;
    }

    // Sends the CPU pixels and records their version. A texture whose CPU copy is gone gets a GL
    // name but no new pixels, and its recorded version stays as it was. Leaves the texture bound
    // on the active unit.
    void UploadTexture(const Texture2D& t) override {
        GlTexture& g = TextureOf(t);
        if (!t.IsReadable()) return;
        gl.BindTexture(GL_TEXTURE_2D, g.name);
        g.fallback = false;
        g.mips = t.MipChain();
        if (Texture2D::IsCompressed(t.Format())) {
            if (!UploadCompressed(t)) {
                Log::Warning("Texture '" + t.Name() + "': its compressed format is not drawable here; drawn in the "
                             "fallback colour");
                // A single texel stands in for the picture, so materials using it still draw. Max
                // level 0 makes that one level complete, and mips is turned off because no chain
                // exists. It also replaces levels that a failed compressed upload may have left
                // behind.
                const Color32 c(Texture2D::FormatFallbackColor());
                const std::uint8_t texel[4] = {c.r, c.g, c.b, c.a};
                gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                g.fallback = true;
                g.mips = false;
            }
        } else {
            // RGBA bytes are the default, and the cases change only what differs. RFloat, for
            // example, swaps all three values, while RGBAFloat keeps GL_RGBA as its layout.
            GLint internal = GL_RGBA8;
            GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
            const void* pixels = t.GetRawTextureData().data();
            switch (t.Format()) {
            case TextureFormat::RGB24: internal = GL_RGB8, format = GL_RGB; break;
            case TextureFormat::RGBAFloat: internal = GL_RGBA32F, type = GL_FLOAT; break;
            case TextureFormat::RFloat: internal = GL_R32F, format = GL_RED, type = GL_FLOAT; break;
            // GL has no core layout for these two that yields the same channels when sampled, so
            // the bytes are reordered on the CPU first. The pointer then refers to rgba_, which
            // the next conversion overwrites; TexImage2D has copied it by then.
            case TextureFormat::ARGB32:
            case TextureFormat::Alpha8: pixels = ToRgba(t); break;
            default: break;
            }
            gl.TexImage2D(GL_TEXTURE_2D, 0, internal, t.Width(), t.Height(), 0, format, type, pixels);
            // Undoes a lower limit set by an earlier fallback or compressed upload to the same
            // name. GL stops at the smallest level anyway, so 1000 acts as no limit.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
            if (g.mips) gl.GenerateMipmap(GL_TEXTURE_2D);
        }
        // The sampler mark is reset after the upload because g.mips may have changed, and the
        // minifying filter depends on it. ApplySampler would otherwise see an unchanged version
        // and return early.
        g.uploaded = t.PixelVersion();
        g.sampler = ~0ull;
        ApplySampler(g.name, t, g.mips, g.sampler);
    }

    // Every level of the chain as the device's compressed format; false when the device has no such
    // format or refuses the data.
    bool UploadCompressed(const Texture2D& t) {
        // Zero stands for a format this device cannot take and ends the upload before GL is
        // touched. The caller then draws the fallback colour.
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
        if (!internal) return false;
        // The result is judged by GetError at the end. An error left from earlier work would
        // otherwise make a good upload look refused.
        DrainErrors("before a texture upload");
        const auto& data = t.GetRawTextureData();
        const int levels = t.MipCount();
        std::size_t offset = 0;
        // Levels lie one after the other, largest first, in the raw data. Width and height halve
        // with a floor of 1: a 16 x 4 texture goes 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1. LevelSize
        // gives the byte count, since compressed blocks make it differ from width times height.
        for (int level = 0; level < levels; ++level) {
            const int w = std::max(t.Width() >> level, 1), h = std::max(t.Height() >> level, 1);
            const std::size_t size = Texture2D::LevelSize(t.Format(), w, h);
            // Data shorter than the chain ends the upload before GL reads past the end. Levels
            // already sent are replaced by the caller's fallback texel.
            if (offset + size > data.size()) return false;
            gl.CompressedTexImage2D(GL_TEXTURE_2D, level, internal, w, h, 0, static_cast<GLsizei>(size),
                                    data.data() + offset);
            offset += size;
        }
        // Tells GL where the chain ends. Without this, a texture with fewer levels than a full
        // chain would be incomplete under a mipmapping filter and sample as black.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        return gl.GetError() == GL_NO_ERROR;
    }

    // Alpha8 and ARGB32 texels as RGBA bytes.
    const void* ToRgba(const Texture2D& t) {
        const auto& src = t.GetRawTextureData();
        const std::size_t n = static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height());
        // The buffer is a member so that repeated uploads reuse its memory. Its content lasts
        // until the next call.
        rgba_.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t* d = rgba_.data() + i * 4;
            if (t.Format() == TextureFormat::Alpha8) {
                // Alpha8 becomes white with the stored alpha, so multiplying by a tint gives the
                // tint's own colour. ARGB32 is stored as A, R, G, B bytes: 128, 10, 20, 30 turns
                // into 10, 20, 30, 128.
                d[0] = d[1] = d[2] = 255, d[3] = src[i];
            } else {
                d[0] = src[i * 4 + 1], d[1] = src[i * 4 + 2], d[2] = src[i * 4 + 3], d[3] = src[i * 4];
            }
        }
        return rgba_.data();
    }

    // Follows the same extension flags as UploadCompressed, and the two have to stay in step.
    // Formats without a flag count as supported.
    bool SupportsTextureFormat(TextureFormat format) const override {
        switch (format) {
        case TextureFormat::DXT1:
        case TextureFormat::DXT5: return s3tc_;
        case TextureFormat::ASTC_6x6: return astc_;
        case TextureFormat::PVRTC_RGBA4: return pvrtc_;
        default: return true;
        }
    }

    // Logs and clears errors earlier calls left behind.
    void DrainErrors(const char* where) {
        // GL can hold more than one error at a time, so one call does not empty it. The limit of
        // 16 keeps this from looping without end should GetError go on reporting, as it may with a
        // lost context.
        for (int i = 0; i < 16; ++i) {
            const GLenum e = gl.GetError();
            if (e == GL_NO_ERROR) return;
            char code[16];
            std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
            Log::Warning(std::string("OpenGL: an earlier call left error ") + code + " (found " + where + ")");
        }
    }

    // Sets filter and wrap only when the texture's sampler version differs from the one in
    // applied, which it then updates. Binds the texture on the active unit as a side effect when
    // it does anything.
    void ApplySampler(GLuint name, const Texture& t, bool mips, std::uint64_t& applied) {
        if (applied == t.SamplerVersion()) return;
        gl.BindTexture(GL_TEXTURE_2D, name);
        bool point = t.GetFilterMode() == FilterMode::Point;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
        // The mipmap filters are chosen only when a chain exists. A texture with a single level
        // and a mipmapping filter could count as incomplete and sample as black.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                         point ? (mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST) : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(t.WrapMode()));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(t.WrapMode()));
        applied = t.SamplerVersion();
    }

    // Builds the render target, or uploads a readable texture that was not sent yet, so that the
    // name handed out refers to real storage. A texture that is not a RenderTexture is taken to be
    // a Texture2D.
    std::uintptr_t NativeHandle(const Texture& t) override {
        if (auto* rt = dynamic_cast<const RenderTexture*>(&t)) return TargetOf(*rt).color;
        const auto& t2 = static_cast<const Texture2D&>(t);
        GlTexture& g = TextureOf(t2);
        if (g.uploaded == 0 && t2.IsReadable()) UploadTexture(t2);
        return g.name;
    }

    // The GL name to sample for a texture, brought up to date.
    GLuint Sampled(Texture* t) {
        if (auto* rt = dynamic_cast<RenderTexture*>(t)) {
            GlTarget& g = TargetOf(*rt);
            // Multisampled drawing lives in a renderbuffer, which shaders cannot sample here, so
            // it is copied into the texture first. This rebinds no framebuffer by name, but
            // TargetOf or the upload paths may change the texture binding of the active unit.
            Resolve(*rt, g);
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

    // ---- render targets ----

    GlTarget& TargetOf(const RenderTexture& t) {
        // Reused only when the device and each recorded setting still match. After a change the
        // target is built anew with undefined content; the old picture is not carried over.
        auto* g = dynamic_cast<GlTarget*>(t.Gpu());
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
        // A name from GenTextures becomes a texture object only once it is bound.
        // NamedFramebufferTexture below works by name and needs that object to exist.
        gl.BindTexture(GL_TEXTURE_2D, made->color);
        gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t.Width(), t.Height(), 0, GL_RGBA,
                      internal == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
        // One level: complete whatever the filter, as copies between textures need.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.CreateFramebuffers(1, &made->fbo);
        gl.NamedFramebufferTexture(made->fbo, GL_COLOR_ATTACHMENT0, made->color, 0);
        // The multisampled set stands beside fbo and color, which then serve as the resolve
        // destination and hold no depth. With one sample, the else branch gives fbo itself the
        // depth buffer.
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
            // Zero samples asks for ordinary storage, which matches the plain texture in the same
            // framebuffer. Attachments with differing sample counts would make it incomplete.
            gl.NamedRenderbufferStorageMultisample(made->depth, 0, DepthFormat(t.DepthBits()), t.Width(), t.Height());
            gl.NamedFramebufferRenderbuffer(made->fbo, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->depth);
        }
        // The framebuffer that will be drawn into is the one tested. Its status depends on sizes,
        // formats and sample counts agreeing, so a change to the attachments above shows up here
        // as an error in the log.
        GLenum status = gl.CheckNamedFramebufferStatus(made->DrawFbo(), GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("RenderTexture '" + t.Name() + "': framebuffer incomplete (" + std::to_string(status) + ")");
        }
        // Taken before ownership moves into the texture, as made is empty afterwards.
        GlTarget* raw = made.get();
        t.SetGpu(std::move(made));
        return *raw;
    }

    // Averages the samples into the texture that others read. The flag, set by Clear, DrawMesh and
    // CopyPicture, spares the copy when nothing was drawn since the last one. Code that reads
    // color or fbo must call this first or it sees an older picture.
    void Resolve(const RenderTexture& t, GlTarget& g) {
        if (!g.msFbo || !t.NeedsResolve()) return;
        gl.BlitNamedFramebuffer(g.msFbo, g.fbo, 0, 0, g.width, g.height, 0, 0, g.width, g.height, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST);
        t.SetNeedsResolve(false);
    }

    // Builds the GL objects ahead of the first draw, so that their cost and log messages come now
    // rather than in the middle of a frame.
    bool CreateRenderTexture(const RenderTexture& t) override {
        TargetOf(t);
        return true;
    }

    void ReleaseRenderTexture(const RenderTexture& t) override {
        // bound_ is a plain pointer, and later Clear and DrawMesh calls would follow it into a
        // released texture. The GL objects are freed by GlTarget's destructor.
        if (bound_ == &t) bound_ = nullptr;
    }

    // Start of drawing into a texture; a null target makes Clear and DrawMesh do nothing until the
    // next call. The depth flag and size are copied so that draws need not ask the target again.
    void SetTarget(RenderTexture* target, const PixelRect& viewport) override {
        bound_ = target;
        if (!target) return;
        const GlTarget& g = TargetOf(*target);
        gl.BindFramebuffer(GL_FRAMEBUFFER, g.DrawFbo());
        gl.Viewport(viewport.x, viewport.y, viewport.width, viewport.height);
        // The viewport maps geometry but does not limit glClear, whereas the scissor does. With
        // both set to the same rectangle, clearing one camera's part of a target leaves the rest
        // alone.
        gl.Scissor(viewport.x, viewport.y, viewport.width, viewport.height);
        gl.Enable(GL_SCISSOR_TEST);
        boundDepth_ = target->DepthBits() > 0;
        boundWidth_ = target->Width();
        boundHeight_ = target->Height();
    }

    void Clear(bool color, bool depth, const Color& value) override {
        if (!bound_) return;
        GLbitfield mask = 0;
        if (color) {
            // glClear obeys the write masks, so they are opened first. ApplyPassState may have
            // left depth writes off after the last draw, and the depth clear would then have no
            // effect.
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.ClearColor(value.r, value.g, value.b, value.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        // A target without a depth buffer skips the depth part. When nothing remains to clear,
        // mask is 0 and the GL call is left out.
        if (depth && boundDepth_) {
            gl.DepthMask(GL_TRUE);
            gl.ClearDepth(1.0);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (mask) gl.Clear(mask);
        bound_->SetNeedsResolve(true);
    }

    // ---- meshes ----

    void UploadMesh(const Mesh& mesh) override { MeshOf(mesh); }

    // Finds or builds the GL buffers of a mesh and uploads when its version has moved on. Returns
    // null when there is nothing to draw because the data is gone; DrawMesh then skips the mesh.
    GlMesh* MeshOf(const Mesh& mesh) {
        auto* g = dynamic_cast<GlMesh*>(mesh.Gpu());
        // The mark from an earlier failure answers at once, so the warning below is logged once
        // and not on each draw.
        if (g && g->lost) {
            if (!mesh.IsReadable()) return nullptr;
            g = nullptr;  // written again since: a fresh upload
        }
        if ((!g || g->device != Serial()) && !mesh.IsReadable()) {
            // Its data went to another device and is gone from the CPU: there is nothing to send.
            Log::Warning("Mesh '" + mesh.Name() + "' is no longer readable and was not uploaded to this device; not drawn");
            // An empty GPU object remembers the failure. It has no GL names, so its destructor
            // deletes nothing.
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
            // The stride is 18 floats, 72 bytes. The vertex array keeps the buffer names and not
            // their content, so Upload can replace the data later without setting this up again.
            gl.VertexArrayVertexBuffer(vao, 0, made->vbo, 0, kFloatsPerVertex * sizeof(float));
            gl.VertexArrayElementBuffer(vao, made->ibo);
            // Floats per attribute, in location order. The running offset gives 0, 3, 6, 10, 12
            // and 14 floats, so colour, the last one, starts at byte 56 and ends at 72, the
            // stride.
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

    // Interleaves the mesh's separate arrays into one vertex buffer and joins its sub-meshes into
    // one index buffer. Reuses scratch_ and indices_ as staging memory; GL has copied them when
    // NamedBufferData returns.
    void Upload(const Mesh& mesh, GlMesh& g) {
        const std::size_t n = mesh.Vertices().size();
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
            // Optional arrays may be empty or shorter than the positions. Missing entries get a
            // fixed value here and below, so the shader inputs are defined for each vertex: a
            // normal along -z, a tangent along +x, uv 0 and white.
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
        // Gives the buffer a new store under the same name, so the size may change and the vertex
        // array still points to it.
        gl.NamedBufferData(g.vbo, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_DYNAMIC_DRAW);
        indices_.clear();
        g.offsets.clear();
        g.counts.clear();
        // Offsets count indices, not bytes. Sub-meshes with 6 and 12 indices give offsets 0 and 6
        // and counts 6 and 12; DrawMesh multiplies by 4, so the second starts at byte 24. Indices
        // are copied unchanged because the sub-meshes share one set of vertices.
        for (int s = 0; s < mesh.SubMeshCount(); ++s) {
            const auto& tri = mesh.GetTriangles(s);
            g.offsets.push_back(indices_.size());
            g.counts.push_back(tri.size());
            indices_.insert(indices_.end(), tri.begin(), tri.end());
        }
        gl.NamedBufferData(g.ibo, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
                           GL_DYNAMIC_DRAW);
        // Recorded last, after both buffers were sent. MeshOf compares it on the next draw and
        // skips the upload when it is equal.
        g.version = mesh.Version();
    }

    // ---- programs ----

    GLuint Compile(GLenum stage, const std::string& source, const std::string& shaderName) {
        GLuint s = gl.CreateShader(stage);
        const char* text = source.c_str();
        gl.ShaderSource(s, 1, &text, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[4096] = {};
            gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error("Shader '" + shaderName + "': " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                       " stage does not compile: " + log);
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    }

    // Looks up the variant for this pass and keyword set, building it on first use. Returns null
    // for a variant that failed, now or earlier. A pointer it returns is good until the shader's
    // version or device changes.
    Program* ProgramFor(const Shader& shader, int pass, const std::string& keywords) {
        auto* g = dynamic_cast<GlPrograms*>(shader.Gpu());
        if (!g || g->device != Serial() || g->version != shader.Version()) {
            auto made = std::make_unique<GlPrograms>();
            made->device = Serial();
            made->version = shader.Version();
            g = made.get();
            shader.SetGpu(std::move(made));
        }
        // Pass 0 with no keywords has the key "0|". The pass number keeps equal keyword sets of
        // different passes apart.
        std::string key = std::to_string(pass) + "|" + keywords;
        auto it = g->variants.find(key);
        if (it != g->variants.end()) return it->second.ok ? &it->second : nullptr;
        // Inserted before the build starts, with ok still false. The early returns below thereby
        // leave a record of the failure, and the same broken source is not compiled again for each
        // draw.
        Program& p = g->variants[key];
        ++programsBuilt_;
        // Compiling in the middle of a frame can make it stall, so the log names the variant that
        // PrepareProgram should have been asked for before EndWarmUp.
        if (warmedUp_) {
            Log::Warning("Shader '" + shader.Name() + "': variant \"" + keywords +
                         "\" was not built at start-up; compiling it now");
        }
        const ShaderPass& sp = shader.Pass(pass);
        std::string head = "#version 450 core\n";
        for (std::size_t start = 0; start < keywords.size();) {
            std::size_t end = keywords.find(' ', start);
            head += "#define " + keywords.substr(start, end - start) + " 1\n";
            start = end + 1;
        }
        head += kCommon;
        // The version line has to come first in GLSL, which is why head leads, followed by the
        // shared uniforms and then the stage's own part. Only the vertex stage gets the attribute
        // inputs, and an empty vertex source falls back to the standard one.
        std::string vs = head + kVertexInputs + (sp.vertex.empty() ? std::string(kStandardVertex) : sp.vertex);
        std::string fs = head + "layout(location = 0) out vec4 qv_Target;\n" + sp.fragment;
        GLuint v = Compile(GL_VERTEX_SHADER, vs, shader.Name());
        // The fragment stage is compiled only when the vertex stage succeeded. On failure, v is
        // therefore the only object that can be left to delete.
        GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, shader.Name()) : 0;
        if (!v || !f) {
            if (v) gl.DeleteShader(v);
            shader.MarkUnsupported();
            return nullptr;
        }
        p.id = gl.CreateProgram();
        gl.AttachShader(p.id, v);
        gl.AttachShader(p.id, f);
        gl.LinkProgram(p.id);
        // While attached to the program, a deleted shader is only marked. GL frees it together
        // with the program, so GlPrograms needs to keep just the program's name.
        gl.DeleteShader(v);
        gl.DeleteShader(f);
        GLint ok = 0;
        gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[4096] = {};
            gl.GetProgramInfoLog(p.id, sizeof log, nullptr, log);
            Log::Error("Shader '" + shader.Name() + "': does not link: " + log);
            shader.MarkUnsupported();
            // The program object stays in p.id, and GlPrograms' destructor deletes it along with
            // the variants that linked.
            return nullptr;
        }
        GLint count = 0;
        gl.GetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
        // GL lists just the uniforms that survived linking, so one that is declared in kCommon but
        // unused has no entry and keeps its location of -1.
        for (GLint i = 0; i < count; ++i) {
            char name[256] = {};
            GLint size = 0;
            GLenum type = 0;
            gl.GetActiveUniform(p.id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            std::string n = name;
            // Arrays are reported with their first index, as in qv_LightColor[0]. Cutting at the
            // bracket gives qv_LightColor, which matches the table below, and the location of the
            // bare name is that of element 0.
            if (auto b = n.find('['); b != std::string::npos) n.resize(b);
            GLint loc = gl.GetUniformLocation(p.id, n.c_str());
            if (n.rfind("qv_", 0) == 0) {
                // Pairs a shader name with the Program member that receives its location. A qv_
                // name missing from this table is ignored and does not reach the material
                // uniforms, so a new built-in needs a line here, one in kCommon and a value in
                // DrawMesh.
                static const std::pair<const char*, GLint Program::*> builtins[] = {
                    {"qv_ObjectToWorld", &Program::objectToWorld}, {"qv_WorldToObject", &Program::worldToObject},
                    {"qv_MatrixV", &Program::matrixV}, {"qv_MatrixP", &Program::matrixP},
                    {"qv_MatrixVP", &Program::matrixVP}, {"qv_WorldSpaceCameraPos", &Program::cameraPos},
                    {"qv_LightCount", &Program::lightCount}, {"qv_LightDirection", &Program::lightDirection},
                    {"qv_LightColor", &Program::lightColor}, {"qv_LightPosition", &Program::lightPosition},
                    {"qv_LightParams", &Program::lightParams}, {"qv_Ambient", &Program::ambient},
                    {"qv_Time", &Program::time}, {"qv_ScreenParams", &Program::screenParams}};
                for (const auto& [bn, member] : builtins) {
                    if (n == bn) p.*member = loc;
                }
            } else {
                // The type is kept because GL wants the uniform call to fit the declared type, and
                // SetMaterialUniforms chooses by it.
                p.uniforms.push_back({n, loc, type});
            }
        }
        // Set after linking and the uniform lookup have both finished; until then ProgramFor
        // treats the entry as failed.
        p.ok = true;
        return &p;
    }

    Texture* DefaultTexture(const Shader& shader, const std::string& name) {
        const ShaderProperty* prop = shader.FindProperty(name);
        std::string which = prop ? prop->defaultTexture : "white";
        if (which == "black") return Texture2D::BlackTexture();
        if (which == "grey" || which == "gray") return Texture2D::GrayTexture();
        return Texture2D::WhiteTexture();
    }

    // Sends the material's values for the uniforms the program uses. The program must be current,
    // as the glUniform calls write to the one in use. Texture units are handed out from 0 in the
    // order of the list.
    void SetMaterialUniforms(const Program& p, const Shader& shader, const Material& m) {
        GLint unit = 0;
        auto endsWith = [](const std::string& s, const char* tail) {
            // The name must be longer than the ending, so a uniform called just _ST does not count
            // and no empty texture name is looked up.
            std::size_t n = std::strlen(tail);
            return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
        };
        for (const Uniform& u : p.uniforms) {
            if (u.location < 0) continue;
            switch (u.type) {
            case GL_SAMPLER_2D: {
                Texture* t = m.GetTexture(u.name);
                // Sampling a texture while drawing into it has undefined results in GL, so the
                // target of the current draw is swapped for the default texture.
                if (!t || t == bound_) t = DefaultTexture(shader, u.name);
                // The unit is made active before Sampled runs, because uploading or changing the
                // sampler binds textures on the active unit. Done the other way round, that would
                // replace the texture an earlier sampler uses.
                gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                gl.BindTexture(GL_TEXTURE_2D, Sampled(t));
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
                // A value set on the material wins. Only without one are the two derived forms
                // tried, and a uniform that matches neither is sent as zero.
                if (!m.FindVector(u.name, v)) {
                    if (endsWith(u.name, "_ST")) {
                        // For _MainTex_ST the texture asked for is _MainTex; the 3 is the length
                        // of _ST, and the 10 below is that of _TexelSize.
                        v = m.GetTextureST(u.name.substr(0, u.name.size() - 3));
                    } else if (endsWith(u.name, "_TexelSize")) {
                        Texture* t = m.GetTexture(u.name.substr(0, u.name.size() - 10));
                        float w = t ? static_cast<float>(t->Width()) : 1.0f, h = t ? static_cast<float>(t->Height()) : 1.0f;
                        // For a 256 x 128 texture this is (0.00390625, 0.0078125, 256, 128): the
                        // step from one texel to the next in uv, then the size. Without a texture
                        // the size counts as 1 x 1, which avoids dividing by zero.
                        v = {1.0f / w, 1.0f / h, w, h};
                    }
                }
                switch (u.type) {
                case GL_FLOAT: gl.Uniform1f(u.location, v.x); break;
                case GL_FLOAT_VEC2: gl.Uniform2f(u.location, v.x, v.y); break;
                case GL_FLOAT_VEC3: gl.Uniform3f(u.location, v.x, v.y, v.z); break;
                case GL_FLOAT_VEC4: gl.Uniform4f(u.location, v.x, v.y, v.z, v.w); break;
                case GL_INT:
                // Numbers are stored as floats, so the fraction is cut off: 2.9 is sent as 2. A
                // bool is true for a result other than 0, which makes 0.5 false.
                case GL_BOOL: gl.Uniform1i(u.location, static_cast<GLint>(v.x)); break;
                default: break;
                }
            }
            }
        }
    }

    // Sets depth, culling and blending in full for the pass, since GL keeps state between draws
    // and the previous pass may have left other values behind.
    void ApplyPassState(const ShaderPass& sp) {
        if (sp.zTest && boundDepth_) {
            gl.Enable(GL_DEPTH_TEST);
            // Equal depth passes too, so a second pass over the same geometry is not rejected by
            // the depth the first one wrote.
            gl.DepthFunc(GL_LEQUAL);
        } else {
            gl.Disable(GL_DEPTH_TEST);
        }
        // Without a depth buffer writes are turned off whatever the pass asks. Clear turns the
        // mask on again when it needs it.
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
            // Alpha has factors of its own so that the target's coverage adds up properly. Source
            // alpha 0.5 over an opaque target gives 0.5 + 1 x 0.5 = 1; with GL_SRC_ALPHA it would
            // be 0.25 + 0.5 = 0.75 and leave a see-through spot.
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Premultiplied:
            gl.Enable(GL_BLEND);
            // The colour already contains its alpha, so it is added as it is. Multiplying by alpha
            // a second time would darken soft edges.
            gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            gl.Enable(GL_BLEND);
            gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            break;
        }
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    // Draws one sub-mesh with one pass into the bound target. The program and mesh are settled
    // first, then uniforms, framebuffer, pass state and winding are set, and the draw call comes
    // last. Later steps rely on bindings that earlier ones may change, so the order matters.
    void DrawMesh(const Mesh& mesh, int subMesh, const Material& material, int pass, const Matrix4x4& model,
                  const FrameConstants& frame) override {
        const Shader* shader = material.GetShader();
        // Without a target, a shader or a valid pass the draw is dropped silently. The same holds
        // below for an unknown or empty sub-mesh and a variant or mesh that could not be prepared.
        if (!bound_ || !shader || pass < 0 || pass >= shader->PassCount()) return;
        if (subMesh < 0 || subMesh >= mesh.SubMeshCount() || mesh.IndexCount(subMesh) == 0) return;
        Program* p = ProgramFor(*shader, pass, material.VariantKey());
        if (!p) return;
        GlMesh* g = MeshOf(mesh);
        if (!g) return;
        gl.UseProgram(p->id);
        // The view applies first and the projection second, since the shader multiplies column
        // vectors from the right.
        Matrix4x4 vp = frame.projection * frame.view;
        auto mat = [](GLint loc, const Matrix4x4& m) {
            // Written for matrices the program may not use. GL_FALSE means the data goes over
            // without being transposed.
            if (loc >= 0) gl.UniformMatrix4fv(loc, 1, GL_FALSE, m.Data());
        };
        mat(p->objectToWorld, model);
        // The inverse costs more than the rest of the matrices, so it is worked out only for
        // programs that read it, such as those with the standard vertex stage.
        if (p->worldToObject >= 0) mat(p->worldToObject, model.Inverse());
        mat(p->matrixV, frame.view);
        mat(p->matrixP, frame.projection);
        mat(p->matrixVP, vp);
        if (p->cameraPos >= 0) gl.Uniform3f(p->cameraPos, frame.cameraPosition.x, frame.cameraPosition.y, frame.cameraPosition.z);
        if (p->lightCount >= 0) gl.Uniform1i(p->lightCount, frame.lightCount);
        if (p->lightDirection >= 0) {
            // Vectors are copied into plain floats because GL wants them tightly packed, and the
            // engine types then need not have that layout. Unused slots past lightCount are sent
            // too; shaders must stop at qv_LightCount.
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
        // The same packing for the two four-component light arrays, with the test for an unused
        // uniform inside.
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
        // Offers the time at several speeds: after 10 seconds the shader sees (0.5, 10, 20, 30).
        if (p->time >= 0) gl.Uniform4f(p->time, frame.time / 20.0f, frame.time, frame.time * 2.0f, frame.time * 3.0f);
        if (p->screenParams >= 0) {
            float w = static_cast<float>(boundWidth_), h = static_cast<float>(boundHeight_);
            // The size of the whole target, not of the viewport. A 200 x 100 target gives (200,
            // 100, 0.005, 0.01).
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
        // With an index buffer in the vertex array, the last argument is a byte offset into that
        // buffer dressed up as a pointer, not an address in memory.
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(g->counts[sm]), GL_UNSIGNED_INT,
                        reinterpret_cast<const void*>(g->offsets[sm] * sizeof(std::uint32_t)));
        bound_->SetNeedsResolve(true);
    }

    // ---- read-back ----

    template <class T>
    bool Read(RenderTexture* source, const PixelRect& r, std::vector<T>& out, GLenum type) {
        if (!source) return false;
        // An error left by earlier, unrelated work must not be taken for a failure of this read.
        DrainErrors("before a read-back");
        GlTarget& g = TargetOf(*source);
        Resolve(*source, g);
        // Four channels per pixel whatever the source format: a 4 x 2 rectangle needs 32 values.
        // GL writes straight into this memory, so it must have its full size beforehand.
        out.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4);
        // Reads fbo and not DrawFbo, because glReadPixels cannot read from a multisampled
        // framebuffer.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
        gl.ReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, type, out.data());
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return gl.GetError() == GL_NO_ERROR;
    }

    bool ReadPixels(RenderTexture* source, const PixelRect& r, std::vector<std::uint8_t>& out) override {
        return Read(source, r, out, GL_UNSIGNED_BYTE);
    }
    bool ReadPixels(RenderTexture* source, const PixelRect& r, std::vector<float>& out) override {
        return Read(source, r, out, GL_FLOAT);
    }

    // The copy goes into a pixel-pack buffer behind a fence, so the next frame is drawn while it
    // lands; the bytes are mapped only when asked for.
    std::uint64_t BeginReadPixels(RenderTexture* source, const PixelRect& r) override {
        // Ticket 0 means that no read was started. An empty rectangle ends here as well, before a
        // buffer of size 0 is created.
        if (!source || r.width <= 0 || r.height <= 0) return 0;
        // Buffers given back since the last call are recycled first, so one of them may serve this
        // read.
        ReclaimLent();
        DrainErrors("before a read-back");
        GlTarget& g = TargetOf(*source);
        Resolve(*source, g);
        const auto bytes = static_cast<GLsizeiptr>(r.width) * r.height * 4;
        PackBuffer buffer{};
        // Only a buffer of exactly this size is taken. A recording reads the same rectangle frame
        // after frame, so after the first few the buffers go round without new allocations.
        for (auto it = freeBuffers_.begin(); it != freeBuffers_.end(); ++it) {
            if (it->bytes == bytes) {
                buffer = *it;
                freeBuffers_.erase(it);
                break;
            }
        }
        if (!buffer.name) {
            gl.CreateBuffers(1, &buffer.name);
            gl.NamedBufferData(buffer.name, bytes, nullptr, GL_STREAM_READ);
            buffer.bytes = bytes;
        }
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer.name);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
        // With a pack buffer bound, the last argument is an offset into it, so null means its
        // start, and the call can return before the copy is done.
        gl.ReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Left bound, the buffer would make the pointer that Read passes count as an offset, and
        // its pixels would not reach the caller's vector.
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        if (gl.GetError() != GL_NO_ERROR) {
            gl.DeleteBuffers(1, &buffer.name);
            return 0;
        }
        GLsync fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Sends the commands and the fence on their way. ReadLanded polls without flushing, so a
        // fence still waiting in the driver's queue might not be reported as signalled.
        gl.Flush();
        // Counting starts at 1, which keeps 0 free as the sign of failure.
        const std::uint64_t ticket = ++lastTicket_;
        reads_[ticket] = PendingRead{buffer.name, buffer.bytes, fence};
        return ticket;
    }

    // Asks without waiting, thanks to the timeout of 0, and leaves the ticket usable. Unknown or
    // already collected tickets give false.
    bool ReadLanded(std::uint64_t ticket) override {
        const auto it = reads_.find(ticket);
        if (it == reads_.end()) return false;
        if (!it->second.fence) return true;
        const GLenum state = gl.ClientWaitSync(it->second.fence, 0, 0);
        return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
    }

    // Collects a read, waiting if it has not landed. The span points into the mapped buffer and is
    // valid only during use, because Recycle unmaps it right after. The ticket is spent either
    // way.
    bool EndReadPixels(std::uint64_t ticket, const std::function<void(std::span<const std::uint8_t>)>& use) override {
        const PackBuffer buffer = MapLanded(ticket);
        if (!buffer.mapped) return false;
        if (use) use(std::span<const std::uint8_t>(buffer.mapped, static_cast<std::size_t>(buffer.bytes)));
        Recycle(buffer);
        return true;
    }

    // The mapped buffer itself is lent; it is unmapped and used again once given back.
    std::unique_ptr<ReadbackPixels> KeepReadPixels(std::uint64_t ticket) override {
        ReclaimLent();
        const PackBuffer buffer = MapLanded(ticket);
        if (!buffer.mapped) return nullptr;
        // Counted only once the mapping has succeeded, as a failed read has nothing to give back
        // and would keep the destructor waiting.
        lent_->Lend();
        return std::make_unique<ReadbackPixels>(std::span<const std::uint8_t>(buffer.mapped, static_cast<std::size_t>(buffer.bytes)),
                                                [lent = lent_, buffer] { lent->GiveBack(buffer); });
    }

    // A software rasteriser copies memory far faster than it shades a full-screen pass.
    bool CopyPicture(const Texture& source, RenderTexture& dest) override {
        const auto* src = dynamic_cast<const RenderTexture*>(&source);
        // The copy moves raw texels without scaling or converting, so size and format must agree.
        // A multisampled destination is refused because its drawing lives in a renderbuffer, which
        // this copy would not reach; false tells the caller to draw the picture instead.
        if (!src || src == &dest || src->Width() != dest.Width() || src->Height() != dest.Height() ||
            src->Format() != dest.Format() || dest.AntiAliasing() > 1) {
            return false;
        }
        GlTarget& from = TargetOf(*src);
        // The source may be multisampled, and color is current only after this.
        Resolve(*src, from);
        const GlTarget& to = TargetOf(dest);
        gl.CopyImageSubData(from.color, GL_TEXTURE_2D, 0, 0, 0, 0, to.color, GL_TEXTURE_2D, 0, 0, 0, 0, dest.Width(),
                            dest.Height(), 1);
        dest.SetNeedsResolve(true);
        // Refused (an earlier error is taken for one too): the copy is drawn instead.
        return gl.GetError() == GL_NO_ERROR;
    }

    void Finish() override { gl.Finish(); }

    void PrepareProgram(const Shader& shader, int pass, const std::string& variantKey) override {
        // Builds and stores the variant under the same key that DrawMesh uses later, so the draw
        // finds it ready. A pass out of range is ignored, and a failed build is remembered in the
        // same way.
        if (pass >= 0 && pass < shader.PassCount()) ProgramFor(shader, pass, variantKey);
    }
    // From now on a program compiled for a frame is one the warm-up missed.
    void EndWarmUp() override { warmedUp_ = true; }

private:
    // Five seconds, in nanoseconds as glClientWaitSync expects. It bounds the wait in MapLanded
    // should the GPU hang.
    static constexpr std::uint64_t READ_WAIT_NS = 5'000'000'000ull;
    static constexpr std::chrono::seconds LEND_RETURN_WAIT{5};
    // A recording keeps a few frames in flight and the encoder's queue full of lent ones.
    static constexpr std::size_t MAX_FREE_PACK_BUFFERS = 12;
    // 128 MiB. The two limits work together: at 1920 x 1080 a buffer has 8,294,400 bytes, and 12
    // of them stay below this; at 3840 x 2160 it has 33,177,600, so four are kept and a fifth is
    // deleted.
    static constexpr GLsizeiptr MAX_FREE_PACK_BYTES = GLsizeiptr{128} << 20;
    // A pixel buffer on its way round: free with mapped null, or mapped and in use. bytes is the
    // size it was created with and decides which reads can take it.
    struct PackBuffer {
        GLuint name = 0;
        GLsizeiptr bytes = 0;
        const std::uint8_t* mapped = nullptr;
    };
    // Buffers lent out with their mapping, given back from any thread; the device unmaps them.
    struct LentBuffers {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<PackBuffer> back;
        int out = 0;
        void Lend() {
            std::lock_guard lock(mutex);
            ++out;
        }
        void GiveBack(const PackBuffer& buffer) {
            {
                std::lock_guard lock(mutex);
                back.push_back(buffer);
                --out;
            }
            // Called after the lock is let go, so that the woken thread does not run straight into
            // a mutex that is still held.
            changed.notify_all();
        }
        std::vector<PackBuffer> TakeBack() {
            std::lock_guard lock(mutex);
            // Empties the list under the lock and hands its content over, which keeps the slower
            // GL work in Recycle outside it.
            return std::exchange(back, {});
        }
        bool WaitAllBack(std::chrono::seconds wait) {
            std::unique_lock lock(mutex);
            // Returns at once when nothing is lent. The condition is tested again on each wake-up,
            // so one buffer coming back does not end the wait for the others. False means the time
            // ran out.
            return changed.wait_for(lock, wait, [this] { return out == 0; });
        }
    };

    // Waits for a read's copy and maps its buffer; mapped stays null (the buffer gone) on failure.
    PackBuffer MapLanded(std::uint64_t ticket) {
        auto it = reads_.find(ticket);
        if (it == reads_.end()) return {};
        const PendingRead read = it->second;
        // Removed before the wait, so a ticket works once even when the read fails. The copy in
        // read keeps the buffer and fence names in reach.
        reads_.erase(it);
        bool ok = true;
        if (read.fence) {
            // The flush flag makes sure the fence is really submitted; without it the wait could
            // run its full time for commands that were not sent. A timeout or an error counts as a
            // failed read.
            const GLenum waited = gl.ClientWaitSync(read.fence, GL_SYNC_FLUSH_COMMANDS_BIT, READ_WAIT_NS);
            ok = waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED;
            gl.DeleteSync(read.fence);
        }
        const void* mapped = ok ? gl.MapNamedBufferRange(read.buffer, 0, read.bytes, GL_MAP_READ_BIT) : nullptr;
        if (!mapped) {
            // After a failure the buffer is deleted rather than reused, since its copy may still
            // be in flight.
            gl.DeleteBuffers(1, &read.buffer);
            return {};
        }
        return PackBuffer{read.buffer, read.bytes, static_cast<const std::uint8_t*>(mapped)};
    }

    void Recycle(PackBuffer buffer) {
        // GL may not write into a buffer that is mapped in this way, so the mapping ends before
        // the buffer can serve another read. Pointers into it are dead from here on.
        gl.UnmapNamedBuffer(buffer.name);
        buffer.mapped = nullptr;
        // Counts this buffer along with those already kept, so the byte limit holds with it
        // included. One that is too large on its own is deleted even when the list is empty.
        GLsizeiptr kept = buffer.bytes;
        for (const PackBuffer& b : freeBuffers_) kept += b.bytes;
        if (freeBuffers_.size() < MAX_FREE_PACK_BUFFERS && kept <= MAX_FREE_PACK_BYTES) {
            freeBuffers_.push_back(buffer);
        } else {
            gl.DeleteBuffers(1, &buffer.name);
        }
    }

    // Run from the device's own thread at the start of reads and on closing, the points where GL
    // calls for returned buffers are possible.
    void ReclaimLent() {
        for (const PackBuffer& buffer : lent_->TakeBack()) Recycle(buffer);
    }

    // A read between BeginReadPixels and its collection. It owns both the buffer and the fence
    // until MapLanded or the destructor takes over.
    struct PendingRead {
        GLuint buffer = 0;
        GLsizeiptr bytes = 0;
        GLsync fence = nullptr;
    };
    std::map<std::uint64_t, PendingRead> reads_;
    std::vector<PackBuffer> freeBuffers_;
    // Shared with the callbacks of lent pictures, which may outlive the device.
    std::shared_ptr<LentBuffers> lent_ = std::make_shared<LentBuffers>();
    std::uint64_t lastTicket_ = 0;

    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;
    std::string name_;
    // Target of the current draws, not owned. Reset by SetTarget and ReleaseRenderTexture.
    RenderTexture* bound_ = nullptr;
    bool boundDepth_ = false;
    int boundWidth_ = 1, boundHeight_ = 1;
    // Staging memory for uploads, kept between calls to avoid allocating for each mesh or texture.
    // The content means nothing once the upload that filled it is over.
    std::vector<float> scratch_;
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint8_t> rgba_;
    bool s3tc_ = false, astc_ = false, pvrtc_ = false;
    bool warmedUp_ = false;
};

// eglGetError also resets the stored error, so this has to be called straight after the failing
// call, before another EGL call replaces the code.
std::string EglError(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (EGL error 0x%04x)", static_cast<unsigned>(eglGetError()));
    return std::string(what) + buf;
}

// Adds blanks around both the list and the name, so only whole words match. A plain search would
// find EGL_KHR_surfaceless_context inside a longer name that begins the same way. A null list, as
// from a failed query, contains nothing.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::string s = std::string(" ") + list + " ";
    return s.find(std::string(" ") + name + " ") != std::string::npos;
}

// The software rasteriser takes half the cores (it reads the count when the display first opens):
// a recording's encoder needs the other half, and more rasteriser threads than that only compete
// for the memory bus. A count set by the user stays.
void ShareCoresWithTheEncoder() {
    static std::once_flag once;
    std::call_once(once, [] {
        // hardware_concurrency may return 0 when the count is unknown, which max turns into 2.
        // Half is rounded up: 8 cores give 4 threads, 5 give 3, and an unknown count gives 1. The
        // last argument of setenv, 0, keeps an existing value.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        setenv("LP_NUM_THREADS", std::to_string((cores + 1) / 2).c_str(), 0);
    });
}

// Surfaceless first (a GPU's render node when there is one, else the software rasteriser), the
// default display with a pbuffer as the fallback.
EGLDisplay OpenDisplay(bool& surfaceless) {
    // Has to come before a display is opened, because the rasteriser would otherwise have read its
    // thread count already.
    ShareCoresWithTheEncoder();
    // Asking without a display gives the client extensions, known before a display is opened.
    // Implementations that lack them return null, which HasExtension takes as an empty list.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            // Failure at this step is not final; control falls through to the default display
            // below.
            if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                surfaceless = true;
                return d;
            }
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
        surfaceless = false;
        return d;
    }
    return EGL_NO_DISPLAY;
}

} // namespace

// Opens the display, creates a 4.5 core context, makes it current, loads the functions and only
// then constructs the device, whose constructor needs all of this. On failure it returns null with
// the reason in error.
std::unique_ptr<RenderBackend> MakeGlBackend(std::uint64_t serial, std::string& error) {
    bool surfaceless = false;
    EGLDisplay display = OpenDisplay(surfaceless);
    if (display == EGL_NO_DISPLAY) {
        error = EglError("no EGL display");
        return nullptr;
    }
    // EGL starts out with OpenGL ES as the current API, and eglCreateContext makes contexts for
    // the API bound at that time.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglError("no desktop OpenGL in EGL");
        return nullptr;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool noConfig = HasExtension(extensions, "EGL_KHR_no_config_context");
    const bool noSurface = HasExtension(extensions, "EGL_KHR_surfaceless_context");
    EGLConfig config = nullptr;
    // A config can be left out only when the context needs none and no surface is needed either.
    // If one of the two extensions is absent, a config that supports pbuffers is chosen, for the
    // context or for the surface created below.
    if (!noConfig || !noSurface) {
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, attrs, &config, 1, &found) || found == 0) {
            error = EglError("no EGL config for OpenGL");
            return nullptr;
        }
    }
    const EGLint contextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, noConfig && noSurface ? EGL_NO_CONFIG_KHR : config,
                                          EGL_NO_CONTEXT, contextAttrs);
    if (context == EGL_NO_CONTEXT) {
        error = EglError("no OpenGL 4.5 core context");
        return nullptr;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    // Drivers that cannot make a context current without a surface get a pbuffer of 1 x 1. Its
    // size does not matter, as drawing goes to the framebuffers of render textures.
    if (!noSurface) {
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbuffer);
    }
    // A pbuffer that could not be created shows up here, since this driver then refuses the
    // context without a surface.
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = EglError("cannot make the OpenGL context current");
        eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        return nullptr;
    }
    std::string missing;
    // Runs after the context is current, and one absent function is enough to give up, because the
    // device calls through the table without testing for null.
    if (!gl.Load(missing)) {
        error = "missing GL functions: " + missing;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<GlBackend>(serial, display, context, surface);
}

} // namespace engine::detail
