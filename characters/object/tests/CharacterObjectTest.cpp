/*
 * Runs whole characters through the fixture's catalogue and compares the result with the skeleton,
 * the item textures and the pools. Most tests build one with Make, edit a copy of its saved
 * definition and apply it again through UpdateCharacterTemplate. Build counts then show which
 * parts were rebuilt, and gradient bands show which colours reached the material. Textures a test
 * takes from a variation are released by the test, since the pool counts would otherwise include
 * them.
 */
#include "characters/object/tests/ShippedCharacterFixture.h"

#include "characters/items/CharacterItemMeta.h"
#include "characters/items/ItemVariation.h"
#include "characters/mesh/AttachMeshObject.h"
#include "characters/object/CreatorMeshComponent.h"
#include "characters/object/CreatorStaticComponent.h"
#include "characters/object/CreatorTextureComponent.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace qv {
namespace {

using test::ShippedCharacterFixture;

// The male template fills all of these; the female one has no facial hair, which the first test
// checks separately.
constexpr CharacterParts kMeshParts[] = {CharacterParts::Head, CharacterParts::Hair, CharacterParts::Top,
                                         CharacterParts::Bottom, CharacterParts::Shoes, CharacterParts::Facialhair};

// Counts a transform as below itself, and a null transform as below nothing.
bool IsBelow(engine::Transform* t, engine::Transform* ancestor) {
    for (; t; t = t->Parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

// The largest difference of any single element, so one tolerance covers the whole matrix.
float MaxDifference(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
    float d = 0.0f;
    for (int i = 0; i < 16; ++i) d = std::max(d, std::abs(a.m[static_cast<std::size_t>(i)] - b.m[static_cast<std::size_t>(i)]));
    return d;
}

// Rows [from, from + 30) of a 256-wide texture against rows [0, 30) of another, pixel by pixel.
void ExpectBand(const engine::Texture2D* gradient, int from, const engine::Texture2D* source, const std::string& what) {
    // A failed ASSERT leaves this helper only; the calling test goes on, so its releases further
    // down still run.
    ASSERT_TRUE(gradient && source) << what;
    const std::vector<engine::Color32> got = gradient->GetPixels32();
    const std::vector<engine::Color32> want = source->GetPixels32();
    const int w = gradient->Width();
    ASSERT_EQ(w, 256) << what;
    // Wrong pixels are counted and reported once, because an EXPECT per pixel could print 7680
    // failures for one band (256 by 30).
    int wrong = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows lie one after another: with from 59, y 2 and x 5 the index is 61 * 256 + 5 =
            // 15621. The source is indexed by its own width and must be at least 256 wide and 30
            // rows high.
            const engine::Color32 a = got[static_cast<std::size_t>((from + y) * w + x)];
            const engine::Color32 b = want[static_cast<std::size_t>(y * source->Width() + x)];
            wrong += (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << what << ": rows " << from << "-" << from + 29;
}

// Passes null on for a missing material or gradient, which ExpectBand then reports as a failure.
engine::Texture2D* Gradient(engine::Material* material) {
    return material ? dynamic_cast<engine::Texture2D*>(material->GetTexture("_ItemGradient")) : nullptr;
}

TEST_F(ShippedCharacterFixture, AShippedTemplateShowsItsPartsOnTheSkeletonWithTheSkeletonsBindPoses) {
    for (const std::string gender : {"male", "female"}) {
        SCOPED_TRACE(gender);
        auto c = Make(gender);
        ASSERT_TRUE(c->IsAvatarReady());
        EXPECT_FALSE(c->IsBeingUpdated());
        engine::Object* avatar = c->AvatarObject();
        ASSERT_TRUE(avatar);
        engine::Transform* root = c->Bones()[CharacterObject::RootBone].Get();
        ASSERT_TRUE(root);
        for (CharacterParts part : kMeshParts) {
            // The female character must have no component at all here, not merely an invalid one.
            if (part == CharacterParts::Facialhair && gender == "female") {
                EXPECT_EQ(c->GetComponent(part), nullptr);
                continue;
            }
            SCOPED_TRACE(std::string(CharacterPartName(part)));
            auto* mesh = c->GetItemCommand<CreatorMeshComponent>(part);
            ASSERT_TRUE(mesh);
            EXPECT_TRUE(mesh->IsUpdated);
            engine::SkinnedMeshRenderer* renderer = mesh->SkinnedMesh();
            ASSERT_TRUE(renderer);
            EXPECT_TRUE(renderer->Enabled()) << "shown once the application completed";
            EXPECT_TRUE(IsBelow(&renderer->GetTransform(), &avatar->GetTransform()));
            const auto* meta = mesh->CharacterItem()->GetComponent<CharacterItemMeta>();
            ASSERT_TRUE(meta);
            const std::vector<engine::Transform*> bones = renderer->Bones();
            // These sizes are asserted, not just expected, because the loop below uses one index
            // for the bones, their names and the bind poses.
            ASSERT_EQ(bones.size(), meta->BoundBones.size());
            ASSERT_EQ(renderer->SharedMesh()->Bindposes().size(), bones.size());
            ASSERT_EQ(renderer->SharedMesh()->BoneWeights().size(), static_cast<std::size_t>(renderer->SharedMesh()->VertexCount()));
            for (std::size_t i = 0; i < bones.size(); ++i) {
                const std::string& name = meta->BoundBones[i];
                ASSERT_TRUE(bones[i]) << name;
                EXPECT_EQ(bones[i]->Name(), name);
                EXPECT_TRUE(IsBelow(bones[i], &avatar->GetTransform())) << name;
                const engine::Matrix4x4 bind = renderer->SharedMesh()->Bindposes()[i];
                // Facial hair is held to the bone names, the place below the avatar and the rest
                // pose, but not to sharing the skeleton's own transforms or bind poses.
                if (part != CharacterParts::Facialhair) {
                    EXPECT_EQ(bones[i], c->Bones()[name].Get()) << name << " is the skeleton's own bone";
                    EXPECT_LT(MaxDifference(bind, c->GetSkeletonBindPoses().at(name)), 1e-5f) << name;
                }
                // At rest every bone times its bind pose gives the skeleton's own space.
                EXPECT_LT(MaxDifference(bones[i]->LocalToWorldMatrix() * bind, root->LocalToWorldMatrix()), 1e-4f) << name;
            }
        }
        // The eyes, eyebrows and lips are painted parts; the accessory a static one; no voice yet.
        for (CharacterParts part : {CharacterParts::Eyes, CharacterParts::Eyebrows, CharacterParts::Lips}) {
            EXPECT_TRUE(c->GetItemCommand<CreatorTextureComponent>(part)) << CharacterPartName(part);
        }
        EXPECT_TRUE(c->GetItemCommand<CreatorStaticComponent>(CharacterParts::Accessories));
        EXPECT_EQ(c->GetComponent(CharacterParts::Voice), nullptr);
        const auto heads = c->GetComponentInfo(CharacterParts::Head);
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(heads[0].GetSerializedType(), QCDdataType::Head);
        EXPECT_EQ(c->GetComponentInfo(CharacterParts::Avatar).at(0).GetSerializedType(), QCDdataType::Avtr);
        // A part that was never loaded still answers with one entry of type None; at(0) would
        // throw on an empty list.
        EXPECT_EQ(c->GetComponentInfo(CharacterParts::Makeup).at(0).GetSerializedType(), QCDdataType::None) << "never loaded";
    }
}

TEST_F(ShippedCharacterFixture, GradientBandsColourTheRowsOfEachPart) {
    auto c = Make("male");
    const engine::Texture2D* skin = c->GetSkinVariation();
    ASSERT_TRUE(skin);
    // Returns the variation along with its texture so that it stays alive and can be released at
    // the end of the test.
    auto variationTexture = [&](const std::string& itemId, const std::string& variation) {
        std::shared_ptr<ItemVariation> v = catalogue->GetContentData(itemId)->GetVariation(variation);
        return std::pair{v, v ? v->GetTexture() : nullptr};
    };
    auto* head = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Head);
    ASSERT_TRUE(head);
    engine::Texture2D* headGradient = Gradient(head->Material());
    const auto [hair, hairTex] = variationTexture("model.male.hair.crop", "hair.gradient.brown");
    const auto [lips, lipsTex] = variationTexture("texture.neutral.lips.full", "lips.gradient.neutral");
    // The four bands cover rows 0 to 29, 59 to 88, 123 to 152 and 226 to 255, so none overwrites
    // another. The rows are written as numbers, so a change to kBrowRows or kLipRows fails here
    // instead of moving the test along with it.
    ExpectBand(headGradient, 0, skin, "head skin");
    ExpectBand(headGradient, 59, hairTex, "brows in the hair colour");
    ExpectBand(headGradient, 123, lipsTex, "lips");
    ExpectBand(headGradient, 226, skin, "head's own variation, the skin");
    EXPECT_EQ(head->Material()->GetFloat("_UsePattern"), 0.0f);

    auto* top = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top);
    const auto [navy, navyTex] = variationTexture("model.male.top.shirt", "colour.gradient.navy");
    ExpectBand(Gradient(top->Material()), 0, skin, "top skin");
    ExpectBand(Gradient(top->Material()), 226, navyTex, "top colour");
    auto* beard = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Facialhair);
    const auto [black, blackTex] = variationTexture("model.male.facialhair.beard", "hair.gradient.black");
    ExpectBand(Gradient(beard->Material()), 226, blackTex, "beard colour");
    // Gives back the four textures taken through variationTexture; the skin came from the
    // character and is not released here.
    for (ItemVariation* v : {hair.get(), lips.get(), navy.get(), black.get()}) v->ReleaseTexture();
}

TEST_F(ShippedCharacterFixture, WithoutHairTheBrowBandIsBlack) {
    ExtendedJObject bald = Template("female");
    // The id "none" leaves the part without a component, which sends the eyebrow action down its
    // black branch.
    bald.Data()["definition"]["hair"]["id"] = "none";
    CharacterObject c(*catalogue, "skeleton.female.avatar.default", UpdateCharacterMode::CreatorMode);
    c.UpdateCharacterTemplate(bald);
    ASSERT_EQ(c.GetComponent(CharacterParts::Hair), nullptr);
    auto* head = c.GetItemCommand<CreatorMeshComponent>(CharacterParts::Head);
    ASSERT_TRUE(head);
    const engine::Texture2D* gradient = Gradient(head->Material());
    ASSERT_TRUE(gradient);
    int notBlack = 0;
    // Rows 59 to 88 are the brow band, 30 rows from kBrowRows. Alpha is not looked at.
    for (int y = 59; y < 89; ++y) {
        for (int x = 0; x < 256; ++x) {
            const engine::Color p = gradient->GetPixel(x, y);
            notBlack += (p.r != 0.0f || p.g != 0.0f || p.b != 0.0f) ? 1 : 0;
        }
    }
    EXPECT_EQ(notBlack, 0);
}

TEST_F(ShippedCharacterFixture, ATemplateDiffRebuildsOnlyWhatChanged) {
    auto c = Make("male");
    std::vector<std::string> completions;
    // Registered after Make, so the first build does not count as a completion.
    c->RegisterUpdateHandler([&](const ExtendedJObject& t) { completions.push_back(t.Data().dump()); });
    const auto before = c->BuildCounts();
    for (const auto& [part, n] : before) EXPECT_EQ(n, 1) << CharacterPartName(part);

    // The pointer is kept to show later that the same component survived, which equal counts alone
    // would not say.
    auto* top = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top);
    ExtendedJObject edited = *c->SavedDefinition();
    edited.Data()["definition"]["hair"]["variation"] = "hair.gradient.blonde";
    c->UpdateCharacterTemplate(edited);
    auto after = c->BuildCounts();
    // One build from Make and one from this edit.
    EXPECT_EQ(after[CharacterParts::Hair], 2);
    for (const auto& [part, n] : after) {
        if (part != CharacterParts::Hair) {
            // at() throws for a part that had no count before, so a part built for the first time
            // by this edit fails the test as well.
            EXPECT_EQ(n, before.at(part)) << CharacterPartName(part) << " was rebuilt";
        }
    }
    EXPECT_EQ(c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top), top) << "the top kept its component";
    EXPECT_EQ(completions.size(), 1u);
    // The eyebrows were applied again and follow the new hair colour.
    {
        auto* head = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Head);
        std::shared_ptr<ItemVariation> blonde = catalogue->GetContentData("model.male.hair.crop")->GetVariation("hair.gradient.blonde");
        ExpectBand(Gradient(head->Material()), 59, blonde->GetTexture(), "brows follow the hair");
        // The texture was taken just for the comparison and goes back at once.
        blonde->ReleaseTexture();
    }

    // Only the backdrop, by more than 0.01 in all: one completion, nothing rebuilt; by less: nothing.
    completions.clear();
    ExtendedJObject backdrop = *c->SavedDefinition();
    backdrop.Data()["backgroundColor"] = {{"r", 0.5}, {"g", 0.5}, {"b", 0.5}, {"a", 1.0}};
    c->UpdateCharacterTemplate(backdrop);
    EXPECT_EQ(completions.size(), 1u);
    ExtendedJObject nudged = backdrop;
    // Red moves from 0.5 to 0.505 and the other channels stay, a total change of 0.005, which is
    // under the 0.01 limit. The completion count therefore stays at 1.
    nudged.Data()["backgroundColor"]["r"] = 0.505;
    c->UpdateCharacterTemplate(nudged);
    EXPECT_EQ(completions.size(), 1u);
    // Covers both backdrop edits at once, as after was taken before them.
    EXPECT_EQ(c->BuildCounts(), after);

    // A new entry is not applied by an update; an emptied id with the same variation is no change.
    ExtendedJObject added = *c->SavedDefinition();
    added.Data()["definition"]["makeup"] = {{"id", "texture.female.makeup.blush"}, {"variation", "makeup.texture.rose"}};
    added.Data()["definition"]["top"]["id"] = "";
    c->UpdateCharacterTemplate(added);
    EXPECT_EQ(c->BuildCounts(), after);

    // A new head rebuilds the head alone and binds its dependants again.
    ExtendedJObject newHead = *c->SavedDefinition();
    newHead.Data()["definition"]["head"]["id"] = "model.female.head.oval";
    c->UpdateCharacterTemplate(newHead);
    after = c->BuildCounts();
    // The head was built once by Make and once now; the edits in between left it alone.
    EXPECT_EQ(after[CharacterParts::Head], 2);
    EXPECT_EQ(after[CharacterParts::Top], 1);
    EXPECT_EQ(c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top), top);
    // Fetched again because the rebuild replaced the head's component; the top's old pointer is
    // still good, as the line above confirms.
    auto* head = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Head);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetItemID(), "model.female.head.oval");
    auto* beard = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Facialhair);
    ASSERT_TRUE(beard);
    auto* attach = beard->CharacterItem()->GetComponent<AttachMeshObject>();
    ASSERT_TRUE(attach && attach->Enabled());
    // Every joint the beard asks for has to be found on the new head; a smaller number would mean
    // some were left unbound.
    EXPECT_EQ(attach->Joints().size(), attach->attachJoints.size());
    // The new head's gradient got the lips again.
    std::shared_ptr<ItemVariation> lips = catalogue->GetContentData("texture.neutral.lips.full")->GetVariation("lips.gradient.neutral");
    // The lips item did not change, so this band can only be there if the lips were applied again
    // to the new head's material.
    ExpectBand(Gradient(head->Material()), 123, lips->GetTexture(), "lips on the new head");
    lips->ReleaseTexture();
}

