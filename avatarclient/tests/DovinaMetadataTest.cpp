/*
 * Exercises the avatar metadata through its whole life: construction defaults, edits, JSON reading
 * and writing, applying one metadata to another, and binding deformations to bones. Most tests
 * follow one pattern: they call Update to clear the dirty marks left by construction, make a
 * change, and compare the marks or the written text. FullMetadata supplies the rich document
 * behind the round trip, golden file and clone tests, so a change to it also changes what the
 * golden file must contain. The last group wears template objects from a scene and checks how
 * items that exclude each other are taken off.
 */
#include "avatarclient/metadata/DovinaBlendShapeNames.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace qv {
namespace {

using F = DovinaPropertyFlag;
using State = DovinaMetadata::AssetPrepareState;

// Collects the marks into a set, so comparisons ignore the order in which GetDirtyFlags yields
// them. It finishes the walk before returning, which matters because the walk reads the marks
// live.
std::set<F> DirtySet(const DovinaMetadata& m) {
    std::set<F> out;
    for (F flag : m.GetDirtyFlags()) out.insert(flag);
    return out;
}

// Binary mode keeps line endings as stored, which a byte-for-byte comparison needs. A file that
// can't be opened yields an empty string and no error, so callers have to check for that.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One property whose constructed state is listed by hand. Colours are compared as text, so letter
// case and the optional alpha digits count.
struct Expected {
    F flag;
    const char* value;
    const char* color;
};
// Flags not listed here are expected to have an empty value and the colour "FFFFFF".
const Expected kConstructed[] = {
    {F::Skin, "", "F0A186"},          {F::Eye, "", "4f3a2f"},
    {F::Eyebrow, "@EYEBROW_00_2", "675347FF"}, {F::EyeShadow, "", "B73746"},
    {F::EyeLiner, "@EYELINE_00", "3A1E1E"}, {F::EyeLash, "", "3A1E1E"},
    {F::Blusher, "", "FF1FCB"},       {F::Lips, "@LIP_00", "FF6565"},
    {F::Hair, "", "675347FF"},        {F::RoomWallpaper, "@W_WELCOME_1", "FFFFFF"},
    {F::RoomFloor, "@F_WELCOME_1", "FFFFFF"}, {F::Point, "", "48180B"},
    {F::Freckles, "", "48180B"},      {F::FaceHair, "", "675347FF"},
    {F::DoubleEyelid, "", "1F130F"},
};

// The same fifteen flags as in kConstructed: a property given a default at construction starts
// dirty, while the others start unmarked. The two lists have to be edited together.
const std::set<F> kConstructionDirty = {F::RoomFloor, F::RoomWallpaper, F::Eyebrow, F::Lips, F::EyeLiner, F::Skin, F::Hair,
                                        F::FaceHair, F::Point, F::Freckles, F::EyeLash, F::DoubleEyelid, F::Eye,
                                        F::EyeShadow, F::Blusher};

void ExpectConstructedValues(const DovinaMetadata& m) {
    // A fatal check in a helper ends only the helper, so the calling test goes on. It still keeps
    // the loop below from indexing past a short Properties list.
    ASSERT_EQ(m.Properties.size(), kDovinaPropertyFlagCount);
    for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) {
        const F flag = DovinaPropertyFlagAt(i);
        std::string value, color = "FFFFFF";
        for (const auto& e : kConstructed) {
            if (e.flag == flag) value = e.value, color = e.color;
        }
        SCOPED_TRACE(m.Properties[i].name);
        // Properties sits in flag order, so slot i must carry the i-th flag name; Get and
        // GetProperty are then checked against the same slot by flag.
        EXPECT_EQ(m.Properties[i].name, kDovinaPropertyFlagNames[i]);
        EXPECT_EQ(m.Get(flag), value);
        EXPECT_EQ(m.GetProperty(flag)->color, color);
        EXPECT_FALSE(m.GetProperty(flag)->transform.has_value());
    }
}

