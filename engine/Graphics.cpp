/*
 * Sends drawing through one RenderBackend, made on first use and kept in a single State with the
 * bound target, the viewport and the draw records. Blits, DrawMeshNow and clears first bind a
 * target, then go through detail::Draw, CopyInsteadOfDraw or ClearTarget, which run the device
 * call inside Timed and add a DrawRecord while recording is on. Replacing the device forgets the
 * binding, so the next clear or draw binds again. Shader warm-up lists program variants by name
 * and key and hands them to the device, all at once or a slice at a time.
 */
#include "engine/Graphics.h"

#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/RenderBackend.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace engine {

namespace detail {

namespace {

// Hands out names so that native handles are stable and distinct without a device.
struct NullHandle : GpuObject {
    // Zero until Handle sets it; names given out start at 1.
    std::uintptr_t name = 0;
};

class NullBackend final : public RenderBackend {
public:
    explicit NullBackend(std::uint64_t serial) : RenderBackend(serial) {}
    GraphicsBackend Kind() const override { return GraphicsBackend::Null; }
    std::string DeviceName() const override { return "null"; }
    void UploadTexture(const Texture2D& t) override { Handle(t); }
    std::uintptr_t NativeHandle(const Texture& t) override { return Handle(t); }
    bool CreateRenderTexture(const RenderTexture& t) override {
        Handle(t);
        return true;
    }
    void ReleaseRenderTexture(const RenderTexture&) override {}
    void SetTarget(RenderTexture*, const PixelRect&) override {}
    void Clear(bool, bool, const Color&) override {}
    void DrawMesh(const Mesh&, int, const Material&, int, const Matrix4x4&, const FrameConstants&) override {}
    bool ReadPixels(RenderTexture*, const PixelRect& r, std::vector<std::uint8_t>& out) override {
        // Four values per pixel, all zero, then every fourth from index 3 set to full alpha: a 2 x
        // 1 rectangle gives 0,0,0,255,0,0,0,255.
        out.assign(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4, 0);
        for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
        return true;
    }
    bool ReadPixels(RenderTexture*, const PixelRect& r, std::vector<float>& out) override {
        out.assign(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4, 0.0f);
        for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 1.0f;
        return true;
    }
    void Finish() override {}

private:
    // Gives the texture's name, making one when it has no NullHandle yet or when its handle
    // carries the serial of an earlier device. The cast yields null for another backend's object,
    // so that one is replaced too.
    std::uintptr_t Handle(const Texture& t) {
        auto* h = dynamic_cast<NullHandle*>(t.Gpu());
        if (!h || h->device != Serial()) {
            auto made = std::make_unique<NullHandle>();
            made->device = Serial();
            made->name = ++next_;
            // Taken before the move below, which leaves made empty.
            h = made.get();
            t.SetGpu(std::move(made));
        }
        return h->name;
    }
    std::uintptr_t next_ = 0;
};

struct State {
    // Never destroyed: textures and meshes in static storage release through it at exit.
    std::unique_ptr<RenderBackend> device;
    // Raised before each attempt to make a device and never set back, so an object stamped by an
    // earlier device can't match the current one. A failed OpenGL attempt uses up a number as
    // well: on a fresh State it takes 1 and the null device gets 2.
    std::uint64_t serial = 0;
    bool recording = false;
    bool timed = false;
    std::vector<DrawRecord> draws;
    // Null after a device change until the next BindTarget; ClearTarget and Draw then bind the
    // active render target themselves.
    RenderTexture* bound = nullptr;
    PixelRect viewport{};
    int screenWidth = 1280, screenHeight = 720;
    RenderTexture* screen = nullptr;
    Mesh* quad = nullptr;
    Material* copy = nullptr;
};

State& S() {
    static State* s = new State();
    return *s;
}

// Seconds on the steady clock, which setting the system time doesn't move; only differences mean
// anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs one device call, timed when the recording is.
template <class F>
double Timed(F&& call) {
    State& s = S();
    if (!s.recording || !s.timed) {
        call();
        return 0.0;
    }
    // Drains work queued earlier, so that it isn't counted in this call's time. The Finish after
    // the call waits for the call's own work, which a device may only have queued when the call
    // returns.
    Device().Finish();
    const double start = Now();
    call();
    Device().Finish();
    return Now() - start;
}

// Destroys the old device before making the new one and always leaves some device in place. ok
// turns false only when OpenGL was asked for by name and failed; Auto accepts the null device as
// success.
void Make(GraphicsBackend want, bool& ok) {
    State& s = S();
    s.device.reset();
    s.bound = nullptr;
    ok = true;
    if (want != GraphicsBackend::Null) {
        std::string error;
        s.device = MakeGlBackend(++s.serial, error);
        if (!s.device) {
            Log::Warning("Graphics: OpenGL is not available (" + error + "); drawing nothing");
            ok = want != GraphicsBackend::OpenGL;
        }
    }
    if (!s.device) s.device = MakeNullBackend(++s.serial);
    // Comes after s.device is filled, so a call to Device() made during the release finds a device
    // instead of starting another Make.
    if (s.screen) s.screen->Release();
}

} // namespace

// Key of the program variant a pass needs. Passes that don't specialise on lights share one
// program per keyword set; the others add the light count and each light's kind. With no keywords
// and two lights whose w are 0 and 1, the key is "QV_LIGHTS=2 QV_LIGHT0=0.0 QV_LIGHT1=1.0 ". The
// warm-up list calls this too, so both spell keys alike.
std::string ProgramKey(const ShaderPass& pass, const std::string& keywords, const FrameConstants& frame) {
    if (!pass.specialisesLights) return keywords;
    static const char* const KINDS[] = {"=0.0", "=1.0", "=2.0"};
    std::string key = keywords + "QV_LIGHTS=" + std::to_string(frame.lightCount) + ' ';
    for (int i = 0; i < frame.lightCount && i < FrameConstants::MAX_LIGHTS; ++i) {
        // Sorted by the midpoints 0.5 and 1.5 rather than by equality, so a w slightly off 0, 1 or
        // 2 still lands in its kind.
        const float w = frame.lightPositions[i].w;
        key += "QV_LIGHT" + std::to_string(i) + KINDS[w > 1.5f ? 2 : w > 0.5f ? 1 : 0] + ' ';
    }
    return key;
}

std::unique_ptr<RenderBackend> MakeNullBackend(std::uint64_t serial) { return std::make_unique<NullBackend>(serial); }

RenderBackend& Device() {
    State& s = S();
    if (!s.device) {
        // The result isn't needed: Auto ends with a device either way.
        bool ok = false;
        Make(GraphicsBackend::Auto, ok);
    }
    return *s.device;
}

// Makes target the one that later clears and draws go to. A null viewport means the whole target,
// so each bind without one also undoes a narrower viewport set before.
void BindTarget(RenderTexture* target, const PixelRect* viewport) {
    State& s = S();
    // Null is swapped for the screen texture here, so s.bound, and with it DrawRecord::target, is
    // non-null after a bind.
    if (!target) target = &Graphics::Screen();
    target->Create();
    s.bound = target;
    s.viewport = viewport ? *viewport : PixelRect{0, 0, target->Width(), target->Height()};
    Device().SetTarget(target, s.viewport);
}

RenderTexture* BoundTarget() { return S().bound; }

void ClearTarget(bool color, bool depth, const Color& value) {
    State& s = S();
    if (!s.bound) BindTarget(RenderTexture::Active());
    if (s.recording) {
        DrawRecord r;
        r.kind = DrawRecord::Kind::Clear;
        r.target = s.bound;
        r.clearColor = value;
        r.clearsColor = color;
        r.clearsDepth = depth;
        // Pushed before the device call, with the time filled in through back() afterwards;
        // nothing may add or clear records in between.
        s.draws.push_back(r);
    }
    const double t = Timed([&] { Device().Clear(color, depth, value); });
    if (s.recording) s.draws.back().seconds = t;
}

// Draws one submesh with one pass into the bound target. The record holds plain pointers to the
// mesh, material and camera, so these must outlive any reader that follows them; the shader name
// is a copy and stays readable.
void Draw(const Mesh& mesh, int subMesh, const Material& material, int pass, const Matrix4x4& model,
          const FrameConstants& frame, const Camera* camera) {
    State& s = S();
    if (!s.bound) BindTarget(RenderTexture::Active());
    if (s.recording) {
        DrawRecord r;
        r.target = s.bound;
        r.camera = camera;
        r.mesh = &mesh;
        r.subMesh = subMesh;
        r.material = &material;
        r.shader = material.GetShader() ? material.GetShader()->Name() : std::string();
        r.pass = pass;
        r.model = model;
        s.draws.push_back(r);
    }
    const double t = Timed([&] { Device().DrawMesh(mesh, subMesh, material, pass, model, frame); });
    if (s.recording) s.draws.back().seconds = t;
}

// Tries to replace one blit pass by a plain picture copy. It returns false, leaving no record,
// when the pass isn't marked as a copy, the viewport isn't the whole target or the device
// declines; the caller then draws the quad. On success the record has the same fields as the draw
// it stands for, so readers of the records see no difference.
bool CopyInsteadOfDraw(const Texture& source, const Mesh& quad, const Material& material, int pass) {
    State& s = S();
    const Shader* shader = material.GetShader();
    if (!s.bound || !shader || pass < 0 || pass >= shader->PassCount() || !shader->Pass(pass).copiesMainTex) return false;
    const PixelRect& v = s.viewport;
    // CopyPicture gets no rectangle, so a partial viewport has to be drawn.
    if (v.x != 0 || v.y != 0 || v.width != s.bound->Width() || v.height != s.bound->Height()) return false;
    bool copied = false;
    const double t = Timed([&] { copied = Device().CopyPicture(source, *s.bound); });
    if (!copied) return false;
    if (s.recording) {
        DrawRecord r;
        r.target = s.bound;
        r.mesh = &quad;
        r.material = &material;
        r.shader = shader->Name();
        r.pass = pass;
        r.seconds = t;
        s.draws.push_back(r);
    }
    return true;
}

} // namespace detail

