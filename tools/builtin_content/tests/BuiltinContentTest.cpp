// The shipped content: made the same way every time, read by the catalogue's own load commands,
// and a living room with both characters drawn like its reference picture.
#include "tools/builtin_content/BuiltinContent.h"

#include "animation/actors/BuiltinActorDecorator.h"
#include "animation/actors/FacialAnimation.h"
#include "characters/shadow/Projector.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "staging/AnimateSceneObject.h"
#include "staging/AnimatedExtra.h"
#include "staging/Emitter.h"
#include "staging/ILookAtAnimation.h"
#include "staging/LogicalGrid.h"
#include "staging/SetShaderTime.h"
#include "content/ActorContent.h"
#include "content/AnimatorContent.h"
#include "content/AnimatorInstance.h"
#include "content/ContentLoaderFactory.h"
#include "content/ContentMeta.h"
#include "content/DatabaseContent.h"
#include "content/MusicContent.h"
#include "content/PlotContent.h"
#include "content/VoiceContent.h"
#include "contentfile/QCFFileLoader.h"
#include "host/files/CachedAssetsPath.h"
#include "speech/LoadVoiceCommand.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "content/tests/DatabaseTestUtil.h"
#include "animation/AnimationUtilities.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "animation/actors/FacialAnimationDatabase.h"
#include "engine/AnimatorController.h"
#include "engine/AssetArchive.h"
#include "engine/Animator.h"
#include "manuscript/RenderTime.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/PngCodec.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/tests/RenderTestUtil.h"
#include "host/files/InternalFileHandle.h"
#include "content/ManuscriptLoadState.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using tools::BuiltinContent;

// One path for the test that writes the picture and the test that compares with it, so the two
// cannot drift apart.
const char* kReference = QV_TEST_FIXTURES "/living_room_reference.png";

// A file that cannot be opened gives an empty vector and no error, so callers notice it as a
// mismatch or a failed parse. Binary mode keeps the bytes as stored on platforms that translate
// line ends.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

engine::Transform* FindBone(engine::Transform& under, const std::string& name) {
    for (engine::Transform* child : under.Children()) {
        if (child->GetObject().Name() == name) return child;
        if (engine::Transform* found = FindBone(*child, name)) return found;
    }
    return nullptr;
}

// Holds the content as freshly generated in memory and points the packed-assets root at the built
// folder on disk, so a test can use either side or compare them. Records come from Packed, then
// Load, then Instantiate, each step taking the result of the one before.
class BuiltinContentTest : public test::DatabaseFixture {
protected:
    void SetUp() override {
        RegisterContentTypes();
        DatabaseFixture::SetUp();
        InternalFileHandle::SetPackedAssetsRoot(QV_BUILTIN_ASSETS);
    }
    void TearDown() override {
        // The root is static state that outlives the fixture, so it is put back before the base
        // fixture is torn down.
        InternalFileHandle::SetPackedAssetsRoot("");
        DatabaseFixture::TearDown();
    }

    // The packed file of the content id in that folder, as the catalogue lists it.
    std::shared_ptr<ContentFile> Packed(const std::string& folder, const std::string& id) {
        for (const tools::BuiltinFile& f : files) {
            // A starts-with test. The dot after the id keeps a shorter id from matching a longer
            // one: "sound.door" does not find "sound.doorbell.". The first match wins, and an id
            // without a file gives null.
            if (f.path.rfind(folder + "/" + id + ".", 0) == 0) {
                auto file = ContentFile::ParseContentFile(std::make_shared<InternalFileHandle>(f.path));
                // Elsewhere the location travels with Request::PushPath. No request is involved
                // here, so the file is marked as built in by hand.
                if (file) file->SetContentLocation(ContentLocation::BuiltinPath);
                return file;
            }
        }
        return nullptr;
    }

    std::shared_ptr<ContentBase> Load(const std::shared_ptr<ContentFile>& file) { return LoadRecord(file); }

    // Runs a record's instance routine to its end, within a frame limit.
    ContentInstancePtr Instantiate(ContentBase& record) {
        ContentInstancePtr made;
        // Kept apart from the result, so that a callback which delivers null can be told from one
        // that never came.
        bool called = false;
        // The callback writes to locals by reference. The routine is declared after them and so is
        // destroyed before them, which keeps the references valid for its whole life.
        engine::Routine routine = record.CreateContentInstance(nullptr, [&](ContentInstancePtr i) {
            called = true;
            made = std::move(i);
        });
        // The limit is 20 seconds of wall-clock time, not a number of frames. Each pass runs the
        // engine's frames and then sleeps for a millisecond, which leaves room for work on other
        // threads. When time runs out the loop just ends, and the check below reports the missing
        // callback.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (routine.Step() && std::chrono::steady_clock::now() < until) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(called) << record.ID;
        return made;
    }

    // Generated anew for each test, because the test framework constructs a fresh fixture object
    // every time.
    std::vector<tools::BuiltinFile> files = BuiltinContent::Files();
};

TEST_F(BuiltinContentTest, RebuildingGivesTheSameBytesAsTheShippedFolder) {
    // A second generation in the same process: it would differ from the fixture's copy if the
    // output depended on state left by the first run, such as a running counter or a shared random
    // generator.
    const auto again = BuiltinContent::Files();
    // Has to stop the test on a mismatch, as the loop indexes both lists with one counter.
    ASSERT_EQ(again.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(again[i].path, files[i].path);
        // Compared inside EXPECT_TRUE so that a failure prints the path and not two complete byte
        // arrays.
        EXPECT_TRUE(again[i].bytes == files[i].bytes) << files[i].path;
        EXPECT_TRUE(ReadFile(fs::path(QV_BUILTIN_ASSETS) / files[i].path) == files[i].bytes) << files[i].path << " as built";
    }
    // The index lists every shipped file under its packed path.
    const std::vector<std::uint8_t> indexBytes = ReadFile(fs::path(QV_BUILTIN_ASSETS) / InternalFileHandle::ASSETS_INDEX_FILE);
    const std::optional<std::string> text = std::string(indexBytes.begin(), indexBytes.end());
    // The quotes are part of the search, so a path that is only the beginning or the end of a
    // longer entry does not count as listed.
    for (const auto& f : files) EXPECT_NE(text->find("\"" + f.path + "\""), std::string::npos) << f.path;
}