// A metadata that uses every kind of field a document carries.
std::unique_ptr<DovinaMetadata> FullMetadata() {
    auto m = std::make_unique<DovinaMetadata>();
    m->characterId = "c-1234";
    // The quotes need escaping in JSON and the two bytes before "lan" are one UTF-8 letter, so
    // both must survive writing and reading. The hex escape ends at "l" because that is no hex
    // digit; a letter from a to f there would be taken into it.
    m->Name = "Mira \"the tall\" \xC3\x89lan";
    m->IsMale = false;
    // Too large for 32 bits, so a narrowing anywhere on the way would show.
    m->timestamp = 1766880000123;
    m->Set(F::ClothesDress, "@DRESS_07");
    m->Set(F::Hair, "https://cdn.example.test/items/hair 01.bundle?v=2");
    m->SetColor(F::Hair, "a0b0c0");
    m->SetColor(F::Lips, engine::Color(1.0f, 0.25f, 0.5f, 0.75f));
    m->SetFloat(F::SkinDetail, 0.333333f);
    m->SetInt(F::MakeupSet, -42);
    m->Set(F::AccessoryHeadwear, "@HAT_02");
    m->SetEnableTransform(F::AccessoryHeadwear, true);
    // The values mix a fraction, a negative and one so small that it is usually written with an
    // exponent.
    m->SetTranslate(F::AccessoryHeadwear, {0.1f, -2.5f, 1e-7f});
    m->SetScale(F::AccessoryHeadwear, {1.0f, 1.25f, 3.0f});
    // This property has a scale but is never enabled, so a transform must be written even when its
    // enabled switch was not touched.
    m->SetScale(F::AccessoryBag, {0.5f, 0.5f, 0.5f});
    m->BlendShapes[0].value = 0.1f;
    m->BlendShapes[7].value = 1.0f;
    // Slot 131 is the last one. The decimal text has to carry enough digits to read back as the
    // identical float.
    m->BlendShapes[131].value = 0.123456789f;
    DovinaMetadata::DeformationItem root("@");
    root.scaleX = root.scaleY = root.scaleZ = 1.05f;
    DovinaMetadata::DeformationItem head("head");
    head.positionY = 0.01f;
    head.rotationZ = -12.5f;
    std::vector<DovinaMetadata::DeformationItem> items{root, head};
    // The pointer leads to a local vector that dies on return; the metadata has its own list in
    // Deformations.
    m->SetDeformations(&items);
    return m;
}

TEST(DovinaMetadata, ConstructionGivesTheDefaultsAndTheirDirtyMarks) {
    DovinaMetadata m;
    ExpectConstructedValues(m);
    EXPECT_EQ(DirtySet(m), kConstructionDirty);
    EXPECT_TRUE(m.hasDirty());
    // One weight for each deformation shape, values 57 to 188, which is 132. The first and last
    // names are the ends of that range.
    ASSERT_EQ(m.BlendShapes.size(), 132u);
    EXPECT_EQ(m.BlendShapes.front().name, "facelong");
    EXPECT_EQ(m.BlendShapes.back().name, "liploweropen");
    EXPECT_TRUE(m.IsMale);
    EXPECT_FALSE(m.Deformations.has_value());
}

// An empty object and an empty text differ. "{}" is applied as a document and leaves three extra
// marks, None and the two clothes halves, though the values stay at their defaults; "" gives the
// same state as plain construction.
TEST(DovinaMetadata, ParseOfAnEmptyObjectMarksNoneAndTheClothesHalves) {
    std::string error;
    auto m = DovinaMetadata::Parse("{}", &error);
    ASSERT_TRUE(m) << error;
    ExpectConstructedValues(*m);
    auto expected = kConstructionDirty;
    expected.insert({F::None, F::ClothesTop, F::ClothesBottom});
    EXPECT_EQ(DirtySet(*m), expected);
    auto fresh = DovinaMetadata::Parse("");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(DirtySet(*fresh), kConstructionDirty);
}

// Once a document has a Properties list, that list is complete: a flag it leaves out is emptied
// and turned white instead of keeping its constructed default. Eyebrow, for one, loses
// "@EYEBROW_00_2".
TEST(DovinaMetadata, ADocumentWithOnlyHairEmptiesEveryOtherProperty) {
    auto m = DovinaMetadata::Parse(R"({"Properties":[{"name":"Hair","value":"@HAIR_3","color":"112233"}]})");
    ASSERT_TRUE(m);
    for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) {
        const F flag = DovinaPropertyFlagAt(i);
        if (flag == F::Hair) continue;
        EXPECT_EQ(m->Get(flag), "") << i;
        EXPECT_EQ(m->GetProperty(flag)->color, "FFFFFF") << i;
        EXPECT_TRUE(m->IsDirty(flag)) << i;
    }
    EXPECT_EQ(m->Get(F::Hair), "@HAIR_3");
    EXPECT_EQ(m->GetProperty(F::Hair)->color, "112233");
}

