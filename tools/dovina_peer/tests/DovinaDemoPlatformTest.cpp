// The demo platform over the loopback peer: each character's description is a document the
// client reads, naming only hosted ids the peer serves; the outfits are avatar bundles, the
// textures plain pictures of their colour and the makeup set a zip the kit takes entry by entry.
#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/ArchiveObjects.h"
#include "engine/AssetArchive.h"
#include "engine/Material.h"
#include "engine/Json.h"
#include "engine/Texture.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "tools/dovina_peer/DovinaDemoPlatform.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <map>
#include <set>

namespace qv {
namespace {

using F = DovinaPropertyFlag;

// Gives each test a peer of its own, filled with the demo data and listening on its own port, so
// no test sees another's requests. The client is declared after the peer and is therefore
// destroyed before it.
class DovinaDemoPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Filled before Start, so no request can meet empty tables.
        DovinaDemoPlatform::Serve(peer_);
        ASSERT_TRUE(peer_.Start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", peer_.Port());
        // Bounds the wait, so that a peer that stops answering fails the test and does not hang
        // it.
        client_->set_read_timeout(5, 0);
        client_->set_connection_timeout(5, 0);
    }
    httplib::Result Get(const std::string& path) { return client_->Get(path); }
    // Fetches an asset's bytes as a client would, with a query that the peer's route ignores. It
    // uses EXPECT because gtest's ASSERT macros need a void function. Without an answer it returns
    // no bytes, and with a wrong status it returns whatever body came, so callers check for
    // emptiness themselves.
    std::vector<std::uint8_t> Asset(const std::string& id) {
        auto answer = Get("/assets/" + id + "?language=en");
        EXPECT_TRUE(answer) << id;
        if (!answer) return {};
        EXPECT_EQ(answer->status, 200) << id;
        return {answer->body.begin(), answer->body.end()};
    }

