// Scene and actor content files written with the tools writers: their metadata read by the load
// command, instantiated through the database into a scene with its locations and extras, and
// everything released when the manuscript lets go.
#include "content/ActorContent.h"
#include "content/ContentLoaderFactory.h"
#include "content/ExtraCharacterDatabase.h"
#include "content/LoadContentCommand.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "content/tests/ContentTestUtil.h"
#include "content/tests/DatabaseTestUtil.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Camera.h"
#include "engine/Texture.h"
#include "content/ManuscriptLoadState.h"
#include "tools/qcf/QcfSceneActorFiles.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Json;

// Builds one location with every part filled in, standing at x on the ground. A location without
// its parts makes the whole scene fail to load, as a later test shows.
Json Loc(const std::string& id, int type, float x, Json extra = Json::object()) {
    Json l = {{"locationID", id},      {"name", id},  {"displayName", "at " + id}, {"stance", "StandingNormal"},
              {"type", type},          {"adjacents", Json::array()},
              {"Position", {{"x", x}, {"y", 0}, {"z", 0}}}, {"Rotation", {{"x", 0}, {"y", 45}, {"z", 0}}}};
    // Merged last, so an extra key replaces a default of the same name.
    for (auto& [k, v] : extra.items()) l[k] = v;
    return l;
}

// The entries are chosen for the tests: "A" comes twice, with the second at x = 9, and X3 stands
// before X1 and X2, so file order differs from sorted order. The three type 2 locations share a
// bias of 0.1 / 0.1, and X3 also asks for one extra by id.
Json ParkMeta(bool camera = true) {
    Json extraBias = {{"ExtraBias", {{"x", 0.1}, {"y", 0.1}}}};
    Json j = {{"General", {{"ID", "scene.park"}, {"DisplayName", "The Park"}}},
              {"Locations", Json::array({Loc("A", 0, 0.0f), Loc("B", 0, 3.0f), Loc("A", 0, 9.0f),
                                         Loc("X3", 2, 7.0f, {{"ExtraBias", {{"x", 0.1}, {"y", 0.1}}}, {"extraID", "extra.named"}}),
                                         Loc("X1", 2, 5.0f, extraBias), Loc("X2", 2, 6.0f, extraBias)})}};
    // Left out on request: without this block the instance has no establishing location.
    if (camera) j["CameraData"] = {{"Position", {{"x", 0}, {"y", 1.5}, {"z", -5}}}, {"Rotation", {{"x", 5}, {"y", 0}, {"z", 0}}}, {"FOV", 35}};
    return j;
}

// The bias is what ties an extra to others like it: the three installed ones share 0.1 / 0.1 and
// end up in one group.
Json ExtraMeta(const std::string& id, float x, float y) {
    return {{"General", {{"ID", id}, {"DisplayName", id}, {"gender", "male"}}},
            {"IsExtra", true},
            {"ExtraBias", {{"x", x}, {"y", y}}}};
}

class SceneActorFiles : public test::DatabaseFixture {
protected:
    // Types are registered before any test reads a container that names them.
    void SetUp() override {
        RegisterContentTypes();
        DatabaseFixture::SetUp();
    }

    // The name matters as much as the bytes: "scene.park.42.qcf" is parsed into an id and the
    // checksum 42. The result may be null if the name cannot be parsed, so the location is set
    // only on a real file.
    std::shared_ptr<ContentFile> Write(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                       ContentLocation location = ContentLocation::BuiltinPath) {
        const auto path = folder.path / name;
        test::WriteBytes(path, bytes);
        auto file = ContentFile::ParseContentFile(test::Handle(path));
        if (file) file->SetContentLocation(location);
        return file;
    }

    using Reported = test::CommandReport;
    // Runs the factory's command for the file in one step.
    Reported Load(std::shared_ptr<ContentFile> file, std::shared_ptr<ICopyContentFile> copy = nullptr) {
        ContentLoaderFactory factory;
        auto command = factory.ConstructHandler(nullptr, std::move(copy), std::move(file), LoadPriority::Normal, false);
        Reported r = test::RunCommand(*command);
        // Reading happens within a single step, so no frames need to pass between steps here.
        EXPECT_EQ(r.steps, 1) << "one step";
        // Without a report the type still has its initial None, so it is checked only after a
        // call.
        if (r.calls > 0) {
            EXPECT_EQ(r.type, ContentLoadType::Bundle);
        }
        return r;
    }

