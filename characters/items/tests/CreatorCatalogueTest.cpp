// The creator item catalogue over packed and stored item files: records from file names and
// metadata, descriptors in reading order, the skeleton keeping its tree, the category lists, the
// version rules, loading and unloading on demand, and files that are not item files.
#include "characters/items/tests/CreatorCatalogueFixture.h"

#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/CharacterItemMeta.h"
#include "content/ContentManager.h"
#include "engine/Log.h"
#include "host/startup/UserInterface.h"

namespace qv {
namespace {

using test::CreatorCatalogueFixture;
using test::ItemSpec;
namespace fs = std::filesystem;

// Tests the item catalogue from file to scene: files are written into the packed tree or the
// storage folder, Start loads them, and the tests then look at the records, the scene objects, the
// log and the files left on disk. The two places follow different rules, since the catalogue may
// delete a stored file but leaves a packed one where it is. Files have to be written before Start,
// which indexes the packed tree and loads to the end. Object counts are taken after a few frames,
// because unloading finishes at the end of a frame.
const std::string kBob = "model.female.hair.bob";
const std::string kSkeleton = "skeleton.neutral.skeleton.base";

// Lists descriptor ids in the item's own order, so comparing the result checks order as well as
// content. An empty entry becomes "<null>" and shows up in the failure text without being
// dereferenced.
std::vector<std::string> DescriptorIds(const CCItem& item) {
    std::vector<std::string> ids;
    for (const auto& d : item.GetVariations()) ids.push_back(d ? d->ID : "<null>");
    return ids;
}

// Keeps the order of the list, which is what the sorting tests compare. The pointers must not be
// null.
std::vector<std::string> IdsOf(const std::vector<CCItem*>& items) {
    std::vector<std::string> ids;
    for (const CCItem* item : items) ids.push_back(item->ID);
    return ids;
}

class CreatorCatalogue : public CreatorCatalogueFixture {
protected:
    // The committed sample files (a hair item and a skeleton) and items of more categories.
    void WriteTree() {
        for (const auto& entry : fs::directory_iterator(QV_TEST_FIXTURES)) {
            const std::vector<std::uint8_t> bytes = test::ReadBytes(entry.path());
            // rfind with position 0 is a test for the prefix. Skeleton files go into a subfolder,
            // so the load also has to find items below the items folder itself.
            const std::string sub = entry.path().filename().string().rfind("skeleton.", 0) == 0 ? "skeletons" : "";
            // The sample files keep their names, because the record's checksum is taken from the
            // file name.
            test::WriteBytes(packed / FilePaths::BuiltInCCItemsPath / sub / entry.path().filename(), bytes);
        }
        // Sort index 1 puts this item before the bob, which has 2, while its id comes after the
        // bob's. Sorting by index and sorting by id thus give different lists.
        Packed("model.female.hair.pixie", tools::CreatorItemFile(ItemSpec("model.female.hair.pixie", 1)));
        Packed("model.male.hair.crop", tools::CreatorItemFile(ItemSpec("model.male.hair.crop", 0)));
        Packed("model.neutral.top.tee", tools::CreatorItemFile(ItemSpec("model.neutral.top.tee", 0)));
        // Every table, declared in the file's order; read in the catalogue's.
        tools::CreatorItemFileSpec eyes = ItemSpec("texture.female.eyes.round");
        for (const char* table : {"ColorVariations", "SkinVariations", "HairColorVariations", "EyeColorVariations",
                                  "LipColorVariations", "PatternVariations", "MakeupTextures", "EyebrowTextures", "Sets"}) {
            // Each table gets one entry named after itself, so the ids of the descriptors reveal
            // the order in which the tables were read. PatternVariations, for example, is sixth
            // here but must come out fourth.
            eyes.tables.push_back({table, {{std::string("in.") + table, "kind", {{"l", {'x'}}}, {}, {"eyes"}}}});
        }
        Packed("texture.female.eyes.round", tools::CreatorItemFile(eyes));
        // The only stored file of this tree, and so the only record with a documents location that
        // is not reported as preinstalled.
        Stored("static.neutral.accessories.hat", tools::CreatorItemFile(ItemSpec("static.neutral.accessories.hat", 3)));
    }
};

TEST_F(CreatorCatalogue, LoadsItemsOfEveryKindFromTheirNamesAndMetadata) {
    WriteTree();
    Start();
    // Five sample items, four more packed ones and the stored hat make ten. They are listed by id
    // and not by load order: the hat, though stored, stands between packed items.
    EXPECT_EQ(Ids(), (std::vector<std::string>{kBob, "model.female.hair.pixie", "model.male.hair.crop", "model.male.head.round",
                                               "model.neutral.top.tee", kSkeleton, "static.neutral.accessories.glasses",
                                               "static.neutral.accessories.hat", "texture.female.eyes.round",
                                               "texture.female.makeup.blush"}));
    EXPECT_NEAR(lastProgress, 1.0f, 1e-4f);
    // Exactly one call: a second report, or one of failure, would make the list differ.
    EXPECT_EQ(readyCalls, std::vector<bool>{true});

    CCItem* bob = catalogue->GetContentData(kBob);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->TypeCategory, "hair");
    EXPECT_EQ(bob->Gender, "female");
    EXPECT_EQ(bob->BundleType, BundleType::ModelType);
    EXPECT_EQ(bob->CRC32Checksum, 3040541943u) << "the checksum of the file name";
    EXPECT_EQ(bob->LoadLocation, ContentLocation::BuiltinPath);
    ASSERT_TRUE(bob->Date);
    EXPECT_EQ(bob->Date->Year, 2024);
    // Start-up reads the metadata without keeping the content, so the record is complete while
    // nothing is cached and nobody holds a reference.
    EXPECT_FALSE(bob->IsCached);
    EXPECT_EQ(bob->ReferenceCount, 0);
    ASSERT_TRUE(bob->MetaData());
    EXPECT_EQ(bob->MetaData()->ID, kBob);
    EXPECT_EQ(bob->MetaData()->SortIndex, 2);
    EXPECT_TRUE(bob->MetaData()->Global);
    EXPECT_EQ(bob->MetaData()->Sets, std::vector<std::string>{"summer"});
    ASSERT_TRUE(bob->MetaData()->SVG);
    ASSERT_EQ(bob->MetaData()->SVG->Layers.size(), 2u);
    EXPECT_EQ(bob->MetaData()->SVG->Layers[1].LayerName, "back");
    EXPECT_EQ(DescriptorIds(*bob), (std::vector<std::string>{"chestnut", "ash", "streaks", "summer"}));
    // The descriptor's class tells gradients, textures and sets apart. The casts give null for a
    // wrong class, which fails the check.
    EXPECT_TRUE(dynamic_cast<GradientDescriptor*>(bob->GetVariations()[0].get()));
    EXPECT_TRUE(dynamic_cast<TextureDescriptor*>(bob->GetVariations()[2].get()));
    auto* set = dynamic_cast<SetDescriptor*>(bob->GetVariations()[3].get());
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Categories, (std::vector<std::string>{"hair", "top"}));

