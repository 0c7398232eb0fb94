// The preview renderer: texture sizes, the post-processing pass and its output texture, events,
// frame grabs and freeze images, the material's keywords, and the picture it makes of a scene.
#include "RenderStage.h"

#include "manuscript/InstructionTrack.h"
#include "staging/IActiveCameraSource.h"

#include "engine/Log.h"
#include "engine/PngCodec.h"
#include "engine/Shader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

using namespace rendertest;

// The tests drive the preview renderer from outside, through sizes, materials, camera settings and
// frame steps. They watch three textures: the input the camera draws into, the output the pass
// leaves, and the captured frame that can be read on the CPU. An output exists only once a pass
// has run, so a test steps the stage before it looks at one, and after a new input it steps again.
// Checks on texture identity, events and versions run on any backend, while pixel values are
// compared on OpenGL only. The last part holds a whole rendered picture against a stored one.
struct SizeCase {
    int width, height;
    bool force;
    int expectWidth, expectHeight;
};

TEST(PreviewRendererSize, ViewSizesBecomeTextureSizes) {
    // When forced, a longer side above 1280 becomes 1280 and the shorter one follows in proportion
    // and ends up even: 1000 x 1999 scales to 640.3 and gives 640, while 1281 x 1280 scales to
    // about 1279 and gives 1280. A zero on either side gives a 1 x 1 texture. Without force a size
    // is taken as it is, even 3000 x 2000.
    const SizeCase cases[] = {
        {0, 720, true, 1, 1},          {1280, 0, false, 1, 1},        {1920, 1080, true, 1280, 720},
        {2560, 1080, true, 1280, 540}, {1080, 1920, true, 720, 1280}, {1000, 1999, true, 640, 1280},
        {1500, 1500, true, 1280, 1280}, {1281, 1280, true, 1280, 1280}, {1280, 720, true, 1280, 720},
        {1280, 1280, true, 1280, 1280}, {800, 600, true, 800, 600},    {3000, 2000, false, 3000, 2000},
        {1921, 1081, false, 1921, 1081}, {1280, 1281, true, 1280, 1280}, {1280, 1300, true, 1260, 1280},
    };
    Stage stage;
    stage.Step();
    // The cases share one stage, so each also tests the change from the size before it, such as
    // growing again from 1 x 1.
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.force ? " forced" : ""));
        stage.preview->UpdateRenderTextureResolution(c.width, c.height, c.force);
        EXPECT_EQ(stage.preview->Width(), c.expectWidth);
        EXPECT_EQ(stage.preview->Height(), c.expectHeight);
        ASSERT_NE(stage.preview->ActiveInput(), nullptr);
        EXPECT_EQ(stage.preview->ActiveInput()->Width(), c.expectWidth);
        EXPECT_EQ(stage.preview->ActiveInput()->Height(), c.expectHeight);
        ASSERT_NE(stage.preview->CapturedFrame(), nullptr);
        EXPECT_EQ(stage.preview->CapturedFrame()->Width(), c.expectWidth);
        EXPECT_EQ(stage.preview->CapturedFrame()->Height(), c.expectHeight);
        // Only sizes that force has scaled down are held to even sides; the unforced 1921 x 1081
        // keeps its odd ones.
        if (c.force && (c.width > PreviewRenderer::MAX_SIDE || c.height > PreviewRenderer::MAX_SIDE)) {
            EXPECT_EQ(c.expectWidth % 2, 0);
            EXPECT_EQ(c.expectHeight % 2, 0);
        }
    }
}

TEST(PreviewRendererSize, AspectRatios) {
    // The ratios are width over height, so 9 by 16 is 0.5625. The last entry casts a bare number
    // to the enum and expects 1, the same as for free.
    const std::pair<AspectRatio, float> cases[] = {{AspectRatio::free, 1.0f},    {AspectRatio::w16h9, 1.7777778f},
                                                   {AspectRatio::w9h16, 0.5625f}, {AspectRatio::w3h4, 0.75f},
                                                   {AspectRatio::w1h1, 1.0f},    {static_cast<AspectRatio>(9), 1.0f}};
    for (const auto& [ratio, expected] : cases) {
        EXPECT_FLOAT_EQ(PreviewRenderer::GetAspectRatio(ratio), expected) << static_cast<int>(ratio);
    }
}