    // The park and four extras in the database.
    void InstallPark(bool camera = true) {
        tools::SceneFileSpec spec;
        spec.metadata = ParkMeta(camera);
        spec.camera = engine::Color(0.2f, 0.3f, 0.4f, 1.0f);
        spec.cameraBehaviour = "FrontLocked";
        spec.lookatBehaviour = "LookatCamera";
        spec.userTextureSurfaces = {"Poster", "Frame"};
        auto scene = Load(Write("scene.park.42.qcf", tools::SceneContentFile(spec)));
        ASSERT_TRUE(scene.record);
        db->AddContentToDatabase(scene.id, scene.record);
        // The second extra's object is named differently from its content id. This shows later
        // that instances are given back by id and not by object name.
        const std::vector<std::pair<std::string, std::string>> extras = {
            {"extra.one", "extra.one"}, {"extra.two", "Two Object"}, {"extra.named", "extra.named"}};
        for (const auto& [id, objectName] : extras) {
            tools::ActorFileSpec actor;
            actor.objectName = objectName;
            actor.metadata = ExtraMeta(id, 0.1f, 0.1f);
            auto r = Load(Write(id + ".7.qcf", tools::ActorContentFile(actor)));
            ASSERT_TRUE(r.record) << id;
            db->AddContentToDatabase(r.id, r.record);
        }
    }

    test::TempFolder folder;
};

TEST_F(SceneActorFiles, LoadCommandBuildsRecordsFromTheMetadata) {
    tools::SceneFileSpec spec;
    spec.metadata = ParkMeta();
    auto scene = Load(Write("scene.park.42.qcf", tools::SceneContentFile(spec)));
    EXPECT_EQ(scene.calls, 1);
    EXPECT_EQ(scene.id, "scene.park");
    auto* park = dynamic_cast<SceneContent*>(scene.record.get());
    ASSERT_TRUE(park);
    // Comes from the file name, not from the metadata.
    EXPECT_EQ(park->CRC32Checksum, 42u);
    ASSERT_TRUE(park->Version);
    // The spec sets neither version nor date, so these are the values the tools writer puts in by
    // itself.
    EXPECT_EQ(park->Version->VersionMajor, 1);
    ASSERT_TRUE(park->Date);
    EXPECT_EQ(park->Date->Year, 2024);
    EXPECT_TRUE(park->Validate());
    // The record keeps all six entries, the repeated "A" included; duplicates are dropped only
    // when the scene is instantiated.
    EXPECT_EQ(park->Locations->size(), 6u);

    tools::ActorFileSpec actor;
    actor.objectName = "actor.kim";
    actor.metadata = {{"General", {{"ID", "actor.kim"}, {"DisplayName", "Kim"}, {"gender", "female"}}},
                      {"Voice", {{"voice", "voice.kim"}}}};
    auto kim = Load(Write("actor.kim.9.qcf", tools::ActorContentFile(actor)));
    auto* record = dynamic_cast<ActorContent*>(kim.record.get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->VoiceID, "voice.kim");
    EXPECT_TRUE(record->Validate());
    EXPECT_EQ(scene.record->FilePath->Name(), "scene.park.42.qcf");
}

