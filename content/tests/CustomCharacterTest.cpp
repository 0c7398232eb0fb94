// Custom characters that ship with the application: the ".qcd" handler, the load command with its
// stable id, and a character data file written with the tools writer loaded through the database
// into a scene actor and released again.
#include "characters/baked/CustomCharacterMeta.h"
#include "characters/data/QCDFileFormat.h"
#include "content/ActorContent.h"
#include "content/CCInstance.h"
#include "content/DovinaCCInstance.h"
#include "content/LoadCustomCharacterCommand.h"
#include "content/tests/ContentTestUtil.h"
#include "content/tests/DatabaseTestUtil.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "host/files/NormalFileWrapper.h"
#include "content/ManuscriptLoadState.h"
#include "tools/qcd/CustomCharacterWriter.h"
#include "tools/qcd/HumanoidSkeletonSource.h"
#include "characters/baked/BakedCharacterObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qv {
namespace {

using engine::Json;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Adds a skeleton source and a temporary folder to the database fixture. Most tests here write a
// file, run the load command on it, put a record made from the result into the database and
// instantiate that by id.
class CustomCharacters : public test::DatabaseFixture {
protected:
    void SetUp() override {
        test::DatabaseFixture::SetUp();
        BakedCharacterObject::SetSkeletonSource(skeletons);
    }
    void TearDown() override {
        // The source is static, so it is taken away before the base fixture is torn down and
        // cannot carry over into tests that expect none.
        BakedCharacterObject::SetSkeletonSource(nullptr);
        test::DatabaseFixture::TearDown();
    }
    std::shared_ptr<tools::HumanoidSkeletonSource> skeletons =
        std::make_shared<tools::HumanoidSkeletonSource>(tools::CustomCharacterLook());
    // Writing the same name again replaces the file, and handles made earlier then refer to the
    // new bytes.
    FileHandlePtr Write(const std::string& name, const tools::CustomCharacterSpec& spec) {
        const auto path = folder.path / name;
        test::WriteBytes(path, tools::CustomCharacterFile(spec));
        return test::Handle(path);
    }

    using Reported = test::CommandReport;
    static Reported Run(ContentLoadCommand<ContentBase>& command) {
        Reported r = test::RunCommand(command);
        // A command may report nothing, as with a broken file, and then there is no type to check.
        if (r.calls > 0) {
            EXPECT_EQ(r.type, ContentLoadType::Bundle);
        }
        return r;
    }