TEST(PreviewRendererSize, InitializeMakesTheInputAndTheCapturedFrame) {
    Stage stage;
    stage.Step();
    stage.preview->Initialize(320, 180);
    EXPECT_EQ(PreviewRenderer::Instance(), stage.preview);
    engine::RenderTexture* input = stage.preview->ActiveInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->DepthBits(), 32);
    EXPECT_EQ(input->AntiAliasing(), 1);
    EXPECT_EQ(stage.preview->ActiveOutput(), nullptr) << "nothing rendered yet";
    engine::Texture2D* frame = stage.preview->CapturedFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Format(), engine::TextureFormat::RGB24);
    EXPECT_FALSE(frame->MipChain());

    engine::RenderTexture other(64, 48, 0);
    // The captured frame has to take on the new input's size at once, since no step comes before
    // the checks.
    stage.preview->SetRenderTexture(&other, nullptr);
    EXPECT_EQ(stage.preview->ActiveInput(), &other);
    EXPECT_EQ(stage.preview->CapturedFrame()->Width(), 64);
    EXPECT_EQ(stage.preview->CapturedFrame()->Height(), 48);
    // Also takes the renderer off the local texture before that goes out of scope.
    stage.preview->SetRenderTexture(nullptr, nullptr);
    EXPECT_EQ(stage.preview->CapturedFrame()->Width(), 64) << "no input leaves the frame's size";
}

TEST(PreviewRendererSize, AnInputTextureDeletedByItsOwnerReadsAsNone) {
    Stage stage;
    stage.RunPreview(64, 36);
    {
        // The renderer gets a plain pointer, and ownership stays here. The end of this block
        // destroys the texture while it is still set as the input.
        auto other = std::make_unique<engine::RenderTexture>(32, 18, 0);
        stage.preview->SetRenderTexture(other.get(), nullptr);
        stage.Step(1);
        ASSERT_EQ(stage.preview->ActiveInput(), other.get());
        ASSERT_NE(stage.preview->ActiveOutput(), nullptr);
    }
    // Checked before any further step: the deleted texture must already read as null, not as a
    // dangling pointer.
    EXPECT_EQ(stage.preview->ActiveInput(), nullptr);
    EXPECT_EQ(stage.camera->TargetTexture(), nullptr) << "the camera draws to the screen";
    // Frames without an input must run through and must not bring a texture back.
    stage.Step(2);
    EXPECT_EQ(stage.preview->ActiveInput(), nullptr);
}

// ---- the pass and its events -------------------------------------------------------------------

TEST(PreviewRendererPass, EventsComeBeforeAndAfterEachRenderedFrame) {
    Stage stage;
    std::vector<std::string> calls;
    // The returned handle is what the matching remove call needs later on.
    auto pre = stage.preview->AddOnPreRenderCallback([&] { calls.push_back("pre"); });
    auto post = stage.preview->AddOnInternalPostRenderCallback([&] {
        calls.push_back("post");
        // Handlers find the finished frame current.
        EXPECT_NE(stage.preview->ActiveOutput(), nullptr);
    });
    stage.RunPreview(64, 36, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"pre", "post", "pre", "post"}));

    // The handlers are removed one at a time, to show that taking one away leaves the other in
    // place.
    stage.preview->RemoveOnPreRenderCallback(pre);
    calls.clear();
    stage.Step();
    EXPECT_EQ(calls, std::vector<std::string>{"post"});
    stage.preview->RemoveOnPostRenderCallback(post);
    calls.clear();
    stage.Step();
    EXPECT_TRUE(calls.empty());
}