// Follows a path from the request to a queued command without running that command: Execute only
// fills the queue. The factory has to be set before that, as it makes the command.
TEST_F(SceneActorFiles, TheRequestQueuesTheFactorysCommandForContentFiles) {
    tools::SceneFileSpec spec;
    spec.metadata = ParkMeta();
    auto file = Write("scene.park.42.qcf", tools::SceneContentFile(spec), ContentLocation::DocumentsPath);
    Request request;
    request.SetHandlerFactory(std::make_shared<ContentLoaderFactory>());
    request.PushPath(ContentLocation::DocumentsPath, file->FileData, 0);
    engine::Routine routine = request.Execute();
    while (routine.Step()) {
    }
    ASSERT_EQ(request.GetLoadCommands()->NumItems(), 1);
    ContentLoadCommandPtr<ContentBase> command;
    // Starts at a value the queue does not use, so a Dequeue that leaves it alone is noticed.
    std::int32_t queue = -1;
    request.GetLoadCommands()->Dequeue(command, queue);
    EXPECT_EQ(queue, 2);
    ASSERT_TRUE(dynamic_cast<LoadContentCommand*>(command.get()));
    // The location given to PushPath must travel with the file handle, since the load command
    // decides by it whether to copy the file.
    EXPECT_EQ(command->FileHandle->DiskLocation, ContentLocation::DocumentsPath);
}

TEST_F(SceneActorFiles, LastMetaComponentWinsAndBrokenFilesGiveNoRecord) {
    {
        // Two meta scripts sit on one object, actor first and sound second; the later one decides
        // the record type.
        tools::QcfContentBuilder b(QCFfileType::None);
        const auto main = b.AddObject(b.Root(), "Both");
        b.AddPrimitive(b.AddScript(main, "ActorMeta"), "Data", ExtraMeta("extra.x", 0, 0).dump());
        b.AddPrimitive(b.AddScript(main, "SoundMeta"), "Data", Json{{"General", {{"ID", "sound.x"}}}, {"Sound", {{"AudioClips", Json::array()}}}}.dump());
        auto r = Load(Write("both.1.qcf", b.Build()));
        EXPECT_TRUE(dynamic_cast<SoundContent*>(r.record.get())) << "a sound, though it is an actor too";
    }
    // The expected number of reports is part of each case: most failures report once with a null
    // record, but a tree without a main object ends with no report.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int reports;
    };
    tools::QcfContentBuilder none(QCFfileType::None);
    none.AddObject(none.Root(), "Plain");
    tools::QcfContentBuilder badJson(QCFfileType::None);
    badJson.AddPrimitive(badJson.AddScript(badJson.AddObject(badJson.Root(), "X"), "SceneMeta"), "Data", std::string("{nope"));
    tools::QcfContentBuilder badScene(QCFfileType::None);
    badScene.AddPrimitive(badScene.AddScript(badScene.AddObject(badScene.Root(), "X"), "SceneMeta"), "Data",
                          Json{{"Locations", Json::array({Json::object()})}}.dump());
    // The script hangs on the root itself, so there is no child that could be the main object.
    tools::QcfContentBuilder noObject(QCFfileType::None);
    noObject.AddScript(noObject.Root(), "SceneMeta");
    const Case cases[] = {
        {"no meta component", none.Build(), 1},
        {"meta text that is not JSON", badJson.Build(), 1},
        {"a location without its parts", badScene.Build(), 1},
        {"not a container", {1, 2, 3, 4, 5}, 1},
        {"a tree without a main object", noObject.Build(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file. None of them yields a usable id in its metadata, so
        // the reported "broken" comes from the file name.
        auto r = Load(Write("broken.3.qcf", c.bytes));
        EXPECT_EQ(r.calls, c.reports);
        EXPECT_FALSE(r.record);
        if (c.reports) {
            EXPECT_EQ(r.id, "broken");
        }
    }
    // The handle names a file that was never written, and the id and checksum are given directly
    // because Write would create it. The failure must still be reported under that id.
    auto missing = Load(std::make_shared<ContentFile>(test::Handle(folder.path / "gone.1.qcf"), "gone", "1"));
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.id, "gone");
    EXPECT_FALSE(missing.record);
    // Two frames pass so that objects whose destruction was delayed are gone before counting.
    // Loading builds objects, and a failed load must not leave them in the scene.
    Frames(2);
    EXPECT_EQ(scene.ObjectCount(), 1u) << "only the database object is left";
}

