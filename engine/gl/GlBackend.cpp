// The device: the EGL display and context it is made on, and its end.
#include "engine/gl/GlBackend.h"

#include "engine/Log.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace engine::detail::opengl {

GlFunctions gl;
std::uint64_t gLiveSerial = 0;

namespace {

std::string EglError(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (EGL error 0x%04x)", static_cast<unsigned>(eglGetError()));
    return std::string(what) + buf;
}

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
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        setenv("LP_NUM_THREADS", std::to_string((cores + 1) / 2).c_str(), 0);
    });
}

// Surfaceless first (a GPU's render node when there is one, else the software rasteriser), the
// default display with a pbuffer as the fallback.
EGLDisplay OpenDisplay(bool& surfaceless) {
    ShareCoresWithTheEncoder();
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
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

GlBackend::GlBackend(std::uint64_t serial, EGLDisplay display, EGLContext context, EGLSurface surface)
               : RenderBackend(serial), display_(display), context_(context), surface_(surface) {
    gLiveSerial = serial;
    name_ = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    gl.FrontFace(GL_CW);  // clockwise triangles face the viewer
    GLint extensions = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const std::string e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e == "GL_EXT_texture_compression_s3tc") s3tc_ = true;
        if (e == "GL_KHR_texture_compression_astc_ldr") astc_ = true;
        if (e == "GL_IMG_texture_compression_pvrtc") pvrtc_ = true;
    }
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
}

GlBackend::~GlBackend() {
    for (auto& [ticket, read] : reads_) {
        if (read.fence) gl.DeleteSync(read.fence);
        gl.DeleteBuffers(1, &read.buffer);
    }
    // Lent pictures live in this context's memory: their holders get a while to give them back.
    const bool allBack = lent_->WaitAllBack(LEND_RETURN_WAIT);
    ReclaimLent();
    for (const PackBuffer& b : freeBuffers_) gl.DeleteBuffers(1, &b.name);
    gLiveSerial = 0;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!allBack) {
        // Freeing the context would pull the bytes from under whoever still reads them.
        Log::Error("Pictures read back from the device were still in use when it closed; its memory is left as it is.");
        return;
    }
    eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    // The display stays initialised: EGL shares it per process and a later device reuses it.
}

// Logs and clears errors earlier calls left behind.
void GlBackend::DrainErrors(const char* where) {
    for (int i = 0; i < 16; ++i) {
        const GLenum e = gl.GetError();
        if (e == GL_NO_ERROR) return;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(e));
        Log::Warning(std::string("OpenGL: an earlier call left error ") + code + " (found " + where + ")");
    }
}
} // namespace engine::detail::opengl

namespace engine::detail {

std::unique_ptr<RenderBackend> MakeGlBackend(std::uint64_t serial, std::string& error) {
    using namespace opengl;
    bool surfaceless = false;
    EGLDisplay display = OpenDisplay(surfaceless);
    if (display == EGL_NO_DISPLAY) {
        error = EglError("no EGL display");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglError("no desktop OpenGL in EGL");
        return nullptr;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool noConfig = HasExtension(extensions, "EGL_KHR_no_config_context");
    const bool noSurface = HasExtension(extensions, "EGL_KHR_surfaceless_context");
    EGLConfig config = nullptr;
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
    if (!noSurface) {
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbuffer);
    }
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = EglError("cannot make the OpenGL context current");
        eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        return nullptr;
    }
    std::string missing;
    if (!gl.Load(missing)) {
        error = "missing GL functions: " + missing;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<GlBackend>(serial, display, context, surface);
}

} // namespace engine::detail