    // gtest sets the current test before it constructs the fixture, so TempFolder can read the
    // test's name here. The folder outlives TearDown and goes with the fixture.
    test::TempFolder folder;
};

TEST_F(CustomCharacters, HandlerQueuesTheCommandWithItsPackedThumbnail) {
    // Other_1.png is listed ahead of Zoe_1.png, so a handler that took the first picture in the
    // folder would fail the name check below.
    auto index = std::shared_ptr<CachedAssetsPath>(CachedAssetsPath::FromJson(Json::parse(R"({"path":"","isDirectory":true,"entries":[
        {"path":"Content","isDirectory":true,"entries":[
          {"path":"Content/customcharacters","isDirectory":true,"entries":[
            {"path":"Content/customcharacters/Other_1.png","isDirectory":false,"entries":[]},
            {"path":"Content/customcharacters/Zoe_1.png","isDirectory":false,"entries":[]}]}]}]})")));
    const FileHandlePtr file = Write("Zoe_1.qcd", {});
    Request request(index);
    request.PushPath(ContentLocation::BuiltinPath, file, 0);
    engine::Routine pass = request.Execute();
    // Execute only returns the routine; the queue is read after Step has returned false.
    while (pass.Step()) {
    }
    auto* queue = request.GetLoadCommands();
    ASSERT_EQ(queue->NumItems(), 1);
    ContentLoadCommandPtr<ContentBase> command;
    // Starts at -1 so that the 0 checked below can only have come from Dequeue.
    std::int32_t priority = -1;
    queue->Dequeue(command, priority);
    EXPECT_EQ(priority, 0);
    auto* custom = dynamic_cast<LoadCustomCharacterCommand*>(command.get());
    ASSERT_TRUE(custom && custom->character);
    ASSERT_TRUE(custom->character->ThumbnailFile);
    EXPECT_EQ(custom->character->ThumbnailFile->Name(), "Zoe_1.png");

    // The same file is pushed again with no index, so the missing index is the only thing that can
    // account for the empty queue.
    Request unindexed;
    unindexed.PushPath(ContentLocation::BuiltinPath, file, 0);
    engine::Routine none = unindexed.Execute();
    while (none.Step()) {
    }
    EXPECT_EQ(unindexed.GetLoadCommands()->NumItems(), 0) << "the handler needs the packed-asset index";
}

TEST_F(CustomCharacters, CommandMakesAPredefinedActorUnderAStableId) {
    tools::CustomCharacterSpec spec;
    const FileHandlePtr file = Write("Zoe_1.qcd", spec);
    LoadCustomCharacterCommand first(file, nullptr, ContentLocation::BuiltinPath);
    // A second command for the same file is never run: its id must already be there after
    // construction.
    LoadCustomCharacterCommand again(file, nullptr, ContentLocation::BuiltinPath);
    const Reported r = Run(first);
    ASSERT_EQ(r.calls, 1);
    EXPECT_EQ(r.id.size(), 36u);
    ASSERT_TRUE(again.FileHandle);
    EXPECT_EQ(r.id, again.FileHandle->ID) << "the same file gives the same id at every start";
    // Neither of these two paths was written. The id therefore follows the file name and not the
    // folder or the contents: "other/Zoe_1.qcd" matches, "Zoe_2.qcd" does not.
    EXPECT_EQ(r.id, LoadCustomCharacterCommand::StableCharacterID(*test::Handle(folder.path / "other" / "Zoe_1.qcd")));
    EXPECT_NE(r.id, LoadCustomCharacterCommand::StableCharacterID(*test::Handle(folder.path / "Zoe_2.qcd")));
    // In the 36-character form the version digit follows eight digits, a hyphen, four digits and a
    // hyphen: 8 + 1 + 4 + 1 = 14.
    EXPECT_EQ(r.id[14], '5') << "a name-based GUID";

    auto* actor = dynamic_cast<ActorContent*>(r.record.get());
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->ID, r.id);
    EXPECT_TRUE(actor->IsCustomCharacter);
    EXPECT_TRUE(actor->IsPredefinedCharacter);
    EXPECT_FALSE(actor->Validate()) << "a predefined character is never listed itself";
    EXPECT_EQ(actor->DisplayName, "Zoe");
    EXPECT_EQ(actor->Gender, "female");
    EXPECT_EQ(actor->VoiceID, "voice.calyra.en-us");
    ASSERT_TRUE(actor->voiceEffect) << "a voice that is not installed gets the neutral effect";
    EXPECT_FLOAT_EQ(actor->voiceEffect->pitch, 0.0f);
    ASSERT_TRUE(actor->CustomCharacterTemplate);
    // Record and template must both hold the very handle that was given to the command.
    EXPECT_EQ(actor->CustomCharacterTemplate->CharacterFile, file);
    EXPECT_EQ(actor->CustomCharacterTemplate->JSONTemplate->Text("id"), spec.id);
    EXPECT_EQ(actor->FilePath, file);

    // The command still reports once here, but with a null record. That differs from the
    // unreadable files below, for which there is no report at all.
    spec.voiceId.clear();
    LoadCustomCharacterCommand silent(Write("Mute_1.qcd", spec), nullptr, ContentLocation::BuiltinPath);
    const Reported mute = Run(silent);
    EXPECT_EQ(mute.calls, 1);
    EXPECT_FALSE(mute.record) << "no voice token, no record";

    // One file has bytes that do not load and the other does not exist. Both must leave the
    // command without a character already at construction, and running it must not call back.
    test::WriteBytes(folder.path / "Broken_1.qcd", {'Q', 'C', 'D', 9, 0, 0, 0, 3, 1, 0xFF});
    for (const char* name : {"Broken_1.qcd", "Missing_1.qcd"}) {
        LoadCustomCharacterCommand broken(test::Handle(folder.path / name), nullptr, ContentLocation::BuiltinPath);
        EXPECT_FALSE(broken.character);
        EXPECT_EQ(Run(broken).calls, 0) << name << ": a file that is not a character data file reports nothing";
    }
}

