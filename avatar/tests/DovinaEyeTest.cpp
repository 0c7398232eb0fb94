#include "avatar/textures/DovinaEye.h"
#include "engine/Json.h"
#include "engine/Material.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes PngWith(const std::vector<APNGEncoder::Chunk>& chunks) {
    engine::Texture2D texture(4, 2, engine::TextureFormat::RGBA32, false);
    texture.SetPixels32(std::vector<engine::Color32>(8, engine::Color32(10, 20, 30, 255)));
    Bytes png = texture.EncodeToPNG();
    Bytes extra;
    for (const auto& chunk : chunks) chunk.Write(extra);
    // After the signature and the header chunk.
    png.insert(png.begin() + 33, extra.begin(), extra.end());
    return png;
}

APNGEncoder::Chunk EyeChunk(const std::string& json) {
    return APNGEncoder::Chunk::Make(DovinaEye::kChunkType, Bytes(json.rbegin(), json.rend()));
}

const engine::Material& DefaultEyeMaterial() {
    static engine::Material material = [] {
        engine::Material m("Quorvane/QuorvaneMobile-SimpleTexture-CG");
        m.SetName("eye");
        m.SetFloat("_Depth", 0.25f);
        return m;
    }();
    return material;
}

TEST(DovinaEye, TheChunkSetsTheLensMaterialAndTheImageBecomesItsTexture) {
    const Bytes png = PngWith({EyeChunk(R"({"_IrisSize": 0.3, "_ScleraColor": {"r": 1, "g": 1, "b": 1, "a": 1}, "_PupilColorL": {"g": 0.5}})")});
    auto eye = DovinaEye::Create(png, &DefaultEyeMaterial());
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(eye->material, nullptr);
    ASSERT_NE(eye->texture, nullptr);
    EXPECT_FLOAT_EQ(eye->material->GetFloat("_IrisSize"), 0.3f);
    const engine::Color sclera = eye->material->GetColor("_ScleraColor");
    EXPECT_EQ(sclera.r + sclera.g + sclera.b + sclera.a, 4.0f);
    const engine::Color pupil = eye->material->GetColor("_PupilColorL");
    EXPECT_EQ(pupil.r, 0.0f) << "a missing channel reads as 0";
    EXPECT_FLOAT_EQ(pupil.g, 0.5f);
    EXPECT_EQ(pupil.a, 0.0f);
    EXPECT_FLOAT_EQ(eye->material->GetFloat("_Depth"), 0.25f) << "a copy of the default material";
    EXPECT_EQ(eye->material->MainTexture(), eye->texture.get());
    EXPECT_EQ(eye->texture->Width(), 4);
    EXPECT_FALSE(eye->texture->IsReadable()) << "drawing only";
    EXPECT_EQ(eye->_IrisSize, 0.0f) << "reading fills the material, not the fields";
    eye->Dispose();
    EXPECT_EQ(eye->material, nullptr);
    EXPECT_EQ(eye->texture, nullptr);
}

TEST(DovinaEye, HostileOrMalformedChunksAreRefusedWhole) {
    const std::string cases[] = {
        R"([0.3])",                                      // not an object
        R"("text")",
        R"({"_IrisSize": 0.3, "_MainTex": 1})",          // a property the eye shader has no value for
        R"({"_IrisSize": 0.3, "shader": {"r": 1}})",
        R"({"_IrisSize": {"r": 1}})",                    // a colour for a float
        R"({"_ScleraColor": 1})",                        // a float for a colour
        R"({"_ScleraColor": {"r": 1, "x": 2}})",         // a channel of no colour
        R"({"_ScleraColor": {"r": "1"}})",
        R"({"_ScleraColor": {"r": {"r": 1}}})",          // deeper than a colour
        R"({"_IrisSize": 1e300})",                       // no float
        R"({"_IrisSize": 0.3)",                          // cut short
        "{\"_IrisSize\": 0.3, \"\xff\": 1}",             // not UTF-8
        R"({"_IrisSize": true})",
    };
    for (const auto& json : cases) EXPECT_EQ(DovinaEye::Create(PngWith({EyeChunk(json)}), &DefaultEyeMaterial()), nullptr) << json;

    EXPECT_EQ(DovinaEye::Create(PngWith({}), &DefaultEyeMaterial()), nullptr) << "no chunk";
    EXPECT_EQ(DovinaEye::Create(Bytes{}, &DefaultEyeMaterial()), nullptr);
    EXPECT_EQ(DovinaEye::Create(Bytes{1, 2, 3}, &DefaultEyeMaterial()), nullptr) << "no PNG";
    EXPECT_EQ(DovinaEye::Create(PngWith({EyeChunk("{}")}), nullptr), nullptr) << "no default material";
    std::string big = R"({"_IrisSize": 0.3)";
    big += std::string(DovinaEye::kMaxChunkBytes, ' ') + "}";
    EXPECT_EQ(DovinaEye::Create(PngWith({EyeChunk(big)}), &DefaultEyeMaterial()), nullptr) << "over the bound";
    // A chunk of valid JSON on an image that does not decode.
    Bytes broken = PngWith({EyeChunk("{}")});
    broken.resize(broken.size() - 20);
    EXPECT_EQ(DovinaEye::Create(broken, &DefaultEyeMaterial()), nullptr);
    // The defaults material was not touched by any of them.
    EXPECT_FALSE(DefaultEyeMaterial().MainTexture());
}

void FillSample(DovinaEye& eye) {
    eye._UseLens = 1;
    eye._IrisSize = 0.3f;
    eye._IrisEdge = 0.125f;
    eye._Color = {0.5f, 0.25f, 0.125f, 1};
    eye._ScleraColor = {1, 1, 1, 1};
    eye._RefletionPower = 2;
    eye._HighlightColorBalance = 0.75f;
    eye._Depth = -0.5f;
}

TEST(DovinaEye, ToChunkWritesEveryFieldInOrderAndReadsBack) {
    DovinaEye eye;
    FillSample(eye);
    const APNGEncoder::Chunk chunk = eye.ToChunk();
    EXPECT_EQ(chunk.ChunkType, "dEYE");
    EXPECT_EQ(chunk.Length, chunk.ChunkData.size());
    Bytes written;
    chunk.Write(written);
    EXPECT_EQ(written, ReadFixture("eye_chunk.bin"));

    const std::string text(chunk.ChunkData.rbegin(), chunk.ChunkData.rend());
    const auto json = engine::Json::parse(text);
    ASSERT_EQ(json.size(), 27u);
    std::size_t i = 0;
    for (const auto& [name, value] : json.items()) {
        const auto& field = DovinaEye::Fields()[i++];
        EXPECT_EQ(name, field.name);
        EXPECT_EQ(value.is_object(), field.kind == DovinaEye::Kind::Color) << name;
    }

    auto read = DovinaEye::Create(PngWith({chunk}), &DefaultEyeMaterial());
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->material->GetFloat("_IrisSize"), 0.3f);
    EXPECT_FLOAT_EQ(read->material->GetFloat("_Depth"), -0.5f);
    EXPECT_FLOAT_EQ(read->material->GetFloat("_RefletionPower"), 2.0f);
    EXPECT_FLOAT_EQ(read->material->GetColor("_Color").g, 0.25f);
    EXPECT_FLOAT_EQ(read->material->GetColor("_ScleraColor").a, 1.0f);
}

} // namespace
} // namespace qv