TEST_F(SceneActorFiles, DownloadedFilesAreCopiedIntoTheContentFolder) {
    tools::SceneFileSpec spec;
    spec.metadata = ParkMeta();
    const auto bytes = tools::SceneContentFile(spec);
    auto copier = std::make_shared<CopyContentFile>(folder.path / "store");
    // A downloaded file is moved by the copier, and the record must then point at the new place,
    // since the old path no longer exists.
    auto downloaded = Load(Write("scene.park.42.qcf", bytes, ContentLocation::DocumentsPath), copier);
    ASSERT_TRUE(downloaded.record);
    EXPECT_EQ(downloaded.record->FilePath->InternalPath(),
              (folder.path / "store" / "Bundles" / "content" / "scene.park.42.qcf").string());
    EXPECT_FALSE(std::filesystem::exists(folder.path / "scene.park.42.qcf")) << "the source is moved";

    // Written again because the first load moved it away. With the same copier at hand, a built-in
    // file stays where it is: the location decides, not the copier.
    auto builtin = Load(Write("scene.park.42.qcf", bytes, ContentLocation::BuiltinPath), copier);
    ASSERT_TRUE(builtin.record);
    EXPECT_EQ(builtin.record->FilePath->InternalPath(), (folder.path / "scene.park.42.qcf").string());
}

