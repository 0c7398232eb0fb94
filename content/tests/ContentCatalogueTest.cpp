// The content catalogue over a tree of packed and installed content: what the page lists, the
// default voices, and scene and actor files loaded through it into live instances.
#include "content/ActorContent.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "content/tests/CatalogueFixture.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/tests/MeshShapes.h"
#include "host/startup/UserInterface.h"
#include "content/ManuscriptLoadState.h"
#include "tools/qcf/QcfAssetBuilder.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

using engine::Json;

// Builds a tree of packed and installed content, starts a ContentManager over it and checks what
// comes out: the JSON listing, the default voices, and live scene and actor instances. The files
// have to be written before Start, and a test that starts twice destroys the first catalogue in
// between. DressedActorFile and LitSceneFile build whole files in memory, so that meshes,
// materials, textures and lights can be followed into the scene. Keys reduces a listing entry to
// its set of keys, so that an extra key fails a comparison as well as a missing one.
std::set<std::string> Keys(const Json& entry) {
    std::set<std::string> keys;
    for (const auto& [k, v] : entry.items()) keys.insert(k);
    return keys;
}

class ContentCatalogue : public CatalogueFixture {
protected:
    // Scenes, actors, an extra, music and a sound packed; an actor, a voice archive and a
    // language archive installed.
    void WriteTree() {
        // Packed files are later listed with preInstalled true and Stored ones with false. The
        // listed IDs leave out the number and the extension: scene.park.42.qcf appears as
        // scene.park.
        Packed("Content/scenes/scene.park.42.qcf", SceneFile("scene.park"));
        Packed("Content/characters/actor.anna.7.qcf", ActorFile("actor.anna"));
        // Passes true where actor.anna passes nothing, and is listed under extras with the type
        // "extra" instead of "character".
        Packed("Content/extracharacters/extra.one.8.qcf", ActorFile("extra.one", true));
        Packed("Content/music/music.calm.11.qcf", MusicFile("music.calm"));
        Packed("Content/sounds/sound.door.12.qcf", SoundFile("sound.door"));
        Stored(FilePaths::LocalContentPath(), "actor.ben.9.qcf", ActorFile("actor.ben"));
        WriteZip(fs::path(FilePaths::LocalVoicesPath()) / "ava.zip",
                 VoiceEntries("ava", VoiceMeta("voice.calyra.en-us", "Ava", "female", "en-US")));
        // The archive is called british but the folder inside it george. Unpacking follows the
        // folder, so the test looks for george/george.voicemeta.
        WriteZip(fs::path(FilePaths::LocalLanguagesPath()) / "british.zip",
                 VoiceEntries("george", VoiceMeta("voice.calyra.en-gb", "George", "male", "en-GB")));
    }
};

