#pragma once
// The drawing device and immediate drawing: full-screen blits through a material, meshes drawn
// now into the active render target, clears, and a record of the draws for tests.
//
// The device is OpenGL 4.5 core through EGL, headless (Mesa's software rasteriser where there is
// no GPU), made on first use; when EGL cannot start, the null device takes its place: it keeps
// every texture and mesh on the CPU side, draws nothing and reads back black. Draw records are
// kept only while recording is switched on (tests switch it on and clear them).
// Main thread only: the GL context belongs to the thread that made the device.
#include "engine/Color.h"
#include "engine/Matrix4x4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Camera;
class Material;
class Mesh;
class RenderTexture;
class Texture;

enum class GraphicsBackend { Auto, OpenGL, Null };
enum class TextureFormat;
enum class RenderTextureFormat;

struct DrawRecord {
    enum class Kind { Clear, Mesh };
    Kind kind = Kind::Mesh;
    RenderTexture* target = nullptr;  // never null: the screen texture stands for the screen
    const Camera* camera = nullptr;   // null for blits and DrawMeshNow
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    std::string shader;
    int pass = 0;
    Matrix4x4 model = Matrix4x4::Identity();
    Color clearColor{};
    bool clearsColor = false;
    bool clearsDepth = false;
    double seconds = 0.0;             // the device's time for it, when timed (SetTimedRecording)
};

class Graphics {
public:
    // Replaces the device (objects made on the old one are made again on first use). Auto tries
    // OpenGL and falls back to null. False when OpenGL was asked for and could not start (the null
    // device is then in use).
    static bool Initialize(GraphicsBackend backend = GraphicsBackend::Auto);
    static GraphicsBackend Backend();
    // The GL renderer string, or "null".
    static std::string DeviceName();

    // What cameras without a target texture draw into, and where blits to null go. Its size follows
    // SetScreenSize (1280 x 720 until set).
    static RenderTexture& Screen();
    static void SetScreenSize(int width, int height);

    // Copies source into dest (null: the screen). With a material: "_MainTex" becomes source and
    // the material draws a full-target quad (all passes when pass is -1). dest becomes the active
    // render target.
    static void Blit(Texture* source, RenderTexture* dest);
    static void Blit(Texture* source, RenderTexture* dest, Material& material, int pass = -1);
    // True when a blit through the material (all passes) leaves every texel of its source as it is.
    static bool BlitCopies(const Material& material);
    // Draws the mesh into the active render target with view and projection identity: positions
    // after the model matrix are clip space. subMesh -1: all of them.
    static void DrawMeshNow(const Mesh& mesh, const Matrix4x4& model, const Material& material, int pass = 0,
                            int subMesh = -1);
    // Of the active render target.
    static void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color);
    // Waits for the device to finish the queued work.
    static void Finish();

    // Builds the program variants every registered shader declares (ShaderSource::variants), so
    // that frames find them ready. The program calls it at start-up.
    static void WarmUpShaders();
    // The same spread over frames: builds the variants not yet built until budgetSeconds have
    // passed (the last one may run over), true once every one is built. A frame that needs a
    // variant first builds it on the spot.
    static bool WarmUpShadersFor(double budgetSeconds);
    // Programs the device has compiled so far.
    static std::uint64_t ProgramsBuilt();
    // Whether textures of the format draw as themselves here (else in the fallback colour).
    static bool SupportsTextureFormat(TextureFormat format);
    // Whether render targets of the format can be drawn into and sampled with linear filtering.
    static bool SupportsFilteredRenderTexture(RenderTextureFormat format);

    static void SetRecording(bool on);
    // Recording that also waits for the device around each clear and draw to time it: for
    // profiling only, it serialises the device.
    static void SetTimedRecording(bool on);
    static bool Recording();
    static const std::vector<DrawRecord>& Draws();
    static void ClearDraws();
};

} // namespace engine