TEST_F(SceneActorFiles, SceneInstanceGathersLocationsAndPlacesExtras) {
    InstallPark();
    ManuscriptLoadState manuscript;
    auto* park = dynamic_cast<SceneInstance*>(Instantiate(&manuscript, "scene.park"));
    ASSERT_TRUE(park);

    std::vector<std::string> ids;
    for (const auto& l : park->GetAllLocationsInScene()) ids.push_back(l->ID);
    EXPECT_EQ(ids, (std::vector<std::string>{"EstablishingLocation", "A", "B", "X3", "X1", "X2"})) << "the second A is left out";
    // The establishing location is made from the camera data and put in front, which moves the
    // file's own locations up by one index.
    const LocationContent* establishing = park->GetLocationByIndex(0);
    ASSERT_TRUE(establishing);
    EXPECT_EQ(establishing->Name, "Establishing Spot");
    EXPECT_FLOAT_EQ(establishing->Position.z, -5.0f);
    // The result tells whether an entry exists, not whether it has members: "A" has an empty list
    // of neighbours and still gives one, the establishing location gives none.
    EXPECT_FALSE(park->GetAdjacentLocations("EstablishingLocation"));
    EXPECT_TRUE(park->GetAdjacentLocations("A"));
    EXPECT_EQ(park->GetLocationByID(""), nullptr);
    // Six locations are left, so the valid indexes are 0 to 5.
    EXPECT_EQ(park->GetLocationByIndex(6), nullptr);
    // The nearest location counts only when closer than 1 unit. From 2.5, B at 3 is 0.5 away; from
    // 1.0, A at 0 is exactly 1 away and so is not taken.
    EXPECT_EQ(park->GetLocationAtPosition({2.5f, 0, 0}), "B");
    EXPECT_EQ(park->GetLocationAtPosition({1.0f, 0, 0}), "") << "1 unit is not nearer than 1";

    EXPECT_EQ(park->CameraBehaviourType, CameraBehaviourTypes::FrontLocked);
    EXPECT_EQ(park->LookatOverrideBehaviour, LookatBehaviourTypes::LookatCamera);
    EXPECT_FLOAT_EQ(park->CameraClearColor.b, 0.4f);
    ASSERT_TRUE(park->MetaData);
    EXPECT_EQ(park->contentRecord.get(), park->contentData) << "the record stays alive with its scene";
    ASSERT_TRUE(park->GetAudioSource());
    EXPECT_FLOAT_EQ(park->GetAudioSource()->GetVolume(), 0.05f);
    // Derived from the id, so the same scene gets the same seed on every run.
    EXPECT_EQ(park->randomSeed, SceneInstance::SeedOf("scene.park"));
    engine::Transform& root = park->Instance->GetTransform();
    EXPECT_FALSE(root.Find("Camera")->GetObject().ActiveSelf()) << "the scene's own camera is hidden";
    // Showing the scene must not undo what instantiation hid: the markers and its own camera stay
    // off while ordinary objects such as the floor appear.
    park->SetActive(true);
    EXPECT_FALSE(root.Find("Locations")->GetObject().ActiveSelf()) << "markers stay hidden";
    EXPECT_FALSE(root.Find("Cameras")->GetObject().ActiveSelf());
    EXPECT_TRUE(root.Find("Floor")->GetObject().ActiveSelf());
    // Shown, the scene still draws only through the film's cameras: its own would paint the
    // whole screen every frame for nothing.
    EXPECT_FALSE(root.Find("Camera")->GetObject().ActiveSelf()) << "the scene's own camera stays hidden when shown";
    const auto cameras = engine::Camera::AllCameras();
    EXPECT_EQ(std::count(cameras.begin(), cameras.end(), root.Find("Camera")->GetObject().GetComponent<engine::Camera>()), 0)
        << "and never renders";

    ASSERT_EQ(park->userTextures.size(), 2u);
    EXPECT_FALSE(root.Find("Poster")->GetObject().ActiveSelf()) << "surfaces start hidden";
    park->SetActive(true);
    EXPECT_FALSE(root.Find("Poster")->GetObject().ActiveSelf()) << "and stay so without a picture";
    // Height over width gives the surface's height: 200 / 100 = 2 at a width of 1.
    engine::Texture2D picture(100, 200, engine::TextureFormat::RGBA32, false);
    park->SetUserTexture(&picture);
    EXPECT_TRUE(root.Find("Frame")->GetObject().ActiveSelf());
    EXPECT_FLOAT_EQ(root.Find("Frame")->LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(root.Find("Frame")->LocalScale().y, 2.0f);

    // Given a function rather than a list, so the actors are fetched from the database.
    ExtraCharacterDatabase extras([this] { return db->GetContentOfType<ActorContent>(); });
    extras.LoadExtras();
    ASSERT_EQ(extras.GetGroups().size(), 1u);
    int pending = 0;
    int adds = 0;
    // One callback counts a load as begun, the other as ended, so pending is back at 0 once all
    // three extras have been answered. The loop gives up after 40 frames.
    park->LoadExtras(*db, &manuscript, extras, nullptr, [&] { ++pending, ++adds; }, [&] { --pending; });
    for (int i = 0; i < 40 && pending > 0; ++i) Frames();
    EXPECT_EQ(adds, 3);
    EXPECT_EQ(pending, 0);
    ASSERT_TRUE(park->GetExtras());
    ASSERT_EQ(park->GetExtras()->size(), 3u);
    std::vector<std::string> placed;
    for (const auto& e : *park->GetExtras()) {
        placed.push_back(e.location->ID + "=" + e.contentID);
        EXPECT_FALSE(e.instance->Instance->ActiveSelf()) << "loaded hidden";
    }
    std::sort(placed.begin(), placed.end());
    // Sorted by location id, X3 comes last. Which of the other two extras lands on X1 or X2 is
    // left open, so only this pairing is checked.
    EXPECT_EQ(placed[2], "X3=extra.named") << "the named extra goes to its location";
    park->LoadExtras(*db, &manuscript, extras, nullptr, [&] { ++adds; }, [] {});
    EXPECT_EQ(adds, 3) << "loaded once";

    park->EnableExtras(&extras, true);
    std::vector<float> offsets;
    // The offsets spread the extras evenly over one cycle by index / count: 0, 1/3 and 2/3, so
    // that they do not move in step.
    for (const auto& e : *park->GetExtras()) offsets.push_back(e.idleOffset);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_FLOAT_EQ(offsets[0], 0.0f);
    EXPECT_FLOAT_EQ(offsets[1], 1.0f / 3);
    EXPECT_FLOAT_EQ(offsets[2], 2.0f / 3);
    for (const auto& e : *park->GetExtras()) {
        EXPECT_TRUE(e.instance->Instance->ActiveSelf());
        EXPECT_FLOAT_EQ(e.instance->Instance->GetTransform().Position().x, e.location->Position.x);
    }
    park->UnloadExtras();
    // One scene and three extras are still held: UnloadExtras alone does not return them.
    EXPECT_EQ(db->ContentInstances.Size(), 4u) << "nothing goes back while the scene lives";

    // Marked first, then the scene is unloaded; giving back the scene alone must also return its
    // three extras.
    manuscript.isUnloaded = true;
    db->UnloadContentInstance("scene.park");
    EXPECT_EQ(db->ContentInstances.Size(), 0u)
        << "extras go back by content id, also the one whose object has another name: the leak report is empty";
    Frames(2);
}

// Without camera data no establishing location is added, so the list begins with "A". The instance
// is requested with no manuscript, which is allowed.
TEST_F(SceneActorFiles, SceneWithoutCameraDataKeepsItsLocations) {
    InstallPark(false);
    auto* park = dynamic_cast<SceneInstance*>(Instantiate(nullptr, "scene.park"));
    ASSERT_TRUE(park);
    std::vector<std::string> ids;
    for (const auto& l : park->GetAllLocationsInScene()) ids.push_back(l->ID);
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "X3", "X1", "X2"}));
    db->UnloadContentInstance("scene.park");
}