TEST_F(ContentCatalogue, ListsInstalledContentByKindInThePagesShapes) {
    WriteTree();
    Start();
    const Json listing = Listing();
    ASSERT_TRUE(listing.is_object()) << listing.dump(2);
    std::vector<std::string> kinds;
    for (const auto& [k, v] : listing.items()) kinds.push_back(k);
    // Sorted here so that the check does not rest on the order in which the JSON object hands out
    // its keys.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"characters", "extras", "music", "scenes", "sounds", "voices"}))
        << "no animation database, so no actions or expressions";

    EXPECT_EQ(Ids(listing["scenes"]), (std::vector<std::string>{"scene.park"}));
    EXPECT_EQ(Ids(listing["characters"]), (std::vector<std::string>{"actor.anna", "actor.ben"}));
    EXPECT_EQ(Ids(listing["extras"]), (std::vector<std::string>{"extra.one"}));
    EXPECT_EQ(Ids(listing["music"]), (std::vector<std::string>{"music.calm", "music.stopmusic"}))
        << "music files first, then the built-in stop record";
    EXPECT_EQ(Ids(listing["sounds"]), (std::vector<std::string>{"sound.door"}));
    EXPECT_EQ(Ids(listing["voices"]), (std::vector<std::string>{"voice.calyra.en-gb", "voice.calyra.en-us"}))
        << "the voice archive and the language archive were unpacked and their voices loaded";

    const Json& park = listing["scenes"][0];
    EXPECT_EQ(Keys(park), (std::set<std::string>{"id", "name", "type", "preInstalled", "extrasEnabled", "hasUserTexture",
                                                 "defaultVolume", "locations"}));
    EXPECT_EQ(park["name"], "Shown scene.park");
    EXPECT_EQ(park["preInstalled"], true);
    const Json& anna = listing["characters"][0];
    EXPECT_EQ(Keys(anna), (std::set<std::string>{"id", "name", "preInstalled", "type"}));
    EXPECT_EQ(anna["type"], "character");
    EXPECT_EQ(anna["preInstalled"], true);
    EXPECT_EQ(listing["characters"][1]["preInstalled"], false) << "installed in the save folder";
    EXPECT_EQ(listing["extras"][0]["type"], "extra");
    EXPECT_EQ(Keys(listing["music"][0]), (std::set<std::string>{"id", "name", "text", "preInstalled", "type", "defaultVolume"}));
    EXPECT_EQ(listing["music"][1]["name"], "Music Stops");
    EXPECT_EQ(Keys(listing["sounds"][0]), (std::set<std::string>{"id", "name", "text", "preInstalled", "type", "defaultVolume"}));
    const Json& george = listing["voices"][0];
    EXPECT_EQ(Keys(george), (std::set<std::string>{"id", "name", "preInstalled", "gender", "language", "type"}));
    EXPECT_EQ(george["gender"], "male");
    EXPECT_EQ(george["language"], "en-GB");
    EXPECT_EQ(george["type"], "voice");

    EXPECT_FALSE(fs::exists(fs::path(FilePaths::LocalVoicesPath()) / "ava.zip")) << "archives go once unpacked";
    EXPECT_TRUE(fs::exists(fs::path(FilePaths::LocalVoicesPath()) / "ava" / "ava.voicemeta"));
    EXPECT_TRUE(fs::exists(fs::path(FilePaths::LocalLanguagesPath()) / "george" / "george.voicemeta"));
    EXPECT_NEAR(lastProgress, 1.0f, 1e-4f) << "every command reported once";
    EXPECT_EQ(ContentManager::Instance(), catalogue);
    EXPECT_EQ(catalogue->RequestContentStatus("actor.ben"), ContentState::Installed);
    // An id that no file has is answered with a state, not with an error.
    EXPECT_EQ(catalogue->RequestContentStatus("actor.nobody"), ContentState::NotInstalled);

    // A second start over the unpacked folders lists the same voices.
    scene.DestroyImmediate(&catalogue->GetObject());
    // Destroying the host object also has to clear the static Instance pointer; otherwise it would
    // go on pointing at a catalogue that no longer exists.
    EXPECT_EQ(ContentManager::Instance(), nullptr);
    Start();
    EXPECT_EQ(Ids(Listing()["voices"]), (std::vector<std::string>{"voice.calyra.en-gb", "voice.calyra.en-us"}));
}

// A voice folder is where downloads unpack: a meta nested far deeper than any real one (the
// value would be copied once per level) is skipped with a report, at every start.
TEST_F(ContentCatalogue, AVoiceMetaNestedTooDeepIsSkippedAndReported) {
    WriteTree();
    // The brackets are balanced, so the text is well-formed JSON and just its depth can be the
    // reason for skipping it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    Stored(FilePaths::LocalVoicesPath(), "deep/deep.voicemeta", std::vector<std::uint8_t>(deep.begin(), deep.end()));
    std::string abyss = "{\"id\": \"voice.calyra.abyss\", \"x\": ";
    for (int i = 0; i < 100000; ++i) abyss += "{\"a\":";
    // Each pass of the loop opened one object inside the outer one, so 100000 inner braces and the
    // outer brace need 100001 to close.
    abyss += "1" + std::string(100001, '}');
    // This one arrives in a language archive, while deep.voicemeta already lies in the voices
    // folder, so both ways of reaching the loader are covered.
    WriteZip(fs::path(FilePaths::LocalLanguagesPath()) / "abyss.zip",
             {{ZipEntry::Folder, "abyss/", ""}, {ZipEntry::File, "abyss/abyss.voicemeta", abyss},
              {ZipEntry::File, "abyss/icon.png", "\x89PNG"}, {ZipEntry::File, "abyss/low.png", "\x89PNG"}});
    // The second start works on what the first one left on disk, so a report that is given just
    // once would fail here.
    for (int start = 0; start < 2; ++start) {
        engine::LogCapture log;
        Start();
        // The two good voices from WriteTree have to load in spite of the broken files beside
        // them.
        EXPECT_EQ(Ids(Listing()["voices"]), (std::vector<std::string>{"voice.calyra.en-gb", "voice.calyra.en-us"}));
        std::string reports;
        // The lines are joined because the test asks just that the file be named in the log, not
        // in which line or at which level.
        for (const auto& line : log.Lines()) reports += line.text + "\n";
        EXPECT_NE(reports.find("deep.voicemeta"), std::string::npos) << reports;
        EXPECT_NE(reports.find("abyss.voicemeta"), std::string::npos) << reports;
        scene.DestroyImmediate(&catalogue->GetObject());
    }
}

