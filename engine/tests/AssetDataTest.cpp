// Asset data that content brings along: texel layouts, skinning quality and bounds, clip events,
// light probes, archive objects and the legacy animation component.
#include "RenderTestUtil.h"

#include "engine/Animation.h"
#include "engine/ArchiveObjects.h"
#include "engine/Log.h"
#include "engine/LightProbes.h"
#include "tools/archive/AssetArchiveWriter.h"

namespace {

using namespace engine;
using namespace rendertest;

TEST(AssetData, TexelLayoutsAndSizes) {
    // `bytes` is the size of the whole raw data, with the smaller mip levels included when `mips`
    // is set.
    struct Case {
        TextureFormat format;
        int width, height;
        bool mips;
        std::size_t bytes;
    };
    // Block formats round up to whole blocks: DXT1 at 5x5 takes 2x2 blocks of 8 bytes, 32 in all,
    // and ASTC_6x6 at 7x6 takes 2x1 blocks of 16. ETC2_RGBA8 at 4x4 with mips has levels of 4, 2
    // and 1 texels, one 16-byte block each, so 48. PVRTC_RGBA4 at 2x2 still takes the 32 bytes of
    // an 8x8 picture.
    const Case cases[] = {
        {TextureFormat::RGB24, 2, 2, false, 12},      {TextureFormat::ARGB32, 2, 2, false, 16},
        {TextureFormat::Alpha8, 3, 2, false, 6},      {TextureFormat::ETC_RGB4, 8, 8, false, 32},
        {TextureFormat::DXT1, 5, 5, false, 32},       {TextureFormat::DXT5, 8, 8, false, 64},
        {TextureFormat::ETC2_RGBA8, 4, 4, true, 48},  {TextureFormat::ASTC_6x6, 12, 12, false, 64},
        {TextureFormat::ASTC_6x6, 7, 6, false, 32},   {TextureFormat::PVRTC_RGBA4, 8, 8, false, 32},
        {TextureFormat::PVRTC_RGBA4, 2, 2, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(Texture2D::RawDataSize(c.format, c.width, c.height, c.mips), c.bytes);
        Texture2D t(c.width, c.height, c.format, c.mips);
        EXPECT_EQ(t.GetRawTextureData().size(), c.bytes);
        // A single byte too many is refused, so callers have to pass exactly what RawDataSize
        // gives for the same format, size and mips.
        EXPECT_FALSE(t.LoadRawTextureData(std::vector<std::uint8_t>(c.bytes + 1, 0))) << "sizes must match";
        EXPECT_TRUE(t.LoadRawTextureData(std::vector<std::uint8_t>(c.bytes, 0)));
    }

    Texture2D argb(1, 1, TextureFormat::ARGB32, false);
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and is stored as 128, 0.2 gives 51.
    argb.SetPixel(0, 0, {1.0f, 0.0f, 0.2f, 0.5f});
    EXPECT_EQ(argb.GetRawTextureData(), (std::vector<std::uint8_t>{128, 255, 0, 51})) << "alpha first";
    Texture2D alpha(1, 1, TextureFormat::Alpha8, false);
    // The format keeps alpha alone, 0.6 * 255 = 153; the colour given here is dropped and comes
    // back as white.
    alpha.SetPixel(0, 0, {0.1f, 0.2f, 0.3f, 0.6f});
    EXPECT_EQ(alpha.GetRawTextureData(), (std::vector<std::uint8_t>{153}));
    EXPECT_EQ(alpha.GetPixel(0, 0), Color(1, 1, 1, 153 / 255.0f)) << "white with that alpha";

    LogCapture log;
    Texture2D compressed(4, 4, TextureFormat::DXT1, false);
    compressed.SetPixel(0, 0, Color::White());
    // A 4x4 DXT1 picture is a single 8-byte block, and it stays zero after SetPixel.
    EXPECT_EQ(compressed.GetRawTextureData(), std::vector<std::uint8_t>(8, 0)) << "compressed texels are not written";
}

TEST(AssetData, SkinQualityKeepsTheHeaviestBones) {
    Mesh source;
    // The vertex sits at the origin and the bones move one unit along x, y and z, so the skinned
    // position reads directly as the weight each bone received.
    source.SetVertices({{0, 0, 0}});
    BoneWeight w;
    // The heaviest influence is deliberately not the first: taking the leading slots instead of
    // the largest weights would give a different position.
    w.weight0 = 0.2f, w.boneIndex0 = 0;
    w.weight1 = 0.5f, w.boneIndex1 = 1;
    w.weight2 = 0.3f, w.boneIndex2 = 2;
    source.SetBoneWeights({w});
    source.SetBindposes({Matrix4x4::Identity(), Matrix4x4::Identity(), Matrix4x4::Identity()});
    const std::vector<Matrix4x4> bones{Matrix4x4::Translate({1, 0, 0}), Matrix4x4::Translate({0, 1, 0}),
                                       Matrix4x4::Translate({0, 0, 1})};
    struct Case {
        int bonesPerVertex;
        Vector3 expected;
    };
    // The weights that are kept are scaled to a sum of 1 again. With two bones 0.5 and 0.3 remain,
    // so y is 0.5 / 0.8 = 0.625 and z is 0.3 / 0.8 = 0.375; without the scaling the vertex would
    // be pulled towards the origin.
    for (const Case& c : {Case{1, {0, 1, 0}}, Case{2, {0, 0.625f, 0.375f}}, Case{4, {0.2f, 0.5f, 0.3f}}}) {
        Mesh out;
        SkinMesh(source, {}, bones, out, c.bonesPerVertex);
        ASSERT_EQ(out.VertexCount(), 1);
        EXPECT_NEAR(out.Vertices()[0].x, c.expected.x, 1e-5f) << c.bonesPerVertex;
        EXPECT_NEAR(out.Vertices()[0].y, c.expected.y, 1e-5f) << c.bonesPerVertex;
        EXPECT_NEAR(out.Vertices()[0].z, c.expected.z, 1e-5f) << c.bonesPerVertex;
    }
    Scene scene;
    auto* renderer = scene.CreateObject("R")->AddComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(renderer->BonesPerVertex(), 4) << "automatic takes four";
    renderer->SetQuality(SkinQuality::Bone2);
    EXPECT_EQ(renderer->BonesPerVertex(), 2);
    // Bounds count as present once they have been set, so a caller can tell given bounds from
    // none.
    EXPECT_FALSE(renderer->HasLocalBounds());
    renderer->SetLocalBounds(Bounds::FromCenterSize({0, 1, 0}, {2, 2, 2}));
    EXPECT_TRUE(renderer->HasLocalBounds());
    EXPECT_EQ(renderer->LocalBounds().center, Vector3(0, 1, 0));
}

TEST(AssetData, ClipEventsInTimeOrder) {
    AnimationClip clip("Wave");
    // Added out of order on purpose. The event at 0.1 must move to the front, while the two at 0.5
    // keep the order in which they were added, which calls for a stable insertion.
    clip.AddEvent({0.5f, "Second", "", 0, 0});
    clip.AddEvent({0.1f, "First", "a", 1.5f, 2});
    clip.AddEvent({0.5f, "Third", "", 0, 0});
    ASSERT_EQ(clip.Events().size(), 3u);
    EXPECT_EQ(clip.Events()[0].functionName, "First");
    EXPECT_EQ(clip.Events()[1].functionName, "Second") << "equal times keep their order";
    EXPECT_EQ(clip.Events()[2].functionName, "Third");
    EXPECT_FALSE(clip.IsLegacy());
    clip.SetLegacy(true);
    EXPECT_TRUE(clip.IsLegacy());
}

TEST(AssetData, ArchiveObjectsCarryTheirLightProbesAndLeaveWithTheArchive) {
    std::string coefficients = "[";
    // Writes the numbers 0 to 26, one probe's full set. As each value equals its index, reading 26
    // at index 26 further down shows that none was lost or shifted.
    for (int i = 0; i < 27; ++i) coefficients += (i ? ", " : "") + std::to_string(i);
    coefficients += "]";
    qv::tools::AssetArchiveWriter w;
    // Four assets, of which two can be turned into something: the text has another type and "bad"
    // is not valid JSON. One damaged object must not stop the ones after it from loading.
    w.AddText("note", "text", "not an object");
    w.AddText("lighting", "object",
              R"({"name": "Lighting", "components": [{"type": "LightingDataContainer", "lightProbe": {"positions": [[1, 2, 3]], "coefficients": [)" +
                  coefficients + "]}}]}");
    w.AddText("bad", "object", "{ not json");
    w.AddText("clip", "clip", R"({"name": "Bob", "curves": [{"path": "", "property": "localPosition.y", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]})");
    const auto bytes = w.Build();
    AssetArchivePtr archive = AssetArchive::LoadFromMemory(bytes, "scene");
    // Created before LoadAllAssets so that it catches the message about the damaged object.
    LogCapture log;
    auto assets = ArchiveObjects::LoadAllAssets(*archive);
    ASSERT_EQ(assets.size(), 2u) << "other types and damaged objects are left out";
    EXPECT_TRUE(log.Contains("\"bad\""));
    ASSERT_TRUE(assets[0].object);
    ASSERT_TRUE(assets[0].object->GetLightingDataContainer());
    // Held weakly, because a strong pointer in the test would keep the probes alive and defeat the
    // expiry check at the end.
    std::weak_ptr<LightProbes> probes = assets[0].object->GetLightingDataContainer()->LightProbe;
    ASSERT_FALSE(probes.expired());
    EXPECT_EQ(probes.lock()->Count(), 1);
    EXPECT_EQ(probes.lock()->positions[0], Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(probes.lock()->bakedProbes[0][26], 26.0f);
    ASSERT_TRUE(assets[1].clip);
    EXPECT_EQ(assets[1].clip->Name(), "Bob");
    // Loading again hands out the object already registered with the archive instead of building a
    // second one.
    EXPECT_EQ(ArchiveObjects::LoadAllAssets(*archive)[0].object, assets[0].object) << "made once";

    std::weak_ptr<ArchiveObject> object = assets[0].object;
    // The returned list holds strong references too. It has to go before the unload, or the object
    // and its probes would live on.
    assets.clear();
    archive->Unload(true);
    EXPECT_TRUE(object.expired());
    EXPECT_TRUE(probes.expired());

    const Json twoProbesOneSet = Json::parse(R"({"positions": [[0, 0, 0], [1, 0, 0]], "coefficients": [)" + coefficients + "]}");
    // Two positions need 2 * 27 coefficients and the text supplies 27, so the result is null
    // rather than a set with one probe unfilled.
    EXPECT_EQ(LightProbes::FromJson(twoProbesOneSet), nullptr) << "one set of coefficients per probe";
    // A position takes three numbers; this one has two.
    EXPECT_EQ(LightProbes::FromJson(Json::parse(R"({"positions": [[0, 0]]})")), nullptr);
}

TEST(AssetData, LegacyAnimationPosesItsObject) {
    Scene scene;
    Object* object = scene.CreateObject("Mover");
    auto clip = std::make_shared<AnimationClip>("Lift");
    // A straight line from value 0 at time 0 to value 2 at time 1, so the sample at 0.5 must put y
    // at 1.
    clip->SetCurve("", "m_LocalPosition.y", AnimationCurve::Linear(0, 0, 1, 2));
    auto* animation = object->AddComponent<Animation>();
    EXPECT_FALSE(animation->Play()) << "no clip yet";
    animation->SetClip(clip);
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(animation->IsPlaying());
    // Poses the object at the given time directly, with no frames having to pass.
    animation->Sample(0.5f);
    EXPECT_NEAR(object->GetTransform().LocalPosition().y, 1.0f, 1e-5f);
    animation->Stop();
    EXPECT_FALSE(animation->IsPlaying());
}

TEST(AssetData, SpotLightsLightInsideTheirCone) {
    // Stands before the scene is built, because what follows renders a picture.
    QV_REQUIRE_GL();
    DarkQuadScene s;
    // Looks along +z at the quad's centre.
    Light* light = s.AddLight("Spot", LightType::Spot, {0, 0, -3});
    light->SetRange(10.0f);
    light->SetSpotAngle(30.0f);
    light->SetInnerSpotAngle(20.0f);
    light->SetIntensity(1.5f);
    // The two pixels read below are in the same row, so they differ in their sideways distance
    // from the light's axis. The dark limit is slightly above zero and leaves room for a little
    // remaining light.
    auto picture = s.Render();
    EXPECT_GT(Luma(picture->GetPixel(32, 16)), 0.2f) << "on the axis";
    EXPECT_LT(Luma(picture->GetPixel(4, 16)), 0.02f) << "outside the cone";
}

} // namespace