TEST(PreviewRendererPass, NoEventsAndNoTexturesWhileTheRendererIsOff) {
    Stage stage;
    int events = 0;
    // Both events share one counter, so a single rendered frame adds 2.
    stage.preview->AddOnPreRenderCallback([&] { ++events; });
    stage.preview->AddOnInternalPostRenderCallback([&] { ++events; });
    stage.Step();
    stage.preview->Initialize(64, 36);
    // Taken after Initialize, so that only textures taken by the following steps would change the
    // count.
    const int temporaries = engine::RenderTexture::TemporariesInUse();
    stage.Step(2);  // the camera is enabled, the renderer is not
    EXPECT_FALSE(stage.preview->IsRendererEnabled());
    EXPECT_EQ(events, 0);
    EXPECT_EQ(stage.preview->ActiveOutput(), nullptr);
    EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), temporaries);

    stage.preview->TogglePreview(true);
    stage.Step();
    EXPECT_EQ(events, 2);
    stage.preview->TogglePreview(false);
    EXPECT_FALSE(stage.camera->Enabled());
    stage.camera->Render();  // an explicit render of the switched-off camera
    // Still at 2: a camera that is rendered by hand while the preview is switched off raises
    // neither event.
    EXPECT_EQ(events, 2);
}

TEST(PreviewRendererPass, MissingMaterialOrInputSkipsThePass) {
    Stage stage;
    int posts = 0;
    stage.preview->AddOnInternalPostRenderCallback([&] { ++posts; });
    stage.preview->SetPostProcessingMaterial(nullptr);
    stage.RunPreview(64, 36, 2);
    // Without a material the pass does not run, so there is neither a post-render event nor an
    // output.
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(stage.preview->ActiveOutput(), nullptr);

    // The material comes back before the input is taken away, so the second half tests the missing
    // input alone.
    stage.preview->SetPostProcessingMaterial(
        PreviewRenderer::CreatePostProcessingMaterial(*stage.library.GetShader("PreviewBlit")));
    stage.preview->SetRenderTexture(nullptr, nullptr);
    stage.Step();
    EXPECT_EQ(posts, 0);
}

TEST(PreviewRendererPass, OutputTextureStaysTheSameWhileTheSizeDoes) {
    Stage stage;
    // A pass that changes the picture draws into an output of its own.
    stage.preview->EnablePostProcessing();
    stage.RunPreview(96, 54, 1);
    engine::RenderTexture* first = stage.preview->ActiveOutput();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, stage.preview->ActiveInput());
    EXPECT_EQ(first->Width(), 96);
    EXPECT_EQ(first->Height(), 54);
    // The base for the later counts. A pass that took a new output each frame without giving one
    // back would raise it in the loop below.
    const int inUse = engine::RenderTexture::TemporariesInUse();
    for (int i = 0; i < 5; ++i) {
        stage.Step();
        EXPECT_EQ(stage.preview->ActiveOutput(), first) << "frame " << i;
    }
    EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), inUse);

    // A new input of the same size keeps the output; the frame until the next pass has none.
    stage.preview->Initialize(96, 54);
    // Read before the next step on purpose: right after Initialize there is no finished frame,
    // although the output texture is kept for reuse.
    EXPECT_EQ(stage.preview->ActiveOutput(), nullptr);
    stage.Step();
    EXPECT_EQ(stage.preview->ActiveOutput(), first);

    stage.preview->UpdateRenderTextureResolution(64, 64, true);
    stage.Step();
    engine::RenderTexture* resized = stage.preview->ActiveOutput();
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->Width(), 64);
    EXPECT_EQ(resized->Height(), 64);
    EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), inUse) << "the old output went back to the pool";
}