    CCItem* eyes = catalogue->GetContentData("texture.female.eyes.round");
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->BundleType, BundleType::TextureType);
    EXPECT_EQ(DescriptorIds(*eyes),
              (std::vector<std::string>{"in.ColorVariations", "in.SkinVariations", "in.HairColorVariations",
                                        "in.PatternVariations", "in.EyeColorVariations", "in.LipColorVariations",
                                        "in.MakeupTextures", "in.EyebrowTextures", "in.Sets"}));
    CCItem* hat = catalogue->GetContentData("static.neutral.accessories.hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->LoadLocation, ContentLocation::DocumentsPath);
    EXPECT_EQ(hat->BundleType, BundleType::StaticType);

    // The skeleton keeps its whole tree from the start, with its bones by name.
    CCItem* skeleton = catalogue->GetContentData(kSkeleton);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->BundleType, BundleType::SkeletonType);
    EXPECT_TRUE(skeleton->IsCached);
    // The reference is there although no test asked for the skeleton: it is counted from start-up
    // on, unlike the bob above with 0.
    EXPECT_EQ(skeleton->ReferenceCount, 1);
    engine::Object* rig = skeleton->GetSceneObject();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->Name(), "Skeleton");
    auto* avatar = rig->GetComponent<CharacterAvatarMeta>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->ID, kSkeleton);
    // The keys keep the order of the bones from the hips upwards; an alphabetical list would start
    // with "Head".
    ASSERT_EQ(avatar->Bones->GetKeys(), (std::vector<std::string>{"Hips", "Spine", "Head"}));
    for (const std::string& bone : avatar->Bones->GetKeys()) {
        // Each entry must lead to a transform that still exists, on the object that bears the
        // bone's name.
        engine::Transform* transform = (*avatar->Bones)[bone].Get();
        ASSERT_NE(transform, nullptr) << bone;
        EXPECT_EQ(transform->GetObject().Name(), bone);
    }

    // Grouped by category; listed for a gender with the neutral ones, sorted by sort index.
    ASSERT_TRUE(catalogue->sortedItems);
    std::vector<std::string> categories;
    for (const auto& [category, items] : *catalogue->sortedItems) categories.push_back(category);
    EXPECT_EQ(categories, (std::vector<std::string>{"accessories", "eyes", "hair", "head", "makeup", "skeleton", "top"}));
    // Index 1 comes before index 2. The male crop has index 0 and would lead the list if the
    // gender were not filtered.
    EXPECT_EQ(IdsOf(catalogue->GetAllItemsInCategoryByGender("hair", "female", true)),
              (std::vector<std::string>{"model.female.hair.pixie", kBob}));
    EXPECT_EQ(IdsOf(catalogue->GetAllItemsInCategoryByGender("hair", "female", false)),
              (std::vector<std::string>{kBob, "model.female.hair.pixie"}));
    // A neutral item is listed for either gender, here as the only top for "male".
    EXPECT_EQ(IdsOf(catalogue->GetAllItemsInCategoryByGender("top", "male", true)),
              (std::vector<std::string>{"model.neutral.top.tee"}));
    // The category has to match in case as well; a miss gives an empty list.
    EXPECT_TRUE(catalogue->GetAllItemsInCategoryByGender("Hair", "female", true).empty());

    engine::Json store;
    catalogue->GetContentAsJSON("", [&](const engine::Json& j) { store = j; });
    ASSERT_EQ(store.size(), 10u);
    EXPECT_EQ(store[0], (engine::Json{{"id", kBob}, {"type", "item"}}));

    // The page's entry of an item.
    const engine::Json entry = bob->GetJsonRepresentation();
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) keys.push_back(key);
    EXPECT_EQ(entry["icons"]["front"], "type=CCMainIcon&item=model.female.hair.bob&variation=front.svg");
    // The item has four descriptors, chestnut, ash, streaks and summer. Leaving out the set makes
    // three.
    EXPECT_EQ(entry["variations"].size(), 3u) << "the set has no icon layer and is not listed";
    EXPECT_EQ(entry["variations"][1], (engine::Json{{"id", "ash"}, {"type", "gradient"},
                                                    {"icon", {{"ash", "type=CCVariationIcon&item=model.female.hair.bob&variation=ash.svg"}}}}));
    EXPECT_EQ(entry["sets"], engine::Json::array({"summer"}));
    EXPECT_EQ(entry["checksum"], 3040541943u);
    EXPECT_TRUE(entry["global"].get<bool>());
    // The flag follows the place the item was loaded from: true for the packed bob, false for the
    // stored hat.
    EXPECT_TRUE(entry["preInstalled"].get<bool>());
    EXPECT_FALSE(hat->GetJsonRepresentation()["preInstalled"].get<bool>());

    // Nothing of the metadata reads stays in the scene: the host and the skeleton's four objects.
    Frames(2);
    EXPECT_EQ(scene.ObjectCount(), 5u);
}