// Follows one character through its whole life: command, record, instance, sharing, release. The
// object count taken before the first Instantiate is compared at the end, so objects left behind
// by any step show up.
TEST_F(CustomCharacters, LoadsIntoASceneActorAndIsReleased) {
    const FileHandlePtr file = Write("Zoe_1.qcd", {});
    LoadCustomCharacterCommand command(file, nullptr, ContentLocation::BuiltinPath);
    Reported r = Run(command);
    ASSERT_TRUE(r.record);
    // The catalogue lists the user's own copy; the shipped one stays out of the listing.
    auto reference = static_cast<ActorContent&>(*r.record).CustomCharacterTemplate;
    // Reuses the shipped record's template and id. Unlike the shipped record this one validates,
    // and it is the one put into the database.
    auto own = std::make_shared<ActorContent>(r.id, reference, VoiceEffect(), nullptr, false);
    EXPECT_TRUE(own->Validate());
    db->AddContentToDatabase(r.id, own);

    int decorated = 0;
    engine::SkinnedMeshRenderer* face = nullptr;
    // The decorator is static and holds references to this test's locals, so it must be reset
    // before they go out of scope; that happens right after Instantiate.
    ActorContent::SetActorDecorator([&](engine::Object&, engine::SkinnedMeshRenderer* f, const AdditiveAnimationMeta*) {
        ++decorated;
        face = f;
    });
    const std::size_t objectsBefore = scene.ObjectCount();
    ManuscriptLoadState manuscript;
    // The manuscript state is passed as the user of the instance. While its isUnloaded is false,
    // the instance must survive an unload call.
    auto* actor = dynamic_cast<CCInstance*>(Instantiate(&manuscript, r.id));
    ActorContent::SetActorDecorator({});
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->Type, ResourceType::Actor);
    engine::Object* object = actor->Instance.Get();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Name(), "skeleton.female.avatar.default");
    // Exactly one call, although the character has two skinned renderers; the one handed over is
    // the head.
    EXPECT_EQ(decorated, 1);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->GetObject().Name(), "Head");
    auto* meta = object->GetComponent<CustomCharacterMeta>();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->DisplayName, "Zoe");
    std::vector<engine::SkinnedMeshRenderer*> renderers = object->GetComponentsInChildren<engine::SkinnedMeshRenderer>();
    // One renderer for the body and one for the head. Each must be bound to the full humanoid bone
    // list and carry the atlas texture.
    ASSERT_EQ(renderers.size(), 2u);
    for (auto* renderer : renderers) {
        EXPECT_EQ(renderer->BoneCount(), tools::HumanoidBoneNames().size());
        ASSERT_TRUE(renderer->SharedMaterial());
        EXPECT_TRUE(renderer->SharedMaterial()->GetTexture("_MainTex")) << "the atlas from the file";
    }
    // A height above 0.1 shows that skinning did not collapse the mesh to a point.
    EXPECT_GT(renderers[0]->WorldBounds().Size().y, 0.1f);
    actor->SetActive(false);
    EXPECT_FALSE(actor->IsActive());
    actor->SetActive(true);
    EXPECT_TRUE(actor->IsActive());

    // A second request for the id returns the same pointer and builds no second character.
    EXPECT_EQ(Instantiate(&manuscript, r.id), actor) << "shared while it lives";
    // Called twice with only the manuscript's flag changed in between: the first call leaves one
    // instance, the second leaves none.
    db->UnloadContentInstance(r.id);
    EXPECT_EQ(db->ContentInstances.Size(), 1u);
    manuscript.isUnloaded = true;
    db->UnloadContentInstance(r.id);
    EXPECT_EQ(db->ContentInstances.Size(), 0u) << "the leak report is empty";
    // Some frames run before the count, so that destruction put off to a later frame is finished
    // too.
    Frames(3);
    EXPECT_EQ(scene.ObjectCount(), objectsBefore) << "the character's objects are gone";
}

