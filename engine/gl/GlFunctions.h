/*
 * One macro list drives the loader: it is expanded once to declare a null pointer for each entry
 * point and once more, in Load, to look each of them up by name. GL code then calls through the
 * shared instance gl, so Load has to succeed before the first call. The serial at the end serves
 * the destructors of GPU records, which ask Live before they delete a GL name, because such a name
 * means something only in the context that created it.
 */
#pragma once
// The GL entry points the device uses, loaded by hand through eglGetProcAddress: only the ones
// below. Internal to the engine's GL device, like every header of this folder (they bring in the
// GL and EGL headers).
#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <cstdint>
#include <string>

namespace engine::detail::opengl {

// Each row pairs a function pointer type from glcorearb.h with the function's name minus its gl
// prefix. A new entry point needs one more row here and nothing else, as the member and the lookup
// both come from it: the row for Enable yields a member Enable and a lookup of "glEnable". The
// name must be spelled exactly as GL has it. The type must belong to the same function, because
// the cast in Load accepts a mismatched pair without complaint and the call would then use the
// wrong signature.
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

// The pointers start as null, so a call made before Load, or through an entry that Load could not
// find, goes through a null pointer. Load therefore has to be checked before the struct is used.
struct GlFunctions {
// For Enable this expands to a member of type PFNGLENABLEPROC set to nullptr. Macros ignore
// namespaces, so the helper is undefined right after use to keep it out of the files that include
// this header.
#define QV_GL_MEMBER(type, name) type name = nullptr;
    // No semicolon follows, because each expanded row brings its own.
    QV_GL_FUNCTIONS(QV_GL_MEMBER)
#undef QV_GL_MEMBER

    bool Load(std::string& missing) {
// The adjacent literals join into one, "gl" and "Flush" into "glFlush". A failed lookup does not
// stop the rest, so missing ends up naming every entry that came back null, each followed by a
// space, as in "glFenceSync glFlush ".
#define QV_GL_LOAD(type, name)                                                            \
    name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));                         \
    if (!name) missing += "gl" #name " ";
        // The names are appended and the return value tests the whole string, so missing has to be
        // empty on entry; text left in it would turn a full load into a failure.
        QV_GL_FUNCTIONS(QV_GL_LOAD)
#undef QV_GL_LOAD
        return missing.empty();
    }
};

// Declared here and defined in one source file, so all users share the same loaded pointers. GL
// calls act on the context current on the calling thread, which must be the one the device made.
extern GlFunctions gl;

// The live GL device's serial; resources of any other serial are left alone (their context is gone).
extern std::uint64_t gLiveSerial;
// Zero never counts as live; without that test a record with serial 0 would match while
// gLiveSerial is 0 too. With live serial 2, a record of serial 1 is left alone. GL names are small
// integers that a new context hands out again, so deleting an old record's name there could
// destroy an unrelated object.
inline bool Live(std::uint64_t serial) { return serial != 0 && serial == gLiveSerial; }

} // namespace engine::detail::opengl
