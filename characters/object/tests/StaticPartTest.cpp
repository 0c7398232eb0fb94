/*
 * Checks how a character's static parts are typed and placed. The first test is a plain table over
 * ElementTypeOf. The second builds a CharacterObject from the shipped catalogue, puts a hat into
 * its template and follows the resulting component up to the bone it hangs from.
 */
#include "characters/object/tests/ShippedCharacterFixture.h"

#include "characters/object/CreatorStaticComponent.h"

namespace qv {
namespace {

using test::ShippedCharacterFixture;

TEST(CreatorStaticComponentTypes, ObjectNamesMatterForEyesAndGumsOnly) {
    struct Case {
        CharacterParts part;
        const char* name;
        QCDdataType type;
    };
    // Matching ignores case, and a name holding both eyes counts as the right one. An accessory is
    // Accr even when its name mentions an eye, and hair gets no type from an eye's name.
    const Case cases[] = {
        {CharacterParts::Eyes, "Char_RightEye_Geo", QCDdataType::REye},
        {CharacterParts::Eyes, "LEFTEYE", QCDdataType::LEye},
        {CharacterParts::Eyes, "LeftEye_RightEye", QCDdataType::REye},
        {CharacterParts::Eyes, "Iris", QCDdataType::None},
        {CharacterParts::Gums, "LowerTeeth", QCDdataType::LTth},
        {CharacterParts::Gums, "upperteeth_tongue", QCDdataType::UTth},
        {CharacterParts::Gums, "Tongue", QCDdataType::Tnge},
        {CharacterParts::Gums, "Gum", QCDdataType::None},
        {CharacterParts::Accessories, "LeftEye_Glasses", QCDdataType::Accr},
        {CharacterParts::Hair, "RightEye", QCDdataType::None},
    };
    for (const Case& c : cases) EXPECT_EQ(CreatorStaticComponent::ElementTypeOf(c.part, c.name), c.type) << c.name;
}

TEST_F(ShippedCharacterFixture, AnAccessoryHangsFromItsBone) {
    ExtendedJObject t = Template("female");
    // The template is a local copy, and the hat must be in it before UpdateCharacterTemplate,
    // which builds the parts looked up below.
    t.Data()["definition"]["accessories"] = {{"id", "static.neutral.accessories.hat"}, {"variation", ""}};
    CharacterObject c(*catalogue, "skeleton.female.avatar.default", UpdateCharacterMode::CreatorMode);
    c.UpdateCharacterTemplate(t);
    auto* hat = c.GetItemCommand<CreatorStaticComponent>(CharacterParts::Accessories);
    ASSERT_TRUE(hat);
    const auto infos = c.GetComponentInfo(CharacterParts::Accessories);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].GetSerializedType(), QCDdataType::Accr);
    engine::Object* frame = infos[0].GetParentGO();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Name(), "Frame");
    engine::Transform* head = c.Bones()["Mid_Head_Jnt_00"].Get();
    EXPECT_EQ(frame->GetTransform().Parent(), head);
    // Compared with a tolerance, as world positions pass through float arithmetic along the bone
    // chain.
    EXPECT_LT((frame->GetTransform().Position() - head->Position()).Magnitude(), 1e-5f);
    // The offset undoes the bone's own rotation: the object keeps the world's orientation.
    EXPECT_LT(engine::Quaternion::Angle(frame->GetTransform().Rotation(), engine::Quaternion::Identity()), 1e-2f);
}

} // namespace
} // namespace qv
