/*
 * Checks the GPU texture mix and the makeup archives that feed it by building small inputs in
 * memory and comparing pixels with values computed on the CPU. A generated PNG, with or without
 * placement and mode chunks, is wrapped as a request result or zipped into a makeup set, put into
 * the metadata, drawn by UpdateTexture and fetched with ReadBack. Expected blend colours come from
 * Reference and Level, which follow the 8-bit rounding of the target. Setup holds plain pointers,
 * so the tests keep metadata, materials and meshes alive beside the customizer. Tests that draw
 * call RequireOpenGL before they do.
 */
#include "avatar/textures/DovinaMakeupSet.h"
#include "avatar/textures/DovinaTextureCustomizer.h"
#include "avatar/files/APNGEncoder.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/requests/DovinaTextureWithChunk.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Mode = DovinaTextureCustomizer::BlendModes;
using engine::Color32;

// Records a failure rather than skipping when the backend is not OpenGL. The ASSERT returns from
// this helper alone, so the calling test carries on after it.
void RequireOpenGL() {
    engine::Graphics::DeviceName();
    ASSERT_EQ(engine::Graphics::Backend(), engine::GraphicsBackend::OpenGL) << "the mixer is tested on the GPU";
}

// Reference layer-blend formulas, one channel, in double.
double Burn(double b, double s) { return b >= 1 ? 1 : s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s); }
// The test on b comes first, so a black base stays black even under a full layer, where b / (1 -
// s) would be 0 / 0. Burn is the mirror image: a white base stays white even at s = 0. Dodge(0.25,
// 0.5) is 0.5.
double Dodge(double b, double s) { return b <= 0 ? 0 : s >= 1 ? 1 : std::min(1.0, b / (1 - s)); }
// Gives a mode's result for one channel at full layer alpha; callers blend it with the base by the
// alpha themselves. Values run from 0 to 1, and the final clamp stands for the limits of the 8-bit
// target: LinearBurn of 0.25 and 0.5 is -0.25 and comes out as 0.
double Reference(Mode mode, double b, double s) {
    double r = s;
    switch (mode) {
    case Mode::None: r = s; break;
    case Mode::Add: r = b + s; break;
    case Mode::Darken: r = std::min(b, s); break;
    case Mode::Multiply: r = b * s; break;
    case Mode::ColorBurn: r = Burn(b, s); break;
    case Mode::LinearBurn: r = b + s - 1; break;
    case Mode::Screen: r = 1 - (1 - b) * (1 - s); break;
    case Mode::ColorDodge: r = Dodge(b, s); break;
    case Mode::LinearDodge: r = b + s; break;
    // Overlay picks its half by the base, HardLight by the layer. For b = 0.25 and s = 0.75
    // Overlay multiplies to 0.375, while HardLight screens to 0.625.
    case Mode::Overlay: r = b <= 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s); break;
    case Mode::SoftLight:
        // Both halves give b at s = 0.5, so the branch has no step there. The upper half follows a
        // polynomial up to b = 0.25, where it meets the square root at 0.5.
        if (s <= 0.5) r = b - (1 - 2 * s) * b * (1 - b);
        else r = b + (2 * s - 1) * ((b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b)) - b);
        break;
    case Mode::HardLight: r = s <= 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s); break;
    case Mode::VividLight: r = s <= 0.5 ? Burn(b, 2 * s) : Dodge(b, 2 * s - 1); break;
    case Mode::LinearLight: r = b + 2 * s - 1; break;
    case Mode::PinLight: r = s <= 0.5 ? std::min(b, 2 * s) : std::max(b, 2 * s - 1); break;
    case Mode::Difference: r = std::abs(b - s); break;
    case Mode::Exclusion: r = b + s - 2 * b * s; break;
    }
    return std::clamp(r, 0.0, 1.0);
}

// One texel per colour in a single row. Point filtering and the lack of mipmaps keep neighbouring
// colours from bleeding into each other when the strip is stretched over the far wider target.
std::unique_ptr<engine::Texture2D> Strip(const std::vector<Color32>& pixels) {
    auto texture = std::make_unique<engine::Texture2D>(static_cast<int>(pixels.size()), 1, engine::TextureFormat::RGBA32, false);
    texture->SetFilterMode(engine::FilterMode::Point);
    texture->SetWrapMode(engine::TextureWrapMode::Clamp);
    texture->SetPixels32(pixels);
    texture->Apply(false);
    return texture;
}