// The hook has two parts that are called in order: create attaches a manager to the object it is
// given and returns it, and initialize then loads the content and reports progress.
TEST_F(ContentCatalogue, StartUpAddsThisCatalogueThroughItsHook) {
    WriteTree();
    Start(); // writes the packed index; this catalogue is dropped again
    scene.DestroyImmediate(&catalogue->GetObject());
    // The hook is emptied first, so what is called below was put there by InstallStartupHook.
    UserInterface::CreateContentDatabase = {};
    ContentManager::InstallStartupHook();
    engine::Object* host = scene.CreateObject("UICamera");
    IContentManager<ContentBase>* database = UserInterface::CreateContentDatabase.create(*host, index);
    catalogue = ContentManager::Instance();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(database, catalogue);
    EXPECT_EQ(host->GetComponent<ContentManager>(), catalogue);
    // The number of jobs depends on the machine, so the test checks for a multiple of kJobsPerCore
    // instead of a fixed value.
    EXPECT_EQ(catalogue->MaxJobs() % ContentManager::kJobsPerCore, 0);
    UserInterface::CreateContentDatabase.initialize(*database, BuildSetting{}, [this](float p) { lastProgress = p; });
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Ids(Listing()["scenes"]), (std::vector<std::string>{"scene.park"}));
    EXPECT_EQ(Ids(Listing()["voices"]).size(), 2u);
    // The hook is static, so it is emptied again instead of being left for later tests.
    UserInterface::CreateContentDatabase = {};
}

// The tree has one female voice for en-US and one male voice for en-GB, and the configured male
// default is not installed. The female request is therefore answered by the default id even for
// Swedish, while the male requests have to search and end at the one male voice. The cases also
// mix "Male" with "male" and "_" with "-", which must make no difference.
TEST_F(ContentCatalogue, DefaultVoicesByGenderAndLanguage) {
    WriteTree();
    BuildSetting setting;
    setting.DefaultFemaleVoice = "voice.calyra.en-us";
    setting.DefaultMaleVoice = "voice.missing";
    Start(setting);
    // The configured id is kept in a static of ActorContent and so is shared beyond this one
    // catalogue.
    EXPECT_EQ(ActorContent::DEFAULT_FEMALE_VOICE, "voice.calyra.en-us");

    struct Case {
        const char* gender;
        const char* language;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Female", "sv_SE", "voice.calyra.en-us"}, // the default id wins
        {"Male", "en_GB", "voice.calyra.en-gb"},   // same gender and language
        {"Male", "en_US", "voice.calyra.en-gb"},   // "en" matches both; same gender first
        {"male", "fr-FR", "voice.calyra.en-gb"},   // no French voice: again in en-US
    };
    for (const Case& c : cases) {
        VoiceContent* voice = catalogue->GetDefaultVoice(c.gender, c.language);
        ASSERT_TRUE(voice) << c.gender << " " << c.language;
        EXPECT_EQ(voice->ID, c.expected) << c.gender << " " << c.language;
    }
    Json missing = Json::array();
    // Besides returning false the call fills the array with the ids that are not installed. The
    // female default is there, so just the male one is added.
    EXPECT_FALSE(catalogue->IsDefaultVoicesInstalled(missing));
    EXPECT_EQ(missing, Json::array({"voice.missing"}));
}