TEST_F(SceneActorFiles, ActorInstanceIsDecoratedAndAnUnloadedManuscriptAbortsTheScene) {
    InstallPark();
    int decorated = 0;
    // The decorator is shared by all actors and refers to a local counter, so it must be cleared
    // before this test ends.
    ActorContent::SetActorDecorator([&](engine::Object& actor, engine::SkinnedMeshRenderer*, const AdditiveAnimationMeta*) {
        ++decorated;
        EXPECT_EQ(actor.Name(), "extra.one");
    });
    ContentInstance* one = Instantiate(nullptr, "extra.one");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Type, ResourceType::Actor);
    EXPECT_EQ(decorated, 1);
    ActorContent::SetActorDecorator({});
    db->UnloadContentInstance("extra.one");

    ManuscriptLoadState manuscript;
    // Set before the request is made, so the creation is abandoned. The callback still comes, with
    // null, and no instance may stay registered.
    manuscript.isUnloaded = true;
    EXPECT_EQ(Instantiate(&manuscript, "scene.park"), nullptr) << "the scene waits a frame, then sees the unload";
    EXPECT_EQ(db->ContentInstances.Size(), 0u);
}

TEST(SceneSeed, HashOverTheIdsUnits) {
    EXPECT_EQ(SceneInstance::SeedOf("scene.park"), SceneInstance::SeedOf("scene.park"));
    EXPECT_NE(SceneInstance::SeedOf("scene.park"), SceneInstance::SeedOf("scene.beach"));
    // A sum that comes out negative has its sign dropped, so the seeds tested here are not below
    // zero.
    EXPECT_GE(SceneInstance::SeedOf("x"), 0);
    // h1 = 5381 * 33 ^ 'a', h2 = 5381: h1 + h2 * 1566083941, wrapped.
    const std::uint32_t h1 = (5381u * 33u) ^ 'a';
    // Unsigned arithmetic wraps by definition where signed overflow would be undefined. For "a",
    // h1 is 177573 ^ 97 = 177604 and the wrapped sum is 372029373, which is positive and stays as
    // it is.
    const auto expected = static_cast<std::int32_t>(h1 + 5381u * 1566083941u);
    EXPECT_EQ(SceneInstance::SeedOf("a"), expected < 0 ? -expected : expected);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Loading depends on these names being found: components are looked up by name alone, plain values
// by their assembly together with the name.
TEST(ContentTypes, EveryStoredTypeIsKnownAfterStartUp) {
    RegisterContentTypes();
    RegisterContentTypes();  // a second call changes nothing
    TypeRegistry& r = TypeRegistry::Shared();
    for (const char* component : {"BundleVersion", "SceneMeta", "ActorMeta", "MusicMeta", "SoundMeta",
                                  "AdditiveAnimationMeta", "LocationType", "UserTexture", "CameraBehaviour",
                                  "LookatBehaviour"}) {
        EXPECT_TRUE(r.FindComponent(component)) << component;
    }
    for (const char* value : {"EngineVersion", "ExportDate"}) {
        EXPECT_TRUE(r.Find(static_cast<std::int32_t>(SerializedAssemblyType::CURRENT), value)) << value;
    }
}

} // namespace
} // namespace qv