// ReadPixels copies from the active target, so the target is made active for the copy and the
// previous one is put back. The result runs row by row from the bottom and is RGBA32 whatever the
// target's format.
std::vector<Color32> ReadBack(engine::RenderTexture& target) {
    engine::Texture2D out(target.Width(), target.Height(), engine::TextureFormat::RGBA32, false);
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(&target);
    out.ReadPixels(engine::Rect(0, 0, static_cast<float>(target.Width()), static_cast<float>(target.Height())), 0, 0);
    engine::RenderTexture::SetActive(previous);
    return out.GetPixels32();
}

// Turns a value of 0 to 1 into the nearest 8-bit level, clamping first: 0.5 is 127.5 and rounds up
// to 128.
int Level(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The pixel pairs: the ends, the middle on both sides of 0.5, and values spread between.
std::vector<std::pair<Color32, Color32>> PixelPairs() {
    // Thirteen levels against each other give 169 pairs, and the 31 with a generated layer alpha
    // make 200, within the 512 that the blend test accepts.
    const std::uint8_t levels[] = {0, 1, 32, 64, 100, 127, 128, 129, 160, 191, 200, 254, 255};
    std::vector<std::pair<Color32, Color32>> pairs;
    std::uint32_t seed = 7;
    // A small linear congruential generator with a fixed seed, so a run can be repeated. The upper
    // bits are taken because the low ones repeat quickly. The compiler may choose the order in
    // which a call's arguments draw numbers, which does not matter because the expected values are
    // computed from the same pairs.
    auto next = [&] { return static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    for (std::uint8_t b : levels) {
        for (std::uint8_t s : levels) pairs.push_back({Color32(b, next(), b, 255), Color32(s, s, next(), 255)});
    }
    // Layer alpha below one blends the mode's result with the mix below.
    for (int i = 0; i < 31; ++i) pairs.push_back({Color32(next(), next(), next(), 255), Color32(next(), next(), next(), next())});
    return pairs;
}

TEST(DovinaTextureCustomizer, EveryBlendModeMatchesItsReferenceFormulaOnTheGpu) {
    RequireOpenGL();
    DovinaTextureCustomizer::Setup setup;
    // The best quality mixes in the default 8-bit format, so every level is kept.
    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
    DovinaTextureCustomizer customizer(setup);
    ASSERT_EQ(customizer.MixedTexture()->Format(), engine::RenderTextureFormat::ARGB32);

    const auto pairs = PixelPairs();
    std::vector<Color32> below, layer;
    for (const auto& [b, s] : pairs) below.push_back(b), layer.push_back(s);
    // Each pair fills a run of columns of one row strip; more pairs than columns would not fit.
    ASSERT_LE(pairs.size(), 512u);
    auto belowTexture = Strip(below), layerTexture = Strip(layer);
    const engine::Mesh* skin = customizer.SkinMesh();
    const engine::Color tint(1.0f, 1.0f, 1.0f, 1.0f);

    for (int m = 0; m < DovinaTextureCustomizer::kBlendModeCount; ++m) {
        const Mode mode = static_cast<Mode>(m);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(customizer.MixedTexture());
        // Cleared to opaque black for each mode, so nothing of the previous mode's mix remains.
        // The lower strip then goes in with None, which replaces, before the layer is drawn over
        // it in the mode under test.
        engine::Graphics::ClearRenderTarget(false, true, engine::Color(0, 0, 0, 1));
        customizer.DrawMeshNow(belowTexture.get(), tint, skin, Mode::None, 1.0f);
        customizer.DrawMeshNow(layerTexture.get(), tint, skin, mode, 1.0f);
        engine::RenderTexture::SetActive(previous);
        const auto pixels = ReadBack(*customizer.MixedTexture());
        const int width = customizer.MixedTexture()->Width();
        // With 200 pairs on 2048 columns each run is a little over 10 columns wide: pair 0 is read
        // at column 5 and pair 199 at column 2042, both clear of the run's edges.
        const std::size_t n = pairs.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The centre column of the pair's run, bottom row.
            const int x = static_cast<int>((2 * i + 1) * static_cast<std::size_t>(width) / (2 * n));
            const Color32 got = pixels[static_cast<std::size_t>(x)];
            const auto& [b, s] = pairs[i];
            const double a = s.a / 255.0;
            const std::uint8_t bc[3] = {b.r, b.g, b.b}, sc[3] = {s.r, s.g, s.b}, gc[3] = {got.r, got.g, got.b};
            for (int c = 0; c < 3; ++c) {
                const double bv = bc[c] / 255.0, sv = sc[c] / 255.0;
                // The layer's alpha leads from the base towards the mode's result. Multiply with
                // 128 over 128 gives 64 at alpha 255 and 96 at alpha 128.
                const int want = Level(bv + (Reference(mode, bv, sv) - bv) * a);
                EXPECT_LE(std::abs(gc[c] - want), 1) << "mode " << m << " pair " << i << " channel " << c << " below "
                                                    << int(bc[c]) << " layer " << int(sc[c]) << " alpha " << int(s.a);
            }
        }
    }
}

TEST(DovinaTextureCustomizer, TheMixedTextureFollowsTheQualityTable) {
    using F = engine::RenderTextureFormat;
    struct Case {
        std::int32_t quality;
        // Whether the device can use an RGB565 target; without it the smaller sizes fall back to
        // the default format. Quality 1 takes the default format either way.
        bool can565;
        int size;
        F format;
    };
    const Case cases[] = {
        {1, true, 2048, F::Default},  {1, false, 2048, F::Default}, {2, true, 1024, F::RGB565},   {2, false, 1024, F::Default},
        {4, true, 512, F::RGB565},    {4, false, 512, F::Default},  {8, true, 256, F::RGB565},    {8, false, 256, F::Default},
        {3, true, 2048, F::Default},  {0, true, 2048, F::Default},  {16, true, 2048, F::Default},
    };
    // The side is 2048 divided by the quality for 1, 2, 4 and 8; the other values in the table (0,
    // 3 and 16) get the full 2048 in the default format.
    for (const Case& c : cases) {
        const auto d = DovinaTextureCustomizer::MixedTextureDescription(c.quality, c.can565);
        EXPECT_EQ(d.size, c.size) << c.quality;
        EXPECT_EQ(d.format, c.format) << c.quality << " " << c.can565;
    }
    EXPECT_EQ(DovinaTextureCustomizer::BodyMaskSize(8), 128);
    EXPECT_EQ(DovinaTextureCustomizer::BodyMaskSize(4), 256);
    EXPECT_EQ(DovinaTextureCustomizer::BodyMaskSize(1), 256);

    RequireOpenGL();
    ASSERT_TRUE(engine::Graphics::SupportsFilteredRenderTexture(F::RGB565));
    auto body = std::make_shared<engine::Material>("Quorvane/QuorvaneMobile-SimpleTexture-CG");
    DovinaTextureCustomizer::Setup setup;
    setup.bodyMaterial = body.get();
    setup.useBodyMask = true;
    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Fast);
    DovinaTextureCustomizer fast(setup);
    EXPECT_EQ(fast.MixedTexture()->Width(), 512);
    EXPECT_EQ(fast.MixedTexture()->Height(), 512);
    EXPECT_EQ(fast.MixedTexture()->Format(), F::RGB565);
    EXPECT_EQ(fast.MixedTexture()->DepthBits(), 0);
    EXPECT_EQ(fast.MixedTexture()->Name(), "Texture Mixer");
    EXPECT_EQ(body->MainTexture(), fast.MixedTexture());
    ASSERT_NE(fast.BodyMaskTexture(), nullptr);
    EXPECT_EQ(fast.BodyMaskTexture()->Width(), 256);
    EXPECT_EQ(fast.BodyMaskTexture()->Format(), F::R8);
    EXPECT_EQ(fast.BodyMaskTexture()->WrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_EQ(body->GetTexture("_MaskTex"), fast.BodyMaskTexture());
    // A 16-bit mix still mixes: the skin colour comes back within the 5-6-5 steps.
    fast.UpdateTexture();
    const auto pixel = ReadBack(*fast.MixedTexture())[0];
    // The bounds lie one step below full: five bits for red give 30 / 31 of 255, which is 247, and
    // six bits for green give 62 / 63, which is 251.
    EXPECT_GE(pixel.r, 247);
    EXPECT_GE(pixel.g, 251);

    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
    setup.useBodyMask = false;
    DovinaTextureCustomizer best(setup);
    EXPECT_EQ(best.MixedTexture()->Width(), 2048);
    EXPECT_EQ(best.MixedTexture()->Format(), F::Default);
    EXPECT_EQ(best.BodyMaskTexture(), nullptr);
}

// ---- Makeup sets ----

Bytes MakePng(int w, int h, Color32 color, const std::vector<APNGEncoder::Chunk>& chunks = {}) {
    engine::Texture2D texture(w, h, engine::TextureFormat::RGBA32, false);
    texture.SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w * h), color));
    Bytes png = texture.EncodeToPNG();
    // After the signature and the header chunk.
    Bytes extra;
    for (const auto& chunk : chunks) chunk.Write(extra);
    // The 8 signature bytes and the 25 of the header chunk (4 length, 4 type, 13 data, 4 CRC) make
    // 33. The extra chunks therefore stand before the image data.
    png.insert(png.begin() + 33, extra.begin(), extra.end());
    return png;
}

