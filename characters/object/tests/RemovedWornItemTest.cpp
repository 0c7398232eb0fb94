#include "characters/object/tests/ShippedCharacterFixture.h"

#include "characters/object/CreatorMeshComponent.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"

namespace qv {
namespace {

using test::ShippedCharacterFixture;

constexpr const char* kBlouse = "model.female.top.blouse";

// What the store's uninstall does to an item a character in the creator wears.
TEST_F(ShippedCharacterFixture, AWornItemRemovedFromTheCatalogueStaysLoadedUntilTheCharacterLetsGo) {
    auto c = Make("female");
    auto* top = c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top);
    ASSERT_TRUE(top && top->SkinnedMesh());
    ASSERT_EQ(top->GetItemID(), kBlouse);
    const std::shared_ptr<CCItem> blouse = catalogue->GetContentRecord(kBlouse);
    ASSERT_TRUE(blouse && blouse->IsCached);
    const int vertices = top->SkinnedMesh()->SharedMesh()->VertexCount();

    catalogue->RemoveContentData(kBlouse);
    EXPECT_FALSE(catalogue->ContainsContent(kBlouse));
    Frames(3);  // past the end-of-frame unload step
    EXPECT_TRUE(blouse->IsCached) << "unloaded while worn";
    ASSERT_TRUE(top->SkinnedMesh());
    for (int frame = 0; frame < 2; ++frame) {
        const engine::Mesh* drawn = top->SkinnedMesh()->MeshForDrawing();
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->VertexCount(), vertices);
        Frames(1);
    }

    // Another top: the blouse's last holder lets go and it unloads at the end of that frame.
    ExtendedJObject edited = *c->SavedDefinition();
    edited.Data()["definition"]["top"] = {{"id", "model.neutral.top.tee"}, {"variation", "colour.gradient.red"}};
    c->UpdateCharacterTemplate(edited);
    ASSERT_TRUE(c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top));
    EXPECT_EQ(c->GetItemCommand<CreatorMeshComponent>(CharacterParts::Top)->GetItemID(), "model.neutral.top.tee");
    Frames(2);
    EXPECT_FALSE(blouse->IsCached);
    EXPECT_EQ(blouse->GetRootNode(), nullptr);
    EXPECT_EQ(blouse->ReferenceCount, 0);
    EXPECT_EQ(ItemReferences().count(kBlouse), 0u);
}

// A removed item nobody holds goes at once, and destroying a character that wears a removed item
// unloads it as well.
TEST_F(ShippedCharacterFixture, ARemovedItemUnloadsWhenTheCharacterWearingItIsDestroyed) {
    const std::shared_ptr<CCItem> blouse = catalogue->GetContentRecord(kBlouse);
    // The skeleton holds a reference of its own besides the character's.
    const std::shared_ptr<CCItem> skeleton = catalogue->GetContentRecord("skeleton.female.avatar.default");
    ASSERT_TRUE(blouse && skeleton && skeleton->IsCached);
    {
        auto c = Make("female");
        ASSERT_TRUE(blouse->IsCached);
        catalogue->RemoveContentData(kBlouse);
        catalogue->RemoveContentData(skeleton->ID);
        Frames(2);
        EXPECT_TRUE(blouse->IsCached);
        EXPECT_TRUE(skeleton->IsCached) << "the character stands on it";
        c->DestroyCharacter();
    }
    Frames(2);
    EXPECT_FALSE(blouse->IsCached);
    EXPECT_EQ(blouse->GetRootNode(), nullptr);
    EXPECT_FALSE(skeleton->IsCached);
    EXPECT_EQ(skeleton->GetRootNode(), nullptr);

    const std::shared_ptr<CCItem> tee = catalogue->GetContentRecord("model.neutral.top.tee");
    ASSERT_TRUE(tee);
    catalogue->LoadItem(tee->ID, nullptr);
    catalogue->UnloadItem(tee->ID);
    catalogue->RemoveContentData(tee->ID);
    EXPECT_FALSE(tee->IsCached) << "held by nobody: unloaded with its removal";
}

} // namespace
} // namespace qv