// A sample holds the id of the full voice without counting as that voice: it can be fetched by id,
// but it is left out of the listing and its id is still reported as missing.
TEST_F(ContentCatalogue, SampleVoicesStandInUntilTheFullVoiceArrives) {
    engine::Json sample = VoiceMeta("voice.calyra.en-us", "Sample", "female", "en");
    // The engine value is what marks a sample. The id is that of the full voice, so the two
    // compete for one place in the catalogue.
    sample["engine"] = "sample";
    const std::string text = sample.dump();
    Packed("Content/voicesamples/ava/ava.voicemeta", std::vector<std::uint8_t>(text.begin(), text.end()));
    Packed("Content/voicesamples/ava/lipsync.female.en.sample.lipsync", {'{', '}'});
    BuildSetting setting;
    setting.DefaultFemaleVoice = "voice.calyra.en-us";
    setting.DefaultMaleVoice = "voice.calyra.en-gb";
    Start(setting);
    ASSERT_TRUE(catalogue->GetContentData("voice.calyra.en-us"));
    EXPECT_TRUE(ContentManager::IsSampleVoice(*catalogue->GetContentData("voice.calyra.en-us")));
    EXPECT_EQ(Listing()["voices"], Json::array()) << "samples are not listed";
    Json missing = Json::array();
    EXPECT_FALSE(catalogue->IsDefaultVoicesInstalled(missing));
    // The first id is missing although a sample is loaded under it, the second because nothing has
    // it.
    EXPECT_EQ(missing, Json::array({"voice.calyra.en-us", "voice.calyra.en-gb"}));

    // At the next start the downloaded voice of the same id takes the sample's place.
    scene.DestroyImmediate(&catalogue->GetObject());
    WriteZip(fs::path(FilePaths::LocalVoicesPath()) / "ava.zip",
             VoiceEntries("ava", VoiceMeta("voice.calyra.en-us", "Ava", "female", "en-US")));
    Start(setting);
    ContentBase* ava = catalogue->GetContentData("voice.calyra.en-us");
    ASSERT_TRUE(ava);
    EXPECT_FALSE(ContentManager::IsSampleVoice(*ava));
    EXPECT_EQ(Ids(Listing()["voices"]), (std::vector<std::string>{"voice.calyra.en-us"}));
    EXPECT_TRUE(fs::exists(packed / "Content/voicesamples/ava/ava.voicemeta")) << "the packed sample stays";
}