using detail::S;

bool Graphics::Initialize(GraphicsBackend backend) {
    bool ok = false;
    detail::Make(backend, ok);
    return ok;
}

GraphicsBackend Graphics::Backend() { return detail::Device().Kind(); }
std::string Graphics::DeviceName() { return detail::Device().DeviceName(); }

// Made on first request with the size held in State, and kept for the rest of the run; a device
// change releases it but keeps the object.
RenderTexture& Graphics::Screen() {
    auto& s = S();
    if (!s.screen) {
        s.screen = new RenderTexture(s.screenWidth, s.screenHeight, 24);
        s.screen->SetName("Screen");
    }
    return *s.screen;
}

void Graphics::SetScreenSize(int width, int height) {
    auto& s = S();
    // Raised to at least 1, so SetScreenSize(0, 600) gives a 1 x 600 screen.
    s.screenWidth = std::max(width, 1);
    s.screenHeight = std::max(height, 1);
    Screen().SetSize(s.screenWidth, s.screenHeight);
}

namespace {

Mesh& Quad() {
    auto& s = S();
    if (!s.quad) {
        s.quad = new Mesh("Blit quad");
        // The corners of clip space, so with identity matrices the quad covers the whole viewport.
        // The two triangles share the diagonal from vertex 0 to vertex 2.
        s.quad->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
        s.quad->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        s.quad->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
        s.quad->RecalculateBounds();
    }
    return *s.quad;
}

Material& CopyMaterial() {
    auto& s = S();
    if (!s.copy) s.copy = new Material(Shader::Find("Hidden/BlitCopy"));
    return *s.copy;
}

} // namespace

