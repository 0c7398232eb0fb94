#pragma once
// The OpenGL 4.5 core device, headless through EGL. Its parts: the device itself (GlBackend.cpp),
// textures, render targets and meshes (GlBackendResources.cpp), the program cache
// (GlBackendPrograms.cpp), targets, pass state and draws (GlBackendState.cpp) and read-backs
// (GlBackendReadback.cpp).
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/ReadbackPixels.h"
#include "engine/RenderBackend.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/gl/GlFunctions.h"
#include "engine/gl/GlPrograms.h"
#include "engine/gl/GlResources.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine::detail::opengl {

class GlBackend final : public RenderBackend {
public:
    // ---- the device (GlBackend.cpp) ----

    GlBackend(std::uint64_t serial, EGLDisplay display, EGLContext context, EGLSurface surface);
    ~GlBackend() override;
    GraphicsBackend Kind() const override { return GraphicsBackend::OpenGL; }
    std::string DeviceName() const override { return name_; }
    void DrainErrors(const char* where);
    void Finish() override { gl.Finish(); }

    // ---- textures (GlBackendResources.cpp) ----

    GlTexture& TextureOf(const Texture2D& t);
    void UploadTexture(const Texture2D& t) override;
    bool UploadCompressed(const Texture2D& t);
    const void* ToRgba(const Texture2D& t);
    bool SupportsTextureFormat(TextureFormat format) const override;
    void ApplySampler(GLuint name, const Texture& t, bool mips, std::uint64_t& applied);
    std::uintptr_t NativeHandle(const Texture& t) override;
    GLuint Sampled(Texture* t);

    // ---- render targets (GlBackendResources.cpp) ----

    GlTarget& TargetOf(const RenderTexture& t);
    void Resolve(const RenderTexture& t, GlTarget& g);
    bool CreateRenderTexture(const RenderTexture& t) override;
    void ReleaseRenderTexture(const RenderTexture& t) override;
    bool CopyPicture(const Texture& source, RenderTexture& dest) override;

    // ---- meshes (GlBackendResources.cpp) ----

    void UploadMesh(const Mesh& mesh) override { MeshOf(mesh); }
    GlMesh* MeshOf(const Mesh& mesh);
    void Upload(const Mesh& mesh, GlMesh& g);

    // ---- programs (GlBackendPrograms.cpp) ----

    GLuint Compile(GLenum stage, const std::string& source, const std::string& shaderName);
    Program* ProgramFor(const Shader& shader, int pass, const std::string& keywords);
    void PrepareProgram(const Shader& shader, int pass, const std::string& variantKey) override;
    // From now on a program compiled for a frame is one the warm-up missed.
    void EndWarmUp() override { warmedUp_ = true; }

    // ---- target, pass state and draws (GlBackendState.cpp) ----

    void SetTarget(RenderTexture* target, const PixelRect& viewport) override;
    void Clear(bool color, bool depth, const Color& value) override;
    Texture* DefaultTexture(const Shader& shader, const std::string& name);
    void SetMaterialUniforms(const Program& p, const Shader& shader, const Material& m);
    void ApplyPassState(const ShaderPass& sp);
    void DrawMesh(const Mesh& mesh, int subMesh, const Material& material, int pass, const Matrix4x4& model,
                  const FrameConstants& frame) override;

    // ---- read-back (GlBackendReadback.cpp) ----

    template <class T>
    bool Read(RenderTexture* source, const PixelRect& r, std::vector<T>& out, GLenum type);
    bool ReadPixels(RenderTexture* source, const PixelRect& r, std::vector<std::uint8_t>& out) override;
    bool ReadPixels(RenderTexture* source, const PixelRect& r, std::vector<float>& out) override;
    std::uint64_t BeginReadPixels(RenderTexture* source, const PixelRect& r) override;
    bool ReadLanded(std::uint64_t ticket) override;
    bool EndReadPixels(std::uint64_t ticket, const std::function<void(std::span<const std::uint8_t>)>& use) override;
    std::unique_ptr<ReadbackPixels> KeepReadPixels(std::uint64_t ticket) override;

private:
    static constexpr std::uint64_t READ_WAIT_NS = 5'000'000'000ull;
    static constexpr std::chrono::seconds LEND_RETURN_WAIT{5};
    // A recording keeps a few frames in flight and the encoder's queue full of lent ones.
    static constexpr std::size_t MAX_FREE_PACK_BUFFERS = 12;
    static constexpr GLsizeiptr MAX_FREE_PACK_BYTES = GLsizeiptr{128} << 20;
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
            changed.notify_all();
        }
        std::vector<PackBuffer> TakeBack() {
            std::lock_guard lock(mutex);
            return std::exchange(back, {});
        }
        bool WaitAllBack(std::chrono::seconds wait) {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, wait, [this] { return out == 0; });
        }
    };

    // Waits for a read's copy and maps its buffer; mapped stays null (the buffer gone) on failure.
    PackBuffer MapLanded(std::uint64_t ticket);
    void Recycle(PackBuffer buffer);
    void ReclaimLent();

    struct PendingRead {
        GLuint buffer = 0;
        GLsizeiptr bytes = 0;
        GLsync fence = nullptr;
    };
    std::map<std::uint64_t, PendingRead> reads_;
    std::vector<PackBuffer> freeBuffers_;
    std::shared_ptr<LentBuffers> lent_ = std::make_shared<LentBuffers>();
    std::uint64_t lastTicket_ = 0;

    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;
    std::string name_;
    RenderTexture* bound_ = nullptr;
    bool boundDepth_ = false;
    int boundWidth_ = 1, boundHeight_ = 1;
    std::vector<float> scratch_;
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint8_t> rgba_;
    bool s3tc_ = false, astc_ = false, pvrtc_ = false;
    bool warmedUp_ = false;
};

} // namespace engine::detail::opengl
