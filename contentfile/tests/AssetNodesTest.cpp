// Content files holding the asset node kinds, written with the container builder and loaded into
// engine objects: meshes, materials, textures, lights, cameras, colliders, bundles and animation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "characters/mesh/MeshBakingUtilities.h"
#include "contentfile/AnimationClipUtils.h"
#include "contentfile/ContentNodeError.h"
#include "contentfile/EngineAnimationClipNode.h"
#include "contentfile/EngineAnimationLoaderNode.h"
#include "contentfile/EngineInternalBundleNode.h"
#include "contentfile/EngineLightProbesNode.h"
#include "contentfile/EngineMaterialNode.h"
#include "contentfile/EngineMeshNode.h"
#include "contentfile/EngineSkinnedMeshNode.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/EngineTextureNode.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/TypeRegistry.h"
#include "contentfile/QCFFileLoader.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Animation.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/PngCodec.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/tests/MeshShapes.h"
#include "engine/tests/RenderTestUtil.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/qcf/QcfAssetBuilder.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv {
namespace {

using engine::Color;
using engine::Vector3;
using tools::QcfAssetBuilder;
using tools::QcfContentBuilder;
using Handle = QcfContentBuilder::Handle;

// Goes into the CGShader name of the test materials; the loaded material must then have the shader
// that Shader::Find returns for it.
constexpr const char* kLit = "Quorvane/QuorvaneMobile-Character-CG";
// Written by DISABLED_WriteReference and read by LoadedSceneDrawsLikeItsReferencePicture.
const char* kReference = QV_TEST_FIXTURES "/asset_scene_reference.png";

// Four bytes per texel, row by row, so a side of 8 gives 256 bytes. Texel (0, 0) has an even sum
// and is white; (1, 0) is odd and gets 230, 40, 30, 255, the colour that the scene test looks for
// at index 1.
tools::Bytes Checker(int side) {
    tools::Bytes texels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool red = (x + y) % 2 != 0;
            texels.insert(texels.end(), {static_cast<std::uint8_t>(red ? 230 : 255), static_cast<std::uint8_t>(red ? 40 : 255),
                                         static_cast<std::uint8_t>(red ? 30 : 255), 255});
        }
    }
    return texels;
}

// Gives each channel the same two keys, value 0 at time 0 and value 2 at time 1, with flat
// tangents, so a test can foretell what a curve evaluates to.
SerializedAnimationClip SwayClip(std::vector<std::int32_t> channels) {
    SerializedAnimationClip clip;
    // The channel list is absent until assigned, and pushing through an empty optional would be
    // undefined behaviour.
    clip.AnimationChannels.emplace();
    for (std::int32_t id : channels) {
        clip.AnimationChannels->push_back({id, {{0, 0, 0, 0}, {1, 2, 0, 0}}});
    }
    clip.PostWrapMode = 2;
    return clip;
}

tools::Bytes LightProbeArchive(bool withProbes) {
    tools::AssetArchiveWriter w;
    // This object has no components and comes first in both variants. It accounts for the one
    // error the scene test expects even when probes follow.
    w.AddText("plain", "object", R"({"name": "Plain", "components": []})");
    if (withProbes) {
        // Both probes share one list of 27 coefficients running from 0 to 0.26 in steps of 0.01.
        std::string coeffs = "[";
        for (int i = 0; i < 27; ++i) coeffs += (i ? ", " : "") + std::to_string(i * 0.01);
        coeffs += "]";
        w.AddText("lighting", "object",
                  R"({"name": "Lighting", "components": [{"type": "LightingDataContainer", "lightProbe": {"positions": [[0, 1, 0], [2, 1, 0]], "coefficients": [)" +
                      coeffs + ", " + coeffs + "]}}]}");
    }
    return w.Build();
}

// The "Wide" shape pushes vertices with x above 0 by 0.3 to the right and all others by 0.3 to the
// left. The second bind pose undoes the one unit by which MakeAssetScene raises Bone1 above Bone0,
// so the strip is bent by that bone's rotation and not shifted by its position.
std::unique_ptr<engine::Mesh> BlendShapedStrip() {
    auto strip = engine::testshapes::MakeTwoBoneStrip(0.25f);
    std::vector<Vector3> widen;
    for (const Vector3& v : strip->Vertices()) widen.push_back({v.x > 0 ? 0.3f : -0.3f, 0, 0});
    strip->AddBlendShapeFrame("Wide", 100.0f, widen);
    strip->SetBindposes({engine::Matrix4x4::Identity(), engine::Matrix4x4::Translate({0, -1, 0})});
    return strip;
}

// The scene of the reference picture and of the load checks:
//   Actor (skinned, blend-shaped strip with a textured material; legacy animation; bones Bone0 > Bone1)
//   Box (static box whose renderer reuses the actor's material through a pointer; box collider)
//   Camera, Sun (directional light), Lamp (point light), Lighting (light probes from three bundles).
struct AssetScene {
    // The finished file, ready for LoadPath or LoadMemory.
    tools::Bytes bytes;
    std::uint32_t materialID = 0;
    std::uint32_t clipID = 0;
};