APNGEncoder::Chunk RectChunk(float x, float y, float w, float h) {
    Bytes data(16);
    const float v[4] = {x, y, w, h};
    std::memcpy(data.data(), v, 16);
    return APNGEncoder::Chunk::Make("rect", data);
}

// The mode is a 16-bit number with the low byte first: a value of 3 becomes the bytes 3 and 0.
APNGEncoder::Chunk ModeChunk(Mode mode) {
    const auto m = static_cast<std::uint16_t>(mode);
    return APNGEncoder::Chunk::Make("mode", {static_cast<std::uint8_t>(m & 0xFF), static_cast<std::uint8_t>(m >> 8)});
}

// Writes the archive to a temporary file with libzip and reads it back as bytes. Names go in as
// given, including ones that climb out of their folder, so refusing them is left to
// DovinaMakeupSet::Create.
Bytes MakeZip(const std::vector<std::pair<std::string, Bytes>>& entries) {
    const std::string path = testing::TempDir() + "/makeup_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".zip";
    std::remove(path.c_str());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (!archive) return {};
    // zip_source_buffer keeps a pointer instead of copying, and libzip reads the data when
    // zip_close writes the archive, so the copies in keep have to live until then. The 0 passed as
    // the last argument leaves the freeing to the vector.
    std::vector<Bytes> keep;
    keep.reserve(entries.size());
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* source = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0) << name;
    }
    EXPECT_EQ(zip_close(archive), 0);
    std::ifstream in(path, std::ios::binary);
    Bytes out{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    return out;
}

