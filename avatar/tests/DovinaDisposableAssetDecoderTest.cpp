/*
 * Eye and makeup set bytes are passed through the request result, which hands them to whichever
 * disposable asset decoder is installed. One test installs a decoder backed by a small scene with
 * an eye material and checks the decoded eye, its disposal and two refusals. The other covers a
 * decoder that finds no eye material, and then no decoder at all. The decoder is static state, so
 * both tests clear it when they finish.
 */
#include "avatar/textures/DovinaDisposableAssetDecoder.h"
#include "avatar/files/APNGEncoder.h"
#include "avatar/textures/DovinaEye.h"
#include "avatar/textures/DovinaMakeupSet.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Type = DovinaAssetRequest::AssetType;

// Builds a tiny PNG that carries the eye's JSON in a chunk of its own, with the text stored back
// to front.
Bytes EyePng(const std::string& json) {
    engine::Texture2D texture(2, 2, engine::TextureFormat::RGBA32, false);
    Bytes png = texture.EncodeToPNG();
    Bytes chunk;
    APNGEncoder::Chunk::Make("dEYE", Bytes(json.rbegin(), json.rend())).Write(chunk);
    // Offset 33 is just behind the header chunk: 8 signature bytes, then 4 for length, 4 for type,
    // 13 of data and 4 of checksum. PNG requires the header chunk to come first, so nothing may be
    // inserted earlier.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// The installed callback captures this object, so it must stay in place while the decoder is set;
// the destructor removes the decoder first. The eye material sits second on the renderer, so
// taking the first material would not pass.
struct Installed {
    engine::Scene scene;
    engine::Material eye{"Quorvane/QuorvaneMobile-SimpleTexture-CG"};
    engine::Material skin{"Quorvane/QuorvaneMobile-SimpleTexture-CG"};
    engine::Object* baseModel = nullptr;
    Installed() {
        eye.SetName("Eye");
        skin.SetName("skin");
        baseModel = scene.CreateObject("base");
        engine::Object* head = scene.CreateObject("head", &baseModel->GetTransform());
        head->AddComponent<engine::MeshRenderer>()->SetSharedMaterials({&skin, &eye});
        DovinaDisposableAssetDecoder::Install([this] { return DovinaDisposableAssetDecoder::FindEyeMaterial(baseModel); });
    }
    ~Installed() { DovinaAssetRequest::SetDisposableAssetDecoder(nullptr); }
};

TEST(DovinaDisposableAssetDecoder, AssetResultsOfEyesAndMakeupSetsHoldWhatTheDecoderMade) {
    Installed installed;
    ASSERT_TRUE(DovinaAssetRequest::HasDisposableAssetDecoder());
    EXPECT_EQ(DovinaDisposableAssetDecoder::FindEyeMaterial(installed.baseModel), &installed.eye);

    auto eyeResult = DovinaRequestResult::FromBytes(EyePng(R"({"_IrisSize": 0.5})"), Type::Eye, true);
    const auto* held = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&eyeResult->asset);
    ASSERT_TRUE(held && *held);
    auto* eye = dynamic_cast<DovinaEye*>(held->get());
    ASSERT_NE(eye, nullptr);
    EXPECT_FLOAT_EQ(eye->material->GetFloat("_IrisSize"), 0.5f);
    EXPECT_EQ(eye->material->Name(), "Eye");
    // The last release disposes of the eye.
    const std::shared_ptr<IDovinaDisposableAsset> keep = *held;
    eyeResult->SafeRelease();
    EXPECT_EQ(eye->material, nullptr);

    // The iris value is the one accepted above, so it is the added "_Cull" that makes the decoder
    // refuse the whole eye rather than drop one property.
    auto refused = DovinaRequestResult::FromBytes(EyePng(R"({"_IrisSize": 0.5, "_Cull": 0})"), Type::Eye, true);
    EXPECT_FALSE(refused->HasAsset());
    // The bytes open with a zip entry's signature but end right after it, so recognising the
    // signature alone is not enough.
    auto notZip = DovinaRequestResult::FromBytes(Bytes{'P', 'K', 3, 4, 0}, Type::MakeupSet, true);
    EXPECT_FALSE(notZip->HasAsset());
}

TEST(DovinaDisposableAssetDecoder, WithoutAnEyeMaterialTheEyeIsRefused) {
    DovinaDisposableAssetDecoder::Install([] { return nullptr; });
    // The JSON is empty, so the refusal cannot stem from a property.
    EXPECT_FALSE(DovinaRequestResult::FromBytes(EyePng("{}"), Type::Eye, true)->HasAsset());
    EXPECT_EQ(DovinaDisposableAssetDecoder::FindEyeMaterial(nullptr), nullptr);
    DovinaAssetRequest::SetDisposableAssetDecoder(nullptr);
    EXPECT_FALSE(DovinaRequestResult::FromBytes(EyePng("{}"), Type::Eye, true)->HasAsset());
}

} // namespace
} // namespace qv