// The actor is added before the box because the box's material pointer finds its material only
// when that one comes earlier in the file. With badChannel the clip also carries channel 42, which
// the loader must drop with a warning.
AssetScene MakeAssetScene(bool badChannel = false) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    AssetScene out;

    const Handle actor = b.AddObject(b.Root(), "Actor");
    b.AddTransform(actor, {0.9f, -0.2f, 0}, {0, 0, 0}, {1, 1, 1}, "Actor");
    const auto strip = BlendShapedStrip();
    QcfAssetBuilder::SkinnedMeshInfo info;
    info.bones = {"Bone0", "Bone1"};
    info.rootBone = "Bone0";
    info.quality = 2;
    info.blendShapeWeights = {40.0f};
    const Handle skinned = a.AddSkinnedMesh(actor, *strip, info);
    SerializedMaterial material;
    material.DisplayName = "ActorSkin";
    // The second name is there to show that the CG shader is the one taken.
    material.ShaderName = SerializedShaderName{kLit, "ignored"};
    material.MaterialProperties.emplace();
    // The node is made before its properties are known: the texture has to be its child, and the
    // _MainTex property needs the id that the texture gets on being added. SetMaterial below then
    // stores the complete material.
    const Handle materialNode = a.AddMaterial(skinned, material);
    const Handle texture = a.AddTexture(materialNode, 8, 8, 2, Checker(8));
    material.MaterialProperties->push_back({"_Color", QcfAssetBuilder::ColorProperty(1, 1, 1, 1)});
    material.MaterialProperties->push_back({"_Shininess", QcfAssetBuilder::FloatProperty(0.5f)});
    material.MaterialProperties->push_back({"_MainTex", QcfAssetBuilder::TextureProperty(b.IdOf(texture))});
    a.SetMaterial(materialNode, material);
    out.materialID = b.IdOf(materialNode);
    // Names the material child that the renderer is to use.
    a.SetJson(skinned, "materialID", out.materialID);

    const Handle animation = a.AddAnimation(actor);
    // Channel 1 is m_LocalPosition.x and channel 7 is m_LocalRotation.w.
    std::vector<std::int32_t> channels{1, 7};
    if (badChannel) channels.push_back(42);
    // "clip" is the field of the animation component that receives the clip, and the 2 is read
    // back as WrapMode::Loop.
    out.clipID = b.IdOf(a.AddAnimationClip(animation, "Sway", 30.0f, 2, "clip", SwayClip(channels)));

    // The bones follow the skinned mesh that names them, so this file also covers names that
    // cannot be resolved yet when the mesh record is reached.
    const Handle bone0 = b.AddObject(actor, "Bone0");
    b.AddTransform(bone0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "Bone0");
    const Handle bone1 = b.AddObject(bone0, "Bone1");
    // The turn of -40 about z is what bends the strip, since the bind pose cancels the position.
    b.AddTransform(bone1, {0, 1, 0}, {0, 0, -40}, {1, 1, 1}, "Bone1");

    const Handle box = b.AddObject(b.Root(), "Box");
    b.AddTransform(box, {-0.9f, 0.6f, 0.3f}, {0, 30, 0}, {1, 1, 1}, "Box");
    // The box has no material of its own. Its materialID and the pointer child both carry the id
    // of the actor's material.
    const Handle boxMesh = a.AddMesh(box, *engine::testshapes::MakeBox(1.2f), out.materialID);
    a.AddMaterialPointer(boxMesh, out.materialID);
    a.AddCollider(box);

    const Handle camera = b.AddObject(b.Root(), "Camera");
    b.AddTransform(camera, {0, 1.6f, -4.5f}, {11.3f, 0, 0}, {1, 1, 1}, "Camera");
    // The aspect of 4:3 matches the 160 by 120 picture that RenderAssetScene draws.
    a.AddCamera(camera, {0.1f, 0.12f, 0.22f, 1}, 50.0f, 4.0f / 3.0f);

    const Handle sun = b.AddObject(b.Root(), "Sun");
    b.AddTransform(sun, {0, 3, 0}, {50, -30, 0}, {1, 1, 1}, "Sun");
    // The light type is stored as a float and cut to a whole number: 1.7 becomes 1, a directional
    // light, where rounding would give 2, the point light that the lamp below asks for.
    a.AddLight(sun, {1, 0.9f, 0.8f, 1}, 1.7f, 0.8f);
    const Handle lamp = b.AddObject(b.Root(), "Lamp");
    b.AddTransform(lamp, {0.9f, 1.2f, -1.0f}, {0, 0, 0}, {1, 1, 1}, "Lamp");
    a.AddLight(lamp, {0.3f, 0.5f, 1.0f, 1}, 2.0f, 1.5f);

    const Handle lighting = b.AddObject(b.Root(), "Lighting");
    const Handle probes = a.AddLightProbes(lighting);
    // These three bytes, and those for "ios", are no archives. They stand for bundles of other
    // platforms, and the test expects the probes to come from "standalone".
    a.AddInternalBundle(probes, "android", tools::Bytes{1, 2, 3});
    a.AddInternalBundle(probes, "ios", tools::Bytes{4, 5, 6});
    a.AddInternalBundle(probes, "standalone", LightProbeArchive(true));
    out.bytes = b.Build();
    return out;
}

// The loader and QCFFileFormat take the content as shared, constant bytes; moving the buffer in
// avoids a copy.
std::shared_ptr<const std::vector<std::uint8_t>> Shared(tools::Bytes bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Loads without a file on disk. Tests that look for the file name in a message use a path instead.
NodePtr LoadMemory(tools::Bytes bytes, bool optimized = false) {
    return QCFFileLoader::LoadBytes(Shared(std::move(bytes)), QCFResourceType::ALL, false, optimized);
}

// An object of that name with a box mesh; returns the mesh node.
Handle AddBoxObject(QcfContentBuilder& b, QcfAssetBuilder& a, const char* name = "Thing") {
    return a.AddMesh(b.AddObject(b.Root(), name), *engine::testshapes::MakeBox(1.0f));
}

// The property list stays absent, so a test assigns a whole vector to it before the material is
// stored.
SerializedMaterial LitMaterial() {
    SerializedMaterial m;
    m.ShaderName = SerializedShaderName{kLit, std::nullopt};
    return m;
}

// Goes through a real file so that messages can carry its name; the scene test looks for
// "assets.qcf" in the log.
NodePtr LoadPath(const tools::Bytes& bytes, bool optimized = false, const std::string& name = "assets.qcf") {
    const auto path = test::TempFile(name);
    test::WriteFile(path, bytes);
    return QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, optimized);
}

// Depth-first search that starts with the root itself and also accepts classes derived from T. The
// last child pushed is visited first, so among several matches the one in the later branch is
// returned. The tree keeps ownership of the result.
template <class T>
T* NodeOfType(EngineNodeBase* root) {
    std::vector<EngineNodeBase*> stack{root};
    while (!stack.empty()) {
        EngineNodeBase* n = stack.back();
        stack.pop_back();
        if (auto* t = dynamic_cast<T*>(n)) return t;
        for (const auto& c : n->ChildNodes()) stack.push_back(c.get());
    }
    return nullptr;
}

// A component whose fields content fills with assets.
class AssetHolder : public engine::Component {
public:
    // Receives a texture whose record gives "portrait" as its field name. The member type has to
    // match what the node hands over, or the assignment is refused.
    std::shared_ptr<engine::Texture2D> portrait;
    // Receives the clip that the loader node takes out of its archive.
    std::shared_ptr<engine::AnimationClip> animationClip;
};