// An actor whose head is a skinned, blend-shaped, textured strip, with a body strip under
// "PlaceGeometryHere/BaseBodyGeo", and a scene with two lights.
std::vector<std::uint8_t> DressedActorFile(const std::string& id) {
    tools::QcfContentBuilder b(QCFfileType::Actor);
    tools::QcfAssetBuilder a(b);
    const auto main = b.AddObject(b.Root(), id);
    b.AddTransform(main, {}, {});
    tools::AddBundleVersion(b, main, {});
    b.AddPrimitive(b.AddScript(main, "ActorMeta"), "Data", ActorMetadata(id).dump());
    const auto head = b.AddObject(main, "BaseHead");
    b.AddTransform(head, {}, {});
    // A skinned strip with its own material and texture on the object.
    auto addStrip = [&](tools::QcfContentBuilder::Handle object, bool shapes) {
        auto strip = engine::testshapes::MakeTwoBoneStrip(0.25f);
        if (shapes) {
            std::vector<engine::Vector3> widen;
            // Vertices right of the centre move 0.3 to the right and the others 0.3 to the left,
            // which widens the strip. One offset is added for each vertex, in vertex order.
            for (const engine::Vector3& v : strip->Vertices()) widen.push_back({v.x > 0 ? 0.3f : -0.3f, 0, 0});
            strip->AddBlendShapeFrame("Wide", 100.0f, widen);
        }
        // There is one bind pose for each name in info.bones, in the same order. Bone1 sits one
        // unit above Bone0, so its pose is the inverse of that, a shift down by one.
        strip->SetBindposes({engine::Matrix4x4::Identity(), engine::Matrix4x4::Translate({0, -1, 0})});
        tools::QcfAssetBuilder::SkinnedMeshInfo info;
        // Bones are given by name because their objects are added further down. The names have to
        // match the last argument of the AddTransform calls for those bones.
        info.bones = {"Bone0", "Bone1"};
        info.rootBone = "Bone0";
        const auto skinned = a.AddSkinnedMesh(object, *strip, info);
        SerializedMaterial material;
        material.DisplayName = "Skin";
        material.ShaderName = SerializedShaderName{"Quorvane/QuorvaneMobile-Character-CG", "ignored"};
        // The property list is optional. It is created empty here because the push_back below
        // needs a list to write to.
        material.MaterialProperties.emplace();
        // The material node is added before it is complete: the texture is placed under it, and
        // the property needs the texture's id. Once that id is known, SetMaterial stores the
        // filled-in material on the same node.
        const auto materialNode = a.AddMaterial(skinned, material);
        tools::Bytes texels;
        // 4 by 4 texels at four bytes each make 64 bytes, which has to agree with the size passed
        // to AddTexture.
        for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {200, 120, 90, 255});
        const auto texture = a.AddTexture(materialNode, 4, 4, 2, texels);
        material.MaterialProperties->push_back({"_MainTex", tools::QcfAssetBuilder::TextureProperty(b.IdOf(texture))});
        a.SetMaterial(materialNode, material);
        // The mesh finds its material through this id, not through the material's place beneath
        // it.
        a.SetJson(skinned, "materialID", b.IdOf(materialNode));
    };
    // Just the head gets the blend shape, and the test later expects one on its mesh.
    addStrip(head, true);
    const auto place = b.AddObject(main, "PlaceGeometryHere");
    b.AddTransform(place, {}, {});
    const auto bodyGeo = b.AddObject(place, "BaseBodyGeo");
    b.AddTransform(bodyGeo, {}, {});
    addStrip(bodyGeo, false);
    // The bones are added once, under the head, although both strips name them.
    const auto bone0 = b.AddObject(head, "Bone0");
    b.AddTransform(bone0, {}, {}, {1, 1, 1}, "Bone0");
    b.AddTransform(b.AddObject(bone0, "Bone1"), {0, 1, 0}, {}, {1, 1, 1}, "Bone1");
    return b.Build();
}

// Builds a scene with a floor that has a mesh and a collider, two lights, and the containers
// "Locations" and "Cameras". Nothing is placed under "Locations", so the two locations the test
// later counts do not come from objects added here.
std::vector<std::uint8_t> LitSceneFile(const std::string& id) {
    tools::QcfContentBuilder b(QCFfileType::Scene);
    tools::QcfAssetBuilder a(b);
    const auto main = b.AddObject(b.Root(), "Scene");
    b.AddTransform(main, {}, {});
    tools::AddBundleVersion(b, main, {});
    b.AddPrimitive(b.AddScript(main, "SceneMeta"), "Data", SceneMetadata(id).dump());
    const auto locations = b.AddObject(main, "Locations");
    b.AddTransform(locations, {}, {});
    b.AddTransform(b.AddObject(main, "Cameras"), {}, {});
    const auto floor = b.AddObject(main, "Floor");
    b.AddTransform(floor, {}, {});
    a.AddMesh(floor, *engine::testshapes::MakeBox(2.0f));
    a.AddCollider(floor);
    const auto sun = b.AddObject(main, "Sun");
    b.AddTransform(sun, {0, 3, 0}, {50, -30, 0});
    a.AddLight(sun, {1, 0.9f, 0.8f, 1}, 1.7f, 0.8f);
    const auto lamp = b.AddObject(main, "Lamp");
    b.AddTransform(lamp, {1, 1, -1}, {});
    a.AddLight(lamp, {0.3f, 0.5f, 1.0f, 1}, 2.0f, 1.5f);
    return b.Build();
}