TEST_F(ShippedCharacterFixture, DestroyingTheCharacterReleasesEveryPooledTextureAndItem) {
    // Two frames run before the object count here and again before the one at the end, so both are
    // taken under the same conditions.
    Frames(2);
    const int textures = TexturesInUse();
    const std::size_t objects = scene.ObjectCount();
    const auto references = ItemReferences();  // the catalogue keeps its skeletons loaded
    {
        auto c = Make("male");
        // Proves that the character really took textures and items; without this the equalities at
        // the end would also hold for one that loaded nothing.
        EXPECT_GT(TexturesInUse(), textures);
        EXPECT_GT(ItemReferences().size(), references.size());
        ExtendedJObject edited = *c->SavedDefinition();
        // The top changes its item and the hair just its variation, so the end counts also cover
        // what an update replaces, not only what the first build took.
        edited.Data()["definition"]["top"] = {{"id", "model.neutral.top.tee"}, {"variation", "colour.gradient.red"}};
        edited.Data()["definition"]["hair"]["variation"] = "hair.gradient.black";
        c->UpdateCharacterTemplate(edited);
        c->DestroyCharacter();
        // Destroying also drops the saved definition, while the object itself lives on to the end
        // of the block.
        EXPECT_FALSE(c->SavedDefinition());
    }
    // Checked after the block, when the character is both destroyed and out of scope.
    EXPECT_EQ(TexturesInUse(), textures);
    EXPECT_EQ(ItemReferences(), references);
    Frames(2);
    EXPECT_EQ(scene.ObjectCount(), objects);
}

