// The kit's default clothes: a description naming no top and bottom, worn on the built-in body,
// wears the shipped default top and bottom as skinned garments rigged from the body that follow its
// pose and show in a picture; a bad default cloth resource is refused with a message, not a crash.
#include "AvatarKitFixture.h"
#include "avatar/files/DovinaPreloadAsset.h"
#include "avatar/wearables/DovinaWearable.h"
#include "avatar/wearables/DovinaWornPart.h"
#include "avatar/tests/AvatarPicture.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBottom.h"
#include "tools/dovina_body/SyntheticDovinaTop.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qv {
namespace {

using F = DovinaPropertyFlag;
using Kind = IDovinaDeformable::Kind;
using test::AvatarPicture;

// The only property is a skin colour, so any top or bottom this avatar wears cannot have come from
// its description.
constexpr const char* kNoClothes = R"({"name":"Plain","IsMale":false,"Properties":[{"name":"Skin","value":"","color":"F4CDB4"}]})";

// Plain() builds the avatar that names no clothes, Garment() digs out the part of a cloth that
// deforms, and WriteTop() swaps the top's file before anything loads it. The preload factory and
// the initializer are reached through static calls, so what one test sets there stays set until
// something resets it.
class DovinaDefaultClothesTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
        // As the program does: the templates' extra values are read by avatar assembly.
        DovinaAssetRequest::SetPreloadFactory([](engine::Object& object) {
            // The preload is initialized before it is handed back, so whoever asked for it never
            // holds a half-built one.
            auto preload = std::make_shared<DovinaPreloadAsset>(object);
            preload->Initialize();
            return std::shared_ptr<IDovinaPreloadAsset>(std::move(preload));
        });
    }
    void TearDown() override {
        AvatarKitFixture::TearDown();
        // The factory is static and would outlive this fixture into the next test. It goes last,
        // so it is still installed while the base fixture takes its scene down.
        DovinaAssetRequest::SetPreloadFactory(nullptr);
    }
    // A failed parse is recorded with the parser's own message but does not end the test here, as
    // a function returning a value cannot use a fatal assertion. Callers therefore check the
    // pointer before using it.
    DovinaContext* Plain() {
        ReadyInitializer();
        std::string error;
        auto metadata = DovinaMetadata::Parse(kNoClothes, &error);
        EXPECT_NE(metadata, nullptr) << error;
        return LiveAvatar(std::move(metadata), true);
    }
    void WriteTop(const std::string& bytes) const {
        // Each call replaces the whole file, and an empty string leaves a file of length zero. The
        // stream is a temporary that closes at the end of the statement, so the bytes are on disk
        // before the next load; binary mode keeps them unaltered.
        std::ofstream(root_ / "resources" / "dovina" / "TOP_00.bytes", std::ios::binary | std::ios::trunc) << bytes;
    }
    // The deforming part of the worn cloth: the child part of the item that carries the renderer.
    static DovinaWearable* Garment(DovinaContext& context, F flag) {
        // The cast gives null both when nothing is worn under the flag and when the wearable is of
        // another type, so one test covers both.
        auto* main = dynamic_cast<DovinaWornPart*>(context.GetWearable(Kind::Cloth, flag));
        if (!main) return nullptr;
        for (auto& child : main->Children) {
            if (auto* part = child.Get(); part && part->Wearable()) return part->Wearable();
        }
        // Null also stands for a worn cloth none of whose children has a wearable. The tests read
        // it as "no garment".
        return nullptr;
    }
};