TEST(DovinaMetadata, DressRulesInDocumentsAndEdits) {
    // The dress stands between the two halves, so one half is read before it and one after it. The
    // dress has to win over both.
    auto m = DovinaMetadata::Parse(
        R"({"Properties":[{"name":"ClothesTop","value":"@TOP"},{"name":"ClothesDress","value":"@DRESS"},{"name":"ClothesBottom","value":"@PANTS"}]})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Get(F::ClothesDress), "@DRESS");
    EXPECT_EQ(m->Get(F::ClothesTop), "");
    EXPECT_EQ(m->Get(F::ClothesBottom), "");

    // An empty dress entry counts as no dress and leaves the top alone.
    auto wornTop = DovinaMetadata::Parse(R"({"Properties":[{"name":"ClothesTop","value":"@TOP"},{"name":"ClothesDress","value":""}]})");
    ASSERT_TRUE(wornTop);
    EXPECT_EQ(wornTop->Get(F::ClothesTop), "@TOP");

    DovinaMetadata edit;
    // Clears the marks from construction; otherwise the emptiness check below would see those
    // instead of the effect of the edit.
    edit.Update();
    edit.Set(F::ClothesDress, "");
    EXPECT_TRUE(DirtySet(edit).empty()) << "setting the dress it already has changes nothing";
    edit.Set(F::ClothesTop, "@TOP");
    edit.Set(F::ClothesBottom, "@PANTS");
    edit.Set(F::ClothesDress, "@DRESS");
    EXPECT_EQ(edit.Get(F::ClothesTop), "");
    EXPECT_EQ(edit.Get(F::ClothesBottom), "");
    // Putting on a top takes the dress off, but the trousers which the dress removed do not come
    // back.
    edit.Set(F::ClothesTop, "@TOP2");
    EXPECT_EQ(edit.Get(F::ClothesDress), "");
    EXPECT_EQ(edit.Get(F::ClothesBottom), "");
    EXPECT_EQ(edit.Get(F::ClothesTop), "@TOP2");
    edit.Set(F::ClothesBottom, "@PANTS");
    edit.Update();
    // Putting the dress on and off again ends with all three empty. The halves are not restored,
    // and all three stay marked because each of them changed since Update.
    edit.Set(F::ClothesDress, "@DRESS");
    edit.Set(F::ClothesDress, "");
    EXPECT_EQ(edit.Get(F::ClothesTop), "");
    EXPECT_EQ(edit.Get(F::ClothesBottom), "");
    EXPECT_EQ(DirtySet(edit), (std::set<F>{F::ClothesDress, F::ClothesTop, F::ClothesBottom}));

    // Setting this value also sets a fully transparent black colour, though no colour was given.
    edit.Set(F::EyeLens, "@LENS_1");
    EXPECT_EQ(edit.GetProperty(F::EyeLens)->color, "00000000");
}

TEST(DovinaMetadata, ALaterEntryOfAFlagWins) {
    auto m = DovinaMetadata::Parse(R"({"Properties":[{"name":"hair","value":"@A"},{"name":"Hair","value":"@B"},
        {"name":"Wings","value":"@W"},{"name":"","value":"@X"}]})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Get(F::Hair), "@B");
    // Looks through every slot, so a value from an unknown or empty name is caught even if it
    // landed under a flag nobody would think to ask for.
    for (const auto& property : m->Properties) {
        EXPECT_NE(property.value, "@W");
        EXPECT_NE(property.value, "@X");
    }
}

TEST(DovinaMetadata, OverrideOnlyMergesDeformationsAndKeepsMissingProperties) {
    DovinaMetadata m;
    m.Set(F::Hair, "@HAIR");
    std::vector<DovinaMetadata::DeformationItem> own{DovinaMetadata::DeformationItem("spine"), DovinaMetadata::DeformationItem("neck")};
    m.SetDeformations(&own);
    m.BlendShapes[3].value = 0.5f;

    DovinaMetadata other;
    // The source is cut down to one property and one weight. Apply therefore can't pair entries by
    // position: "faceshort" is entry 0 here but slot 1 in the target.
    other.Properties = {DovinaMetadata::Property("Lips", "@LIP_9", "FFFFFF")};
    DovinaMetadata::DeformationItem clear("clear");
    DovinaMetadata::DeformationItem arm("arm");
    arm.scaleX = 2.0f;
    other.Deformations = std::vector<DovinaMetadata::DeformationItem>{clear, arm};
    other.BlendShapes = {DovinaMetadata::BlendShapeItem("faceshort", 0.25f)};
    m.Apply(&other, true);

    EXPECT_EQ(m.Get(F::Hair), "@HAIR");
    EXPECT_EQ(m.Get(F::Lips), "@LIP_9");
    ASSERT_TRUE(m.Deformations);
    ASSERT_EQ(m.Deformations->size(), 2u);
    // An item named "clear" drops the target's own spine and neck before the rest is added, and it
    // stays in the list as an ordinary entry.
    EXPECT_EQ((*m.Deformations)[0].name, "clear");
    EXPECT_EQ((*m.Deformations)[1].name, "arm");
    EXPECT_EQ((*m.Deformations)[1].scaleX, 2.0f);
    EXPECT_TRUE(m.DeformationIsDirty);
    EXPECT_EQ(m.BlendShapes[1].value, 0.25f);
    EXPECT_EQ(m.BlendShapes[3].value, 0.5f) << "a weight not given is kept";

    // Without the override switch the same source is taken as complete: the weight it doesn't
    // mention falls to 0 and the missing Hair is emptied.
    m.Apply(&other, false);
    EXPECT_EQ(m.BlendShapes[3].value, 0.0f);
    EXPECT_EQ(m.Get(F::Hair), "");
}