// Each test gets a fresh fixture and with it a fresh scene, so objects from one test cannot be
// found by name in the next.
class AssetNodes : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before every test of the fixture, while the shared registry lives as long as
        // the process and throws on a second registration of the same name. The static makes it
        // happen once.
        static const bool registered = [] {
            TypeRegistry::Shared()
                .Component<AssetHolder>(SerializedAssemblyType::CURRENT, "AssetHolder")
                .Field("portrait", &AssetHolder::portrait)
                .Field("animationClip", &AssetHolder::animationClip);
            return true;
        }();
        (void)registered;
    }
    // The true lets Find return objects that are still inactive, as loaded ones are. The chain
    // does not check for null, so the object must exist and have a mesh renderer.
    engine::Material* RendererMaterial(const char* object) {
        return scene.Find(object, true)->GetComponent<engine::MeshRenderer>()->SharedMaterial();
    }
    // No load call is given this scene, yet the loaded objects are looked up and counted in it.
    engine::Scene scene;
};

// Loads the whole asset scene once and follows it through its life: first the inactive objects and
// their assets, then activation, then destruction with nothing left over.
TEST_F(AssetNodes, SceneFileLoadsEveryAssetOntoTheEngine) {
    // Has to exist before the load, because the warnings it is asked about are written while the
    // nodes are read.
    engine::LogCapture log;
    const AssetScene file = MakeAssetScene(true);
    NodePtr root = LoadPath(file.bytes);
    ASSERT_TRUE(root);

    engine::Object* actor = scene.Find("Actor", true);
    ASSERT_TRUE(actor);
    auto* skinned = actor->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(skinned);
    ASSERT_TRUE(skinned->SharedMesh());
    EXPECT_EQ(skinned->SharedMesh()->VertexCount(), 10);
    EXPECT_EQ(skinned->SharedMesh()->BlendShapeCount(), 1);
    EXPECT_EQ(skinned->SharedMesh()->Bindposes().size(), 2u);
    const auto bones = skinned->Bones();
    ASSERT_EQ(bones.size(), 2u);
    // Compares addresses: the names in the mesh record must lead to the transforms of this very
    // scene, although those objects come later in the file.
    EXPECT_EQ(bones[0], &scene.Find("Bone0", true)->GetTransform());
    EXPECT_EQ(bones[1], &scene.Find("Bone1", true)->GetTransform());
    EXPECT_EQ(skinned->RootBone(), bones[0]);
    EXPECT_EQ(skinned->Quality(), engine::SkinQuality::Bone2);
    EXPECT_FLOAT_EQ(skinned->GetBlendShapeWeight(0), 40.0f);

    engine::Material* material = skinned->SharedMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Name(), "ActorSkin");
    EXPECT_EQ(material->GetShader(), engine::Shader::Find(kLit));
    EXPECT_FLOAT_EQ(material->GetFloat("_Shininess"), 0.5f);
    EXPECT_EQ(material->GetMainColor(), Color(1, 1, 1, 1));
    auto* texture = dynamic_cast<engine::Texture2D*>(material->MainTexture());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 8);
    EXPECT_EQ(texture->Format(), engine::TextureFormat::RGBA32);
    EXPECT_EQ(texture->MipCount(), 1);
    EXPECT_TRUE(texture->IsReadable()) << "a load that is not optimized keeps 32-bit texels";
    EXPECT_EQ(texture->GetPixels32()[1], (engine::Color32{230, 40, 30, 255}));

    auto* animation = actor->GetComponent<engine::Animation>();
    ASSERT_TRUE(animation);
    ASSERT_TRUE(animation->Clip());
    const engine::AnimationClip& clip = *animation->Clip();
    EXPECT_EQ(clip.Name(), "Sway");
    EXPECT_TRUE(clip.IsLegacy());
    EXPECT_EQ(clip.GetWrapMode(), engine::WrapMode::Loop);
    ASSERT_EQ(clip.Curves().size(), 2u) << "the unknown channel is left out";
    const auto* x = clip.FindCurve("", "m_LocalPosition.x");
    ASSERT_TRUE(x);
    // The last key lies at time 1, so a looping curve must still give 2 there and not the 0 of its
    // start.
    EXPECT_NEAR(x->curve.Evaluate(1.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(x->curve.Evaluate(1.5f), x->curve.Evaluate(0.5f), 1e-5f) << "PostWrapMode 2 loops";
    EXPECT_TRUE(clip.FindCurve("", "m_LocalRotation.w"));
    EXPECT_TRUE(log.Contains("animation channel 42"));
    EXPECT_TRUE(log.Contains("assets.qcf")) << "the warning names the file";

    engine::Object* box = scene.Find("Box", true);
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->GetComponent<engine::MeshFilter>()->SharedMesh());
    EXPECT_EQ(box->GetComponent<engine::MeshFilter>()->SharedMesh()->VertexCount(), 24);
    EXPECT_TRUE(box->GetComponent<engine::MeshFilter>()->SharedMesh()->IsReadable()) << "not an optimized load";
    EXPECT_EQ(box->GetComponent<engine::MeshRenderer>()->SharedMaterial(), material)
        << "a pointer after its target hands up the same material";
    auto* collider = box->GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(collider);
    EXPECT_NEAR(collider->Size().x, 1.2f, 1e-2f) << "the box collider takes the mesh's size";

    auto* camera = scene.Find("Camera", true)->GetComponent<engine::Camera>();
    ASSERT_TRUE(camera);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 50.0f);
    EXPECT_FLOAT_EQ(camera->Aspect(), 4.0f / 3.0f);
    EXPECT_EQ(camera->BackgroundColor(), Color(0.1f, 0.12f, 0.22f, 1));

    auto* sun = scene.Find("Sun", true)->GetComponent<engine::Light>();
    auto* lamp = scene.Find("Lamp", true)->GetComponent<engine::Light>();
    ASSERT_TRUE(sun && lamp);
    EXPECT_EQ(sun->Type(), engine::LightType::Directional) << "1.7 is truncated to 1";
    EXPECT_FLOAT_EQ(sun->Intensity(), 0.8f);
    EXPECT_EQ(sun->GetColor(), Color(1, 0.9f, 0.8f, 1));
    EXPECT_EQ(lamp->Type(), engine::LightType::Point);

    auto* probes = NodeOfType<EngineLightProbesNode>(root.get());
    ASSERT_TRUE(probes);
    auto lightProbes = probes->GetLightProbes();
    ASSERT_TRUE(lightProbes) << "the standalone archive is the one loaded here";
    EXPECT_EQ(lightProbes->Count(), 2);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u) << "the archive's first object has no probe data";
    EXPECT_TRUE(log.Contains("Unable to find lightprobe data!"));
    // Gives up the test's own reference before the tree goes, so that it cannot keep the probes
    // alive for the check after Destroy.
    lightProbes.reset();

    // The tree's engine objects are inactive until activated; mesh nodes only toggle their renderers.
    root->SetActive(true);
    EXPECT_TRUE(skinned->IsActiveAndEnabled());
    auto* meshNode = NodeOfType<EngineMeshNode>(root.get());
    meshNode->SetActive(false);
    EXPECT_FALSE(box->GetComponent<engine::MeshRenderer>()->Enabled());
    EXPECT_TRUE(box->ActiveSelf());

    auto* materialNode = NodeOfType<EngineMaterialNode>(root.get());
    // Weak references watch the material and the texture without prolonging their lives, so expiry
    // below shows that the tree and its components let go of them.
    std::weak_ptr<engine::Material> madeMaterial = materialNode->GetMaterial();
    std::weak_ptr<engine::Texture2D> madeTexture = NodeOfType<EngineTextureNode>(root.get())->GetTexture();
    // With true the effects are checked at once. Tests that pass false end a frame before they
    // look.
    root->Destroy(true);
    EXPECT_TRUE(madeMaterial.expired());
    EXPECT_TRUE(madeTexture.expired());
    EXPECT_FALSE(probes->GetLightProbes()) << "unloading the archive takes its light probes along";
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// The loaded scene drawn by its own camera with its two lights: the textured box and the bent,
// widened strip in front of the background.
engine::Image RenderAssetScene(engine::Scene& scene, EngineNodeBase& root) {
    // The root must be active before the lookup below, which leaves out the flag for inactive
    // objects.
    root.SetActive(true);
    engine::Camera* camera = scene.Find("Camera")->GetComponent<engine::Camera>();
    constexpr int W = 160, H = 120;
    // Ambient light is a global setting. Fixing it here gives the stored picture and the compared
    // one the same light.
    engine::RenderSettings::SetAmbientLight({0.25f, 0.25f, 0.3f, 1.0f});
    return rendertest::RenderToTexture(*camera, W, H, 4)->ToImage();
}