TEST_F(CreatorCatalogue, UnsortedListsKeepTheOrderInWhichItemsWereStored) {
    WriteTree();
    // Stored files load after the packed ones: this one comes last although its id sorts first.
    Stored("model.female.hair.afro", tools::CreatorItemFile(ItemSpec("model.female.hair.afro", 5)));
    // A fatal assertion inside Start only leaves Start. The macro ends this test as well, so the
    // lines below do not work on a half-loaded catalogue.
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto unsorted = IdsOf(catalogue->GetAllItemsInCategoryByGender("hair", "female", false));
    ASSERT_EQ(unsorted.size(), 3u);
    // Only the last place is checked, because the order of the two packed items among themselves
    // is not what this test is about.
    EXPECT_EQ(unsorted.back(), "model.female.hair.afro");
    EXPECT_EQ(IdsOf(catalogue->GetAllItemsInCategoryByGender("hair", "female", true)).back(), "model.female.hair.afro")
        << "sorted by sort index";
    engine::Json store;
    catalogue->GetContentAsJSON("", [&](const engine::Json& j) { store = j; });
    std::vector<std::string> listed;
    for (const auto& entry : store) listed.push_back(entry["id"].get<std::string>());
    // Gives an id's position in the listing, so that two entries can be compared by order without
    // fixing their exact places.
    const auto at = [&](const std::string& id) { return std::find(listed.begin(), listed.end(), id) - listed.begin(); };
    EXPECT_GT(at("model.female.hair.afro"), at("model.female.hair.pixie"));
    EXPECT_GT(at("model.female.hair.afro"), at(kBob));

    // A removed item leaves the others in their order.
    catalogue->ListenForContentRemoved(kBob);
    std::vector<std::string> rest = unsorted;
    std::erase(rest, kBob);
    // The expected list is the earlier one without the bob, so the two remaining items must
    // neither swap nor be sorted anew.
    EXPECT_EQ(IdsOf(catalogue->GetAllItemsInCategoryByGender("hair", "female", false)), rest);
}