TEST_F(ShippedCharacterFixture, RepeatedColourEditsKeepThePoolsFlat) {
    auto c = Make("male");
    // The hair colour applies the brows again, the lips colour the lips.
    const char* hair[] = {"hair.gradient.blonde", "hair.gradient.black"};
    auto edit = [&](int i) {
        ExtendedJObject edited = *c->SavedDefinition();
        edited.Data()["definition"]["hair"]["variation"] = hair[i % 2];
        c->UpdateCharacterTemplate(edited);
    };
    // Both colours are applied once before the baseline is taken, so textures needed on first use
    // are already counted.
    edit(0);
    edit(1);
    const int textures = TexturesInUse();
    // The baseline is taken with black applied, and i = 0 starts with blonde, so each round really
    // changes the colour. The last round, i = 49, is odd and ends on black again, the same state
    // as the baseline.
    for (int i = 0; i < 50; ++i) edit(i);
    EXPECT_EQ(TexturesInUse(), textures) << "50 edits take no new textures for good";
    auto* head = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Head);
    std::shared_ptr<ItemVariation> black = catalogue->GetContentData("model.male.hair.crop")->GetVariation("hair.gradient.black");
    // Rules out that the pool stayed flat merely because the later edits were ignored.
    ExpectBand(Gradient(head->Material()), 59, black->GetTexture(), "the brows show the last colour");
    black->ReleaseTexture();
}