// Regenerates the stored picture; look at it before keeping it. Run: contentfile_tests
// --gtest_also_run_disabled_tests --gtest_filter='AssetNodes.DISABLED_WriteReference'
TEST_F(AssetNodes, DISABLED_WriteReference) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    // The reference comes from a load that is not optimized, while the comparing test uses an
    // optimized one, so both ways of loading have to draw alike.
    NodePtr root = LoadPath(MakeAssetScene().bytes);
    ASSERT_TRUE(engine::PngCodec::Save(RenderAssetScene(scene, *root), kReference));
    root->Destroy(true);
}

TEST_F(AssetNodes, LoadedSceneDrawsLikeItsReferencePicture) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    // The true asks for an optimized load, which is what makes the box's mesh data unreadable
    // afterwards.
    NodePtr root = LoadPath(MakeAssetScene().bytes, true);
    ASSERT_TRUE(root);
    const engine::Mesh* box = scene.Find("Box", true)->GetComponent<engine::MeshFilter>()->SharedMesh();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->IsReadable()) << "an optimized load leaves the mesh on the device only";
    EXPECT_TRUE(box->Vertices().empty());
    EXPECT_EQ(box->VertexCount(), 24);
    // The skinned one is posed on the CPU every frame and its face reads the shapes: it stays.
    const engine::Mesh* skin = scene.Find("Actor", true)->GetComponent<engine::SkinnedMeshRenderer>()->SharedMesh();
    ASSERT_TRUE(skin);
    EXPECT_TRUE(skin->IsReadable());
    EXPECT_EQ(skin->Vertices().size(), 10u);
    const engine::Image picture = RenderAssetScene(scene, *root);
    // Saved before the comparison, so the picture can be looked at even when the test fails.
    if (const char* dir = std::getenv("QV_TEST_OUTPUT")) engine::PngCodec::Save(picture, std::filesystem::path(dir) / "asset_scene.png");
    auto reference = engine::PngCodec::Load(kReference);
    ASSERT_TRUE(reference.has_value()) << "missing " << kReference;
    // The sizes are asserted before the loop, which reads both pictures with the same coordinates.
    ASSERT_EQ(reference->Width(), picture.Width());
    ASSERT_EQ(reference->Height(), picture.Height());
    // Counts the pixels whose largest difference in red, green or blue is above 6; alpha is not
    // compared.
    int far = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int px = 0; px < picture.Width(); ++px) {
            const engine::Color32 p = picture.GetPixel(px, y), r = reference->GetPixel(px, y);
            const int d = std::max({std::abs(p.r - r.r), std::abs(p.g - r.g), std::abs(p.b - r.b)});
            if (d > 6) ++far;
        }
    }
    // For 160 by 120 the limit is 19200 / 200 = 96 pixels, half a percent. This leaves room for
    // small differences along edges but not for a missing object or light.
    EXPECT_LE(far, picture.Width() * picture.Height() / 200) << far << " pixels differ by more than 6";
    root->Destroy(true);
}

TEST_F(AssetNodes, MaterialsTakeTheirOwnTexturesWhateverTheOrder) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle mesh = AddBoxObject(b, a);
    SerializedMaterial m = LitMaterial();
    const Handle materialNode = a.AddMaterial(mesh, m);
    // The green texture is added first, while the properties below name the red one first. A
    // loader that paired textures with properties by position would swap the two colours.
    const Handle second = a.AddTexture(materialNode, 1, 1, 2, {0, 255, 0, 255});
    const Handle first = a.AddTexture(materialNode, 1, 1, 2, {255, 0, 0, 255});
    // Type 7 lies outside the values 1 to 4 of MaterialPropertyType, and the property has no
    // subtype. The load must pass over it and still apply the other two.
    m.MaterialProperties = std::vector<SerializedMaterial::Property>{
        {"_MainTex", QcfAssetBuilder::TextureProperty(b.IdOf(first))},
        {"_DetailTex", QcfAssetBuilder::TextureProperty(b.IdOf(second))},
        {"_Ignored", SerializedMaterialProperty{7, {}}},
    };
    // The material is stored again because its properties need texture ids, which exist only once
    // the textures have been added below it.
    a.SetMaterial(materialNode, m);
    a.SetJson(mesh, "materialID", b.IdOf(materialNode));
    NodePtr root = LoadMemory(b.Build());
    engine::Material* material = RendererMaterial("Thing");
    ASSERT_TRUE(material);
    auto* main = dynamic_cast<engine::Texture2D*>(material->GetTexture("_MainTex"));
    auto* detail = dynamic_cast<engine::Texture2D*>(material->GetTexture("_DetailTex"));
    ASSERT_TRUE(main && detail);
    EXPECT_EQ(main->GetPixels32()[0], (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(detail->GetPixels32()[0], (engine::Color32{0, 255, 0, 255}));
    root->Destroy(true);
}

TEST_F(AssetNodes, MaterialWithoutTexturePropertiesLeavesItsChildrenAndPicksByMaterialID) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle mesh = AddBoxObject(b, a);
    SerializedMaterial m = LitMaterial();
    m.MaterialProperties = std::vector<SerializedMaterial::Property>{
        {"_Color", QcfAssetBuilder::ColorProperty(1, 0, 0, 1)}, {"_Cutoff", QcfAssetBuilder::FloatProperty(0.5f)}};
    // Both materials carry the same colour and cutoff, so the display name is what tells which of
    // them the mesh took.
    const Handle other = a.AddMaterial(mesh, m);
    m.DisplayName = "Chosen";
    const Handle chosen = a.AddMaterial(mesh, m);
    // No property refers to this texture, so the material has no reason to read it.
    a.AddTexture(chosen, 1, 1, 2, {1, 2, 3, 4});
    a.SetJson(mesh, "materialID", b.IdOf(chosen));
    (void)other;
    NodePtr root = LoadMemory(b.Build());
    engine::Material* material = RendererMaterial("Thing");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Name(), "Chosen");
    EXPECT_EQ(material->GetMainColor(), Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(material->GetFloat("_Cutoff"), 0.5f);
    // The node exists in the tree even though its content was not read, which is why the check
    // asks for its state and not for null.
    auto* texture = NodeOfType<EngineTextureNode>(root.get());
    EXPECT_FALSE(texture->IsDeserialized()) << "without texture properties the children are not read";
    root->Destroy(true);
}