TEST_F(CreatorCatalogue, LoadsOnDemandCountsReferencesAndUnloadsAtTheEndOfTheFrame) {
    WriteTree();
    Start();
    Frames(2);
    // The baseline for the object count after unloading, taken once the temporary objects of the
    // start-up load have had two frames to go.
    const std::size_t idle = scene.ObjectCount();

    CCItem* got = nullptr;
    // The callback runs before LoadItem returns, so the result can be read without stepping a
    // frame.
    catalogue->LoadItem(kBob, [&](CCItem* item) { got = item; });
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->IsCached);
    EXPECT_EQ(got->ReferenceCount, 1);
    engine::Object* hair = got->GetSceneObject();
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->Name(), "HairBob");
    ASSERT_NE(hair->GetComponent<CharacterItemMeta>(), nullptr);
    catalogue->LoadItem(kBob, [&](CCItem* item) { got = item; });
    EXPECT_EQ(got->ReferenceCount, 2);
    EXPECT_EQ(got->GetSceneObject(), hair) << "the second request shares the first one's content";

    // Released and asked for again within one frame: it stays loaded, nothing is re-read.
    catalogue->UnloadItem(kBob);
    // The count goes from 2 to 0, which only queues the item for the end of the frame. The load
    // that follows raises it to 1 again, and the queued unload must then leave the item alone.
    catalogue->UnloadItem(kBob);
    EXPECT_EQ(got->ReferenceCount, 0);
    EXPECT_TRUE(catalogue->IsUnloadingContent);
    catalogue->LoadItem(kBob, [&](CCItem* item) { got = item; });
    Frames(1);
    EXPECT_FALSE(catalogue->IsUnloadingContent);
    EXPECT_TRUE(got->IsCached);
    EXPECT_EQ(got->GetSceneObject(), hair);

    // The count is 1 after the load above, so this release brings it to 0 and the next one finds
    // it there. It must not drop below 0, or a later load would not bring it back to 1.
    catalogue->UnloadItem(kBob);
    catalogue->UnloadItem(kBob);  // at zero already: queued again, unloading twice changes nothing
    EXPECT_EQ(got->ReferenceCount, 0);
    EXPECT_TRUE(got->IsCached) << "unloaded at the end of the frame, not at once";
    Frames(2);
    EXPECT_FALSE(got->IsCached);
    EXPECT_EQ(got->GetSceneObject(), nullptr);
    // Back at the baseline: unloading removes the whole tree of the item and not just its root
    // object.
    EXPECT_EQ(scene.ObjectCount(), idle) << "the item's objects are gone";

    for (const std::string id : {"", "model.female.hair.nope"}) {
        // A marker that is neither null nor ever dereferenced. Finding null afterwards proves that
        // the callback ran and was given nothing.
        got = reinterpret_cast<CCItem*>(1);
        catalogue->LoadItem(id, [&](CCItem* item) { got = item; });
        EXPECT_EQ(got, nullptr) << id;
        // Releasing an id the catalogue does not know must be accepted without effect.
        catalogue->UnloadItem(id);
    }
    // A stored record whose file went away comes back unloaded; a packed one that no longer
    // reads is loaded without content, and says why.
    CCItem* hat = catalogue->GetContentData("static.neutral.accessories.hat");
    ASSERT_NE(hat, nullptr);
    ASSERT_TRUE(fs::remove(hat->FilePath->InternalPath()));
    catalogue->LoadItem(hat->ID, [&](CCItem* item) { got = item; });
    EXPECT_EQ(got, hat);
    EXPECT_FALSE(hat->IsCached);
    CCItem* pixie = catalogue->GetContentData("model.female.hair.pixie");
    ASSERT_NE(pixie, nullptr);
    // The packed file is found by its full name relative to the packed root, whereas the stored
    // one above is reached through its internal path.
    ASSERT_TRUE(fs::remove(packed / pixie->FilePath->FullName()));
    engine::LogCapture log;
    catalogue->LoadItem(pixie->ID, [&](CCItem* item) { got = item; });
    EXPECT_EQ(got, pixie);
    EXPECT_TRUE(pixie->IsCached);
    EXPECT_EQ(pixie->GetSceneObject(), nullptr);
    EXPECT_TRUE(log.Contains("Loading the item model.female.hair.pixie failed"));
}

