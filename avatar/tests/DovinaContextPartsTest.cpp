// The modifier context and the texture customizer as parts of a live avatar context on the
// built-in synthetic body: the body shows the mixed skin, and a store around a storing pass leaves
// every bone as it was.
#include "AvatarKitFixture.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/textures/DovinaTextureCustomizer.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace qv {
namespace {

// Makes one live context per test and examines two helpers reached through it: the customizer that
// mixes the skin texture and the modifier that stores and restores bones. MakeContext writes the
// archive, readies the initializer and then builds the avatar, in that order. The skin test reads
// a mixed pixel back where OpenGL is present, and the bone test compares whole snapshots taken
// before, during and after a store.
class DovinaContextPartsTest : public AvatarKitFixture {
protected:
    DovinaContext* MakeContext() {
        WriteInternalArchive();
        ReadyInitializer();
        auto metadata = DovinaMetadata::CreateDefault();
        // White leaves a texture unchanged when multiplied with it, so the mixed pixel can be
        // compared with the default skin texture by itself.
        metadata->SetColor(DovinaPropertyFlag::Skin, "FFFFFF");
        return LiveAvatar(std::move(metadata), true);
    }
};

TEST_F(DovinaContextPartsTest, TheBodyShowsTheMixedSkinOfTheContextsCustomizer) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    auto* customizer = dynamic_cast<DovinaTextureCustomizer*>(context->TextureCustomizer());
    ASSERT_NE(customizer, nullptr);
    ASSERT_NE(dynamic_cast<DovinaModifierContext*>(context->ModifierContext()), nullptr);
    engine::Material* body = context->GetMaterial(DovinaContext::MaterialType::Body);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->MainTexture(), customizer->MixedTexture());
    EXPECT_EQ(customizer->MixedTexture()->Width(), 2048) << "the best quality by default";
    // The region meshes of the base model.
    EXPECT_EQ(customizer->LipsMesh(), DovinaInitializer::GetUVMesh(DovinaPropertyFlag::Lips));
    EXPECT_NE(customizer->LipsMesh(), customizer->SkinMesh());
    StepUntil([&] { return !customizer->IsDirty(); }, 50);
    EXPECT_FALSE(customizer->IsDirty()) << "mixed at the end of the customising pass";
    if (engine::Graphics::Backend() == engine::GraphicsBackend::OpenGL) {
        // White skin times the default skin texture: the base model's skin colour.
        engine::Texture2D out(1, 1, engine::TextureFormat::RGBA32, false);
        // ReadPixels takes its pixels from the active render texture, so the mixed one is made
        // active for the read and the previous one put back. Pixel 1024 of 2048 is the middle,
        // which matches the sample at 0.5 whatever size the default texture has.
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(customizer->MixedTexture());
        out.ReadPixels(engine::Rect(1024, 1024, 1, 1), 0, 0);
        engine::RenderTexture::SetActive(previous);
        const engine::Color32 pixel(out.GetPixel(0, 0));
        auto* skin = dynamic_cast<engine::Texture2D*>(DovinaInitializer::GetDefaultTexture(DovinaPropertyFlag::Skin));
        ASSERT_TRUE(skin && skin->IsReadable());
        const engine::Color32 want(skin->GetPixelBilinear(0.5f, 0.5f));
        EXPECT_NEAR(pixel.r, want.r, 2);
        EXPECT_NEAR(pixel.g, want.g, 2);
        EXPECT_NEAR(pixel.b, want.b, 2);
        EXPECT_NE(pixel.r, 255) << "not the plain white skin colour";
    }
}

TEST_F(DovinaContextPartsTest, AStoreAroundAStoringPassLeavesEveryBoneAsItWas) {
    DovinaContext* context = MakeContext();
    ASSERT_NE(context, nullptr);
    IDovinaModifierContext* modifier = context->ModifierContext();
    ASSERT_NE(modifier, nullptr);
    // Takes ten numbers per bone, three for position, three for scale and four for rotation, and
    // then one per blend shape. The fixed order lets two snapshots be compared as plain vectors.
    auto read = [&] {
        std::vector<float> values;
        for (engine::Transform* bone : context->Bones()) {
            if (!bone) continue;
            const auto p = bone->LocalPosition();
            const auto s = bone->LocalScale();
            const auto q = bone->LocalRotation();
            values.insert(values.end(), {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w});
        }
        for (int k = 0; k < context->Renderer()->SharedMesh()->BlendShapeCount(); ++k) values.push_back(context->Renderer()->GetBlendShapeWeight(k));
        return values;
    };
    // Restoring first makes the snapshot start from the state that a restore produces, so the
    // comparison at the end can be exact.
    modifier->Restore();
    const auto before = read();
    ASSERT_FALSE(before.empty());
    {
        DovinaDisposableScope store = modifier->Store(true);
        engine::Transform* spine = context->BonesMap().at("spine");
        EXPECT_TRUE(modifier->AttachTransform(spine, DovinaExpression{{0.1f, 0, 0}, {1.5f, 1, 1}, engine::Quaternion::Identity()}));
        modifier->Execute(true);
        // Shows that the pass did move something; otherwise the equality after the scope would
        // prove nothing.
        EXPECT_NE(read(), before);
        modifier->Restore();
    }
    EXPECT_EQ(read(), before);
}

} // namespace
} // namespace qv