TEST_F(DovinaDefaultClothesTest, ADescriptionWithoutTopAndBottomWearsTheDefaultOnesRiggedFromTheBodyAndFollowingItsPose) {
    DovinaContext* context = Plain();
    ASSERT_NE(context, nullptr);
    // The two lists run in parallel: garment vertex i lies over body vertex bodyVertices[i]. The
    // bone is one whose turn has to carry part of that garment along.
    const struct {
        F flag;
        const char* name;
        std::vector<engine::Vector3> vertices;
        std::vector<std::int32_t> bodyVertices;
        engine::HumanBodyBones bone;
    } cases[] = {
        {F::ClothesTop, "TOP_00", SyntheticDovinaTop::Make().vertices, SyntheticDovinaTop::Make().bodyVertices, engine::HumanBodyBones::Spine},
        {F::ClothesBottom, "BTM_00", SyntheticDovinaBottom::Make().vertices, SyntheticDovinaBottom::Make().bodyVertices, engine::HumanBodyBones::LeftUpperLeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(context->GetWearable(Kind::Cloth, c.flag), nullptr);
        EXPECT_EQ(context->GetWearable(Kind::Cloth, c.flag)->Owner()->Name(), c.name);
        DovinaWearable* garment = Garment(*context, c.flag);
        ASSERT_NE(garment, nullptr) << "the default cloth has a skinned renderer";
        ASSERT_TRUE(garment->Initialized());
        engine::SkinnedMeshRenderer* renderer = garment->WearableRenderer();
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->IsActiveAndEnabled()) << "it is drawn";
        // The loops below index the mesh by the generated lists, so the counts must agree before
        // anything is compared.
        ASSERT_EQ(renderer->SharedMesh()->VertexCount(), static_cast<int>(c.vertices.size()));
        // A bone weight names its bone by index. Only when both renderers hold the same bones in
        // the same order does comparing weights mean anything.
        EXPECT_EQ(renderer->Bones(), context->Renderer()->Bones()) << "rigged with the body's bones";
        const auto& bodyWeights = context->Renderer()->SharedMesh()->BoneWeights();
        const auto& weights = renderer->SharedMesh()->BoneWeights();
        ASSERT_EQ(weights.size(), c.vertices.size());
        for (std::size_t i = 0; i < weights.size(); ++i) {
            // Equality is exact: the garment has to carry its body vertex's weights as they are,
            // not something close to them.
            ASSERT_EQ(weights[i], bodyWeights[static_cast<std::size_t>(c.bodyVertices[i])]) << "vertex " << i;
        }

        // Posed, each garment vertex stays where its body vertex went.
        engine::Transform* bone = context->Animator()->GetBoneTransform(c.bone);
        ASSERT_NE(bone, nullptr);
        // Kept so that the bone can be put back at the end of the pass; otherwise the bottom would
        // be measured on a body still bent by the top's case.
        const engine::Quaternion rest = bone->LocalRotation();
        engine::Mesh before, after, bodyAfter;
        renderer->BakeMesh(before);
        // Multiplying on the right turns the bone in its own frame, from its rest rotation, by 25
        // degrees about x and 30 about y.
        bone->SetLocalRotation(rest * engine::Quaternion::Euler({25, 30, 0}));
        renderer->BakeMesh(after);
        context->Renderer()->BakeMesh(bodyAfter);
        // Both are maxima but ask for different things. One vertex that travels far enough
        // satisfies moved, while apart holds every vertex to its limit. With a largest travel of
        // 0.3 and a largest gap of 0.01 the case passes; a garment that ignores the bone has moved
        // at 0 and fails.
        double moved = 0, apart = 0;
        for (std::size_t i = 0; i < c.vertices.size(); ++i) {
            moved = std::max(moved, static_cast<double>((after.Vertices()[i] - before.Vertices()[i]).Magnitude()));
            const engine::Vector3 body = bodyAfter.Vertices()[static_cast<std::size_t>(c.bodyVertices[i])];
            // The baked positions are subtracted with no conversion, which relies on garment and
            // body baking into the same space.
            apart = std::max(apart, static_cast<double>((after.Vertices()[i] - body).Magnitude()));
        }
        EXPECT_GT(moved, 0.05) << "the bone's turn moved the garment";
        EXPECT_LT(apart, 0.05) << "and the garment stayed on the body";
        bone->SetLocalRotation(rest);
    }
}

TEST_F(DovinaDefaultClothesTest, ABadDefaultClothIsRefusedOnceWithAMessageAndTheAvatarStillStands) {
    const std::string good = SyntheticDovinaDefaultClothes::Files().at("dovina/TOP_00.bytes");
    // A well-formed archive whose prefab has the right name but no renderer. It gets past the
    // bundle check and must be stopped by the later one, hence its different message.
    qv::tools::AssetArchiveWriter bare;
    bare.AddText("assets/TOP_00.prefab", "object", R"({"name":"TOP_00"})");
    bare.SetPrimaryAsset("assets/TOP_00.prefab");
    const auto bareBytes = bare.Build();
    const struct {
        const char* label;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"an empty file", "", "not an asset bundle"},
        {"not an archive", "{\"name\":\"TOP_00\"}", "not an asset bundle"},
        {"a cut-off bundle", good.substr(0, good.size() / 2), "not an asset bundle"},
        {"a bundle without a garment", std::string(bareBytes.begin(), bareBytes.end()), "no skinned garment"},
    };
    stepper_.Step();  // the scene is the current one, as in the program
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case must load its own bytes, not get the answer of the case before, so earlier
        // results and bundles are dropped before the file is rewritten.
        DovinaInitializer::ResetForNewRun();
        AssetBundleRef::ForgetLoadedBundles();
        WriteTop(c.bytes);
        // Made anew in each pass, so the errors counted below belong to this case alone.
        engine::LogCapture log;
        EXPECT_EQ(DovinaInitializer::DefaultClothTop(), nullptr);
        // The second request must also give null but add no second error, which the count of
        // exactly 1 below proves.
        EXPECT_EQ(DovinaInitializer::DefaultClothTop(), nullptr);
        const auto errors = log.Texts(engine::LogLevel::Error);
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [&](const std::string& e) { return e.find("'dovina/TOP_00' is refused: ") != std::string::npos; }), 1)
            << "refused once";
        EXPECT_TRUE(log.Contains(c.why));
        EXPECT_NE(DovinaInitializer::DefaultClothBottom(), nullptr) << "the good bottom is not touched";
    }

    // An avatar with a refused default top wears no top and its default bottom.
    DovinaInitializer::ResetForNewRun();
    WriteTop("not a bundle");
    DovinaContext* context = Plain();
    ASSERT_NE(context, nullptr);
    // The refusal costs the avatar its top, not its initialisation.
    EXPECT_TRUE(context->IsInitialized());
    EXPECT_EQ(Garment(*context, F::ClothesTop), nullptr);
    EXPECT_NE(Garment(*context, F::ClothesBottom), nullptr);
}