TEST_F(CreatorCatalogue, TheContentCataloguesRemovalsReachItThroughTheStartUpHook) {
    WriteTree();
    Start();
    // Makes room for a catalogue built by the hook alone. The fixture's pointer is stale from here
    // until it is taken from the new host below.
    scene.DestroyImmediate(&catalogue->GetObject());
    // Emptied first, so that the functions used below can only come from InstallStartupHook.
    UserInterface::CreateCreatorDatabase = {};
    CharacterItemManager::InstallStartupHook();
    engine::Object* host = scene.CreateObject("UICamera");
    // The hook's three steps run in order: create puts the catalogue on the host, listen connects
    // it to the content catalogue, and initialize starts the load. The connection is what carries
    // the removal further down.
    IContentManager<CCItem>* database = UserInterface::CreateCreatorDatabase.create(*host, index);
    catalogue = host->GetComponent<CharacterItemManager>();
    ASSERT_NE(catalogue, nullptr);
    // What the hook hands back is the component itself and not a separate object.
    EXPECT_EQ(database, catalogue);
    EXPECT_EQ(catalogue->MaxJobs() % CharacterItemManager::kJobsPerCore, 0);
    auto* content = scene.CreateObject("Content")->AddComponent<ContentManager>();
    UserInterface::CreateCreatorDatabase.listen(*database, *content);
    UserInterface::CreateCreatorDatabase.initialize(*database, [this](float p) { lastProgress = p; });
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_TRUE(catalogue->ContainsContent(kSkeleton));
    Frames(2);
    const std::size_t before = scene.ObjectCount();

    content->RemoveContentData(kSkeleton);
    // The record is gone as soon as the call returns, while its scene objects are counted only
    // after two more frames.
    EXPECT_FALSE(catalogue->ContainsContent(kSkeleton));
    // It was the only skeleton, so the category disappears altogether and does not stay as an
    // empty list.
    EXPECT_EQ(catalogue->sortedItems->count("skeleton"), 0u) << "organised again";
    Frames(2);
    // Four objects: the rig "Skeleton" and its bones Hips, Spine and Head.
    EXPECT_EQ(scene.ObjectCount(), before - 4) << "the removed skeleton's tree went with it";
    EXPECT_TRUE(fs::exists(packed / FilePaths::BuiltInCCItemsPath / "skeletons")) << "packed files stay";
    // The hook is static and would otherwise stay installed for the tests that follow.
    CharacterItemManager::UninstallStartupHook();
    EXPECT_FALSE(UserInterface::CreateCreatorDatabase.create);
}