DovinaAssetRequest::Result AsResult(std::shared_ptr<DovinaMakeupSet> set) {
    return std::make_shared<DovinaRequestResult>(DovinaRequestResult::Asset{std::shared_ptr<IDovinaDisposableAsset>(std::move(set))}, true);
}

TEST(DovinaMakeupSet, EntriesGiveTheirPropertyByTheFirstPieceOfTheirName) {
    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // Two entries map to Lips: the folder, the case and what follows the underscore do not matter.
    // With the text file ignored, five entries leave three properties.
    const Bytes zip = MakeZip({{"Lips.png", MakePng(2, 2, red)},
                               {"faces/lips_2.png", MakePng(2, 2, blue, {ModeChunk(Mode::Multiply)})},
                               {"EyeShadow_01.png", MakePng(2, 2, red)},
                               {"notes.txt", Bytes{'h', 'i'}},
                               {"freckles.PNG", MakePng(2, 2, red, {RectChunk(0.25f, 0.25f, 0.5f, 0.5f)})}});
    auto set = DovinaMakeupSet::Create(zip);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), 3u);
    auto lips = set->GetRequestResult(DovinaPropertyFlag::Lips);
    ASSERT_NE(lips, nullptr);
    ASSERT_NE(lips->GetTextureWithChunk(), nullptr) << "the later entry replaces the earlier";
    EXPECT_EQ(lips->GetTextureWithChunk()->blendMode(), static_cast<int>(Mode::Multiply));
    EXPECT_NE(set->GetRequestResult(DovinaPropertyFlag::EyeShadow), nullptr);
    auto freckles = set->GetRequestResult(DovinaPropertyFlag::Freckles);
    ASSERT_NE(freckles, nullptr);
    ASSERT_NE(freckles->GetTextureWithChunk(), nullptr);
    EXPECT_FLOAT_EQ(freckles->GetTextureWithChunk()->rect().width, 0.5f);
    EXPECT_EQ(set->GetRequestResult(DovinaPropertyFlag::Blusher), nullptr);

    EXPECT_EQ(DovinaMakeupSet::FlagOfEntryName("EyeShadow_01.png"), DovinaPropertyFlag::EyeShadow);
    EXPECT_EQ(DovinaMakeupSet::FlagOfEntryName("eyeshadow.png"), DovinaPropertyFlag::EyeShadow);
    EXPECT_EQ(DovinaMakeupSet::FlagOfEntryName("notes.txt"), std::nullopt);
    EXPECT_EQ(DovinaMakeupSet::FlagOfEntryName("None.png"), std::nullopt);

    set->ReleaseMakeupDependencies();
    EXPECT_EQ(set->Count(), 0u);
}