TEST_F(BuiltinContentTest, ContentFilesGiveValidPreinstalledRecords) {
    struct Case {
        const char* folder;
        const char* id;
        ResourceType type;
    };
    // The expected type is written out per row because the folder alone does not tell it: extras
    // live in their own folder yet load as Actor records.
    const Case cases[] = {
        {"Content/scenes", BuiltinContent::kScene, ResourceType::Scene},
        {"Content/characters", BuiltinContent::kFemaleActor, ResourceType::Actor},
        {"Content/characters", BuiltinContent::kMaleActor, ResourceType::Actor},
        {"Content/extracharacters", BuiltinContent::kExtra, ResourceType::Actor},
        {"Content/extracharacters", BuiltinContent::kWalkingExtra, ResourceType::Actor},
        {"Content/music", "music.morninglight", ResourceType::Music},
        {"Content/music", "music.quietevening", ResourceType::Music},
        {"Content/sounds", "sound.doorbell", ResourceType::Sound},
        {"Content/sounds", "sound.doorknock", ResourceType::Sound},
        {"Content/sounds", "sound.phonering", ResourceType::Sound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto file = Packed(c.folder, c.id);
        // Stops at the first missing file, since the following lines dereference it; the trace
        // above names the id.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->ID, c.id);
        auto record = Load(file);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->ID, c.id);
        EXPECT_EQ(record->GetContentType(), c.type);
        EXPECT_TRUE(record->Validate());
        const engine::Json entry = record->GetJsonRepresentation();
        ASSERT_TRUE(entry.is_object());
        // The default is false, so an entry without the flag fails just like one that denies it.
        EXPECT_EQ(entry.value("preInstalled", false), true);
    }
    // The cast gives null both for a missing record and for one of another type, so one assertion
    // covers the two.
    auto scene = std::dynamic_pointer_cast<SceneContent>(Load(Packed("Content/scenes", BuiltinContent::kScene)));
    ASSERT_TRUE(scene);
    for (const char* id : {"TwoLeft", "TwoRight", "ThreeLeft", "ThreeCentre", "ThreeRight"}) EXPECT_TRUE(scene->GetLocation(id)) << id;
    EXPECT_TRUE(scene->CameraMeta);
    EXPECT_TRUE(scene->LightMeta);
    auto mira = std::dynamic_pointer_cast<ActorContent>(Load(Packed("Content/characters", BuiltinContent::kFemaleActor)));
    ASSERT_TRUE(mira);
    EXPECT_EQ(mira->VoiceID, BuiltinContent::kFemaleVoice);
    EXPECT_EQ(mira->Gender, "female");
}