TEST(DovinaMetadata, RootDeformationFoldsIntoTheHips) {
    DovinaMetadata m;
    DovinaMetadata::DeformationItem root("@");
    root.positionY = 0.3f;
    root.scaleX = root.scaleY = root.scaleZ = 2.0f;
    DovinaMetadata::DeformationItem hips("hips");
    hips.positionX = 1.0f;
    hips.scaleY = 0.5f;
    std::vector<DovinaMetadata::DeformationItem> items{root, hips};
    EXPECT_EQ(m.ApplyIgnoreRootTransform(&items)->at(0).scaleX, 2.0f) << "unchanged until asked for";
    // Until this call ApplyIgnoreRootTransform hands the list back untouched; afterwards it
    // changes the caller's items in place.
    m.IgnoreDeformationsRootTransform();
    m.ApplyIgnoreRootTransform(&items);
    // Comparing with null asks whether the item is at its defaults, so the root has been reset
    // after giving up its scale.
    EXPECT_TRUE(items[0].Equals(nullptr));
    // The root scale of 2 is multiplied into the hips axis by axis: 2 x 1 = 2 for x and z, and 2 x
    // 0.5 = 1 for y. Offsets are dropped, so the hips also lose their own positionX of 1.
    EXPECT_EQ(items[1].scaleX, 2.0f);
    EXPECT_EQ(items[1].scaleY, 1.0f);
    EXPECT_EQ(items[1].scaleZ, 2.0f);
    EXPECT_EQ(items[1].positionX, 0.0f);

    // With no hips in the list, the root item itself becomes the hips item and loses its offset.
    std::vector<DovinaMetadata::DeformationItem> rootOnly{root};
    m.ApplyIgnoreRootTransform(&rootOnly);
    EXPECT_EQ(rootOnly[0].name, "hips");
    EXPECT_EQ(rootOnly[0].positionY, 0.0f);
}

TEST(DovinaMetadata, BlendShapeSnapshotFollowsUpdateAndApply) {
    DovinaMetadata m;
    // Nothing has been recorded by Update yet, so a new metadata counts as dirty even with no
    // weight changed.
    EXPECT_TRUE(m.BlendShapeIsDirty());
    m.Update();
    EXPECT_FALSE(m.BlendShapeIsDirty());
    EXPECT_FALSE(m.hasDirty());
    m.BlendShapes[5].value = 0.5f;
    EXPECT_TRUE(m.BlendShapeIsDirty());
    m.Update();
    DovinaMetadata same;
    same.BlendShapes[5].value = 0.5f;
    // The weights are equal on both sides, yet they count as dirty afterwards. After Apply the
    // flag does not mean that a weight differs; only Update settles it.
    m.Apply(&same);
    EXPECT_TRUE(m.BlendShapeIsDirty());
    m.SetBlendShapeIsDirty(true);
    EXPECT_TRUE(m.BlendShapeIsDirty());
}

TEST(DovinaMetadata, ColoursAndNumbersInPropertyTexts) {
    DovinaMetadata m;
    // Six digits give an alpha of 1, and lower-case digits are read as well.
    EXPECT_EQ(m.GetColor(F::Eye), engine::Color(0x4f / 255.0f, 0x3a / 255.0f, 0x2f / 255.0f, 1.0f));
    m.SetColor(F::Hair, "");
    EXPECT_EQ(m.GetColor(F::Hair), engine::Color::White());
    // In the short form each digit is doubled, so "F0A" reads as FF, 00, AA, and AA is 170.
    m.SetColor(F::Hair, "F0A");
    EXPECT_EQ(m.GetColor(F::Hair), engine::Color(1.0f, 0.0f, 170 / 255.0f, 1.0f));
    // One bad digit turns the whole colour white; the valid digits before it are not used.
    m.SetColor(F::Hair, "12345G");
    EXPECT_EQ(m.GetColor(F::Hair), engine::Color::White());
    // Channels are clamped to 0..1, scaled by 255 and rounded: 1.5 becomes FF, 0.5 gives 127.5 and
    // becomes 80, -1 becomes 00, and 0.2 gives 51, which is 33.
    m.SetColor(F::Hair, engine::Color(1.5f, 0.5f, -1.0f, 0.2f));
    EXPECT_EQ(m.GetProperty(F::Hair)->color, "FF800033");
    // None has a slot in Properties but ignores this edit.
    m.SetColor(F::None, "000000");
    EXPECT_EQ(m.GetProperty(F::None)->color, "FFFFFF");

    m.SetFloat(F::SkinDetail, 1.5f);
    EXPECT_EQ(m.Get(F::SkinDetail), "1.50000");
    EXPECT_EQ(m.GetFloat(F::SkinDetail, 0.0f), 1.5f);
    m.SetInt(F::SkinDetail, 12);
    EXPECT_EQ(m.GetInt(F::SkinDetail, 0), 12);
    // The whole text must be a number. A valid start such as "12" is not enough, and the caller's
    // fallback comes back instead.
    m.Set(F::SkinDetail, "12abc");
    EXPECT_EQ(m.GetInt(F::SkinDetail, -1), -1);
    EXPECT_EQ(m.GetFloat(F::SkinDetail, 2.0f), 2.0f);
}