void Graphics::Blit(Texture* source, RenderTexture* dest) { Blit(source, dest, CopyMaterial(), -1); }

bool Graphics::BlitCopies(const Material& material) {
    const Shader* shader = material.GetShader();
    // Without this test a shader with no passes would skip the loop and count as a copy, though it
    // draws nothing.
    if (!shader || shader->PassCount() == 0) return false;
    for (int p = 0; p < shader->PassCount(); ++p) {
        if (!shader->Pass(p).copiesMainTex) return false;
    }
    return true;
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material& material, int pass) {
    // Two nulls are not a clash: that is a blit without a source to the screen.
    if (dest && dest == source) {
        Log::Error("Graphics::Blit: source and destination are the same texture");
        return;
    }
    RenderTexture::SetActive(dest);
    // Binds the whole target, which CopyInsteadOfDraw needs for its viewport test to succeed.
    detail::BindTarget(dest);
    material.SetTexture("_MainTex", source);
    detail::FrameConstants frame;
    // A pass of -1 on a three-pass material runs 0 to 2; with no passes last is -1 and nothing is
    // drawn.
    int first = pass < 0 ? 0 : pass, last = pass < 0 ? material.PassCount() - 1 : pass;
    for (int p = first; p <= last; ++p) {
        if (source && detail::CopyInsteadOfDraw(*source, Quad(), material, p)) continue;
        detail::Draw(Quad(), 0, material, p, Matrix4x4::Identity(), frame, nullptr);
    }
}

void Graphics::DrawMeshNow(const Mesh& mesh, const Matrix4x4& model, const Material& material, int pass, int subMesh) {
    // Binds anew on each call, so the active target is used with its full viewport whatever was
    // bound before. The submesh range below works like the pass range in Blit.
    detail::BindTarget(RenderTexture::Active());
    detail::FrameConstants frame;
    int first = subMesh < 0 ? 0 : subMesh, last = subMesh < 0 ? mesh.SubMeshCount() - 1 : subMesh;
    for (int sm = first; sm <= last; ++sm) detail::Draw(mesh, sm, material, pass, model, frame, nullptr);
}