TEST_F(AssetNodes, PointerBeforeItsMaterialHandsUpNone) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle earlyMesh = AddBoxObject(b, a, "Early");
    // The id 0 is a placeholder. The pointer has to precede its material in the file, and the
    // material's id is known only after both have been added.
    const Handle pointer = a.AddMaterialPointer(earlyMesh, 0);
    const Handle lateMesh = AddBoxObject(b, a, "Late");
    const Handle materialNode = a.AddMaterial(lateMesh, LitMaterial());
    const std::uint32_t id = b.IdOf(materialNode);
    // Overwrites the pointer's data with the real id as four bytes, lowest first: id 9 becomes 9,
    // 0, 0, 0. This holds for ids below 256, which a file this small does not exceed.
    b.RecordOf(pointer)->resourceData = {static_cast<std::uint8_t>(id), 0, 0, 0};
    a.SetJson(earlyMesh, "materialID", id);
    a.SetJson(lateMesh, "materialID", id);
    NodePtr root = LoadMemory(b.Build());
    // Material pointers are followed when they are read, and at that moment the target has not
    // been made. Clip pointers behave differently; see ClipPointersAndAnimationFields.
    EXPECT_EQ(RendererMaterial("Early"), nullptr);
    EXPECT_NE(RendererMaterial("Late"), nullptr);
    root->Destroy(true);
}