TEST(DovinaMetadata, ColourAndTransformEditsKeepThePreparedAsset) {
    DovinaMetadata m;
    auto result = std::make_shared<DovinaRequestResult>();
    result->asset = std::vector<std::uint8_t>{1, 2};
    m.SetAsset(F::AccessoryBag, result);
    // Clears the marks so that the dirty check below can come only from the colour and the offset.
    m.Update();
    m.SetColor(F::AccessoryBag, "000000");
    m.SetTranslate(F::AccessoryBag, {0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(m.IsDirty(F::AccessoryBag));
    EXPECT_EQ(m.GetAssetResult(F::AccessoryBag), result);
    EXPECT_EQ(m.GetAssetState(F::AccessoryBag), State::Ready);
    EXPECT_EQ(m.GetAsset(F::AccessoryBag), nullptr) << "bytes are no engine object";
    m.SetTranslate(F::AccessoryBag, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(m.GetProperty(F::AccessoryBag)->transform.has_value()) << "a transform back at the default is dropped";

    // Marking with SetDirtyPropertyFlags keeps the prepared asset, while SetDirtyFlags throws it
    // away and puts the state back to NotYet. Choosing the wrong one either keeps a stale asset or
    // forces it to be prepared again.
    m.SetDirtyPropertyFlags({F::AccessoryBag});
    EXPECT_EQ(m.GetAssetResult(F::AccessoryBag), result);
    m.SetDirtyFlags({F::AccessoryBag});
    EXPECT_EQ(m.GetAssetResult(F::AccessoryBag), nullptr);
    EXPECT_EQ(m.GetAssetState(F::AccessoryBag), State::NotYet);

    auto unknown = std::make_shared<DovinaRequestResult>();
    unknown->asset = DovinaMetadata::UnknownAsset();
    m.SetAsset(F::Hair, unknown);
    m.SetAllDirty();
    EXPECT_EQ(m.GetAssetResult(F::Hair), nullptr);
    // SetAllDirty dropped the result, so it has to be set again before it can be looked at. The
    // unknown asset is a non-null object that is not live, so a null check alone does not tell it
    // from a usable one.
    m.SetAsset(F::Hair, unknown);
    ASSERT_NE(m.GetAsset(F::Hair), nullptr);
    EXPECT_FALSE(m.GetAsset(F::Hair)->IsLive());
}

// GetDirtyFlags is no snapshot. Update in the loop body clears the marks ahead of the walk, so
// only the first flag is seen; code that clears marks while walking must copy the flags first.
TEST(DovinaMetadata, DirtyFlagsAreReadAsTheWalkReachesThem) {
    DovinaMetadata m;
    std::vector<F> seen;
    for (F flag : m.GetDirtyFlags()) {
        seen.push_back(flag);
        m.Update();
    }
    EXPECT_EQ(seen, std::vector<F>{F::Skin});
}

TEST(DovinaMetadata, DocumentsRoundTripByteForByte) {
    std::vector<std::unique_ptr<DovinaMetadata>> documents;
    documents.push_back(std::make_unique<DovinaMetadata>());
    documents.push_back(FullMetadata());
    documents.push_back(DovinaMetadata::CreateDefault());
    auto noDeformations = FullMetadata();
    noDeformations->SetDeformations(nullptr);
    noDeformations->Update(); // a document's dirty flag reaches a metadata only with deformations
    documents.push_back(std::move(noDeformations));
    for (const auto& document : documents) {
        const std::string text = document->ToJSON();
        std::string error;
        auto parsed = DovinaMetadata::Parse(text, &error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_FALSE(parsed->characterId) << "Parse leaves the platform id out";
        // The platform id is in the written text but Parse does not take it over, so it is removed
        // from a clone before the texts are compared.
        auto withoutId = document->Clone();
        withoutId->characterId.reset();
        EXPECT_EQ(parsed->ToJSON(), withoutId->ToJSON());
        // Applying to a new metadata must reproduce the text too, which shows that construction
        // defaults do not leak into the result.
        DovinaMetadata applied;
        applied.Apply(parsed.get());
        EXPECT_EQ(applied.ToJSON(), withoutId->ToJSON());
        EXPECT_EQ(document->Clone()->ToJSON(), text);
    }
}

TEST(DovinaMetadata, TheWrittenDocumentMatchesItsGoldenFile) {
    const std::string golden = ReadFixture("metadata_full.json");
    // Guards against a missing fixture, which reads as an empty text.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(FullMetadata()->ToJSON(), golden);
    EXPECT_EQ(FullMetadata()->Clone()->ToJSON(), golden);
    auto parsed = DovinaMetadata::Parse(golden);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->characterId);
    parsed->characterId = "c-1234";
    EXPECT_EQ(parsed->ToJSON(), golden);
    // SetFloat stored five decimals, so 0.333333 was already shortened before it was written.
    EXPECT_EQ(parsed->Get(F::SkinDetail), "0.33333");
    // The channels 1, 0.25, 0.5 and 0.75 become 255, 64, 128 and 191, which is FF4080BF.
    EXPECT_EQ(parsed->GetProperty(F::Lips)->color, "FF4080BF");
    EXPECT_EQ(parsed->GetTranslate(F::AccessoryHeadwear).y, -2.5f);
    EXPECT_TRUE(parsed->GetEnableTransform(F::AccessoryHeadwear));
    EXPECT_EQ(parsed->GetScale(F::AccessoryBag).x, 0.5f);
    EXPECT_EQ(parsed->BlendShapes[131].value, 0.123456789f);
}

TEST(DovinaMetadata, ReadsDocumentsWrittenByThePlatform) {
    // Number forms and members the writer here does not produce.
    auto m = DovinaMetadata::Parse(R"({"Name":"A","IsMale":false,"timestamp":5,"Properties":[
        {"name":"EyeShadow","value":"@ES_1","color":"B73746FF","transform":{"enabled":true,"translate":{"x":1,"y":2,"z":3}}},
        {"name":"Eye","value":"@EYE_2"}],
        "BlendShapes":[{"name":"noselong","value":1},{"name":"jawopen","value":0.5},{"name":"bogus","value":0.5}],
        "Deformations":[{"name":"spine","scaleY":1.2}],"extra":{"ignored":[1,2,3]}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Name, "A");
    EXPECT_FALSE(m->IsMale);
    EXPECT_EQ(m->timestamp, 5);
    EXPECT_EQ(m->GetTranslate(F::EyeShadow).z, 3.0f);
    // The transform gives no scale, and the missing member reads as 1, not 0.
    EXPECT_EQ(m->GetScale(F::EyeShadow).x, 1.0f);
    EXPECT_EQ(m->Get(F::Eye), "@EYE_2");
    // The entry has no colour, so it becomes white and does not keep the constructed "4f3a2f".
    EXPECT_EQ(m->GetProperty(F::Eye)->color, "FFFFFF");
    // The map goes from a shape's value to its slot in BlendShapes. The jawopen entry is an
    // expression, outside the 132 deformations, and "bogus" is no shape at all; neither makes the
    // document fail.
    const int nose = DovinaMetadata::DeformationsIndexMap()[static_cast<std::size_t>(DovinaBlendShapes::NoseLong)];
    EXPECT_EQ(m->BlendShapes[static_cast<std::size_t>(nose)].value, 1.0f);
    ASSERT_TRUE(m->Deformations);
    EXPECT_EQ(m->Deformations->at(0).scaleY, 1.2f);
    EXPECT_EQ(m->Deformations->at(0).scaleX, 1.0f);
    EXPECT_TRUE(m->DeformationIsDirty);
}

TEST(DovinaMetadata, MalformedDocumentsAreRefusedWithAReason) {
    const std::string hugeText(10 * 1024 * 1024, 'a');
    const std::string longValue(DovinaMetadata::kMaxTextLength + 1, 'b');
    std::string deep = R"({"Name":"x","extra":)";
    // The nesting sits in a member that is otherwise ignored, so the depth limit has to hold for
    // the whole text and not just for the known fields.
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}";
    std::string manyItems = R"({"Properties":[)";
    // The loop includes kMaxItems itself, which makes one item more than allowed.
    for (std::size_t i = 0; i <= DovinaMetadata::kMaxItems; ++i) manyItems += std::string(i ? "," : "") + R"({"name":"Hair"})";
    manyItems += "]}";
    // Besides wrong types, the list holds numbers that are valid JSON but don't fit: 1e300
    // overflows a float, 1.5 is no whole timestamp, and 18446744073709551615 is 2^64 - 1, above
    // the largest signed 64-bit number.
    const std::string cases[] = {
        "not json",
        "[]",
        "42",
        R"({"IsMale":"yes"})",
        R"({"Name":5})",
        R"({"Properties":{}})",
        R"({"Properties":[1]})",
        R"({"Properties":[{"name":7}]})",
        R"({"Properties":[{"name":"Hair","transform":"x"}]})",
        R"({"Properties":[{"name":"Hair","transform":{"translate":[1,2,3]}}]})",
        R"({"Properties":[{"name":"Hair","transform":{"enabled":1}}]})",
        R"({"BlendShapes":[{"name":"jawopen","value":"a"}]})",
        R"({"Deformations":"x"})",
        R"({"Deformations":[{"name":"a","scaleX":true}]})",
        R"({"timestamp":1.5})",
        R"({"BlendShapes":[{"name":"jawopen","value":1e300}]})",
        R"({"timestamp":"1"})",
        R"({"timestamp":18446744073709551615})",
        R"({"Name":"x")",
        "{\"Name\":\"" + hugeText + "\"}",
        R"({"Properties":[{"name":"Hair","value":")" + longValue + R"("}]})",
        deep,
        manyItems,
    };
    DovinaMetadata kept;
    kept.Set(F::Hair, "@KEPT");
    const std::string before = kept.ToJSON();
    for (const auto& text : cases) {
        std::string error;
        auto parsed = DovinaMetadata::Parse(text, &error);
        EXPECT_EQ(parsed, nullptr) << text.substr(0, 80);
        EXPECT_FALSE(error.empty()) << text.substr(0, 80);
        // A refused document is a null pointer, and applying null must leave the metadata as it
        // was, so callers may pass the result straight on.
        kept.Apply(parsed.get());
        EXPECT_EQ(kept.ToJSON(), before);
    }
}

TEST(DovinaMetadata, CloneIsDeep) {
    auto original = FullMetadata();
    original->Update();
    auto copy = original->Clone();
    const std::string before = original->ToJSON();
    EXPECT_EQ(copy->ToJSON(), before);
    // The source was just updated and has no marks, but the clone is a newly constructed metadata
    // that was filled in, so it carries the construction marks.
    EXPECT_EQ(DirtySet(*copy), kConstructionDirty) << "the copy carries only mapped fields";
    // Touches a transform, a deformation, a weight and a value, since sharing any one of them
    // would alter the original's text.
    copy->SetTranslate(F::AccessoryHeadwear, {9.0f, 9.0f, 9.0f});
    copy->Deformations->at(0).scaleX = 7.0f;
    copy->BlendShapes[0].value = 0.9f;
    copy->Set(F::Hair, "@OTHER");
    EXPECT_EQ(original->ToJSON(), before);

    original->SaveLastMetadata();
    original->Set(F::Hair, "@CHANGED");
    EXPECT_TRUE(original->RestoreLastMetadata());
    EXPECT_TRUE(original->DeformationIsDirty) << "restoring applies the saved deformations again";
    // The written text includes this flag, so it has to go back to the cleared state it had when
    // the earlier text was taken.
    original->DeformationIsDirty = false;
    EXPECT_EQ(original->ToJSON(), before);
    DovinaMetadata fresh;
    EXPECT_FALSE(fresh.RestoreLastMetadata());
}

TEST(DovinaMetadata, DeformationItemsParseCompareAndBindToBones) {
    // The number 3 is no object and is skipped, while the object without a name is kept with an
    // empty one.
    auto items = DovinaMetadata::DeformationItem::Parse(R"([{"name":"@","positionY":1,"scaleX":2},3,{"rotationZ":90}])");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].IsRoot());
    EXPECT_EQ(items[0].scaleX, 2.0f);
    EXPECT_EQ(items[0].scaleY, 1.0f);
    EXPECT_EQ(items[1].name, "");
    EXPECT_TRUE(DovinaMetadata::DeformationItem::Parse("{}").empty());
    EXPECT_TRUE(DovinaMetadata::DeformationItem::Parse("").empty());

    DovinaMetadata::DeformationItem a("x"), b("x");
    // NaN differs from itself under ==, so a plain comparison would report these two equal items
    // as changed each time.
    a.positionX = b.positionX = std::nanf("");
    EXPECT_TRUE(a.Equals(&b));
    b.scaleZ = 2.0f;
    EXPECT_FALSE(a.Equals(&b));
    EXPECT_TRUE(DovinaMetadata::DeformationItem("y").Equals(nullptr));

    engine::Scene scene;
    engine::Object* root = scene.CreateObject("root");
    engine::Object* spine = scene.CreateObject("spine", &root->GetTransform());
    DovinaMetadata::DeformationItem::BoneTable bones{{"spine", &spine->GetTransform()}};
    // The root item binds to the transform passed in; the table has no entry for it. Its scale is
    // used but its positionY of 1 is not.
    items[0].Initialize(&root->GetTransform(), bones);
    ASSERT_TRUE(items[0].expression);
    EXPECT_EQ(items[0].bone.Get(), &root->GetTransform());
    EXPECT_EQ(items[0].expression->position.y, 0.0f) << "the root keeps no offset";
    EXPECT_EQ(items[0].expression->scale.x, 2.0f);
    DovinaMetadata::DeformationItem bent("spine");
    bent.positionZ = 0.5f;
    bent.rotationZ = 90.0f;
    bent.Initialize(&root->GetTransform(), bones);
    ASSERT_TRUE(bent.expression);
    EXPECT_EQ(bent.expression->position.z, 0.5f);
    EXPECT_NEAR(engine::Quaternion::Angle(bent.expression->rotation, engine::Quaternion::Euler(0, 0, 90)), 0.0f, 1e-3f);
    DovinaMetadata::DeformationItem missing("tail");
    missing.Initialize(&root->GetTransform(), bones);
    // An item whose bone is absent still counts as initialized, so code using it has to test
    // expression as well.
    EXPECT_TRUE(missing.isInitialized);
    EXPECT_FALSE(missing.expression);
}