TEST(DovinaMakeupSet, HostileArchivesAreRefusedWhole) {
    const Bytes lips = MakePng(2, 2, Color32(255, 0, 0, 255));
    EXPECT_EQ(DovinaMakeupSet::Create(Bytes{}), nullptr);
    EXPECT_EQ(DovinaMakeupSet::Create(lips), nullptr) << "no zip archive";
    Bytes truncated = MakeZip({{"Lips.png", lips}});
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(DovinaMakeupSet::Create(truncated), nullptr);

    // Parent steps, an absolute path, a backslash and a drive letter. The last name would resolve
    // to a place inside the archive's own folder and is refused all the same.
    const std::vector<std::string> names = {"../Lips.png", "a/../../Lips.png", "/Lips.png", "..\\Lips.png", "C:Lips.png", "x/../Lips.png"};
    for (const auto& name : names) {
        // A good entry goes first, so null means that the whole archive was dropped and not just
        // the bad name.
        EXPECT_EQ(DovinaMakeupSet::Create(MakeZip({{"EyeShadow.png", lips}, {name, lips}})), nullptr) << name;
    }
    // Huge entries: one over the entry bound, and many under it over the total bound (zeros pack small).
    const Bytes huge(static_cast<std::size_t>(DovinaMakeupSet::kMaxEntryBytes) + 1, 0);
    EXPECT_EQ(DovinaMakeupSet::Create(MakeZip({{"Lips.png", lips}, {"Freckles.png", huge}})), nullptr);
    const Bytes big(static_cast<std::size_t>(DovinaMakeupSet::kMaxEntryBytes), 0);
    std::vector<std::pair<std::string, Bytes>> many;
    // Each entry is exactly at the bound for one entry, so it is the sum of the five that has to
    // be refused.
    for (int i = 0; i < 5; ++i) many.push_back({"Point_" + std::to_string(i) + ".png", big});
    EXPECT_EQ(DovinaMakeupSet::Create(MakeZip(many)), nullptr);
    std::vector<std::pair<std::string, Bytes>> crowd;
    // The <= makes one entry more than allowed. They are text files, which carry no makeup, so the
    // limit must count those as well.
    for (std::size_t i = 0; i <= DovinaMakeupSet::kMaxEntries; ++i) crowd.push_back({"n" + std::to_string(i) + ".txt", Bytes{1}});
    EXPECT_EQ(DovinaMakeupSet::Create(MakeZip(crowd)), nullptr);
}

TEST(DovinaMakeupSet, AHostileSetReachesNoMix) {
    RequireOpenGL();
    auto metadata = DovinaMetadata::CreateDefault();
    // 808080 is 128 in each channel, so red lips leaking into the mix would break the check for
    // plain grey below.
    metadata->SetColor(DovinaPropertyFlag::Skin, "808080");
    DovinaTextureCustomizer::Setup setup;
    setup.metadata = metadata.get();
    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
    DovinaTextureCustomizer customizer(setup);
    auto set = DovinaMakeupSet::Create(MakeZip({{"Lips.png", MakePng(2, 2, Color32(255, 0, 0, 255))}, {"../x.png", Bytes{1}}}));
    EXPECT_EQ(set, nullptr);
    if (set) metadata->SetAsset(DovinaPropertyFlag::MakeupSet, AsResult(set));
    customizer.UpdateTexture();
    const auto pixels = ReadBack(*customizer.MixedTexture());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](Color32 c) { return c.r == 128 && c.g == 128 && c.b == 128; }));
}