    DovinaPlatformPeer peer_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(DovinaDemoPlatformTest, EachCharacterIsADescriptionOfHostedAssetsThePeerServes) {
    // The set sizes checked at the end rely on this count: with two characters, a set of two means
    // that they differ.
    ASSERT_EQ(DovinaDemoPlatform::Characters().size(), 2u);
    std::set<std::string> outfits, colours, faces;
    for (const auto& character : DovinaDemoPlatform::Characters()) {
        auto answer = Get("/user/" + character.hash + "?platform=p&language=en&version=1&resolve=false");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
        const engine::Json body = engine::Json::parse(answer->body);
        EXPECT_EQ(body.value("isSuccess", false), true);
        ASSERT_TRUE(body.contains("character"));
        EXPECT_EQ(body["character"].value("characterId", ""), character.hash) << "the import keeps the platform's id";
        EXPECT_EQ(body["character"].value("name", ""), character.name);

        std::string error;
        // Parse takes the text of the character alone, so the inner object is written out again
        // without the envelope around it.
        auto metadata = DovinaMetadata::Parse(body["character"].dump(), &error);
        ASSERT_NE(metadata, nullptr) << error;
        EXPECT_EQ(metadata->IsMale, character.male);
        const engine::Color top = metadata->GetColor(F::ClothesTop);
        // The colours are text of two hex digits per channel, red first: "FF8000" gives red 255 /
        // 255 = 1 and blue 0. The tolerance of 0.01 is about two and a half steps of 1/255, enough
        // for rounding but not for a wrong colour.
        EXPECT_NEAR(top.r, std::stoi(character.topColor.substr(0, 2), nullptr, 16) / 255.0f, 0.01f);
        EXPECT_NEAR(top.b, std::stoi(character.topColor.substr(4, 2), nullptr, 16) / 255.0f, 0.01f);
        colours.insert(character.topColor);
        // Her picture beside her description.
        EXPECT_EQ(body.value("thumbnail", "").rfind("data:image/png;base64,", 0), 0u);
        // Her own face: skin, lips and brows; the made-up one wears the makeup set.
        for (const auto& [flag, colour] : {std::pair{F::Skin, character.skinColor}, std::pair{F::Lips, character.lipsColor},
                                           std::pair{F::Eyebrow, character.browColor}}) {
            // Green is compared here, from the middle two digits.
            EXPECT_NEAR(metadata->GetColor(flag).g, std::stoi(colour.substr(2, 2), nullptr, 16) / 255.0f, 0.01f) << colour;
        }
        faces.insert(character.skinColor + character.lipsColor + character.browColor);
        // Holds both ways: the made-up character must name a set and the other must leave the
        // property empty.
        EXPECT_EQ(!metadata->Get(F::MakeupSet).empty(), character.madeUp);
        for (F flag : {F::ClothesTop, F::Lips, F::Eyebrow, F::MakeupSet}) {
            const std::string value = metadata->Get(flag);
            // Without makeup the value is empty and there is no path to parse.
            if (flag == F::MakeupSet && !character.madeUp) continue;
            auto path = DovinaAssetPath::CreateFromOutside(value, {}, error);
            ASSERT_TRUE(path.has_value()) << value << ": " << error;
            // The outfit is an asset inside a bundle, while the others are hosted files of their
            // own. Both kinds give the id to fetch through AssetBundle(), so the checks below
            // serve either.
            const auto kind = flag == F::ClothesTop ? DovinaAssetPathType::HostedAssetBundleAsset : DovinaAssetPathType::HostedAsset;
            EXPECT_EQ(path->Type(), kind) << value;
            ASSERT_TRUE(path->AssetBundle().has_value()) << value;
            EXPECT_FALSE(Asset(*path->AssetBundle()).empty()) << "the peer serves " << *path->AssetBundle();
        }
        // Collected by the value in the description, so two characters sharing one outfit would
        // leave a single entry.
        outfits.insert(metadata->Get(F::ClothesTop));
    }
    EXPECT_EQ(outfits.size(), 2u) << "two outfits";
    EXPECT_EQ(colours.size(), 2u) << "of two colours";
    EXPECT_EQ(faces.size(), 2u) << "two faces";
    // A hash that was never set must get a 404, not one of the demo characters.
    auto unknown = Get("/user/nobody");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

TEST_F(DovinaDemoPlatformTest, AnOutfitIsAnAvatarBundleWhosePrimaryAssetItsDescriptionNames) {
    for (const auto& character : DovinaDemoPlatform::Characters()) {
        const auto bytes = Asset(character.outfit);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        // Loading takes the downloaded bytes whole, trailer included, so this also shows that the
        // trailer does not disturb the archive.
        auto archive = engine::AssetArchive::TryLoadFromMemory(bytes, character.outfit, &error);
        ASSERT_NE(archive, nullptr) << error;
        EXPECT_TRUE(archive->Contains("assets/" + character.outfit + ".prefab"));
        // The trailer names the same asset, after the archive proper.
        const std::string tail(bytes.end() - static_cast<std::ptrdiff_t>(character.outfit.size() + 16), bytes.end());
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("META"), std::string::npos);
        // The tail is the id's length plus 16 bytes. The id with ".prefab" takes 7 more than the
        // id, so the name must end within 9 bytes of the end of the data.
        EXPECT_NE(tail.find(character.outfit + ".prefab"), std::string::npos);
        // A garment: one skinned part without bones of its own, in the character's colour.
        auto object = engine::ArchiveObjects::LoadObject(*archive, "assets/" + character.outfit + ".prefab");
        // The garment is the second of exactly two nodes; the count is asserted first because the
        // next line indexes into them.
        ASSERT_EQ(object->nodes.size(), 2u);
        const engine::ArchiveNode& top = object->nodes[1];
        ASSERT_TRUE(top.mesh);
        EXPECT_GT(top.mesh->mesh->VertexCount(), 0);
        EXPECT_TRUE(top.mesh->boneNames.empty());
        ASSERT_EQ(top.materials.size(), 1u);
        // The material must carry the same colour as the description, so red and blue are read
        // from the same digits of topColor.
        EXPECT_NEAR(top.materials[0]->GetColor("_Color").r, std::stoi(character.topColor.substr(0, 2), nullptr, 16) / 255.0f, 0.01f);
        EXPECT_NEAR(top.materials[0]->GetColor("_Color").b, std::stoi(character.topColor.substr(4, 2), nullptr, 16) / 255.0f, 0.01f);
        ASSERT_EQ(top.components.size(), 1u) << "its extra values";
    }
}

TEST_F(DovinaDemoPlatformTest, TexturesArePicturesOfTheirColourAndTheMakeupSetAZipOfFlagNamedPictures) {
    // The lips' picture is white (her colour tints it), fading out at the edges of its band.
    engine::Texture2D lips(1, 1);
    ASSERT_TRUE(lips.LoadImage(Asset(DovinaDemoPlatform::kLipsTexture)));
    // The texture began as 1 by 1, so this width shows that loading took the picture's own size.
    EXPECT_EQ(lips.Width(), 32);
    const engine::Color c = lips.GetPixel(16, 16);
    EXPECT_NEAR(c.r, 1.0f, 0.01f);
    EXPECT_NEAR(c.a, 1.0f, 0.01f);
    // The same row as the middle pixel, at the left edge: alpha drops from about 1 to below 0.2.
    EXPECT_LT(lips.GetPixel(0, 16).a, 0.2f);

    auto set = Asset(DovinaDemoPlatform::kMakeupSet);
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 tells libzip not to free the buffer, which stays with the vector, so the vector must
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(set.data(), set.size(), 0, &zipError);
    ASSERT_NE(source, nullptr);
    // Once the open succeeds the archive owns the source, and zip_close releases both.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    ASSERT_NE(zip, nullptr);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) names.push_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
    // Comparing vectors checks the order of the entries as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"EyeShadow_01.png", "Blusher_01.png"}));
    for (const auto& name : names) {
        // The part before the first underscore is the property: "EyeShadow_01.png" gives
        // "EyeShadow".
        const std::string flag = name.substr(0, name.find('_'));
        EXPECT_NE(DovinaMetadata::ParsePropertyFlag(flag), F::None) << name << " names a property";
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(zip, name.c_str(), 0, &stat), 0);
        // The buffer is sized from the entry's uncompressed size, so a full read must return
        // exactly that many bytes.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
        zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
        zip_fclose(file);
        engine::Texture2D picture(1, 1);
        EXPECT_TRUE(picture.LoadImage(bytes)) << name;
        // The colour checks below are for the blusher only; for the eye shadow, loading as a
        // picture is enough.
        if (flag != "Blusher") continue;
        // The blush multiplies the whole skin: white but for the cheeks, so the body keeps its colour.
        const engine::Vector2 cheek = SyntheticDovinaBody::HeadUv(SyntheticDovinaBody::kCheekTheta, SyntheticDovinaBody::kCheekS);
        // The cheek's place comes from the synthetic body's own mapping, so the check follows the
        // head's layout; the other point lies away from the cheeks.
        const engine::Color body = picture.GetPixelBilinear(0.5f, 0.2f), onCheek = picture.GetPixelBilinear(cheek.x, cheek.y);
        EXPECT_NEAR(body.g, 1.0f, 0.01f);
        // As a multiplier, 1 leaves a skin green of 0.8 alone, while 0.85 would bring it down to
        // 0.68.
        EXPECT_LT(onCheek.g, 0.85f);
    }
    zip_close(zip);
}

TEST_F(DovinaDemoPlatformTest, EachWearsHairTheyDifferIn) {
    // Keyed by the character's male flag, so the comparison at the end needs one character of each
    // kind.
    std::map<bool, int> vertices;
    for (const auto& character : DovinaDemoPlatform::Characters()) {
        std::string error;
        auto metadata = DovinaMetadata::Parse(DovinaDemoPlatform::Description(character), &error);
        ASSERT_NE(metadata, nullptr) << error;
        auto path = DovinaAssetPath::CreateFromOutside(metadata->Get(F::Hair), {}, error);
        ASSERT_TRUE(path.has_value()) << error;
        EXPECT_EQ(path->Type(), DovinaAssetPathType::HostedAssetBundleAsset);
        const std::string id = DovinaDemoPlatform::HairOf(character);
        const auto bytes = Asset(id);
        ASSERT_FALSE(bytes.empty()) << "the peer serves " << id;
        auto archive = engine::AssetArchive::TryLoadFromMemory(bytes, id, &error);
        ASSERT_NE(archive, nullptr) << error;
        // Worn on the head, it brings the head bone the kit binds it to.
        auto object = engine::ArchiveObjects::LoadObject(*archive, "assets/" + id + ".prefab");
        // One node more than an outfit has: the hair comes third, after the bone it brings along.
        ASSERT_EQ(object->nodes.size(), 3u);
        const engine::ArchiveNode& hair = object->nodes[2];
        ASSERT_TRUE(hair.mesh);
        // The list must be exactly this one bone, unlike an outfit's part, whose list is empty.
        EXPECT_EQ(hair.mesh->boneNames, std::vector<std::string>{"head"});
        EXPECT_EQ(hair.rootBone, "head");
        EXPECT_NEAR(metadata->GetColor(F::Hair).r, std::stoi(character.hairColor.substr(0, 2), nullptr, 16) / 255.0f, 0.01f);
        vertices[character.male] = hair.mesh->mesh->VertexCount();
    }
    // Multiplied before dividing, to lose little in whole numbers: if his hair has 100 vertices,
    // hers needs more than 125.
    EXPECT_GT(vertices[false], vertices[true] * 5 / 4) << "her hair is longer than his";
    const auto& ruby = DovinaDemoPlatform::Characters().front();
    // Two separate downloads of the same id must give equal bytes.
    EXPECT_EQ(Asset(DovinaDemoPlatform::HairOf(ruby)), Asset(DovinaDemoPlatform::HairOf(ruby)));
}

// Builds each thing twice and compares. Anything that varies between calls, such as a time stamp
// or a random id in the output, would make these fail.
TEST_F(DovinaDemoPlatformTest, TheSameBytesEveryTime) {
    const auto& character = DovinaDemoPlatform::Characters().front();
    EXPECT_EQ(DovinaDemoPlatform::Outfit(character.outfit), DovinaDemoPlatform::Outfit(character.outfit));
    EXPECT_EQ(DovinaDemoPlatform::Description(character), DovinaDemoPlatform::Description(character));
    EXPECT_EQ(DovinaDemoPlatform::Texture(1, 2, 3), DovinaDemoPlatform::Texture(1, 2, 3));
}

} // namespace
} // namespace qv