TEST_F(CustomCharacters, FilesThatCannotBeBuiltGiveNoInstance) {
    tools::CustomCharacterSpec spec;
    // A file with the template but no baked meshes: the command can still read the character, but
    // there is nothing to build an actor from.
    spec.baked = false;
    const FileHandlePtr templateOnly = Write("Plain_1.qcd", spec);
    spec.baked = true;
    // Written whole first to get the handle; the block below then overwrites the same path with
    // the altered bytes.
    const FileHandlePtr old = Write("Old_1.qcd", spec);
    {
        std::vector<std::uint8_t> bytes = tools::CustomCharacterFile(spec);
        // Byte 7 holds the file version, so this marks the file as version 2 and changes nothing
        // else.
        bytes[7] = 2;
        test::WriteBytes(folder.path / "Old_1.qcd", bytes);
    }
    for (const FileHandlePtr& file : {templateOnly, old}) {
        LoadCustomCharacterCommand command(file, nullptr, ContentLocation::BuiltinPath);
        Reported r = Run(command);
        // Both files must still give a record. The failure belongs to Instantiate, which returns
        // null and must leave no entry among the live instances.
        ASSERT_TRUE(r.record) << file->Name();
        auto record = std::make_shared<ActorContent>(r.id, static_cast<ActorContent&>(*r.record).CustomCharacterTemplate,
                                                     VoiceEffect(), nullptr, false);
        db->AddContentToDatabase(r.id, record);
        EXPECT_EQ(Instantiate(nullptr, r.id), nullptr) << file->Name();
        EXPECT_EQ(db->ContentInstances.Size(), 0u);
    }
}