// Follows a scene and an actor from file to live objects and out again. Their parts are looked up
// by the names given in the two builders above, so renaming an object there breaks the lookups
// here.
TEST_F(ContentCatalogue, SceneAndActorFilesLoadThroughTheCatalogueAndAreReleasedWithTheManuscript) {
    Stored(FilePaths::LocalContentPath(), "scene.lit.5.qcf", LitSceneFile("scene.lit"));
    Stored(FilePaths::LocalContentPath(), "actor.dressed.6.qcf", DressedActorFile("actor.dressed"));
    Start();
    ASSERT_TRUE(catalogue->GetContentDataWithType<SceneContent>("scene.lit"));
    ASSERT_TRUE(catalogue->GetContentDataWithType<ActorContent>("actor.dressed"));

    ManuscriptLoadState manuscript;
    // A null return can mean that the callback delivered null or that it did not come at all; the
    // check on called tells the two apart. The pointer is for use until the instance is unloaded
    // below, since the catalogue keeps the instances.
    auto instantiate = [&](const std::string& id) {
        ContentInstance* got = nullptr;
        bool called = false;
        catalogue->InstantiateContent(&manuscript, id, [&](ContentInstance* i) {
            called = true;
            got = i;
        });
        // Loading goes on over several frames, so the loop runs them until the callback comes. The
        // limit of 100 rounds keeps a lost callback from hanging the test.
        for (int i = 0; i < 100 && !called; ++i) Frames();
        EXPECT_TRUE(called) << id;
        return got;
    };
    auto* lit = dynamic_cast<SceneInstance*>(instantiate("scene.lit"));
    ASSERT_TRUE(lit);
    ContentInstance* actor = instantiate("actor.dressed");
    ASSERT_TRUE(actor);
    EXPECT_EQ(catalogue->ContentInstances.Size(), 2u);

    engine::Transform& root = lit->Instance->GetTransform();
    ASSERT_TRUE(root.Find("Sun") && root.Find("Lamp"));
    EXPECT_TRUE(root.Find("Sun")->GetObject().GetComponent<engine::Light>());
    EXPECT_TRUE(root.Find("Lamp")->GetObject().GetComponent<engine::Light>());
    EXPECT_TRUE(root.Find("Floor")->GetObject().GetComponent<engine::MeshRenderer>());
    ASSERT_EQ(lit->GetAllLocationsInScene().size(), 2u) << "the establishing spot and A";

    engine::Transform* head = actor->Instance->GetTransform().Find("BaseHead");
    ASSERT_TRUE(head);
    auto* skinned = head->GetObject().GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(skinned);
    ASSERT_TRUE(skinned->SharedMesh());
    EXPECT_EQ(skinned->SharedMesh()->BlendShapeCount(), 1);
    EXPECT_EQ(skinned->Bones().size(), 2u);
    ASSERT_TRUE(skinned->SharedMaterial());
    EXPECT_TRUE(skinned->SharedMaterial()->MainTexture()) << "the texture reached the material";
    engine::Transform* body = actor->Instance->GetTransform().Find("PlaceGeometryHere/BaseBodyGeo");
    ASSERT_TRUE(body);
    auto* bodySkin = body->GetObject().GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(bodySkin && bodySkin->SharedMaterial());
    ASSERT_TRUE(ActorContent::LIGHTRAMP_TEXTURE()) << "the built-in light ramp";
    // Both strips were built with the same shader, so the ramp has to be assigned by where the
    // mesh sits and not by its shader.
    EXPECT_EQ(bodySkin->SharedMaterial()->GetTexture("_LightRamp"), ActorContent::LIGHTRAMP_TEXTURE());
    EXPECT_EQ(skinned->SharedMaterial()->GetTexture("_LightRamp"), nullptr) << "only the body's";

    // The flag is set before the instances go, so a load that still asks whether to abort would
    // find the manuscript unloaded.
    manuscript.isUnloaded = true;
    catalogue->UnloadContentInstance("actor.dressed");
    catalogue->UnloadContentInstance("scene.lit");
    EXPECT_EQ(catalogue->ContentInstances.Size(), 0u) << "the leak report is empty";
    // Gives the scene two frames to finish removing the objects before it is searched.
    Frames(2);
    EXPECT_FALSE(scene.Find("Sun", true)) << "the scene's objects went with it";
}

} // namespace
} // namespace qv::test