// Three layers of a set over the skin: blusher (whole texture, mode chunk Screen at half alpha), eye
// shadow (placed by a rect chunk and cut by the eye region), lips (lips region, drawn in white
// whatever the lips colour).
TEST(DovinaMakeupSet, ASetOfThreeLayersMixesIntoTheReferenceImage) {
    RequireOpenGL();
    const Color32 skinColor(192, 128, 96, 255), skinTex(230, 220, 200, 255);
    const Color32 blusher(100, 150, 200, 128), shadow(10, 200, 10, 255), lips(200, 40, 60, 255);
    const Bytes zip = MakeZip({{"Blusher.png", MakePng(4, 4, blusher, {ModeChunk(Mode::Screen)})},
                               {"EyeShadow_01.png", MakePng(4, 4, shadow, {RectChunk(0.25f, 0.25f, 0.5f, 0.5f)})},
                               {"Lips.png", MakePng(4, 4, lips)}});
    auto set = DovinaMakeupSet::Create(zip);
    ASSERT_NE(set, nullptr);

    auto metadata = DovinaMetadata::CreateDefault();
    metadata->SetColor(DovinaPropertyFlag::Skin, "C08060");
    metadata->SetColor(DovinaPropertyFlag::Lips, "00FF00");
    metadata->SetAsset(DovinaPropertyFlag::MakeupSet, AsResult(set));

    auto skinTexture = std::make_unique<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false);
    skinTexture->SetPixels32(std::vector<Color32>(4, skinTex));
    skinTexture->Apply(false);
    auto body = std::make_shared<engine::Material>("Quorvane/QuorvaneMobile-SimpleTexture-CG");
    body->SetTexture("_SkinTex", skinTexture.get());

    // Region meshes whose texture coordinates are their own place on the texture.
    auto region = [](float x0, float y0, float x1, float y1) {
        auto mesh = std::make_shared<engine::Mesh>("region");
        // Takes texture space 0 to 1 to the clip range -1 to 1: the lips' left edge at 0.375
        // becomes -0.25. The two triangles share the diagonal from vertex 1 to vertex 2.
        mesh->SetVertices({{2 * x0 - 1, 2 * y0 - 1, 0}, {2 * x1 - 1, 2 * y0 - 1, 0}, {2 * x0 - 1, 2 * y1 - 1, 0}, {2 * x1 - 1, 2 * y1 - 1, 0}});
        mesh->SetUv({{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}});
        mesh->SetTriangles({0, 2, 1, 1, 2, 3});
        return mesh;
    };
    DovinaTextureCustomizer::Setup setup;
    setup.metadata = metadata.get();
    setup.bodyMaterial = body.get();
    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
    const auto eyeMakeup = region(0.0f, 0.5f, 0.5f, 1.0f), lipsRegion = region(0.375f, 0.0f, 0.625f, 0.25f),
               eyebrow = region(0.5f, 0.75f, 1.0f, 1.0f);
    setup.eyeMakeupMesh = eyeMakeup.get();
    setup.lipsMesh = lipsRegion.get();
    // The set has no eyebrow entry, so this region must leave no trace; expected has no case for
    // it.
    setup.eyebrowMesh = eyebrow.get();
    DovinaTextureCustomizer customizer(setup);
    EXPECT_EQ(customizer.MixedTexture()->Width(), 2048);
    EXPECT_EQ(customizer.MixedTexture()->Format(), engine::RenderTextureFormat::Default);
    customizer.UpdateTexture();
    EXPECT_FALSE(customizer.IsDirty());
    const auto pixels = ReadBack(*customizer.MixedTexture());
    const int size = 2048;

    // The reference, each layer rounded to 8 bits as the mix stores it.
    auto step = [](const std::array<int, 3>& below, Color32 layer, Mode mode) {
        std::array<int, 3> out{};
        const int lc[3] = {layer.r, layer.g, layer.b};
        for (int c = 0; c < 3; ++c) {
            const double b = below[static_cast<std::size_t>(c)] / 255.0, s = lc[c] / 255.0;
            out[static_cast<std::size_t>(c)] = Level(b + (Reference(mode, b, s) - b) * (layer.a / 255.0));
        }
        return out;
    };
    // Red by hand: 192 times 230 / 255 is 173; Screen with 100 raises that to 205, and alpha 128
    // goes about half the way, to 189. The full results are (173, 110, 75) and then (189, 153,
    // 146).
    const std::array<int, 3> base = step({skinColor.r, skinColor.g, skinColor.b}, skinTex, Mode::Multiply);
    const std::array<int, 3> blushed = step(base, blusher, Mode::Screen);
    auto expected = [&](int x, int y) {
        const double u = (x + 0.5) / size, v = (y + 0.5) / size;
        std::array<int, 3> c = blushed;
        // The rect covers 0.25 to 0.75 both ways and the eye region the upper left quarter; their
        // overlap is this square. Shadow and lips are opaque and do not overlap each other, so
        // each simply replaces the colour.
        if (u >= 0.25 && u < 0.5 && v >= 0.5 && v < 0.75) c = {shadow.r, shadow.g, shadow.b};
        if (u >= 0.375 && u < 0.625 && v < 0.25) c = {lips.r, lips.g, lips.b};
        return c;
    };
    int mismatches = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Color32 got = pixels[static_cast<std::size_t>(y * size + x)];
            const auto want = expected(x, y);
            if (std::abs(got.r - want[0]) > 1 || std::abs(got.g - want[1]) > 1 || std::abs(got.b - want[2]) > 1) {
                // A wrong layer can miss on a large part of the 4,194,304 pixels, so the first
                // five are printed and the rest just counted.
                if (++mismatches <= 5) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") got " << int(got.r) << " " << int(got.g) << " " << int(got.b)
                                  << " want " << want[0] << " " << want[1] << " " << want[2];
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A layer's own texture placed inside the skin by its rect chunk and the property's transform.
TEST(DovinaTextureCustomizer, ALayerIsPlacedByItsRectAndItsTransform) {
    RequireOpenGL();
    const Color32 dot(0, 0, 255, 255);
    struct Case {
        bool enable;
        engine::Vector3 translate, scale;
        float x0, x1, y0, y1;  // where the layer shows, in texture space
    };
    // A rect of (0.25, 0.25, 0.5, 0.5); a translate of 0.8 moves by 0.5 and a scale of 3 enlarges by 1.5.
    const Case cases[] = {
        {false, {0.8f, 0, 0}, {3, 3, 1}, 0.25f, 0.75f, 0.25f, 0.75f},
        {true, {0.8f, 0, 0}, {1, 1, 1}, 0.75f, 1.0f, 0.25f, 0.75f},
        {true, {0, 0, 0}, {3, 3, 1}, 0.125f, 0.875f, 0.125f, 0.875f},
        {true, {0, -0.1f, 0}, {1, 0.5f, 1}, 0.25f, 0.75f, 0.275f, 0.525f},
    };
    // Row one has the transform switched off, so its values change nothing. In row two 0.25 to
    // 0.75 moves by 0.5 and is cut at the texture's edge, 1. In row three a width of 0.5 grows to
    // 0.75 about the centre. Row four moves the centre from 0.5 to 0.4 and halves the height to
    // 0.25, giving 0.275 to 0.525.
    for (const Case& c : cases) {
        auto metadata = DovinaMetadata::CreateDefault();
        metadata->SetColor(DovinaPropertyFlag::Skin, "FFFFFF");
        metadata->SetColor(DovinaPropertyFlag::Freckles, "FFFFFF");
        metadata->SetEnableTransform(DovinaPropertyFlag::Freckles, c.enable);
        metadata->SetTranslate(DovinaPropertyFlag::Freckles, c.translate);
        metadata->SetScale(DovinaPropertyFlag::Freckles, c.scale);
        auto result = DovinaRequestResult::FromBytes(MakePng(4, 4, dot, {RectChunk(0.25f, 0.25f, 0.5f, 0.5f)}),
                                                     DovinaAssetRequest::AssetType::TextureWithChunk, true);
        ASSERT_NE(result->GetTextureWithChunk(), nullptr);
        metadata->SetAsset(DovinaPropertyFlag::Freckles, result);
        DovinaTextureCustomizer::Setup setup;
        setup.metadata = metadata.get();
        setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
        DovinaTextureCustomizer customizer(setup);
        customizer.UpdateTexture();
        const auto pixels = ReadBack(*customizer.MixedTexture());
        const int size = customizer.MixedTexture()->Width();
        // The rect's y runs from the top of the texture; a centred rect reads the same both ways.
        auto at = [&](float u, float v) {
            // Row 0 is the bottom, so v measured from the top is turned round: v = 0.25 reads row
            // 1536 of 2048.
            return pixels[static_cast<std::size_t>(static_cast<int>((1.0f - v) * size) * size + static_cast<int>(u * size))];
        };
        const float mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
        EXPECT_EQ(at(mx, my).b, 255) << c.translate.x << " " << c.scale.x;
        EXPECT_EQ(at(mx, my).r, 0);
        const float inside = 0.01f;
        EXPECT_EQ(at(c.x0 + inside, my).r, 0) << "left edge inside";
        if (c.x0 > inside) {
            EXPECT_EQ(at(c.x0 - inside, my).r, 255) << "left of the layer: skin";
        }
        if (c.x1 < 1 - inside) {
            EXPECT_EQ(at(c.x1 + inside, my).r, 255) << "right of the layer: skin";
        }
        if (c.y0 > inside) {
            EXPECT_EQ(at(mx, c.y0 - inside).r, 255) << "above";
        }
        if (c.y1 < 1 - inside) {
            EXPECT_EQ(at(mx, c.y1 + inside).r, 255) << "below";
        }
        // Comes last because it takes the layer's asset away. The test still holds result, so
        // HasAsset tells that the asset inside was let go, not the result object.
        customizer.ReleaseDependencies();
        EXPECT_EQ(metadata->GetAssetResult(DovinaPropertyFlag::Freckles), nullptr);
        EXPECT_FALSE(result->HasAsset()) << "its last holder let it go";
    }
}

// A placed layer of a mode that reads the mix (a wrinkle multiplies) changes only where it lies.
TEST(DovinaTextureCustomizer, APlacedMultiplyingLayerKeepsTheMixAroundIt) {
    RequireOpenGL();
    auto metadata = DovinaMetadata::CreateDefault();
    metadata->SetColor(DovinaPropertyFlag::Skin, "C08060");
    metadata->SetColor(DovinaPropertyFlag::WrinkleForehead, "FFFFFF");
    metadata->SetEnableTransform(DovinaPropertyFlag::WrinkleForehead, true);
    // With no rect the layer covers the whole texture, and half the scale leaves the middle, 0.25
    // to 0.75. The points sampled below at 0.1 and 0.9 lie outside it.
    metadata->SetScale(DovinaPropertyFlag::WrinkleForehead, {0.5f, 0.5f, 1});
    metadata->SetAsset(DovinaPropertyFlag::WrinkleForehead,
                       DovinaRequestResult::FromBytes(MakePng(4, 4, Color32(128, 128, 128, 255)), DovinaAssetRequest::AssetType::Texture, true));
    DovinaTextureCustomizer::Setup setup;
    setup.metadata = metadata.get();
    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
    DovinaTextureCustomizer customizer(setup);
    customizer.UpdateTexture();
    const auto pixels = ReadBack(*customizer.MixedTexture());
    const int size = customizer.MixedTexture()->Width();
    auto at = [&](float u, float v) { return pixels[static_cast<std::size_t>(static_cast<int>(v * size) * size + static_cast<int>(u * size))]; };
    for (auto [u, v] : {std::pair{0.1f, 0.1f}, {0.9f, 0.5f}, {0.5f, 0.9f}}) {
        EXPECT_EQ(at(u, v).r, 192) << u << " " << v << ": the skin around the layer";
        EXPECT_EQ(at(u, v).g, 128);
    }
    // 192 times 128 / 255 is 96, and 128 times 128 / 255 is 64.
    EXPECT_NEAR(at(0.5f, 0.5f).r, 96, 1) << "multiplied where it lies";
    EXPECT_NEAR(at(0.5f, 0.5f).g, 64, 1);
}

// ---- Body mask ----

TEST(DovinaTextureCustomizer, TheBodyMaskTakesMoreHiddenTrianglesThanTheOldSharedBuffers) {
    RequireOpenGL();
    DovinaTextureCustomizer::Setup setup;
    setup.useBodyMask = true;
    setup.textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
    DovinaTextureCustomizer customizer(setup);
    // A grid of 150 x 200 cells, two triangles each, on the left half; hidden below v 0.5 (30,000
    // triangles). One extra triangle with only two hidden corners on the right stays visible.
    const int cols = 150, rows = 200;
    std::vector<engine::Vector2> uvs;
    std::vector<bool> hidden;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= cols; ++c) {
            uvs.push_back({0.5f * c / cols, static_cast<float>(r) / rows});
            // Rows 0 to 100 are flagged, so a cell counts as hidden when its upper row is at most
            // 100.
            hidden.push_back(r <= rows / 2);
        }
    }
    std::vector<std::uint32_t> grid;
    int hiddenTriangles = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // a and b are the lower corners of the cell, d and e the upper ones: cell (0, 0) has
            // 0, 1, 151 and 152.
            const auto a = static_cast<std::uint32_t>(r * (cols + 1) + c), b = a + 1, d = a + static_cast<std::uint32_t>(cols + 1), e = d + 1;
            grid.insert(grid.end(), {a, d, b, b, d, e});
            if (r + 1 <= rows / 2) hiddenTriangles += 2;
        }
    }
    const auto first = static_cast<std::uint32_t>(uvs.size());
    uvs.insert(uvs.end(), {{0.6f, 0.1f}, {0.9f, 0.1f}, {0.75f, 0.4f}});
    hidden.insert(hidden.end(), {true, true, false});
    // An index past the flags is left out, not read.
    const std::vector<std::vector<std::uint32_t>> triangles = {grid, {first, first + 1, first + 2, 0, 1, 999999}};
    // 21845 triangles have 65535 corners, the largest 16-bit number; the 30,000 here need 90,000.
    ASSERT_GT(hiddenTriangles, 21845);
    customizer.UpdateBodyMaskTexture(hidden, triangles, uvs);
    // Three vertices for each hidden triangle, none shared. The exact count also shows that the
    // triangle with a visible corner and the one with the index out of range added nothing.
    EXPECT_EQ(DovinaTextureCustomizer::SharedMaskVertexCount(), static_cast<std::size_t>(hiddenTriangles) * 3);

    const auto pixels = ReadBack(*customizer.BodyMaskTexture());
    const int size = customizer.BodyMaskTexture()->Width();
    auto at = [&](float u, float v) { return pixels[static_cast<std::size_t>(static_cast<int>(v * size) * size + static_cast<int>(u * size))]; };
    EXPECT_EQ(at(0.25f, 0.25f).r, 0) << "hidden";
    EXPECT_EQ(at(0.1f, 0.45f).r, 0) << "hidden";
    EXPECT_EQ(at(0.25f, 0.75f).r, 255) << "visible";
    // At v = 0.2 the extra triangle spans u from 0.65 to 0.85, so this point is inside it and
    // would read 0 had it been drawn.
    EXPECT_EQ(at(0.75f, 0.2f).r, 255) << "two hidden corners stay visible";
}

} // namespace
} // namespace qv