void Graphics::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color) {
    detail::BindTarget(RenderTexture::Active());
    // ClearTarget takes colour before depth, the reverse of this method's order.
    detail::ClearTarget(clearColor, clearDepth, color);
}

void Graphics::Finish() { detail::Device().Finish(); }

namespace {

// Names the shader instead of pointing to it, so nothing is held between frames; the shader is
// looked up again when its program is prepared.
struct WarmUpItem {
    std::string shader;
    int pass = 0;
    std::string key;
};

// Every program variant the registered shaders declare, in order.
std::vector<WarmUpItem> WarmUpList() {
    std::vector<WarmUpItem> items;
    for (const std::string& name : Shader::Names()) {
        const Shader* shader = Shader::Find(name);
        if (!shader) continue;
        // Starts with the empty key, the variant with no keywords set.
        std::vector<std::string> keys{std::string()};
        for (const auto& variant : shader->Variants()) keys.push_back(shader->VariantKeyOf(variant));
        for (int pass = 0; pass < shader->PassCount(); ++pass) {
            const ShaderPass& sp = shader->Pass(pass);
            for (const std::string& key : keys) {
                if (!sp.specialisesLights) {
                    items.push_back({name, pass, key});
                    continue;
                }
                // The usual lights of a scene: no light, or a directional one and point lights.
                detail::FrameConstants frame;
                for (int n = 0; n <= detail::FrameConstants::MAX_LIGHTS; ++n) {
                    frame.lightCount = n;
                    // The frame is kept across the loop, so each step adds one light to the
                    // earlier ones: n = 1 sets light 0 to w 0, n = 2 keeps that and gives light 1
                    // a w of 1.
                    if (n > 0) frame.lightPositions[n - 1].w = n == 1 ? 0.0f : 1.0f;
                    items.push_back({name, pass, detail::ProgramKey(sp, key, frame)});
                }
            }
        }
    }
    return items;
}

// The spread warm-up's list and how far it has come.
struct SpreadWarmUp {
    // Set on the first WarmUpShadersFor call; the list is taken once and later calls go on from
    // next.
    bool listed = false;
    std::vector<WarmUpItem> items;
    std::size_t next = 0;
};
SpreadWarmUp g_spread;

} // namespace

void Graphics::WarmUpShaders() {
    detail::RenderBackend& device = detail::Device();
    for (const WarmUpItem& item : WarmUpList()) {
        if (const Shader* shader = Shader::Find(item.shader)) device.PrepareProgram(*shader, item.pass, item.key);
    }
    device.EndWarmUp();
}

// The clock is read after each item, so even a budget of 0 moves one item forward and repeated
// calls do reach the end.
bool Graphics::WarmUpShadersFor(double budgetSeconds) {
    if (!g_spread.listed) {
        g_spread.items = WarmUpList();
        g_spread.next = 0;
        g_spread.listed = true;
    }
    detail::RenderBackend& device = detail::Device();
    const auto start = std::chrono::steady_clock::now();
    while (g_spread.next < g_spread.items.size()) {
        // Advanced before the lookup, so an item whose shader isn't found is passed over and not
        // tried again.
        const WarmUpItem& item = g_spread.items[g_spread.next++];
        if (const Shader* shader = Shader::Find(item.shader)) device.PrepareProgram(*shader, item.pass, item.key);
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budgetSeconds) break;
    }
    // Tests the position, not how the loop ended: running out of budget on the very last item
    // still counts as done.
    if (g_spread.next < g_spread.items.size()) return false;
    device.EndWarmUp();
    return true;
}

std::uint64_t Graphics::ProgramsBuilt() { return detail::Device().ProgramsBuilt(); }

bool Graphics::SupportsTextureFormat(TextureFormat format) { return detail::Device().SupportsTextureFormat(format); }
bool Graphics::SupportsFilteredRenderTexture(RenderTextureFormat format) {
    return detail::Device().SupportsFilteredRenderTexture(format);
}

void Graphics::SetTimedRecording(bool on) {
    // Goes first because SetRecording(false) clears timed, which the next line then sets to the
    // same value.
    SetRecording(on);
    S().timed = on;
}

// Switching on keeps existing records and the timed flag; switching off drops both, so read
// Draws() before that.
void Graphics::SetRecording(bool on) {
    S().recording = on;
    if (!on) S().timed = false;
    if (!on) S().draws.clear();
}
bool Graphics::Recording() { return S().recording; }
// A reference to the live list: later recorded draws and ClearDraws change what the caller sees.
const std::vector<DrawRecord>& Graphics::Draws() { return S().draws; }
void Graphics::ClearDraws() { S().draws.clear(); }

} // namespace engine