TEST_F(BuiltinContentTest, AnimationArchivesGiveTheDatabaseAndControllers) {
    Request request;
    // The factory supplies the handlers that turn pushed paths into load commands. The sequence is
    // fixed: push the paths, run Execute to its end, then drain the command queue and run each
    // command.
    request.SetHandlerFactory(std::make_shared<ContentLoaderFactory>());
    for (const char* path : {"Animation/Android/animationmetadata.animationdata", "AnimatorBundle/Android/ManuscriptAnimatorController.animator",
                             "AnimatorBundle/Android/ExtrasAnimatorController.animator",
                             "AnimatorBundle/Android/CCAnimatorController.animator"}) {
        request.PushPath(ContentLocation::BuiltinPath, std::make_shared<InternalFileHandle>(path), 1);
    }
    // Execute only prepares the work. The commands it queues are taken out and run below.
    engine::Routine listing = request.Execute();
    while (listing.Step()) Frames();
    std::map<std::string, std::shared_ptr<ContentBase>> records;
    while (request.GetLoadCommands()->NumItems() > 0) {
        ContentLoadCommandPtr<ContentBase> command;
        std::int32_t queue = 0;
        request.GetLoadCommands()->Dequeue(command, queue);
        // The handler is attached before the load starts, so it is in place whenever the record
        // arrives. Records are filed under the id that the command reports, not under the file
        // name.
        command->ContentLoadedCompletionHandler([&](const std::string& id, std::shared_ptr<ContentBase> record, ContentLoadType,
                                                    LoadPriority) { records[id] = std::move(record); });
        engine::Routine routine = command->LoadContent();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (routine.Step() && std::chrono::steady_clock::now() < until) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Indexing the map with an id that was not loaded inserts a null record, which the cast and
    // the assertion turn into a readable failure.
    auto database = std::dynamic_pointer_cast<DatabaseContent>(records["AnimationDatabase"]);
    ASSERT_TRUE(database);
    const engine::Json entry = database->GetJsonRepresentation();
    // The counts are exact on purpose: adding an action or an expression to the shipped database
    // has to be matched here. The dump in the message shows what was found.
    EXPECT_EQ(entry["actions"].size(), 1u) << entry.dump();
    EXPECT_EQ(entry["expressions"].size(), 3u) << entry.dump();
    // The characters' layers; the extras' idle on two and turn their heads on the next two.
    for (const auto& [id, layers] : {std::pair{"ManuscriptAnimatorController", 8u}, std::pair{"ExtrasAnimatorController", 4u},
                                     std::pair{"CCAnimatorController", 8u}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(records[id]);
        ContentInstancePtr instance = Instantiate(*records[id]);
        // A borrowed pointer into the instance held above; it is good only within this pass of the
        // loop.
        auto* animator = dynamic_cast<AnimatorInstance*>(instance.get());
        ASSERT_TRUE(animator);
        ASSERT_TRUE(animator->AnimatorController);
        EXPECT_EQ(animator->AnimatorController->layers.size(), layers);
        // The creator's thumbnails are taken in its pose.
        if (std::string(id) == "CCAnimatorController") {
            bool pose = false;
            // Only the first layer is searched, so the same state name on another layer would not
            // satisfy the check.
            for (const auto& state : animator->AnimatorController->layers[0].states) pose = pose || state.name == "thumbnail_pose";
            EXPECT_TRUE(pose);
        }
        // Destroyed inside the loop, so that one controller's instance is gone before the next is
        // made.
        animator->Destroy();
    }
}

// The shipped room's meshes keep the bounds they were made with when their vertices go to the
// device alone: the drawing order, the nearest lights and the colliders fitted to them read them.
TEST_F(BuiltinContentTest, MeshesKeepTheirBoundsInTheOptimisedLoad) {
    fs::path path;
    for (const tools::BuiltinFile& f : files) {
        // Takes the path on disk and not the bytes in memory, because the loader below reads from
        // a file.
        if (f.path.rfind("Content/scenes/", 0) == 0) path = fs::path(QV_BUILTIN_ASSETS) / f.path;
    }
    ASSERT_FALSE(path.empty());
    struct Seen {
        engine::Bounds mesh;
        engine::Bounds world;
        // Whether the vertices can still be read on the processor side; it turns false for a mesh
        // whose data went to the device alone.
        bool readable = true;
    };
    // Loads the room, copies out what is needed by value and destroys the room again before
    // returning. Without that, the second call would also find the renderers of the first. A
    // failed load gives an empty map, which the size check below rejects.
    const auto load = [&](bool optimized) {
        NodePtr root = QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, optimized);
        std::map<std::string, Seen> seen;
        if (!root) return seen;
        for (engine::MeshRenderer* renderer : scene.FindObjectsOfType<engine::MeshRenderer>(true)) {
            auto* filter = renderer->GetObject().GetComponent<engine::MeshFilter>();
            const engine::Mesh* mesh = filter ? filter->SharedMesh() : nullptr;
            if (!mesh) continue;
            // Names need not be unique, so repeats get a plus sign each: a second "Leg" becomes
            // "Leg+" and a third "Leg++". Matching the two loads by these names relies on both
            // visiting equal names in the same order.
            std::string name = renderer->GetObject().Name();
            while (seen.count(name)) name += "+";
            seen[name] = {mesh->GetBounds(), renderer->WorldBounds(), mesh->IsReadable()};
        }
        // Has to come after the loop, as the renderers and meshes looked at there belong to this
        // tree.
        root->Destroy(true);
        return seen;
    };
    const std::map<std::string, Seen> kept = load(false);
    const std::map<std::string, Seen> optimized = load(true);
    // Guards against passing on an empty or nearly empty room, where the comparisons below would
    // have little to compare.
    ASSERT_GT(kept.size(), 5u);
    ASSERT_EQ(optimized.size(), kept.size());
    int onTheDevice = 0;
    for (const auto& [name, original] : kept) {
        // Checked first because at() throws for an absent name.
        ASSERT_TRUE(optimized.count(name)) << name;
        const Seen& after = optimized.at(name);
        onTheDevice += after.readable ? 0 : 1;
        // Two empty boxes would agree with each other, so the original must have some extent for
        // the comparison to mean anything.
        EXPECT_GT(original.mesh.Size().SqrMagnitude(), 0.0f) << name << " has a size";
        // Both the mesh's own box and the renderer's box in the world are compared, so an error in
        // either one shows up.
        for (const auto& [a, b] : {std::pair{original.mesh, after.mesh}, std::pair{original.world, after.world}}) {
            EXPECT_NEAR((a.center - b.center).Magnitude(), 0.0f, 1e-4f) << name;
            EXPECT_NEAR((a.extents - b.extents).Magnitude(), 0.0f, 1e-4f) << name;
        }
    }
    // If no mesh had given up its vertices, both loads would have taken the same route and the
    // equal bounds would prove nothing.
    EXPECT_GT(onTheDevice, 0) << "the optimised load gave meshes up to the device";
}

// Every file's size and CRC-32 against the stored list, so a change to what ships is seen and
// deliberate: regenerate the list from the built folder (path, size, CRC-32 in decimal, sorted).
TEST_F(BuiltinContentTest, FilesMatchTheGoldenList) {
    std::ifstream in(QV_TEST_FIXTURES "/builtin_files.txt");
    // Without this a missing list would read as an empty one and every file would be reported as
    // new.
    ASSERT_TRUE(in) << "missing builtin_files.txt";
    std::map<std::string, std::pair<std::size_t, std::uint32_t>> golden;
    std::string path;
    std::size_t size = 0;
    std::uint32_t crc = 0;
    while (in >> path >> size >> crc) golden[path] = {size, crc};
    // Built in the same shape as the stored list, keyed by path, so the order in which the files
    // are generated does not matter.
    std::map<std::string, std::pair<std::size_t, std::uint32_t>> made;
    for (const auto& f : files) {
        // Zero is the start value for a CRC-32 taken in a single call.
        made[f.path] = {f.bytes.size(), static_cast<std::uint32_t>(crc32(0L, f.bytes.data(), static_cast<uInt>(f.bytes.size())))};
    }
    // Comparing whole maps catches added, removed and changed files in one check.
    EXPECT_EQ(made, golden);
}

// The template manuscript names only shipped content, and all of it.
TEST_F(BuiltinContentTest, TheTemplateUsesEveryShippedItem) {
    engine::Json document;
    std::set<std::string> shipped;
    for (const auto& f : files) {
        const std::string name = fs::path(f.path).filename().string();
        if (f.path.ends_with(".quordoc")) document = engine::Json::parse(std::string(f.bytes.begin(), f.bytes.end()));
        // Extras and creator items are no content a manuscript names.
        const bool named = f.path.rfind("Content/extracharacters", 0) != 0 && f.path.rfind("Content/items", 0) != 0;
        // Cuts the file name at its second dot to get the content id: "sound.doorbell.qcf" gives
        // "sound.doorbell", and any further parts before the extension are dropped as well.
        if (f.path.ends_with(".qcf") && named) shipped.insert(name.substr(0, name.find('.', name.find('.') + 1)));
    }
    // The document keeps its default value when no file ends in .quordoc, so this also checks that
    // the template exists.
    ASSERT_TRUE(document.is_object());
    std::set<std::string> used;
    std::set<std::string> kinds;
    for (const auto& instruction : document["contents"]["instructions"]) {
        kinds.insert(instruction["type"].get<std::string>());
        for (const char* key : {"scene", "actor1", "actor2", "character", "music", "sound"}) {
            // An instruction carries only the parameters of its kind, so each key is tried and the
            // absent ones are passed over. The two actor keys and the character key all feed one
            // set, where repeats collapse.
            if (instruction["parameters"].contains(key)) used.insert(instruction["parameters"][key]["id"].get<std::string>());
        }
    }
    // Equality works in both directions: an id that is not shipped fails, and so does a shipped
    // item the template leaves out.
    EXPECT_EQ(used, shipped);
    EXPECT_EQ(kinds, (std::set<std::string>{"scene", "dialogue", "action", "music", "sound"}));
}

// The packed folders listed into one load request, as the catalogue does at start-up: every file
// finds its handler and every command reports its record.
TEST_F(BuiltinContentTest, PackedFoldersLoadThroughTheCatalogueRequest) {
    // Read from the shipped index file, so this test covers the listing too, while the fixture's
    // own generated list is not consulted.
    std::shared_ptr<const CachedAssetsPath> index = CachedAssetsPath::RebuildFromFile(InternalFileHandle::ASSETS_INDEX_FILE);
    ASSERT_TRUE(index);
    Request request(index);
    request.SetHandlerFactory(std::make_shared<ContentLoaderFactory>());
    // Each folder with the extensions wanted from it; files with other endings in the same folder
    // are not meant to reach the request.
    const std::vector<std::pair<const char*, std::vector<std::string>>> folders = {
        {"Content/characters", {".qcf"}}, {"Content/extracharacters", {".qcf"}}, {"Content/scenes", {".qcf"}},
        {"Content/music", {".qcf"}},      {"Content/sounds", {".qcf"}},          {"Content/plots", {".quordoc"}},
        {"Animation/Android", {".animationdata"}}, {"AnimatorBundle/Android", {".animator"}}};
    for (const auto& [folder, extensions] : folders) {
        // A node inside the index, which keeps ownership; the index has to outlive the loop.
        const CachedAssetsPath* node = index->FindAssetPath(folder);
        ASSERT_TRUE(node) << folder;
        std::vector<FileHandlePtr> found;
        node->FindContentInternal(found, extensions);
        // Checked per folder, so the message names the folder that yielded nothing before the
        // missing record is noticed further down.
        EXPECT_FALSE(found.empty()) << folder;
        // The handles are moved into the request, which leaves the entries of this local list
        // spent.
        for (FileHandlePtr& file : found) request.PushPath(ContentLocation::BuiltinPath, std::move(file), 3);
    }
    engine::Routine listing = request.Execute();
    while (listing.Step()) Frames();

    std::map<std::string, std::shared_ptr<ContentBase>> records;
    // The queue is drained one command at a time, each run to its end or its time limit before the
    // next, so no two loads overlap here.
    while (request.GetLoadCommands()->NumItems() > 0) {
        ContentLoadCommandPtr<ContentBase> command;
        std::int32_t queue = 0;
        request.GetLoadCommands()->Dequeue(command, queue);
        // Two commands that reported the same id would overwrite each other here, and the total
        // further down would then come out short.
        command->ContentLoadedCompletionHandler([&](const std::string& id, std::shared_ptr<ContentBase> record, ContentLoadType,
                                                    LoadPriority) { records[id] = std::move(record); });
        engine::Routine routine = command->LoadContent();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (routine.Step() && std::chrono::steady_clock::now() < until) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    for (const char* id : {BuiltinContent::kScene, BuiltinContent::kFemaleActor, BuiltinContent::kMaleActor, BuiltinContent::kExtra,
                           BuiltinContent::kWalkingExtra, "music.morninglight", "music.quietevening", "sound.doorbell", "sound.doorknock", "sound.phonering",
                           BuiltinContent::kTemplate, "AnimationDatabase", "ManuscriptAnimatorController", "ExtrasAnimatorController",
                           "CCAnimatorController"}) {
        // Stops at the first absent id. That also keeps the total below honest, because looking up
        // a missing id adds an empty entry to the map.
        ASSERT_TRUE(records[id]) << id;
        EXPECT_TRUE(records[id]->Validate()) << id;
        // The location given to PushPath has to survive the way through handler and command into
        // the record.
        EXPECT_EQ(records[id]->LoadLocation, ContentLocation::BuiltinPath) << id;
    }
    // Equals the number of ids listed above, so with all of those present it also shows that
    // nothing else was loaded.
    EXPECT_EQ(records.size(), 15u);
    auto plot = std::dynamic_pointer_cast<PlotContent>(records[BuiltinContent::kTemplate]);
    ASSERT_TRUE(plot);
    EXPECT_TRUE(plot->thumbnailFile) << "the template's picture is found beside it";
}

// The two voices load through the embedded engine's voice command and speak English.
TEST_F(BuiltinContentTest, VoicesAreEmbeddedEngineVoicesOfBothGenders) {
    const std::pair<const char*, const char*> voices[] = {{"lena", "female"}, {"owen", "male"}};
    for (const auto& [name, gender] : voices) {
        SCOPED_TRACE(name);
        auto handle = std::make_shared<InternalFileHandle>(std::string("Content/voices/") + name + ".voicemeta");
        const std::optional<std::string> text = handle->GetText();
        ASSERT_TRUE(text);
        // The command is built directly from the file and its parsed metadata, so this test does
        // not depend on the request or its handler factory.
        auto command = std::make_shared<LoadVoiceCommand>(nullptr, nullptr, std::make_shared<ContentFile>(handle, name, "0"),
                                                          engine::Json::parse(*text), LoadPriority::Normal);
        std::shared_ptr<ContentBase> got;
        command->ContentLoadedCompletionHandler(
            [&](const std::string&, std::shared_ptr<ContentBase> record, ContentLoadType, LoadPriority) { got = std::move(record); });
        engine::Routine routine = command->LoadContent();
        while (routine.Step()) Frames();
        auto voice = std::dynamic_pointer_cast<VoiceContent>(got);
        ASSERT_TRUE(voice);
        const engine::Json entry = voice->GetJsonRepresentation();
        // The gender comes from the record's own entry, with an empty default that matches neither
        // expected value.
        EXPECT_EQ(entry.value("gender", ""), gender);
        EXPECT_TRUE(entry.value("preInstalled", false));
        EXPECT_TRUE(voice->GetVoiceEffects("bright"));
        // External resources are let go while the record is still whole, and only then is it
        // destroyed.
        voice->ReleaseExternalResources();
        voice->Destroy();
    }
}

// The room drawn by its own camera with both characters at the two-actor marks, the woman's mouth
// open as a line of dialogue has it.
class LivingRoomFrame : public BuiltinContentTest {
protected:
    // The base set-up comes first. The decorator and the component types then have to be in place
    // before RenderRoom creates anything: the face and gaze players it looks for are added by the
    // decorator, and the room's stage components are registered by type.
    void SetUp() override {
        BuiltinContentTest::SetUp();
        // What the program installs for its own characters, and the stage's components the room carries.
        ActorContent::SetActorDecorator(&BuiltinActorDecorator::Decorate);
        LogicalGrid::RegisterType();
        Emitter::RegisterType();
        SetShaderTime::RegisterType();
        AnimateSceneObject::RegisterType();
        AnimatedExtra::RegisterType();
    }

    // Stages the room and returns the first picture. The instances stay in the fixture's members,
    // so a test can go on moving them and taking shots. Checks inside are of the EXPECT kind
    // because the function returns a value, which the ASSERT kind does not allow.
    engine::Image RenderRoom() {
        auto sceneRecord = Load(Packed("Content/scenes", BuiltinContent::kScene));
        auto miraRecord = Load(Packed("Content/characters", BuiltinContent::kFemaleActor));
        auto tomasRecord = Load(Packed("Content/characters", BuiltinContent::kMaleActor));
        EXPECT_TRUE(sceneRecord && miraRecord && tomasRecord);
        // A failure gives a 1x1 picture, which cannot be mistaken for a real one: the comparison
        // with the reference stops at the size check.
        if (!sceneRecord || !miraRecord || !tomasRecord) return engine::Image(1, 1);
        room = Instantiate(*sceneRecord);
        mira = Instantiate(*miraRecord);
        tomas = Instantiate(*tomasRecord);
        auto* scene = dynamic_cast<SceneInstance*>(room.get());
        EXPECT_TRUE(scene && mira && tomas);
        if (!scene || !mira || !tomas) return engine::Image(1, 1);
        scene->SetActive(true);
        // Plain pointers are enough for this table, as the fixture's members own the instances.
        const std::pair<ContentInstance*, const char*> placed[] = {{mira.get(), "TwoLeft"}, {tomas.get(), "TwoRight"}};
        for (const auto& [actor, where] : placed) {
            // The marks come from the scene's own locations, so moving a mark in the content moves
            // the actor here and shows up against the reference.
            const LocationContent* location = scene->GetLocationByID(where);
            EXPECT_TRUE(location) << where;
            if (!location) continue;
            actor->SetActive(true);
            actor->Instance->GetTransform().SetPosition(location->Position);
            actor->Instance->GetTransform().SetRotation(engine::Quaternion::Euler(location->Rotation));
        }
        // The shipped controller poses the bodies: she talks, he listens.
        const auto controllerBytes = ReadFile(fs::path(QV_BUILTIN_ASSETS) / "AnimatorBundle/Android/ManuscriptAnimatorController.animator");
        // Read from the built folder and not from the generated bytes, so the picture shows what
        // is really on disk.
        engine::AssetArchivePtr controllerArchive = engine::AssetArchive::LoadFromMemory(controllerBytes, "controller");
        EXPECT_TRUE(controllerArchive);
        if (!controllerArchive) return engine::Image(1, 1);
        // Takes the first asset by position, so the asset's name inside the archive is free to
        // change.
        const auto controllerText = controllerArchive->LoadText(controllerArchive->GetAllAssetNames().front());
        auto controller = engine::AnimatorController::FromJson(engine::Json::parse(controllerText.value_or("{}")));
        EXPECT_TRUE(controller);
        const std::pair<ContentInstance*, const char*> states[] = {{mira.get(), "DialogueStandingNormal.talk"},
                                                                   {tomas.get(), "DialogueStandingNormal.listen"}};
        for (const auto& [actor, state] : states) {
            auto* animator = actor->Instance->GetComponent<engine::Animator>();
            EXPECT_TRUE(animator) << actor->Instance->Name();
            if (!animator || !controller) continue;
            animator->SetController(controller);
            // Both actors get the same fixed starting point, which makes the pose repeatable from
            // run to run.
            animator->Play(state, 0, 0.25f);
        }
        // Her face plays the shipped talk record with a spoken vowel as lip sync: jaw down, lips apart.
        const auto facesBytes = ReadFile(fs::path(QV_BUILTIN_ASSETS) / "Animation/Android/facialanimations.facialanimation");
        engine::AssetArchivePtr faces = engine::AssetArchive::LoadFromMemory(facesBytes, "faces");
        // The null check comes first and short-circuits, so the archive is dereferenced only when
        // it loaded. The database is put into the actor's scene before the clip is requested from
        // her face player.
        EXPECT_TRUE(faces && FacialAnimationDatabase::Instantiate(mira->Instance->GetScene(), *faces));
        FacialAnimation* face = mira->Instance->GetComponent<FacialAnimation>();
        EXPECT_TRUE(face) << "the decorator adds the face player";
        EXPECT_TRUE(mira->Instance->GetComponent<ILookAtAnimation>()) << "and the gaze player";
        if (face) {
            FacialAnimationClipPtr clip = face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
            EXPECT_TRUE(clip);
            if (clip) {
                for (const auto& channel : AnimationUtilities::CreateLipsynchChannels(false)) {
                    // Sixty equal keys hold the mouth in one shape, so the picture does not depend
                    // on which moment of the clip the last frame lands on.
                    for (int f = 0; f < 60; ++f) {
                        if (auto jaw = std::dynamic_pointer_cast<RotationChannel>(channel)) jaw->AddKeyframe({0, 0, -12});  // lip sync opens the jaw with negative keys
                        if (auto shape = std::dynamic_pointer_cast<MorphChannel>(channel)) {
                            // Only two shapes are driven, the lower lip and the vowel. The other
                            // morph channels still get keys, at zero, so they too have a defined
                            // value throughout.
                            shape->AddKeyframe(channel->GetChannelName() == "Lip_LowerDown" ? -60.0f : channel->GetChannelName() == "I" ? 30.0f : 0.0f);
                        }
                    }
                    clip->AddAnimationChannel(channel);
                }
                face->PlayFacialAnimation(clip, false, 0, 0);
            }
        }
        // Ten steps with the film time set by hand, from 33 to 330 ms. The time is set before the
        // frames run, so they see the new value.
        for (int frame = 1; frame <= 10; ++frame) {
            RenderTime::SetCurrentTimeMS(frame * 33);
            Frames();
        }
        // This size has to agree with the stored reference; changing it means writing the picture
        // again.
        return Shot(320, 180);
    }

    // The picture of the scene's camera, moved when a place is given.
    engine::Image Shot(int W, int H, std::optional<engine::Vector3> at = std::nullopt, engine::Vector3 euler = {}, float fov = 40) {
        // Ambient light is a global setting, so it is set for every shot and the picture does not
        // depend on what ran before.
        engine::RenderSettings::SetAmbientLight({0.42f, 0.4f, 0.38f, 1.0f});
        engine::Object* cameraObject = room->Instance->GetScene().Find("Camera", true);
        EXPECT_TRUE(cameraObject);
        if (!cameraObject) return engine::Image(1, 1);
        // The camera is switched on just for the shot and off again afterwards, so it is inactive
        // while the tests run frames.
        cameraObject->SetActive(true);
        engine::Camera* camera = cameraObject->GetComponent<engine::Camera>();
        if (at) {
            cameraObject->GetTransform().SetPosition(*at);
            cameraObject->GetTransform().SetRotation(engine::Quaternion::Euler(euler));
            camera->SetFieldOfView(fov);
        }
        // The cast avoids integer division, which would turn 640 by 360 into an aspect of 1.
        camera->SetAspect(static_cast<float>(W) / H);
        const auto out = rendertest::RenderToTexture(*camera, W, H, 4);
        cameraObject->SetActive(false);
        return out->ToImage();
    }
    // Undoes the set-up from the outside in: static hooks and the film time first, then the
    // instances, and last the base fixture whose scene they lived in.
    void TearDown() override {
        ActorContent::SetActorDecorator({});
        RenderTime::SetCurrentTimeMS(0);
        // Pointers to the members, so that reset clears the members themselves and not copies. Any
        // of them may be null, for instance when a test was skipped before staging.
        for (ContentInstancePtr* i : {&room, &mira, &tomas}) {
            if (*i) (*i)->Destroy();
            i->reset();
        }
        BuiltinContentTest::TearDown();
    }
    ContentInstancePtr room, mira, tomas;
};

// Regenerates the stored picture; look at it before keeping it. Run: builtin_content_tests
// --gtest_also_run_disabled_tests --gtest_filter='LivingRoomFrame.DISABLED_WriteReference'
TEST_F(LivingRoomFrame, DISABLED_WriteReference) {
    // The same condition as in the comparing tests, so the stored picture comes from the backend
    // it is later compared on.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ASSERT_TRUE(engine::PngCodec::Save(RenderRoom(), kReference));
}

TEST_F(LivingRoomFrame, DISABLED_CloseUps) {
    const char* dir = std::getenv("QV_TEST_OUTPUT");
    // A way to look at the scene, with no check on the pixels; without an output folder there is
    // nothing to do.
    if (!dir) GTEST_SKIP();
    // Called for the stage it sets up; the returned picture is dropped.
    RenderRoom();
    // Has to be the first shot, as it relies on the camera still standing where the room put it.
    engine::PngCodec::Save(Shot(640, 360), fs::path(dir) / "wide.png");
    engine::PngCodec::Save(Shot(480, 480, engine::Vector3(-0.25f, 1.55f, -0.35f), {0, -15, 0}, 30), fs::path(dir) / "mira.png");
    engine::PngCodec::Save(Shot(480, 480, engine::Vector3(0.35f, 1.65f, -0.35f), {0, 15, 0}, 30), fs::path(dir) / "tomas.png");
    engine::PngCodec::Save(Shot(480, 480, engine::Vector3(0.0f, 1.0f, -1.8f), {0, 0, 0}, 55), fs::path(dir) / "bodies.png");
    auto extraRecord = Load(Packed("Content/extracharacters", BuiltinContent::kExtra));
    ASSERT_TRUE(extraRecord);
    ContentInstancePtr extra = Instantiate(*extraRecord);
    ASSERT_TRUE(extra);
    const LocationContent* corner = dynamic_cast<SceneInstance*>(room.get())->GetLocationByID("ExtraCorner");
    ASSERT_TRUE(corner);
    extra->SetActive(true);
    extra->Instance->GetTransform().SetPosition(corner->Position);
    extra->Instance->GetTransform().SetRotation(engine::Quaternion::Euler(corner->Rotation));
    engine::PngCodec::Save(Shot(480, 480, engine::Vector3(-1.5f, 1.3f, 0.2f), {5, -20, 0}, 50), fs::path(dir) / "extra.png");
    // The wave and the walk, half way through.
    tomas->Instance->GetComponent<engine::Animator>()->Play("InteractionStandingNormal.wave", 0, 0.5f);
    mira->Instance->GetComponent<engine::Animator>()->Play("walking", 0, 0.3f);
    // Lets the animators evaluate the newly chosen states before the picture is taken.
    Frames(2);
    engine::PngCodec::Save(Shot(480, 480, engine::Vector3(0.0f, 1.0f, -1.8f), {0, 0, 0}, 55), fs::path(dir) / "actions.png");
    // The extra is local to this test, so the fixture's teardown does not know it and it has to be
    // destroyed here.
    extra->Destroy();
}

// Counts pixels where red, green or blue differs at all; alpha is ignored. The second image is
// read at the first one's coordinates, so both must have the same size.
int PixelsApart(const engine::Image& a, const engine::Image& b) {
    int apart = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const engine::Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++apart;
        }
    }
    return apart;
}

