#pragma once
// The interface between the engine's graphics objects and a device: OpenGL through EGL, or the null
// device that draws nothing. Engine-internal: application code uses Graphics, Camera, textures,
// meshes and materials. No GL types appear here.
#include "engine/Color.h"
#include "engine/Matrix4x4.h"
#include "engine/ReadbackPixels.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Camera;
class Material;
class Mesh;
class RenderTexture;
class Shader;
class Texture;
class Texture2D;
struct ShaderPass;
enum class GraphicsBackend;
enum class TextureFormat;
enum class RenderTextureFormat;

namespace detail {

// Device resources of an engine object (buffers, textures, programs). The device that made one
// recognises it by its serial; objects made by an earlier device are made again.
struct GpuObject {
    virtual ~GpuObject() = default;
    std::uint64_t device = 0;
};

struct FrameConstants {
    static constexpr int MAX_LIGHTS = 4;
    Matrix4x4 view = Matrix4x4::Identity();
    Matrix4x4 projection = Matrix4x4::Identity();
    Vector3 cameraPosition{};
    // Directions the light travels (a spot light's axis), world space; colours include the intensity.
    Vector3 lightDirections[MAX_LIGHTS]{};
    Color lightColors[MAX_LIGHTS]{};
    // xyz the world position of point and spot lights; w the kind: 0 directional, 1 point, 2 spot.
    Vector4 lightPositions[MAX_LIGHTS]{};
    // x range, y cosine of half the spot angle (outer edge), z cosine where the spot is full,
    // w 1 / range squared (the shaders multiply rather than divide per pixel).
    Vector4 lightParams[MAX_LIGHTS]{};
    int lightCount = 0;
    Color ambient{};
    float time = 0.0f;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual GraphicsBackend Kind() const = 0;
    virtual std::string DeviceName() const = 0;
    std::uint64_t Serial() const { return serial_; }

    // Pixels of the texture (Texture2D::RawData) to the device.
    virtual void UploadTexture(const Texture2D& texture) = 0;
    // Sends a mesh's data to the device now (devices that keep nothing may ignore it).
    virtual void UploadMesh(const Mesh&) {}
    virtual std::uintptr_t NativeHandle(const Texture& texture) = 0;
    virtual bool CreateRenderTexture(const RenderTexture& texture) = 0;
    virtual void ReleaseRenderTexture(const RenderTexture& texture) = 0;

    // Target null: nothing to draw into (the draw is dropped).
    virtual void SetTarget(RenderTexture* target, const PixelRect& viewport) = 0;
    virtual void Clear(bool color, bool depth, const Color& value) = 0;
    virtual void DrawMesh(const Mesh& mesh, int subMesh, const Material& material, int pass,
                          const Matrix4x4& model, const FrameConstants& frame) = 0;
    // Rows bottom first, RGBA, into out (width * height * 4 entries).
    virtual bool ReadPixels(RenderTexture* source, const PixelRect& rect, std::vector<std::uint8_t>& out) = 0;
    virtual bool ReadPixels(RenderTexture* source, const PixelRect& rect, std::vector<float>& out) = 0;
    // A read-back that lands while the device goes on drawing: Begin starts copying the rect
    // (RGBA bytes, rows bottom first) and answers a ticket, 0 where the device can only read at
    // once; End waits for that copy and lends its bytes to use for the call. End spends the
    // ticket; false when it is unknown or the copy failed.
    virtual std::uint64_t BeginReadPixels(RenderTexture* /*source*/, const PixelRect& /*rect*/) { return 0; }
    virtual bool EndReadPixels(std::uint64_t /*ticket*/, const std::function<void(std::span<const std::uint8_t>)>& /*use*/) {
        return false;
    }
    // Like End, but the bytes stay lent for as long as the answer is kept; null when the ticket is
    // unknown or the copy failed.
    virtual std::unique_ptr<ReadbackPixels> KeepReadPixels(std::uint64_t /*ticket*/) { return nullptr; }
    // Whether the copy of a ticket has landed, so End would not wait; never waits itself.
    virtual bool ReadLanded(std::uint64_t /*ticket*/) { return false; }
    // Copies a picture into a target of the same size and format without drawing; false where the
    // device cannot (the caller draws the copy instead).
    virtual bool CopyPicture(const Texture& /*source*/, RenderTexture& /*dest*/) { return false; }
    virtual void Finish() = 0;
    // Whether textures of the format draw as themselves (else in the fallback colour).
    virtual bool SupportsTextureFormat(TextureFormat) const { return true; }
    // Whether render targets of the format can be drawn into and sampled with linear filtering.
    virtual bool SupportsFilteredRenderTexture(RenderTextureFormat) const { return true; }
    // Builds the program of a shader pass for a variant key (Shader::VariantKeyOf) unless it exists.
    virtual void PrepareProgram(const Shader&, int /*pass*/, const std::string& /*variantKey*/) {}
    // Called once every program of the warm-up is prepared.
    virtual void EndWarmUp() {}
    // Programs compiled so far by this device.
    std::uint64_t ProgramsBuilt() const { return programsBuilt_; }

protected:
    std::uint64_t programsBuilt_ = 0;

    explicit RenderBackend(std::uint64_t serial) : serial_(serial) {}

private:
    std::uint64_t serial_;
};

// The device in use; made on first use (OpenGL when EGL initialises, else the null device).
RenderBackend& Device();

// What the engine's renderers draw through: the target (null: the screen) with a viewport (null:
// all of it), clears and draws of it, recorded when recording is on.
void BindTarget(RenderTexture* target, const PixelRect* viewport = nullptr);
RenderTexture* BoundTarget();
void ClearTarget(bool color, bool depth, const Color& value);
void Draw(const Mesh& mesh, int subMesh, const Material& material, int pass, const Matrix4x4& model,
          const FrameConstants& frame, const Camera* camera);
// A full-screen copying pass of material from source into the bound target, as a memory copy;
// false when the device has to draw it. Recorded as the draw it stands for.
bool CopyInsteadOfDraw(const Texture& source, const Mesh& quad, const Material& material, int pass);

// The key of the program a draw of the pass runs: the material's keywords and, for a pass that
// specialises on its lights, their count and each one's kind ("QV_LIGHTS=2 QV_LIGHT0=0.0 ...").
std::string ProgramKey(const ShaderPass& pass, const std::string& keywords, const FrameConstants& frame);

// Factories; the GL one answers null when EGL or GL 4.5 is not available (the reason in error).
std::unique_ptr<RenderBackend> MakeGlBackend(std::uint64_t serial, std::string& error);
std::unique_ptr<RenderBackend> MakeNullBackend(std::uint64_t serial);

} // namespace detail
} // namespace engine