TEST_F(ShippedCharacterFixture, MissingItemsOtherKindsAndDroppedItems) {
    auto c = Make("female");
    std::vector<std::string> completions;
    c->RegisterUpdateHandler([&](const ExtendedJObject&) { completions.push_back("done"); });
    ExtendedJObject edited = *c->SavedDefinition();
    edited.Data()["definition"]["top"]["id"] = "model.neutral.top.missing";
    c->UpdateCharacterTemplate(edited);
    // The old top is gone too: a missing item empties the part and does not leave the earlier
    // component in place.
    EXPECT_EQ(c->GetComponent(CharacterParts::Top), nullptr);
    EXPECT_EQ(completions.size(), 1u) << "the application still completes";
    EXPECT_FALSE(c->IsBeingUpdated());
    EXPECT_EQ(c->GetItemComponent<engine::SkinnedMeshRenderer>(CharacterParts::Top), nullptr);

    c->UnloadComponentWithID("model.female.hair.wavy");
    EXPECT_EQ(c->GetComponent(CharacterParts::Hair), nullptr);
    // Unloading by item id also rewrites the saved definition, so an edit that starts from it does
    // not ask for the hair again.
    EXPECT_EQ(c->SavedDefinition()->Data()["definition"]["hair"]["id"], "none");
    const auto counts = c->BuildCounts();
    // An id no part uses must pass without a rebuild.
    c->UnloadComponentWithID("no.such.item");
    EXPECT_EQ(c->BuildCounts(), counts);

    // A character without a head: the painted parts find no head to paint and the rest is built.
    {
        ExtendedJObject headless = Template("male");
        headless.Data()["definition"]["head"]["id"] = "none";
        CharacterObject bald(*catalogue, "skeleton.male.avatar.default", UpdateCharacterMode::CreatorMode);
        bald.UpdateCharacterTemplate(headless);
        EXPECT_EQ(bald.GetComponent(CharacterParts::Head), nullptr);
        // The lips component needs no head to be created; its Update finds no material, paints
        // nothing and still marks itself updated.
        EXPECT_TRUE(bald.GetItemCommand<CreatorTextureComponent>(CharacterParts::Lips));
        EXPECT_TRUE(bald.GetItemCommand<CreatorMeshComponent>(CharacterParts::Top));
        // The beard finds no head mesh to follow: it is not valid and the part stays empty.
        auto* beard = bald.GetItemCommand<CreatorMeshComponent>(CharacterParts::Facialhair);
        // Accepts both outcomes, no component or one that does not validate, since either leaves
        // the beard out.
        EXPECT_TRUE(!beard || !beard->Validate());
        EXPECT_TRUE(bald.GetComponentInfo(CharacterParts::Head).empty()) << "emptied, not refilled";
    }

    // A platform avatar's template is kept, nothing is loaded and no callback follows.
    CharacterObject other(*catalogue, "skeleton.female.avatar.default", UpdateCharacterMode::CreatorMode);
    int calls = 0;
    other.RegisterUpdateHandler([&](const ExtendedJObject&) { ++calls; });
    ExtendedJObject dovina = Template("female");
    // Only the type differs from the normal female template, so the missing head below is due to
    // the type and not to the definition.
    dovina.Data()["type"] = "Dovina";
    other.UpdateCharacterTemplate(dovina);
    EXPECT_TRUE(other.SavedDefinition());
    EXPECT_EQ(other.GetComponent(CharacterParts::Head), nullptr);
    // The handler was registered before the update, so zero means it was not called, not that it
    // came too late.
    EXPECT_EQ(calls, 0);
}

TEST_F(ShippedCharacterFixture, ABakeRebuildsEveryPartEachTime) {
    auto c = Make("female", UpdateCharacterMode::BakeMode);
    // The definition is applied unchanged. A creator character would rebuild nothing for it,
    // whereas bake mode builds each part except the avatar a second time, hence the 2 below.
    c->UpdateCharacterTemplate(*c->SavedDefinition());
    for (const auto& [part, n] : c->BuildCounts()) {
        if (part != CharacterParts::Avatar) {
            EXPECT_EQ(n, 2) << CharacterPartName(part);
        }
    }
    EXPECT_EQ(c->GetComponent(CharacterParts::Voice), nullptr) << "a voice belongs to the creator only";
}

} // namespace
} // namespace qv