// The dust in the window's light, the clouds behind it and the clock's pendulum are put to the
// film's time: the same time shows the same picture, whatever was shown in between.
TEST_F(LivingRoomFrame, TheRoomsEffectsShowTheSamePictureForTheSameFilmTime) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    RenderRoom();
    auto* scene = dynamic_cast<SceneInstance*>(room.get());
    ASSERT_TRUE(scene);
    // One each for the dust, the clouds and the pendulum. A lost effect would otherwise go
    // unnoticed, since a still room also repeats its picture.
    ASSERT_EQ(scene->vfxScripts.size(), 3u);
    // The characters move on their own clocks; the room alone is compared.
    mira->SetActive(false);
    tomas->SetActive(false);
    // The time goes in twice, as the global film time and as the argument of the reset, and the
    // frames then run before the shot so that the effects are drawn in their new state.
    auto at = [&](std::int32_t ms) {
        RenderTime::SetCurrentTimeMS(ms);
        scene->ResetAllEffects(ms);
        Frames(2);
        return Shot(640, 360);
    };
    const engine::Image first = at(3000);
    const engine::Image later = at(7400);
    // Going back after a later time is the point: an effect that carried anything over from 7400
    // would differ from the first picture.
    const engine::Image again = at(3000);
    if (const char* dir = std::getenv("QV_TEST_OUTPUT")) {
        engine::PngCodec::Save(first, fs::path(dir) / "effects_3000.png");
        engine::PngCodec::Save(later, fs::path(dir) / "effects_7400.png");
    }
    // No tolerance is needed, as both pictures come from the same device in the same run.
    EXPECT_EQ(PixelsApart(first, again), 0);
    // Out of 230400 pixels, just under a tenth of a per cent, so small moving things are enough.
    EXPECT_GT(PixelsApart(first, later), 200) << "the effects move with the film";
    // Playing from a time starts from that picture too.
    RenderTime::SetCurrentTimeMS(3000);
    scene->PlayAllEffects(3000);
    Frames(2);
    // The pointer is tested before the call, so an effect that is gone fails the check and does
    // not crash it.
    for (const auto& effect : scene->vfxScripts) EXPECT_TRUE(effect.Get() && effect->IsPlaying());
    scene->StopAllEffects();
    for (const auto& effect : scene->vfxScripts) EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(LivingRoomFrame, BothCharactersStandLitInTheRoomLikeTheReference) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    const engine::Image picture = RenderRoom();
    if (const char* dir = std::getenv("QV_TEST_OUTPUT")) engine::PngCodec::Save(picture, fs::path(dir) / "living_room.png");
    auto reference = engine::PngCodec::Load(kReference);
    ASSERT_TRUE(reference.has_value()) << "missing " << kReference;
    // The sizes must agree before the loop, which reads both pictures at the same coordinates.
    ASSERT_EQ(reference->Width(), picture.Width());
    ASSERT_EQ(reference->Height(), picture.Height());
    int far = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const engine::Color32 p = picture.GetPixel(x, y), r = reference->GetPixel(x, y);
            // The largest channel difference decides, so (3, 9, 0) counts as far and (8, 8, 8)
            // does not. This lets small rounding differences between devices pass.
            if (std::max({std::abs(p.r - r.r), std::abs(p.g - r.g), std::abs(p.b - r.b)}) > 8) ++far;
        }
    }
    // One per cent of the picture: at 320 by 180 that is 576 pixels.
    EXPECT_LE(far, picture.Width() * picture.Height() / 100) << far << " pixels differ by more than 8";
}

