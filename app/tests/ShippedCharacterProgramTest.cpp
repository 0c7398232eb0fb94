// The custom character that ships with the program: the catalogue holds it as a predefined record
// that is not listed; copied into a character store and registered as the library registers saved
// characters, it is listed for the page and becomes a film actor on the shipped skeleton item, with
// its animator, contact shadow and face.
#include "app/tests/ProgramFixture.h"

#include "animation/actors/FacialAnimation.h"
#include "characters/baked/CustomCharacterMeta.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "content/ActorContent.h"
#include "content/CCInstance.h"
#include "content/ContentManager.h"
#include "engine/Animator.h"
#include "engine/Renderer.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/ContentServiceProvider.h"
#include "tools/builtin_content/BuiltinContent.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Starts the whole program for the test below: a folder of data first, the services next, then the
// packed assets they read from, and the cameras last. The test body then finds the shipped
// character through the started program's content database.
class ShippedCharacter : public test::ProgramFixture {
protected:
    void SetUp() override {
        framePause = std::chrono::milliseconds(1);
        MakeDataFolders("qv-shipped-character-");
        // A fatal assertion inside a helper leaves only that helper; the wrapper makes SetUp stop
        // here too instead of going on with half a program.
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        UsePackedAssets(LinkShippedAssets());
        ASSERT_NO_FATAL_FAILURE(StartWithCameras());
    }
};

// Tells whether a catalogue listing names this id. A listing without a "characters" key counts as
// not listing it, and an entry without an id is compared as an empty one.
bool Lists(const engine::Json& listing, const std::string& id) {
    if (!listing.contains("characters")) return false;
    for (const engine::Json& c : listing["characters"]) {
        if (c.value("id", "") == id) return true;
    }
    return false;
}

TEST_F(ShippedCharacter, IsCopiedIntoTheStoreListedAndActsOnItsSkeleton) {
    auto* db = dynamic_cast<ContentManager*>(ContentServiceProvider::ContentDatabase());
    ASSERT_NE(db, nullptr);
    ActorContent* shipped = nullptr;
    // The flag and the display name must both match, so a saved character of the same name is
    // passed over.
    for (ActorContent* actor : db->GetContentOfType<ActorContent>()) {
        if (actor->IsPredefinedCharacter && actor->DisplayName == tools::BuiltinContent::kShippedCharacterName) shipped = actor;
    }
    ASSERT_NE(shipped, nullptr) << "the shipped character is in the catalogue";
    engine::Json listing;
    // The listing is read on the next line, so this relies on the callback having run by the time
    // the call returns.
    db->GetContentAsJSON("", [&](const engine::Json& j) { listing = j; });
    EXPECT_FALSE(Lists(listing, shipped->ID)) << "a predefined character is never listed itself";

    const fs::path storeRoot = root / "characters";
    fs::create_directories(storeRoot);
    NormalFileWrapper store(storeRoot.string());
    shipped->CopyContent(store);
    // The copied record and its thumbnail share this base name, the name and the id joined by an
    // underscore, and differ only in extension.
    const std::string base = std::string(tools::BuiltinContent::kShippedCharacterName) + "_" + tools::BuiltinContent::kShippedCharacterId;
    ASSERT_TRUE(fs::exists(storeRoot / (base + ".qcd")));
    ASSERT_TRUE(fs::exists(storeRoot / (base + ".png")));
    // A copy of the template record, so that pointing it at the files in the store leaves the
    // catalogue's own record as it was.
    auto saved = std::make_shared<CharacterReference>(*shipped->CustomCharacterTemplate);
    saved->CharacterFile = store.FindFile("", base + ".qcd");
    saved->ThumbnailFile = store.FindFile("", base + ".png");
    const std::string id = saved->JSONTemplate->Text("id");
    db->InitializeNewCustomCharacter(id, saved, VoiceEffect(), &store);
    db->GetContentAsJSON("", [&](const engine::Json& j) { listing = j; });
    EXPECT_TRUE(Lists(listing, id)) << listing.dump();

    // Kept apart from the instance, so that an answer of null ends the wait and fails on the cast
    // below, not as a time-out.
    bool answered = false;
    ContentInstance* instance = nullptr;
    db->InstantiateContent(nullptr, id, [&](ContentInstance* i) {
        answered = true;
        instance = i;
    });
    ASSERT_TRUE(Until([&] { return answered; }, 60));
    // The cast also yields null for a null instance, which makes the dereference on the next line
    // possible.
    ASSERT_TRUE(dynamic_cast<CCInstance*>(instance)) << "a baked character";
    engine::Object* actor = instance->Instance.Get();
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->Name(), "skeleton.male.avatar.default");
    auto* animator = actor->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator);
    EXPECT_TRUE(animator->IsHuman());
    EXPECT_TRUE(animator->GetBoneTransform(engine::HumanBodyBones::Head));
    EXPECT_TRUE(actor->GetComponent<QuorvaneContactShadow>());
    EXPECT_TRUE(actor->GetComponent<FacialAnimation>()) << "the program's decorator bound the face";
    ASSERT_TRUE(actor->GetComponent<CustomCharacterMeta>());
    EXPECT_EQ(actor->GetComponent<CustomCharacterMeta>()->DisplayName, tools::BuiltinContent::kShippedCharacterName);
    EXPECT_EQ(actor->GetComponentsInChildren<engine::SkinnedMeshRenderer>().size(), 2u) << "the head and the combined body";
    db->UnloadContentInstance(id);
}

} // namespace
} // namespace qv