// One row of the version rules: the day of the stored copy, the start of the expected log line,
// and the outcome. The last two flags agree in each row, because a stored copy that wins keeps its
// file and one that loses is deleted.
struct VersionCase {
    const char* name;
    std::int32_t storedDay;   // the packed copy is of day 5
    const char* log;          // followed by the stored file's full path
    bool storedWins;
    bool storedFileKept;
};

TEST_F(CreatorCatalogue, AStoredCopyOfAPackedItemFollowsTheVersionRules) {
    const VersionCase cases[] = {
        {"newer", 9, "Existing Bundle out of date, using new one: ", true, true},
        {"older", 1, "Loaded asset is out of date: ", false, false},
        {"same date", 5, "Existing asset and loaded asset have matching dates, old one has been replaced: ", true, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by hand to give each row an empty tree and a new catalogue; otherwise the files of
        // the previous row would take part. The last set-up is torn down by the test framework.
        TearDown();
        SetUp();
        // The sort index marks the copy: 1 is the packed one, 7 the stored one. The metadata read
        // back later thus shows whose content was kept, independently of the reported location.
        const fs::path packedFile = Packed(kBob, tools::CreatorItemFile(ItemSpec(kBob, 1, 5)));
        const fs::path storedFile = Stored(kBob, tools::CreatorItemFile(ItemSpec(kBob, 7, c.storedDay)));
        // Has to exist before Start, since the version messages are written during the load.
        engine::LogCapture log;
        Start();
        CCItem* bob = catalogue->GetContentData(kBob);
        ASSERT_NE(bob, nullptr);
        EXPECT_TRUE(log.Contains(std::string(c.log) + storedFile.string())) << c.log;
        EXPECT_EQ(bob->LoadLocation, c.storedWins ? ContentLocation::DocumentsPath : ContentLocation::BuiltinPath);
        EXPECT_EQ(bob->MetaData()->SortIndex, c.storedWins ? 7 : 1);
        EXPECT_EQ(fs::exists(storedFile), c.storedFileKept);
        EXPECT_TRUE(fs::exists(packedFile)) << "packed files are never deleted";
    }

    // Two stored copies of one date under different names: the first one's file is deleted.
    TearDown();
    SetUp();
    // The sort indexes 1 and 2 tell the copies apart while their dates are equal.
    const fs::path first = Stored(kBob, tools::CreatorItemFile(ItemSpec(kBob, 1, 5)));
    const fs::path second = Stored(kBob, tools::CreatorItemFile(ItemSpec(kBob, 2, 5)),
                                   "later/" + tools::ContentFileName(kBob, tools::CreatorItemFile(ItemSpec(kBob, 2, 5))));
    Start();
    // With equal dates the copy read later takes over, as in the "same date" row. There the
    // replaced file was packed and stayed; here it is a stored one and is removed.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(catalogue->GetContentData(kBob)->MetaData()->SortIndex, 2);
}

TEST_F(CreatorCatalogue, FilesThatAreNoItemsLeaveNothingBehindAndSayWhy) {
    // A valid file that proves the load carries on past the bad ones. Its bytes also serve for the
    // truncated and the unnamed file, so those two are wrong in just one respect.
    const std::vector<std::uint8_t> good = tools::CreatorItemFile(ItemSpec("model.female.hair.good"));
    Packed("model.female.hair.good", good);
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const fs::path cut = Stored("model.female.hair.cut", truncated);
    const fs::path tiny = Stored("model.female.hair.tiny", {'Q', 'C'});
    const fs::path noise = Stored("model.female.hair.noise", std::vector<std::uint8_t>(300, 0xEE));
    tools::CreatorItemFileSpec sceneFile = ItemSpec("model.female.hair.scene");
    sceneFile.fileType = QCFfileType::Scene;
    const fs::path storedScene = Stored("model.female.hair.scene", tools::CreatorItemFile(sceneFile));
    const fs::path packedScene = Packed("model.female.hair.scenepacked", tools::CreatorItemFile(sceneFile));
    tools::CreatorItemFileSpec bare = ItemSpec("model.female.hair.bare");
    bare.itemMeta = false;
    const fs::path noMeta = Stored("model.female.hair.bare", tools::CreatorItemFile(bare));
    // The content is valid, but the name consists of id and extension only. That alone keeps the
    // file out of the catalogue, because the checksum is taken from the name.
    const fs::path unnamed = Stored("", good, "model.female.hair.unnamed.qcf");
    const fs::path content = Stored("model.female.hair.old", {'o', 'l', 'd'}, "model.female.hair.old.12.content");

    engine::LogCapture log;
    Start();
    EXPECT_EQ(Ids(), std::vector<std::string>{"model.female.hair.good"});
    // These two count as unreadable: one stops halfway, the other has just two bytes.
    for (const fs::path& file : {cut, tiny}) {
        EXPECT_TRUE(log.Contains("Reading " + file.string() + " failed")) << file;
        EXPECT_TRUE(fs::exists(file)) << "a file that does not read is left for a new download to replace";
    }
    // The 300 bytes of noise are judged like the scene file, as a file of another kind, and not as
    // unreadable. The difference decides whether the file survives: unreadable ones stay, these
    // go.
    for (const fs::path& file : {storedScene, noise}) {
        EXPECT_TRUE(log.Contains("Not a creator item file: " + file.string())) << file;
        EXPECT_FALSE(fs::exists(file)) << "a downloaded file of another kind is deleted";
    }
    EXPECT_TRUE(fs::exists(packedScene)) << "a packed one stays";
    EXPECT_TRUE(log.Contains("A creator item file without item metadata: " + noMeta.string()));
    EXPECT_TRUE(log.Contains("carries no checksum: " + unnamed.string()));
    EXPECT_TRUE(log.Contains("Reading " + content.string() + " failed")) << "a \".content\" file is read as an item too";
    Frames(2);
    // A rejected file must clean up whatever was built while it was being read, and the valid item
    // keeps no objects in the scene until it is loaded.
    EXPECT_EQ(scene.ObjectCount(), 1u) << "only the catalogue's host: no temporary object or tree is left";
}

} // namespace
} // namespace qv