TEST_F(DovinaDefaultClothesTest, InThePictureTheDefaultTopCoversTheTorsoAndTheBottomTheLegs) {
    engine::Graphics::Initialize();
    // The picture is compared with a stored one pixel by pixel, so the test runs on one backend
    // only. The backend is asked for after Initialize, which settles it.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    DovinaContext* context = Plain();
    ASSERT_NE(context, nullptr);
    DovinaWearable* top = Garment(*context, F::ClothesTop);
    DovinaWearable* bottom = Garment(*context, F::ClothesBottom);
    ASSERT_TRUE(top && bottom);
    engine::Camera* camera = AvatarPicture::FrontCamera(scene_);
    engine::Object* sun = scene_.CreateObject("Key light");
    // A directional light shines the same way everywhere, so only its angles are set and its
    // position is left alone.
    sun->GetTransform().SetEulerAngles({30, 160, 0});
    auto* light = sun->AddComponent<engine::Light>();
    light->SetType(engine::LightType::Directional);
    light->SetIntensity(1.2f);
    stepper_.Step();
    // The stored picture has to have this size too; changing one means replacing the other.
    const int w = 160, h = 220;
    const auto dressed = AvatarPicture::Draw(*camera, w, h);
    // Handed over before the first comparison, so the picture is there to look at when one fails.
    AvatarPicture::Keep(dressed->EncodeToPNG(), "default-clothes.png");
    // The stored picture, below the chest (the head and face may change without the clothes).
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/default_clothes.png", std::ios::binary);
    // A missing file throws nothing here and just gives an empty vector, so the result of loading
    // it has to be asserted.
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    engine::Texture2D reference(1, 1);
    ASSERT_TRUE(reference.LoadImage(stored));
    ASSERT_EQ(reference.Width(), w);
    ASSERT_EQ(reference.Height(), h);
    int fromStored = 0;
    // Row 0 is the lowest, so this covers rows 0 to 131 of 220.
    for (int y = 0; y < h * 6 / 10; ++y) {
        for (int x = 0; x < w; ++x) {
            const engine::Color p = dressed->GetPixel(x, y), q = reference.GetPixel(x, y);
            // A pixel counts when its worst colour channel is off by more than 0.05; alpha is
            // ignored.
            if (std::fmax(std::fabs(p.r - q.r), std::fmax(std::fabs(p.g - q.g), std::fabs(p.b - q.b))) > 0.05f) ++fromStored;
        }
    }
    // At most 640 of the 21120 compared pixels, about 3 percent.
    EXPECT_LE(fromStored, w * 4) << "the stored reference, along the edges at most";

    // Each garment's pixels: those that change when it alone is not drawn (rows from the bottom).
    struct Region {
        // rows and brightness are sums while the pixels are visited and become means at the end.
        int count = 0;
        double rows = 0, brightness = 0;
    };
    const auto without = [&](DovinaWearable& garment) {
        garment.WearableRenderer()->SetEnabled(false);
        const auto picture = AvatarPicture::Draw(*camera, w, h);
        // Shown again before the pixels are read, so the next call hides the other garment alone
        // and dressed stays a valid comparison for both.
        garment.WearableRenderer()->SetEnabled(true);
        Region region;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const engine::Color p = dressed->GetPixel(x, y), q = picture->GetPixel(x, y);
                if (std::fmax(std::fabs(p.r - q.r), std::fmax(std::fabs(p.g - q.g), std::fabs(p.b - q.b))) <= 0.02f) continue;
                ++region.count;
                region.rows += y;
                // The colour comes from the dressed picture, so it is the garment's own and not
                // that of what lies beneath it.
                region.brightness += p.r + p.g + p.b;
            }
        }
        // A garment that changes no pixel keeps zeros instead of dividing by zero, and then fails
        // the count check.
        if (region.count > 0) {
            region.rows /= region.count;
            region.brightness /= region.count;
        }
        return region;
    };
    const Region topRegion = without(*top), bottomRegion = without(*bottom);
    RecordProperty("top-pixels", topRegion.count);
    RecordProperty("bottom-pixels", bottomRegion.count);
    // More than 880 of the 35200 pixels.
    EXPECT_GT(topRegion.count, w * h / 40) << "the top is drawn over the torso";
    EXPECT_GT(bottomRegion.count, w * h / 40) << "the bottom is drawn over the legs";
    // The mean rows must lie more than 22 apart.
    EXPECT_GT(topRegion.rows, bottomRegion.rows + h / 10.0) << "the top above the bottom";
    EXPECT_GT(topRegion.brightness, bottomRegion.brightness) << "a light top over dark trousers";
}

} // namespace
} // namespace qv