// Each built-in actor stands on its two contact shadows: the floor darkens under the feet, and
// only there, compared with the same frame without them.
TEST_F(LivingRoomFrame, TheFloorDarkensUnderTheActorsFeet) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    RenderRoom();
    ASSERT_TRUE(mira && tomas);
    // In front of the rug, on the boards: only the floor receives the shadows.
    mira->Instance->GetTransform().SetPosition({-0.45f, 0, -0.45f});
    tomas->Instance->GetTransform().SetPosition({0.45f, 0, -0.45f});
    // Run after the move, so the shadows have a frame to follow the feet before they are measured.
    Frames();
    std::vector<engine::Vector3> feet;
    for (ContentInstance* actor : {mira.get(), tomas.get()}) {
        auto* shadow = actor->Instance->GetComponent<QuorvaneContactShadow>();
        ASSERT_TRUE(shadow) << "the record adds the shadow";
        EXPECT_TRUE(shadow->validProjectionShadow) << actor->Instance->Name();
        // Each actor adds a left and a right point, so the list ends up with four.
        for (const auto* ankle : {&shadow->lAnkle, &shadow->rAnkle}) {
            ASSERT_TRUE(*ankle);
            const engine::Vector3 p = (*ankle)->Position();
            // The ankle is dropped to the floor at height 0 and shifted a little along z, as the
            // darkening is measured on the boards and not on the foot.
            feet.push_back({p.x, 0.0f, p.z + 0.02f});
        }
    }
    constexpr int W = 480, H = 360;
    const engine::Vector3 at(0.0f, 1.1f, -1.6f);
    const engine::Vector3 euler(28, 0, 0);
    const engine::Image shaded = Shot(W, H, at, euler, 50);
    // Taken from the whole scene: two actors with two feet each make four, and a stray projector
    // from the room would break the count.
    std::vector<Projector*> projectors = room->Instance->GetScene().FindObjectsOfType<Projector>();
    EXPECT_EQ(projectors.size(), 4u);
    // The projectors are the only thing changed between the two shots, and no frames run in
    // between, so every difference comes from the shadows.
    for (Projector* p : projectors) p->SetEnabled(false);
    const engine::Image bare = Shot(W, H, at, euler, 50);
    if (const char* dir = std::getenv("QV_TEST_OUTPUT")) {
        engine::PngCodec::Save(shaded, fs::path(dir) / "feet_shadow_on.png");
        engine::PngCodec::Save(bare, fs::path(dir) / "feet_shadow_off.png");
    }
    // The camera still stands where the two shots put it, so it can map points in the room to
    // their pixels. Its target size and aspect are set to the picture's, otherwise the screen
    // coordinates would be in another scale.
    engine::Camera* camera = room->Instance->GetScene().Find("Camera", true)->GetComponent<engine::Camera>();
    camera->SetTargetSize(W, H);
    camera->SetAspect(static_cast<float>(W) / H);
    auto grey = [](const engine::Image& image, const engine::Vector3& s) {
        // Coordinates are cut to whole pixels; callers keep them inside the picture.
        const engine::Color32 c = image.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
        return (c.r + c.g + c.b) / 3.0f;
    };
    int darker = 0;
    for (const engine::Vector3& foot : feet) {
        const engine::Vector3 s = camera->WorldToScreenPoint(foot);
        // A positive depth means the point lies in front of the camera; a point behind it could
        // otherwise map to a pixel as well.
        ASSERT_TRUE(s.x >= 0 && s.x < W && s.y >= 0 && s.y < H && s.z > 0) << "the foot is in the picture";
        // Beside the shoe, where the floor shows: the most a pixel within a few darkened.
        float drop = 0.0f;
        // A window of 25 by 17 pixels around the foot, since the shoe itself hides the exact spot.
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -12; dx <= 12; ++dx) {
                const engine::Vector3 q{s.x + dx, s.y + dy, 0};
                if (q.x < 0 || q.x >= W || q.y < 0 || q.y >= H) continue;
                // Starts from zero and keeps the largest fall, so brighter pixels are ignored.
                // Bare 150 against shaded 125 gives a drop of 25, which passes the limit of 20.
                drop = std::max(drop, grey(bare, q) - grey(shaded, q));
            }
        }
        if (drop > 20.0f) ++darker;
        EXPECT_GT(drop, 20.0f) << "at " << foot.x << ", " << foot.z;
    }
    EXPECT_EQ(darker, static_cast<int>(feet.size())) << "every foot darkens the floor next to it";
    // Far from the feet (the top of the picture) nothing changes.
    int changed = 0;
    // Rows 270 to 359, the upper quarter of the picture.
    for (int y = H * 3 / 4; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (grey(shaded, {static_cast<float>(x), static_cast<float>(y), 0}) != grey(bare, {static_cast<float>(x), static_cast<float>(y), 0})) ++changed;
        }
    }
    // Fewer than 432 of the 43200 pixels looked at, one per cent, may differ.
    EXPECT_LT(changed, W * H / 400) << "the shadows stay on the floor under the feet";
}

} // namespace
} // namespace qv