TEST(DovinaMetadata, BlendShapeItemsFromPercentKeys) {
    // Only the first entry remains: the second has zero weight, the third lacks the prefix, and
    // the last has text for a value. The prefix matches in either case, and 50 percent becomes
    // 0.5.
    auto items = DovinaMetadata::BlendShapeItem::ParseItems(R"({"Dovina.JawOpen":50,"dovina.faceLong":0,"other":10,"dovina.x":"5"})");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "jawopen");
    EXPECT_FLOAT_EQ(items[0].value, 0.5f);
    EXPECT_EQ(items[0].Type(), DovinaBlendShapes::JawOpen);
    EXPECT_TRUE(DovinaMetadata::BlendShapeItem::ParseItems("[]").empty());
}

// Template objects whose names list the properties wearing them empties.
class DovinaMetadataExclusions : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory is shared by all requests and captures this fixture, so TearDown has to
        // remove it before the fixture goes away.
        DovinaAssetRequest::SetPreloadFactory([this](engine::Object& object) -> std::shared_ptr<IDovinaPreloadAsset> {
            struct Info : IDovinaPreloadAsset {
                std::vector<F> flags;
                // Hands out a pointer into the object itself, valid only while the info object
                // lives.
                const std::vector<F>* ExcludeProperties() const override { return &flags; }
            };
            auto info = std::make_shared<Info>();
            if (auto it = excludes.find(object.Name()); it != excludes.end()) info->flags = it->second;
            return info;
        });
    }
    void TearDown() override { DovinaAssetRequest::SetPreloadFactory(nullptr); }

    std::shared_ptr<DovinaRequestResult> Template(const std::string& name, std::vector<F> excluded) {
        excludes[name] = std::move(excluded);
        engine::Object* object = scene.CreateObject(name);
        // The child is needed: an object without children is taken to exclude nothing, whatever
        // the factory reports for it.
        scene.CreateObject("mesh", &object->GetTransform());
        auto result = std::make_shared<DovinaRequestResult>();
        result->asset = DovinaEngineAsset{object, nullptr, false};
        return result;
    }

    engine::Scene scene;
    std::map<std::string, std::vector<F>> excludes;
};