TEST(PreviewRendererPass, ACopyingPassLeavesTheFinishedFrameInTheInput) {
    Stage stage;
    stage.camera->SetBackgroundColor({0.8f, 0.2f, 0.4f, 1.0f});
    stage.RunPreview(48, 32, 1);
    EXPECT_EQ(stage.preview->ActiveOutput(), stage.preview->ActiveInput());
    const int inUse = engine::RenderTexture::TemporariesInUse();
    stage.Step(2);
    EXPECT_EQ(stage.preview->ActiveOutput(), stage.preview->ActiveInput());
    EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), inUse) << "no output texture besides the input";
    if (engine::Graphics::Backend() == engine::GraphicsBackend::OpenGL) {
        // The background reaches the output unchanged by the copy: 0.8, 0.2 and 0.4 of 255 are
        // 204, 51 and 102.
        EXPECT_EQ(ReadBack(*stage.preview->ActiveOutput()).GetPixel(10, 10), (engine::Color32{204, 51, 102, 255}));
    }

    // Where something of one frame could stay in the input for the next, or the pass changes the
    // picture, the pass draws into an output of its own.
    struct Case {
        const char* what;
        // The reset has to undo all that set did, because the cases share one stage and each
        // starts from a pass that only copies.
        std::function<void()> set, reset;
    };
    const Case cases[] = {
        {"a camera that only clears depth", [&] { stage.camera->SetClearFlags(engine::CameraClearFlags::Depth); },
         [&] { stage.camera->SetClearFlags(engine::CameraClearFlags::SolidColor); }},
        {"a camera on part of the picture", [&] { stage.camera->SetViewportRect({0.0f, 0.0f, 0.5f, 1.0f}); },
         [&] { stage.camera->SetViewportRect({0.0f, 0.0f, 1.0f, 1.0f}); }},
        {"a pass that changes the picture", [&] { stage.preview->EnablePostProcessing(); },
         [&] { stage.preview->SetPostProcessingMaterial(PreviewRenderer::CreatePostProcessingMaterial(*stage.library.GetShader("PreviewBlit"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // Which texture the pass draws into shows only after a rendered frame, so a step follows
        // the change and another follows its reset.
        stage.Step();
        ASSERT_NE(stage.preview->ActiveOutput(), nullptr);
        EXPECT_NE(stage.preview->ActiveOutput(), stage.preview->ActiveInput());
        c.reset();
        stage.Step();
        EXPECT_EQ(stage.preview->ActiveOutput(), stage.preview->ActiveInput());
    }
}

TEST(PreviewRendererPass, FrameGrabReadsEveryFinishedFrameOnlyWhileOn) {
    Stage stage;
    stage.camera->SetBackgroundColor({0.8f, 0.2f, 0.4f, 1.0f});
    stage.RunPreview(48, 32, 1);
    engine::Texture2D* frame = stage.preview->CapturedFrame();
    // The versions show whether the frame was written or uploaded without a look at its pixels, so
    // this part works on any backend.
    const auto before = frame->PixelVersion();
    const auto applied = frame->AppliedVersion();
    stage.Step(2);
    EXPECT_EQ(frame->PixelVersion(), before) << "no read-back while grabbing is off";

    stage.preview->StartCapturing();
    EXPECT_TRUE(stage.preview->GrabOutput());
    stage.Step();
    const auto afterOne = frame->PixelVersion();
    EXPECT_GT(afterOne, before);
    stage.Step();
    // The second step must raise the version again, which shows that grabbing goes on until it is
    // stopped and does not end after one frame.
    EXPECT_GT(frame->PixelVersion(), afterOne);
    EXPECT_EQ(frame->AppliedVersion(), applied) << "read-backs stay on the CPU side";
    stage.preview->StopCapturing();
    EXPECT_FALSE(stage.preview->GrabOutput());

    // The rest compares pixels, which needs the OpenGL backend.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) return;
    const engine::Image grabbed = frame->ToImage();
    const engine::Image output = ReadBack(*stage.preview->ActiveOutput());
    ASSERT_EQ(grabbed.Width(), output.Width());
    for (int y = 0; y < grabbed.Height(); ++y) {
        // ASSERT stops at the first pixel that differs; a wrong read-back could otherwise report
        // all 1536 of them.
        for (int x = 0; x < grabbed.Width(); ++x) ASSERT_EQ(grabbed.GetPixel(x, y), output.GetPixel(x, y));
    }
    EXPECT_EQ(grabbed.GetPixel(10, 10), (engine::Color32{204, 51, 102, 255}));
}

TEST(PreviewRendererPass, FreezeImageHandsOverTheFrameRenderedAtTheEndOfThisFrame) {
    Stage stage;
    stage.camera->SetBackgroundColor({0.2f, 0.6f, 0.2f, 1.0f});
    stage.RunPreview(40, 30, 1);
    engine::Texture2D* handed = nullptr;
    int calls = 0;
    // The frame finished above was green. Blue in the handed image therefore proves that it comes
    // from the frame rendered after the request.
    stage.camera->SetBackgroundColor({0.0f, 0.0f, 1.0f, 1.0f});
    stage.preview->CaptureFreezeImage([&](engine::Texture2D* texture) {
        handed = texture;
        ++calls;
    });
    EXPECT_TRUE(stage.preview->GrabOutput()) << "on for this frame's render";
    // The request only switches grabbing on; the callback has to wait until the frame is rendered.
    EXPECT_EQ(calls, 0);
    stage.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handed, stage.preview->CapturedFrame());
    EXPECT_FALSE(stage.preview->GrabOutput());
    EXPECT_EQ(handed->AppliedVersion(), handed->PixelVersion()) << "uploaded for drawing";
    // Two further frames must not call the callback again, as one request stands for one picture.
    stage.Step(2);
    EXPECT_EQ(calls, 1);
    if (engine::Graphics::Backend() == engine::GraphicsBackend::OpenGL) {
        EXPECT_EQ(handed->ToImage().GetPixel(5, 5), (engine::Color32{0, 0, 255, 255}));
    }

    // Without a callback the grab still switches off.
    stage.preview->CaptureFreezeImage(nullptr);
    stage.Step();
    EXPECT_FALSE(stage.preview->GrabOutput());
}

TEST(PreviewRendererPass, ThumbnailsAreNotThePreviewsJob) {
    Stage stage;
    stage.Step();
    // Asking the preview for a thumbnail counts as a programming error, so it must throw and not
    // quietly do nothing.
    EXPECT_THROW(stage.preview->CaptureThumbnail(AspectRatio::w16h9, 16, 9, nullptr), std::logic_error);
}

// ---- the material ----------------------------------------------------------------------------

constexpr const char* FILTERS[] = {"Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur"};
// Kept apart from the filters because each family has its own reset, which must leave the other
// alone. FXAA is in neither list and is named where it is needed.
constexpr const char* FADES[] = {"Fade", "FadeP", "FadeBl"};

// Looks at both keywords of the pair, since a material could have both or neither of them enabled.
void ExpectOff(const engine::Material& m, const std::string& effect) {
    EXPECT_FALSE(m.IsKeywordEnabled(effect + "_ON")) << effect;
    EXPECT_TRUE(m.IsKeywordEnabled(effect + "_OFF")) << effect;
}

void ExpectOn(const engine::Material& m, const std::string& effect) {
    EXPECT_TRUE(m.IsKeywordEnabled(effect + "_ON")) << effect;
    EXPECT_FALSE(m.IsKeywordEnabled(effect + "_OFF")) << effect;
}

void SwitchOn(engine::Material& m, const std::string& effect) {
    m.EnableKeyword(effect + "_ON");
    m.DisableKeyword(effect + "_OFF");
}

TEST(PreviewRendererMaterial, EnablingSwitchesToTheGlobalShaderWithEveryFilterOff) {
    Stage stage;
    engine::Material* m = stage.preview->GetPostProcessingMaterial();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetShader()->Name(), "Quorvane/QuorvaneMobile-BLIT-CG");
    EXPECT_FALSE(stage.preview->IsPostProcessingEnabled());
    // The effects go on before the switch to the global shader, so that enabling has something to
    // turn off.
    for (const char* f : FILTERS) SwitchOn(*m, f);
    SwitchOn(*m, "FXAA");

    stage.preview->EnablePostProcessing();
    EXPECT_TRUE(stage.preview->IsPostProcessingEnabled());
    EXPECT_EQ(m->GetShader()->Name(), PreviewRenderer::GLOBAL_POST_RENDER_SHADER);
    ExpectOff(*m, "FXAA");
    for (const char* f : FILTERS) ExpectOff(*m, f);

    // Once enabled, a second call leaves the effects that were switched on since.
    SwitchOn(*m, "Sepia");
    stage.preview->EnablePostProcessing();
    ExpectOn(*m, "Sepia");

    // A new material must be enabled again.
    stage.preview->SetPostProcessingMaterial(stage.preview->SharedPostProcessingMaterial());
    EXPECT_FALSE(stage.preview->IsPostProcessingEnabled());
}

TEST(PreviewRendererMaterial, ResetsTouchOnlyTheirOwnFamilies) {
    Stage stage;
    stage.preview->EnablePostProcessing();
    engine::Material& m = *stage.preview->GetPostProcessingMaterial();
    for (const char* f : FILTERS) SwitchOn(m, f);
    for (const char* f : FADES) SwitchOn(m, f);
    // Any value other than 1 would do here; it lets the reset below be seen to restore the 1.
    stage.preview->SetShaderVariables("_Fade", 0.25f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Fade"), 0.25f);

    stage.preview->ResetPostprocessingFade();
    for (const char* f : FADES) ExpectOff(m, f);
    for (const char* f : FILTERS) ExpectOn(m, f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Fade"), 1.0f);

    // The first reset has turned the fades off. They go on again so that the second one can be
    // seen to leave them alone.
    for (const char* f : FADES) SwitchOn(m, f);
    stage.preview->ResetPostProcessingMaterial();
    for (const char* f : FILTERS) ExpectOff(m, f);
    for (const char* f : FADES) ExpectOn(m, f);
}

TEST(PreviewRendererMaterial, ConfigureMakesTheMaterialOnceFromASupportedPack) {
    Stage stage;
    stage.Step();
    // Configure makes a material only where there is none, so the present one is taken away first.
    stage.preview->SetPostProcessingMaterial(nullptr);
    // A null pack must be accepted and simply leave the renderer without a material.
    stage.preview->Configure(nullptr);
    EXPECT_EQ(stage.preview->GetPostProcessingMaterial(), nullptr);

    const ShaderLibrary::ShaderPack* sepia = stage.library.GetShader("Sepia");
    stage.preview->Configure(sepia);
    ASSERT_NE(stage.preview->GetPostProcessingMaterial(), nullptr);
    engine::Material* made = stage.preview->GetPostProcessingMaterial();
    EXPECT_EQ(made->GetShader(), sepia->ShaderProgram);
    stage.preview->Configure(stage.library.GetShader("BlackAndWhite"));
    EXPECT_EQ(stage.preview->GetPostProcessingMaterial(), made) << "an existing material stays";
    EXPECT_EQ(made->GetShader(), sepia->ShaderProgram);
    // Unlike Configure, this call changes the shader of the existing material, so the pointer
    // taken earlier sees the new one.
    stage.preview->LoadShaderPack(stage.library.GetShader("BlackAndWhite"));
    EXPECT_EQ(made->GetShader()->Name(), "Quorvane/QuorvaneMobile-BLIT-BlackAndWhite-CG");

    engine::ShaderSource source;
    source.name = "Test/UnsupportedBlit";
    // A shader registered under a name of its own and marked as unsupported plays the part of one
    // that the device cannot run, without touching the shaders that other tests use.
    engine::Shader* broken = engine::Shader::Register(source);
    broken->MarkUnsupported();
    ShaderLibrary::ShaderPack unsupported(broken);
    stage.preview->SetPostProcessingMaterial(nullptr);
    stage.preview->Configure(&unsupported);
    EXPECT_EQ(stage.preview->GetPostProcessingMaterial(), nullptr);
    // With an unsupported shader the renderer must switch itself off as well as go without a
    // material.
    EXPECT_FALSE(stage.preview->Enabled());
}

TEST(ShaderLibraryPacks, NamedPacksAndTheirApplication) {
    ShaderLibrary library;
    const std::pair<const char*, const char*> packs[] = {
        {"PreviewBlit", "Quorvane/QuorvaneMobile-BLIT-CG"},
        {"BlackAndWhite", "Quorvane/QuorvaneMobile-BLIT-BlackAndWhite-CG"},
        {"Sepia", "Quorvane/QuorvaneMobile-BLIT-SEPIA-CG"},
    };
    for (const auto& [name, shader] : packs) {
        const ShaderLibrary::ShaderPack* pack = library.GetShader(name);
        ASSERT_NE(pack, nullptr) << name;
        ASSERT_NE(pack->ShaderProgram, nullptr) << name;
        EXPECT_EQ(pack->ShaderProgram->Name(), shader);
        // The named packs carry no parameters, which is told apart from an empty list by the
        // optional having no value.
        EXPECT_FALSE(pack->TextureParameters.has_value());
    }
    // Vignette exists as a keyword of the global shader but not as a pack, and a name without a
    // pack gives null.
    EXPECT_EQ(library.GetShader("Vignette"), nullptr);

    // Parameters the shader declares are set as vectors; others are left out.
    engine::Texture2D overlay(2, 2);
    // One parameter is declared by the global shader and the other is not, so a single Apply shows
    // both outcomes.
    ShaderLibrary::ShaderPack pack(engine::Shader::Find(PreviewRenderer::GLOBAL_POST_RENDER_SHADER),
                                   ShaderLibrary::ShaderPack::Parameters{{"_Color", {0.5f, 0.25f, 1, 1}},
                                                                         {"_Undeclared", {1, 2, 3, 4}}});
    // Starts out with a different shader from the pack's, so that the change made by Apply can be
    // seen.
    engine::Material material(engine::Shader::Find("Quorvane/QuorvaneMobile-BLIT-CG"));
    pack.Apply(&material, &overlay);
    EXPECT_EQ(material.GetShader(), pack.ShaderProgram);
    EXPECT_EQ(material.GetTexture("_Overlay"), &overlay);
    EXPECT_EQ(material.GetVector("_Color"), engine::Vector4(0.5f, 0.25f, 1, 1));
    engine::Vector4 unused;
    EXPECT_FALSE(material.FindVector("_Undeclared", unused));
    pack.Apply(nullptr, &overlay);  // nothing to do
}

// ---- camera services -------------------------------------------------------------------------

TEST(PreviewRendererServices, TheStageCameraIsPublishedForTheTimeline) {
    {
        // The inner block ends the stage's life, so that the checks after it can see the published
        // pointers withdrawn.
        Stage stage;
        stage.Step();
        EXPECT_EQ(InstructionTrack::PreviewCamera(), stage.preview);
        EXPECT_EQ(stage.preview->CameraComponent(), stage.camera);
        EXPECT_EQ(stage.preview->CameraTransform(), &stage.previewObject->GetTransform());
        // Each layer has its bit in exactly one of the two masks, so the camera receives no events
        // for the layers it draws.
        EXPECT_EQ(stage.camera->EventMask(), ~stage.camera->CullingMask());

        stage.preview->SetCameraBackgroundColor({0.3f, 0.2f, 0.1f, 1});
        EXPECT_EQ(stage.camera->BackgroundColor(), Color(0.3f, 0.2f, 0.1f, 1));
        EXPECT_EQ(stage.preview->CameraBackgroundColor(), Color(0.3f, 0.2f, 0.1f, 1));
        // Setting the camera's background must not change the shared default colour.
        EXPECT_EQ(PreviewRenderer::clearColor, Color(0, 0, 0, 1));

        ASSERT_NE(IActiveCameraSource::Current(), nullptr);
        stage.preview->Initialize(200, 100);
        // The texture is 200 x 100, a ratio of 2. An aspect of 1.5 on the camera therefore shows
        // which of the two the answer comes from.
        stage.camera->SetAspect(1.5f);
        EXPECT_FLOAT_EQ(IActiveCameraSource::Current()->GetActiveRatio(), 1.5f);

        stage.AddCapture();
        stage.Step();
        stage.capture->Initialize(300, 100);
        stage.Step(2);  // the cold start has switched the capture camera off again
        EXPECT_FLOAT_EQ(IActiveCameraSource::Current()->GetActiveRatio(), 1.5f) << "capture camera off";
        stage.capture->TogglePreview(true);
        // While it films, the capture camera takes the place of the preview camera, and its 300 x
        // 100 picture gives 3.
        EXPECT_FLOAT_EQ(IActiveCameraSource::Current()->GetActiveRatio(), 3.0f) << "capture camera filming";
        stage.capture->TogglePreview(false);
    }
    // Whatever the stage published must be gone along with it, or later users would follow a
    // pointer to a destroyed camera.
    EXPECT_EQ(InstructionTrack::PreviewCamera(), nullptr);
    EXPECT_EQ(IActiveCameraSource::Current(), nullptr);
    EXPECT_EQ(PreviewRenderer::Instance(), nullptr);
}

// ---- pictures --------------------------------------------------------------------------------

constexpr int REF_W = 320, REF_H = 180;
// The macro has to expand to a string literal, since the file name is joined to it at compile
// time.
const char* kReference = QV_TEST_FIXTURES "/preview_reference.png";

// The lit set through the preview renderer, grabbed and written as a PNG file, read back.
engine::Image RenderReferencePicture() {
    Stage stage;
    LitSet set(stage);
    stage.RunPreview(REF_W, REF_H, 1);
    stage.preview->StartCapturing();
    stage.Step();
    stage.preview->StopCapturing();
    // The picture takes the way through PNG encoding, a file and decoding, so a fault in any of
    // these shows up in the comparison too.
    const std::vector<std::uint8_t> png = stage.preview->CapturedFrame()->EncodeToPNG();
    const auto file = std::filesystem::temp_directory_path() / "qv_preview_picture.png";
    std::optional<engine::Image> image;
    {
        // The block closes the stream before the file is loaded, so that all bytes have been
        // written out by then.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    image = engine::PngCodec::Load(file);
    // Removed whether or not the load succeeded, as the picture is already in memory.
    std::filesystem::remove(file);
    // A failed load gives an empty image and no exception; the matching test looks at the size
    // before it reads any pixel.
    return image ? *image : engine::Image();
}

// Regenerates the stored picture after an intended change of the renderer; look at the file
// before keeping it. Run: render_tests --gtest_also_run_disabled_tests
//   --gtest_filter='PreviewPicture.DISABLED_WriteReference'
TEST(PreviewPicture, DISABLED_WriteReference) {
    QV_REQUIRE_GL();
    ASSERT_TRUE(engine::PngCodec::Save(RenderReferencePicture(), kReference));
}

TEST(PreviewPicture, MatchesTheReferencePicture) {
    QV_REQUIRE_GL();
    const engine::Image picture = RenderReferencePicture();
    // Both pictures must have exactly this size, because the loop below reads them at the same
    // coordinates.
    ASSERT_EQ(picture.Width(), REF_W);
    ASSERT_EQ(picture.Height(), REF_H);
    const auto reference = engine::PngCodec::Load(kReference);
    ASSERT_TRUE(reference.has_value()) << "missing " << kReference;
    ASSERT_EQ(reference->Width(), REF_W);
    ASSERT_EQ(reference->Height(), REF_H);
    // Rasterisers differ in the last bit and along edges: small differences anywhere, larger ones
    // on a few pixels only.
    int far = 0;
    for (int y = 0; y < REF_H; ++y) {
        for (int x = 0; x < REF_W; ++x) {
            // The largest difference in any one channel decides, so a pixel that is off by 7 in
            // blue alone counts.
            if (MaxChannelDifference(picture.GetPixel(x, y), reference->GetPixel(x, y)) > 6) ++far;
        }
    }
    // Allows 320 * 180 / 200 = 288 pixels, half a percent of the picture.
    EXPECT_LE(far, REF_W * REF_H / 200) << far << " pixels differ from the reference by more than 6";

    // The picture is the scene's, not a blank: backdrop, lit box and bent strip all show.
    std::set<std::uint32_t> colours;
    // Keeps the top four bits of each channel and packs them into 12 bits: 204, 51, 102 becomes
    // 0xC36. Shades that differ only in the lower bits count as one colour.
    for (const engine::Color32& c : picture.Pixels()) colours.insert((c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
    // A blank picture would give a single entry. The comparison alone could not tell, if the
    // stored picture were blank as well.
    EXPECT_GT(colours.size(), 8u);
}

} // namespace
} // namespace qv