// An old baked file of a character in a store goes through the installed head-mesh repair first:
// the actor is built from the file object the repair filled when it succeeds, and not at all when
// it fails or throws. Without a store the file is not touched and no actor is built.
TEST_F(CustomCharacters, OldBakedFilesAreRepairedBeforeTheActorIsBuilt) {
    tools::CustomCharacterSpec spec;
    const std::vector<std::uint8_t> current = tools::CustomCharacterFile(spec);
    // The old layout: version 2, no head chunk (the empty last chunk dropped).
    std::vector<std::uint8_t> old = current;
    {
        const auto path = folder.path / "current.qcd";
        test::WriteBytes(path, current);
        QCDFileFormat file(test::Handle(path));
        ASSERT_TRUE(file.LoadBakedCharacter());
        // An empty block takes the head's place, so the head chunk carries no content when the
        // file is serialised.
        file.AddItem(QCDdataParts::Head, std::make_shared<QCDFileFormat::DataBlock>());
        old = file.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
        // The emptied chunk is the last four bytes, so n serialised bytes become n - 4. The
        // version byte is set afterwards because serialising writes its own.
        old.resize(old.size() - 4);
        old[7] = 2;
    }
    // The store is the folder that also holds the character files, so the file on disk can be
    // compared after each pass.
    NormalFileWrapper store(folder.path.string());
    enum class Outcome { Repairs, Fails, Throws, NoStore };
    // The store-less case comes first. The file number is the enum value, so the passes use Old_3,
    // Old_1, Old_2 and Old_0. The id follows the file name, which gives each pass a record of its
    // own.
    for (Outcome outcome : {Outcome::NoStore, Outcome::Fails, Outcome::Throws, Outcome::Repairs}) {
        const std::string name = "Old_" + std::to_string(static_cast<int>(outcome)) + ".qcd";
        test::WriteBytes(folder.path / name, old);
        int calls = 0;
        std::string seenName;
        IFileWrapper* seenStore = nullptr;
        // The callback holds references to this pass's locals and is reset straight after
        // Instantiate. It notes what it was given, so that the checks below can prove the store
        // and the character reached it.
        ActorContent::SetHeadMeshRepair([&](const CharacterReference& character, QCDFileFormat& file, IFileWrapper* given) {
            ++calls;
            seenStore = given;
            seenName = character.JSONTemplate ? character.JSONTemplate->Text("name") : "";
            // Instantiate has to catch this: the pass expects a null instance, not an exception in
            // the test.
            if (outcome == Outcome::Throws) throw std::runtime_error("no head item");
            if (outcome == Outcome::Fails) return false;
            // The current file's head, saved as the repair saves.
            const auto path = folder.path / "current.qcd";
            QCDFileFormat source(test::Handle(path));
            EXPECT_TRUE(source.LoadBakedCharacter());
            // Both files are loaded before the head is moved across. The head goes into the file
            // object that was passed in, because the actor is then built from that object and not
            // from a fresh read.
            EXPECT_TRUE(file.LoadBakedCharacter());
            file.AddItem(QCDdataParts::Head, source.GetItem(QCDdataParts::Head).GetDataBlock());
            // Saves over the character's own file, which is how the version byte on disk comes to
            // change.
            file.SaveFile(character.CharacterFile, nullptr, QCDFileOptions::CreateNewFile, QCDSaveSettings::ContainsBakedData);
            return true;
        });
        LoadCustomCharacterCommand command(test::Handle(folder.path / name), nullptr, ContentLocation::BuiltinPath);
        Reported r = Run(command);
        ASSERT_TRUE(r.record);
        auto record = std::make_shared<ActorContent>(r.id, static_cast<ActorContent&>(*r.record).CustomCharacterTemplate,
                                                     VoiceEffect(), outcome == Outcome::NoStore ? nullptr : &store, false);
        db->AddContentToDatabase(r.id, record);
        // Capturing starts just before Instantiate, so messages from the command or from an
        // earlier pass cannot satisfy the checks.
        engine::LogCapture log;
        ContentInstance* instance = Instantiate(nullptr, r.id);
        ActorContent::SetHeadMeshRepair({});
        if (outcome == Outcome::NoStore) {
            EXPECT_EQ(calls, 0) << "no repair without the character's store";
            EXPECT_EQ(instance, nullptr);
            // The message must name both the version found and the full path of the file.
            EXPECT_TRUE(log.Contains("Cannot load old qcd version: 2\nFor file: " + (folder.path / name).string()));
            EXPECT_EQ(FileBytes(folder.path / name), old) << "untouched";
            continue;
        }
        // Expected in all three passes with a store, whether or not the repair then succeeds.
        EXPECT_TRUE(log.Contains("Patching old QCD file."));
        EXPECT_EQ(calls, 1) << name;
        EXPECT_EQ(seenStore, &store);
        EXPECT_EQ(seenName, "Zoe");
        // Returning false and throwing must look the same from outside: no instance, and the old
        // bytes still on disk.
        if (outcome != Outcome::Repairs) {
            EXPECT_EQ(instance, nullptr) << name;
            EXPECT_EQ(FileBytes(folder.path / name), old) << "untouched";
            continue;
        }
        ASSERT_NE(instance, nullptr) << "built from the repaired file";
        // Byte 7 was 2 before the repair; the current version there shows that the repaired file
        // was saved, not just used in memory.
        EXPECT_EQ(FileBytes(folder.path / name)[7], QCDFileFormat::FileVersion);
        db->UnloadContentInstance(r.id);
    }
}