TEST_F(AssetNodes, PrecreatedMaterialCopiesGoWithTheirNode) {
    const auto folder = test::TempFile("resources");
    std::filesystem::create_directories(folder / "Materials");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the load reads it.
    std::ofstream(folder / "Materials" / "Skin.json")
        << R"({"shader": "Quorvane/QuorvaneMobile-SimpleColor-CG", "name": "Skin", "colors": {"_Color": [0, 0, 1, 1]}})";
    // The resource folder is global state. It is put back right after the load and before the
    // first assertion, so a failed check cannot leave it changed for later tests.
    const auto previousRoot = engine::Resources::Root();
    engine::Resources::SetRoot(folder);

    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle mesh = AddBoxObject(b, a);
    SerializedMaterial m;
    // Naming a material instead of a shader makes the node start from Materials/Skin.json. The
    // colour then comes from that file and _Cutoff from the property below.
    m.MaterialName = SerializedMaterialName{"Skin", std::nullopt};
    m.MaterialProperties = std::vector<SerializedMaterial::Property>{{"_Cutoff", QcfAssetBuilder::FloatProperty(0.25f)}};
    a.SetJson(mesh, "materialID", b.IdOf(a.AddMaterial(mesh, m)));
    NodePtr root = LoadMemory(b.Build());
    engine::Resources::SetRoot(previousRoot);

    auto* node = NodeOfType<EngineMaterialNode>(root.get());
    ASSERT_TRUE(node->GetMaterial());
    EXPECT_TRUE(node->UsesPrecachedMaterial());
    EXPECT_EQ(node->GetMaterial()->GetMainColor(), Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(node->GetMaterial()->GetFloat("_Cutoff"), 0.25f);
    std::weak_ptr<engine::Material> copy = node->GetMaterial();
    // With false the release may wait for the end of a frame, so the test ends two frames before
    // it expects the copy to be gone.
    root->Destroy(false);
    scene.EndFrame();
    scene.EndFrame();
    EXPECT_TRUE(copy.expired()) << "the copy is released with its node";
}

TEST_F(AssetNodes, TextureFormats) {
    struct Case {
        std::int32_t format;
        int side;
        std::size_t bytes;
        bool optimized;
        // Empty when no texture can be made from the format.
        std::optional<engine::TextureFormat> made;
        bool readable;
    };
    // The sizes fit the formats: PVRTC at 4 bits a texel needs 8 * 8 / 2 = 32 bytes, RGBA32 needs
    // 2 * 2 * 4 = 16, and ASTC 6x6 covers 12 by 12 with four blocks of 16 bytes, 64 in all. Format
    // 2 appears twice because an optimized load gives up the readable copy.
    const Case cases[] = {
        {1, 8, 32, false, engine::TextureFormat::PVRTC_RGBA4, false},
        {2, 2, 16, false, engine::TextureFormat::RGBA32, true},
        {2, 2, 16, true, engine::TextureFormat::RGBA32, false},
        {3, 2, 12, false, std::nullopt, false},
        {4, 12, 64, false, engine::TextureFormat::ASTC_6x6, false},
        {99, 2, 16, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        QcfContentBuilder b;
        QcfAssetBuilder a(b);
        const Handle mesh = AddBoxObject(b, a);
        SerializedMaterial m = LitMaterial();
        const Handle materialNode = a.AddMaterial(mesh, m);
        const Handle texture = a.AddTexture(materialNode, c.side, c.side, c.format, tools::Bytes(c.bytes, 0x7F));
        m.MaterialProperties = std::vector<SerializedMaterial::Property>{
            {"_MainTex", QcfAssetBuilder::TextureProperty(b.IdOf(texture))}};
        a.SetMaterial(materialNode, m);
        a.SetJson(mesh, "materialID", b.IdOf(materialNode));
        NodePtr root = LoadMemory(b.Build(), c.optimized);
        auto* node = NodeOfType<EngineTextureNode>(root.get());
        engine::Material* material = RendererMaterial("Thing");
        ASSERT_TRUE(material);
        // A format that gives no texture does not end the load: the material is still made, with
        // an empty texture slot.
        if (!c.made) {
            EXPECT_FALSE(node->GetTexture());
            EXPECT_EQ(material->GetTexture("_MainTex"), nullptr);
        } else {
            ASSERT_TRUE(node->GetTexture());
            EXPECT_EQ(node->GetTexture()->Format(), *c.made);
            EXPECT_EQ(node->GetTexture()->IsReadable(), c.readable);
            EXPECT_EQ(node->GetTexture()->MipCount(), 1);
            EXPECT_EQ(material->GetTexture("_MainTex"), node->GetTexture().get());
        }
        // The next round looks up "Thing" by name again, so this one has to be gone by then.
        root->Destroy(true);
    }
}

TEST_F(AssetNodes, MalformedRecordsEndTheLoadNamingTheFile) {
    struct Case {
        const char* name;
        // Adds one broken record below the given object.
        std::function<void(QcfContentBuilder&, QcfAssetBuilder&, Handle object)> add;
        // Text that the error must contain, so that a load failing for some other cause does not
        // pass.
        const char* reason;
    };
    // Each entry breaks one rule. For the short texels, 4 * 4 texels of 4 bytes make 64 and 63 are
    // given. The next two have sides out of range, 1048576 and 0, and must be refused for their
    // size.
    const Case cases[] = {
        {"short texels", [](auto&, auto& a, Handle o) { a.AddTexture(o, 4, 4, 2, tools::Bytes(63, 0)); }, "64 needed"},
        {"huge texture", [](auto&, auto& a, Handle o) { a.AddTexture(o, 1 << 20, 1, 2, tools::Bytes(16, 0)); }, "texels"},
        {"empty texture side", [](auto&, auto& a, Handle o) { a.AddTexture(o, 0, 4, 2, {}); }, "texels"},
        {"texture metadata", [](auto& b, auto&, Handle o) {
             // The metadata consists of the two characters {w, which opens an object and then
             // breaks off.
             tools::QcfResourceRecord r;
             r.metaData = {'{', 'w'};
             b.AddNode(o, QCFResourceType::TEXTURE, "", r);
         }, "not JSON"},
        {"truncated mesh", [](auto& b, auto&, Handle o) {
             // Starts from a correctly written box mesh and cuts it to 40 bytes, so the reader
             // runs out of data part way.
             tools::QcfResourceRecord r;
             r.resourceData = MeshBakingUtilities::WriteMesh(engine::testshapes::MakeBox(1.0f).get(), false, false);
             r.resourceData.resize(40);
             b.AddNode(o, QCFResourceType::MESH, "", r);
         }, "mesh data"},
        {"truncated skinned mesh", [](auto& b, auto&, Handle o) {
             // The metadata is a valid empty object, which leaves the halved mesh data as the
             // thing to complain about.
             tools::QcfResourceRecord r;
             r.metaData = {'{', '}'};
             r.resourceData = MeshBakingUtilities::WriteMesh(BlendShapedStrip().get(), false, true);
             r.resourceData.resize(r.resourceData.size() / 2);
             b.AddNode(o, QCFResourceType::SKINNEDMESH, "", r);
         }, "skinned mesh data"},
        {"short light", [](auto& b, auto&, Handle o) {
             // 20 bytes are four short of the 24 that a light record needs.
             tools::QcfResourceRecord r;
             r.resourceData = tools::Bytes(20, 0);
             b.AddNode(o, QCFResourceType::LIGHT, "", r);
         }, "24 needed"},
        {"short camera", [](auto& b, auto&, Handle o) {
             tools::QcfResourceRecord r;
             r.resourceData = tools::Bytes(8, 0);
             b.AddNode(o, QCFResourceType::CAMERA, "", r);
         }, "24 needed"},
        {"weights past their count", [](auto& b, auto&, Handle o) {
             // One table is written while the record claims 1000, so trusting the count would read
             // far past the data.
             WeightTable t;
             t.BoneName0 = "hip";
             t.Weight0 = 1;
             b.AddWeights(o, "weights", {t}, 1000);
         }, "weightCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QcfContentBuilder b;
        QcfAssetBuilder a(b);
        const Handle object = b.AddObject(b.Root(), "Thing");
        c.add(b, a, object);
        // The distance from the start of the array is the index of the case, giving bad-0.qcf to
        // bad-8.qcf. A name of its own for each case ties the message to the file just loaded.
        const auto path = test::TempFile(std::string("bad-") + std::to_string(&c - cases) + ".qcf");
        test::WriteFile(path, b.Build());
        // Caught by hand because the message is examined. An exception of another type is not
        // caught here and fails the test.
        try {
            NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, false);
            ADD_FAILURE() << "the load went on";
        } catch (const ContentNodeError& e) {
            EXPECT_NE(std::string(e.what()).find(path.filename().string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The object "Thing" precedes the broken record, so whatever had been made of it must be
        // taken down again when the load fails.
        EXPECT_EQ(scene.ObjectCount(), 0u) << "a failed load leaves no objects behind";
    }
}

TEST_F(AssetNodes, SkinnedMeshBonesByNameFirstNameWinsAndProbeAnchors) {
    // Builds the same actor each time; the probe anchor is the one thing that varies.
    auto build = [](std::optional<std::string> probeAnchor) {
        QcfContentBuilder b;
        QcfAssetBuilder a(b);
        const Handle actor = b.AddObject(b.Root(), "Actor");
        QcfAssetBuilder::SkinnedMeshInfo info;
        // One list covers three cases: a name that two transforms share, a name that nobody has,
        // and a repeated name.
        info.bones = {"Hip", "Missing", "Hip"};
        info.probeAnchor = std::move(probeAnchor);
        // Three weights for a mesh with a single shape; the surplus ones must be ignored.
        info.blendShapeWeights = {10, 20, 30};
        const Handle skinned = a.AddSkinnedMesh(actor, *BlendShapedStrip(), info);
        b.AddObject(skinned, "BelowMesh");  // not a bone: the walk does not enter mesh nodes
        const Handle first = b.AddObject(actor, "First");
        // Bones are matched by the name in the transform record, here "Hip", and not by the object
        // names First and Second.
        b.AddTransform(first, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, "Hip");
        const Handle second = b.AddObject(actor, "Second");
        b.AddTransform(second, {2, 0, 0}, {0, 0, 0}, {1, 1, 1}, "Hip");
        return b.Build();
    };
    {
        engine::LogCapture log;
        NodePtr root = LoadMemory(build(std::nullopt));
        ASSERT_TRUE(root);
        auto* renderer = scene.Find("Actor", true)->GetComponent<engine::SkinnedMeshRenderer>();
        const auto bones = renderer->Bones();
        ASSERT_EQ(bones.size(), 3u);
        EXPECT_EQ(bones[0], &scene.Find("First", true)->GetTransform()) << "the first transform of a name wins";
        // A missing bone leaves a null in its slot, so the bones after it keep the positions that
        // the mesh's bone indices refer to.
        EXPECT_EQ(bones[1], nullptr);
        EXPECT_EQ(bones[2], bones[0]);
        EXPECT_EQ(renderer->RootBone(), nullptr) << "no root bone given, none set";
        EXPECT_TRUE(log.Contains("Two transforms are named \"Hip\""));
        EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(0), 10.0f);
        EXPECT_FLOAT_EQ(renderer->GetBlendShapeWeight(1), 0.0f) << "the mesh has one shape";
        root->Destroy(true);
    }
    {
        NodePtr root = LoadMemory(build("Hip"));
        EXPECT_EQ(scene.Find("Actor", true)->GetComponent<engine::SkinnedMeshRenderer>()->ProbeAnchor(),
                  &scene.Find("First", true)->GetTransform());
        root->Destroy(true);
    }
    // An unknown probe anchor ends the load, whereas an unknown bone merely stays null.
    EXPECT_THROW(LoadMemory(build("Nowhere")), ContentNodeError);
}

TEST_F(AssetNodes, ClipPointersAndAnimationFields) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle early = b.AddObject(b.Root(), "Early");
    const Handle earlyAnimation = a.AddAnimation(early);
    // The id is again filled in below, once the clip has one. The last argument is the component
    // field to set.
    const Handle pointer = a.AddAnimationClipPointer(earlyAnimation, 0, "clip");
    const Handle late = b.AddObject(b.Root(), "Late");
    const Handle lateAnimation = a.AddAnimation(late);
    // The wrap mode 1 belongs to the clip and is what GetWrapMode reports as Once, although
    // SwayClip sets a PostWrapMode of 2.
    const Handle clip = a.AddAnimationClip(lateAnimation, "Walk", 30, 1, "notTheClip", SwayClip({3}));
    b.RecordOf(pointer)->resourceData = {static_cast<std::uint8_t>(b.IdOf(clip)), 0, 0, 0};
    NodePtr root = LoadMemory(b.Build());
    auto* earlyComponent = scene.Find("Early", true)->GetComponent<engine::Animation>();
    auto* lateComponent = scene.Find("Late", true)->GetComponent<engine::Animation>();
    ASSERT_TRUE(earlyComponent && lateComponent);
    // Here a pointer to something later in the file does work, because clip pointers wait until
    // the whole tree has been read.
    ASSERT_TRUE(earlyComponent->Clip()) << "the pointer ran after the whole tree";
    EXPECT_EQ(earlyComponent->Clip()->Name(), "Walk");
    EXPECT_EQ(earlyComponent->Clip()->GetWrapMode(), engine::WrapMode::Once);
    EXPECT_FALSE(lateComponent->Clip()) << "a field name other than \"clip\" sets nothing";
    root->Destroy(true);
}

TEST_F(AssetNodes, AnimatorWithoutItsRigDescriptionGetsNoAvatar) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle actor = b.AddObject(b.Root(), "Actor");
    // The 0 is a placeholder for the avatar id, which SetJson fills in after the reference child
    // has been added.
    const Handle animator = a.AddAnimator(actor, true, 0);
    const Handle avatar = a.AddAvatarReference(animator, "NoSuchRig");
    a.SetJson(animator, "avatarReferenceID", b.IdOf(avatar));
    engine::LogCapture log;
    NodePtr root = LoadMemory(b.Build());
    auto* component = scene.Find("Actor", true)->GetComponent<engine::Animator>();
    ASSERT_TRUE(component);
    EXPECT_TRUE(component->ApplyRootMotion());
    // A rig that cannot be found is logged with its resource path, and the animator carries on
    // without an avatar.
    EXPECT_EQ(component->GetAvatar(), nullptr);
    EXPECT_TRUE(log.Contains("Avatars/NoSuchRig"));
    root->Destroy(true);
    EXPECT_EQ(scene.Find("Actor", true), nullptr);
}

TEST_F(AssetNodes, AnimatorTakesTheRigDescriptionOfItsReferenceChild) {
    const auto folder = test::TempFile("avatar_resources");
    std::filesystem::create_directories(folder / "Avatars");
    std::ofstream(folder / "Avatars" / "Biped.json")
        << R"({"name": "Biped", "human": [{"humanName": "Hips", "boneName": "Pelvis"}], "skeleton": [{"name": "Pelvis"}]})";
    const auto previousRoot = engine::Resources::Root();
    engine::Resources::SetRoot(folder);
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle actor = b.AddObject(b.Root(), "Actor");
    // The false does not reach the loader: the metadata is replaced below by an object whose one
    // key is avatarReferenceID.
    const Handle animator = a.AddAnimator(actor, false, 0);
    a.AddAvatarReference(animator, "Biped");  // not the animator's id: ignored
    const Handle avatar = a.AddAvatarReference(animator, "Biped");
    // Without "applyRootMotion" at all.
    b.RecordOf(animator)->metaData = [&] {
        engine::Json meta = {{"avatarReferenceID", b.IdOf(avatar)}};
        const std::string text = meta.dump();
        return tools::Bytes(text.begin(), text.end());
    }();
    NodePtr root = LoadMemory(b.Build());
    // Put back before the first assertion, so that a failing check leaves the global folder as it
    // was.
    engine::Resources::SetRoot(previousRoot);
    auto* component = scene.Find("Actor", true)->GetComponent<engine::Animator>();
    ASSERT_TRUE(component);
    EXPECT_FALSE(component->ApplyRootMotion()) << "false when absent";
    ASSERT_TRUE(component->GetAvatar());
    // The description maps the human bone "Hips" to the skeleton's "Pelvis", which shows that the
    // file was read and not just found.
    EXPECT_EQ(component->GetAvatar()->BoneName(engine::HumanBodyBones::Hips), "Pelvis");
    root->Destroy(false);
    scene.EndFrame();
    EXPECT_EQ(scene.Find("Actor", true), nullptr);
}

TEST_F(AssetNodes, LightProbesFromTheOnlyArchiveOfThisPlatform) {
    EXPECT_EQ(EngineInternalBundleNode::CurrentPlatform(), "standalone");
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle probes = a.AddLightProbes(b.AddObject(b.Root(), "Lighting"));
    // The usable probes sit in the bundle of another platform. Finding none shows that the loader
    // does not fall back to it when its own bundle has nothing to offer.
    a.AddInternalBundle(probes, "android", LightProbeArchive(true));
    a.AddInternalBundle(probes, "standalone", LightProbeArchive(false));
    engine::LogCapture log;
    NodePtr root = LoadMemory(b.Build());
    EXPECT_FALSE(NodeOfType<EngineLightProbesNode>(root.get())->GetLightProbes());
    EXPECT_TRUE(log.Contains("Unable to find lightprobe data!"));
    root->Destroy(true);
}

TEST_F(AssetNodes, TexturesAndArchiveClipsIntoComponentFields) {
    QcfContentBuilder b;
    QcfAssetBuilder a(b);
    const Handle script = b.AddScript(b.AddObject(b.Root(), "Holder"), "AssetHolder");
    // The field name sends this texture to the script's portrait instead of to a material.
    a.AddTexture(script, 1, 1, 2, {9, 8, 7, 255}, std::string("portrait"));
    // The loader has neither a name nor a record of its own; the clip comes from the bundle below
    // it.
    const Handle loader = b.AddNode(script, QCFResourceType::ANIMATIONLOADER, "", std::nullopt);
    tools::AssetArchiveWriter archive;
    archive.AddText("nod", "clip", R"({"name": "Nod", "curves": [{"path": "", "property": "localPosition.y", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]})");
    a.AddInternalBundle(loader, "standalone", archive.Build());
    auto bytes = Shared(b.Build());

    // Only content made with the loader kind has it; a factory of its own makes it.
    NodeFactory plain;
    // The default factory answers null for this kind, which is why the tree below is built with a
    // factory that has a creator for it.
    EXPECT_EQ(plain.CreateNodeImplementation("", QCFResourceType::ANIMATIONLOADER, 1), nullptr);
    NodeFactory factory({{QCFResourceType::ANIMATIONLOADER, [](const std::string& name, QCFResourceType kind, std::uint32_t id) -> NodePtr {
                              return std::make_unique<EngineAnimationLoaderNode>(name, kind, id);
                          }}});
    // Takes the loader's steps one by one so that the factory can be passed in: parse the blocks,
    // build the node tree from them, then deserialize the tree with those same blocks.
    QCFFileFormat format = QCFFileFormat::FromMemory(bytes);
    format.LoadFile(QCFResourceType::ALL);
    NodePtr root = EngineRootNode::CreateNodeTree(format.GetDataBlocks(), bytes, factory);
    ASSERT_TRUE(root);
    // Opened just before the nodes are read, the step in which the loader node writes its message.
    engine::LogCapture log;
    QCFFileLoader::DeserializeTree(*root, format.GetDataBlocks(), false);
    auto* holder = scene.Find("Holder", true)->GetComponent<AssetHolder>();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->portrait);
    EXPECT_EQ(holder->portrait->GetPixels32()[0], (engine::Color32{9, 8, 7, 255}));
    ASSERT_TRUE(holder->animationClip);
    EXPECT_EQ(holder->animationClip->Name(), "Nod");
    EXPECT_TRUE(log.Contains("AnimationClips are loaded from bundles"));
    root->Destroy(true);
}

TEST(AnimationClipUtils, ChannelNames) {
    EXPECT_EQ(AnimationClipUtils::GetAnimationClipChannelName(1), "m_LocalPosition.x");
    EXPECT_EQ(AnimationClipUtils::GetAnimationClipChannelName(7), "m_LocalRotation.w");
    EXPECT_EQ(AnimationClipUtils::GetAnimationClipChannelName(std::string_view("m_LocalScale.z")), 10);
    // The colour channel shares number 1 with m_LocalPosition.x, so going from a name to its
    // number and back need not return the same name.
    EXPECT_EQ(AnimationClipUtils::GetAnimationClipChannelName(std::string_view("m_Color.r")), 1);
    // 0 and 11 lie just outside the range, whose upper end, 10, is seen above.
    EXPECT_THROW(AnimationClipUtils::GetAnimationClipChannelName(0), std::out_of_range);
    EXPECT_THROW(AnimationClipUtils::GetAnimationClipChannelName(11), std::out_of_range);
}

TEST(WeightTable, BoneWeightsThroughNamesBothWays) {
    engine::Scene scene;
    std::vector<engine::Transform*> bones;
    for (const char* name : {"Hip", "Knee", "Ankle", "Toe"}) bones.push_back(&scene.CreateObject(name)->GetTransform());
    engine::BoneWeight w;
    // The indices are deliberately out of order: 2, 0, 3, 1 must give Ankle, Hip, Toe, Knee. Code
    // that copied the bone list in sequence would fail.
    w.boneIndex0 = 2, w.boneIndex1 = 0, w.boneIndex2 = 3, w.boneIndex3 = 1;
    w.weight0 = 0.5f, w.weight1 = 0.25f, w.weight2 = 0.125f, w.weight3 = 0.125f;
    WeightTable table;
    table.SetBoneWeight(w, bones);
    EXPECT_EQ(table.BoneName0, "Ankle");
    EXPECT_EQ(table.BoneName3, "Knee");
    EXPECT_FLOAT_EQ(table.Weight1, 0.25f);

    const std::map<std::string, int, std::less<>> indexes{{"Hip", 0}, {"Knee", 1}, {"Ankle", 2}, {"Toe", 3}};
    // The map holds the same positions as the bone list, so going to names and back must reproduce
    // the bone weight exactly.
    EXPECT_EQ(table.GenerateBoneWeight(indexes), w);

    WeightTable unknown = table;
    // A name that is present but unknown and a name that is absent take different branches, so
    // each is tried on its own copy.
    unknown.BoneName2 = "Tail";
    EXPECT_THROW(unknown.GenerateBoneWeight(indexes), std::out_of_range);
    WeightTable absent = table;
    absent.BoneName1.reset();
    EXPECT_THROW(absent.GenerateBoneWeight(indexes), std::out_of_range);

    // The bad index sits in the last slot. The first three names resolve before the throw, so a
    // table written slot by slot would already have changed.
    w.boneIndex3 = 9;
    const WeightTable before = table;
    EXPECT_THROW(table.SetBoneWeight(w, bones), std::out_of_range);
    EXPECT_EQ(table, before) << "a bad index leaves the table as it was";
}

} // namespace
} // namespace qv