TEST_F(DovinaMetadataExclusions, ExcludedPropertiesComeFromTheTemplate) {
    auto hat = Template("hat", {F::Hair, F::HairExtensions});
    EXPECT_EQ(DovinaMetadata::GetExcludeProperties(&hat->LiveObject()->GetTransform()), (std::vector<F>{F::Hair, F::HairExtensions}));
    EXPECT_TRUE(DovinaMetadata::GetExcludeProperties(nullptr).empty());
    engine::Object* bare = scene.CreateObject("bare");
    excludes["bare"] = {F::Hair};
    EXPECT_TRUE(DovinaMetadata::GetExcludeProperties(&bare->GetTransform()).empty()) << "an object without children names none";
}

TEST_F(DovinaMetadataExclusions, ANewlyWornItemRemovesWhatItExcludes) {
    DovinaMetadata m;
    m.Set(F::AccessoryNecklace, "@NECK");
    m.Set(F::ClothesTop, "@TOP");
    // Both properties are marked, but only the top has a prepared template, and that template
    // names the necklace.
    m.SetAsset(F::ClothesTop, Template("top", {F::AccessoryNecklace}));
    m.UpdateExcludeProperties();
    EXPECT_EQ(m.Get(F::AccessoryNecklace), "");
    EXPECT_EQ(m.Get(F::ClothesTop), "@TOP");
}