// An avatar-platform character's file goes the platform's road: without the platform it fails
// with a clear error, with it the platform's actor becomes the live instance.
TEST_F(CustomCharacters, AvatarPlatformCharactersGoThePlatformsRoad) {
    tools::CustomCharacterSpec spec;
    // The type alone chooses this road. The file has no baked meshes, which for an ordinary
    // character would mean no instance.
    spec.type = "Dovina";
    spec.baked = false;
    const FileHandlePtr file = Write("Ava_1.qcd", spec);
    LoadCustomCharacterCommand command(file, nullptr, ContentLocation::BuiltinPath);
    Reported r = Run(command);
    ASSERT_TRUE(r.record);
    auto record = std::make_shared<ActorContent>(r.id, static_cast<ActorContent&>(*r.record).CustomCharacterTemplate,
                                                 VoiceEffect(), nullptr, false);
    db->AddContentToDatabase(r.id, record);

    // The factory is static; one left by another test would make the first half meaningless, so
    // the test stops here if one is set.
    ASSERT_FALSE(DovinaCCInstance::HasActorFactory());
    {
        engine::LogCapture log;
        EXPECT_EQ(Instantiate(nullptr, r.id), nullptr);
        EXPECT_TRUE(log.Contains("The avatar platform is not installed")) << "said, not silent";
        EXPECT_EQ(db->ContentInstances.Size(), 0u);
    }

    // The smallest actor the interface allows. It does not own the host object, which belongs to
    // the scene, so Destroy leaves it alone.
    struct Avatar : IDovinaActor {
        engine::Object* host;
        explicit Avatar(engine::Object* h) : host(h) {}
        engine::Object* HostObject() const override { return host; }
        engine::Object* AvatarObject() const override { return host; }
        float HeightScalar() const override { return 1.0f; }
        float FootHeight() const override { return 0.0f; }
        void Destroy() override {}
    };
    engine::Object* host = scene.CreateObject("DovinaCharacterHost");
    std::string definitionSeen;
    DovinaCCInstance::SetActorFactory([&](const Json& characterTemplate, std::string&) {
        // A template without a type would give an empty string here and fail the check below.
        definitionSeen = characterTemplate.value("type", "");
        return std::make_shared<Avatar>(host);
    });
    ManuscriptLoadState manuscript;
    auto* avatar = dynamic_cast<DovinaCCInstance*>(Instantiate(&manuscript, r.id));
    // The factory refers to locals and is needed only while the instance is made, so it is cleared
    // before any assertion can leave the test.
    DovinaCCInstance::SetActorFactory({});
    ASSERT_TRUE(avatar);
    EXPECT_EQ(definitionSeen, "Dovina") << "the platform gets the template";
    manuscript.isUnloaded = true;
    db->UnloadContentInstance(r.id);
    EXPECT_EQ(db->ContentInstances.Size(), 0u);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A shipped character's files go into a store that lacks its data file, the thumbnail after it; a
// store that has the data file already gets nothing, not even a missing thumbnail.
TEST(CustomCharacterCopy, TheDataFileAndThumbnailGoIntoAStoreThatLacksThem) {
    test::TempFolder folder;
    struct {
        std::filesystem::path path;
    } shipped{folder.path / "shipped"}, first{folder.path / "first"}, second{folder.path / "second"};
    // The folders are made first because WriteBytes does not create them.
    for (const auto& f : {shipped.path, first.path, second.path}) std::filesystem::create_directories(f);
    test::WriteBytes(shipped.path / "Zoe_1.qcd", tools::CustomCharacterFile({}));
    // Three bytes are enough: copying must carry the thumbnail over as it is, without reading it
    // as a picture.
    test::WriteBytes(shipped.path / "Zoe_1.png", std::vector<std::uint8_t>{1, 2, 3});
    auto reference = std::make_shared<CharacterReference>();
    reference->CharacterFile = test::Handle(shipped.path / "Zoe_1.qcd");
    reference->ThumbnailFile = test::Handle(shipped.path / "Zoe_1.png");
    reference->JSONTemplate = std::make_shared<ExtendedJObject>(tools::CustomCharacterTemplate({}));
    ActorContent record("c-1", reference, VoiceEffect(), nullptr, true);

    NormalFileWrapper empty(first.path.string());
    record.CopyContent(empty);
    EXPECT_EQ(FileBytes(first.path / "Zoe_1.qcd"), FileBytes(shipped.path / "Zoe_1.qcd"));
    EXPECT_EQ(FileBytes(first.path / "Zoe_1.png"), (std::vector<std::uint8_t>{1, 2, 3}));

    // The store's file has the right name but other contents, so the copy must decide by presence
    // and not by comparing bytes.
    test::WriteBytes(second.path / "Zoe_1.qcd", std::vector<std::uint8_t>{9});
    NormalFileWrapper holding(second.path.string());
    record.CopyContent(holding);
    EXPECT_EQ(FileBytes(second.path / "Zoe_1.qcd"), (std::vector<std::uint8_t>{9})) << "the store's own file stays";
    EXPECT_FALSE(std::filesystem::exists(second.path / "Zoe_1.png")) << "nothing is copied";

    // This record is made from metadata and has no character template. The call passes by
    // returning without a crash or an exception.
    ActorContent builtin(nullptr, engine::Json{{"General", {{"ID", "actor.a"}}}}, nullptr, 0, ContentLocation::BuiltinPath);
    builtin.CopyContent(empty);  // not a saved character: nothing to copy
}

} // namespace
} // namespace qv