TEST_F(DovinaMetadataExclusions, ANewlyWornItemRemovesTheItemsThatExcludeIt) {
    DovinaMetadata m;
    m.Set(F::ClothesTop, "@TOP");
    m.SetAsset(F::ClothesTop, Template("top", {F::AccessoryNecklace}));
    // Update makes the top an item already worn. The exclusion is the same as in the test above,
    // but now the necklace is the new item, so the top gives way.
    m.Update();
    m.Set(F::AccessoryNecklace, "@NECK");
    m.SetAsset(F::AccessoryNecklace, Template("necklace", {}));
    m.UpdateExcludeProperties();
    EXPECT_EQ(m.Get(F::ClothesTop), "");
    EXPECT_EQ(m.Get(F::AccessoryNecklace), "@NECK");
}

TEST_F(DovinaMetadataExclusions, AnUnchangedExcludingItemIsMarkedAgainOnApply) {
    DovinaMetadata m;
    m.Set(F::ClothesTop, "@TOP");
    m.Set(F::Hair, "@HAIR");
    m.SetAsset(F::ClothesTop, Template("top", {F::AccessoryNecklace}));
    m.SetAsset(F::Hair, Template("hair", {}));
    // Cloned before Update, so the values applied later are identical and any new mark comes from
    // the exclusion rule alone. The hair template excludes nothing and stays unmarked.
    auto same = m.Clone();
    m.Update();
    m.Apply(same.get());
    EXPECT_TRUE(m.IsDirty(F::ClothesTop));
    EXPECT_FALSE(m.IsDirty(F::Hair));
    EXPECT_FALSE(m.IsDirty(F::Lips));
}

} // namespace
} // namespace qv
