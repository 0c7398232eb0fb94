// The head-mesh repair of old baked character files: a version 2 file written by the tools in the
// old layout (eight chunks, no head) gets its head rebuilt from the shipped head item and a
// skeleton item, and is rewritten byte for byte as the golden fixture; the other chunks stay.
#include "characters/baked/BakedCharacterObject.h"
#include "characters/items/CatalogueSkeletonSource.h"
#include "characters/baked/BonePlacementMeta.h"
#include "characters/baking/FixOldCharacterHeadMesh.h"
#include "characters/items/tests/CreatorCatalogueFixture.h"
#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/JsonParse.h"
#include "engine/Transform.h"
#include "host/files/NormalFileHandle.h"
#include "tools/builtin_content/CreatorItemSet.h"
#include "tools/qcd/CustomCharacterWriter.h"

#include <cstdlib>

namespace qv {
namespace {

// The skeleton source the program installs, over this test's catalogue, while the test runs.
struct CatalogueSkeletons {
    // The source is built on the catalogue but is held by BakedCharacterObject for the whole
    // program, so the destructor has to take it out before the catalogue goes.
    explicit CatalogueSkeletons(CharacterItemManager& catalogue) {
        BakedCharacterObject::SetSkeletonSource(std::make_shared<CatalogueSkeletonSource>(catalogue));
    }
    ~CatalogueSkeletons() { BakedCharacterObject::SetSkeletonSource(nullptr); }
};

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string kHead = "model.female.head.oval";
const std::string kSkeleton = "skeleton.female.avatar.default";

// Names the head under definition.head.id, where the repair looks for it. Tests that need a
// missing item change this id or the gender, which decides the skeleton.
engine::Json OldTemplate() {
    engine::Json t = tools::CustomCharacterTemplate({});
    t["definition"]["head"] = {{"id", kHead}, {"variation", "skin.gradient.fair"}};
    return t;
}

// The tools' baked character as an old version wrote it: the template names the head item, the
// version byte is 2 and the file ends after the facial hair chunk.
Bytes OldLayoutFile(const fs::path& scratch) {
    // Goes by way of a scratch file because the format reads through a file handle. The current
    // file is loaded, its template and head replaced, and the serialised bytes then cut and
    // patched into the old layout.
    test::WriteBytes(scratch, tools::CustomCharacterFile({}));
    QCDFileFormat file(std::make_shared<NormalFileHandle>(scratch.string()));
    EXPECT_TRUE(file.LoadBakedCharacter());
    file.AddItem(QCDdataParts::Template, std::make_shared<QCDFileFormat::DataBlock>(
                                             std::make_shared<QCDFileFormat::DataElement>(QCDdataType::TmpL, OldTemplate().dump())));
    // An emptied head chunk takes up just four bytes at the end of the file, which makes it
    // possible to cut it off below without knowing the size of any geometry.
    file.AddItem(QCDdataParts::Head, std::make_shared<QCDFileFormat::DataBlock>());
    Bytes bytes = file.SerializeToBytes(QCDSaveSettings::ContainsBakedData);
    bytes.resize(bytes.size() - 4);
    // Byte 7 holds the version. It is patched last because serialising writes the current version
    // there.
    bytes[7] = 2;
    fs::remove(scratch);
    return bytes;
}

// Compared with the committed fixture; QV_WRITE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& name, const Bytes& bytes) {
    // A run that writes the fixture goes on to compare it with what it just wrote, so such a run
    // proves nothing about the bytes. The assertion leaves this function only, which is why a
    // caller that must stop wraps the call.
    const fs::path path = fs::path(QV_TEST_FIXTURES) / name;
    if (std::getenv("QV_WRITE_GOLDEN")) test::WriteBytes(path, bytes);
    ASSERT_TRUE(fs::exists(path)) << path;
    const Bytes golden = test::ReadBytes(path);
    EXPECT_EQ(golden.size(), bytes.size()) << name;
    // Compared as a single truth value so that a mismatch does not print two whole files. The size
    // check above gives the first hint.
    EXPECT_TRUE(golden == bytes) << name << " differs from the golden fixture";
}

// Runs the repair against a catalogue of the shipped creator items. OldCharacter() makes an old
// file and its record, a test passes both to the repair, and References() shows whether the items
// it borrowed were given back.
class HeadMeshRepair : public test::CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        // The shipped creator items, their default skeletons among them.
        for (const tools::BuiltinFile& f : tools::CreatorItemSet::Files()) {
            // Searching backwards from position 0 can match at the very start and nowhere else, so
            // this tests for a prefix. Files outside the creator items folder are passed over.
            if (f.path.rfind(FilePaths::BuiltInCCItemsPath, 0) == 0) test::WriteBytes(packed / f.path, f.bytes);
        }
        // A fatal failure inside Start() returns from Start() alone; the wrapper makes it end
        // SetUp() as well. The item files are written before this call so that they are in place
        // when it runs.
        ASSERT_NO_FATAL_FAILURE(Start());
        characters = root / "characters";
        fs::create_directories(characters);
    }

    // An old file on disk and the record of its character.
    std::shared_ptr<CharacterReference> OldCharacter(const std::string& name, const engine::Json& json = OldTemplate()) {
        const fs::path path = characters / name;
        test::WriteBytes(path, OldLayoutFile(characters / "scratch.qcd"));
        auto reference = std::make_shared<CharacterReference>();
        // The given template goes into the record only, while the file keeps the one from
        // OldTemplate(). A test can thus name a missing item without changing a byte of the file.
        reference->JSONTemplate = std::make_shared<ExtendedJObject>(json);
        reference->CharacterFile = std::make_shared<NormalFileHandle>(path.string());
        return reference;
    }

    // Gives -1 for an id the catalogue does not know, so that it cannot be mistaken for 0, a known
    // item that nobody holds.
    int References(const std::string& id) {
        CCItem* item = catalogue->GetContentData(id);
        return item ? item->ReferenceCount : -1;
    }

    fs::path characters;
};

// Pins down the input of the other tests: if the tools begin to write different bytes, this test
// fails and points at the cause before the repair is blamed.
TEST_F(HeadMeshRepair, TheToolsWriteTheOldLayoutFixture) {
    const Bytes old = OldLayoutFile(characters / "scratch.qcd");
    EXPECT_EQ(old[7], 2);
    EXPECT_EQ(old[8], 1) << "baked";
    ExpectGolden("Zoe_2.qcd", old);
}

TEST_F(HeadMeshRepair, AnOldFileGetsItsHeadAndIsRewrittenAsACurrentFile) {
    auto character = OldCharacter("Zoe_2.qcd");
    const Bytes before = test::ReadBytes(character->CharacterFile->FullName());
    // Loaded before the repair because the repair rewrites the same path. This object keeps the
    // old chunks for the comparison further down.
    QCDFileFormat old(character->CharacterFile);
    ASSERT_TRUE(old.IsValid());
    ASSERT_TRUE(old.LoadBakedCharacter());
    EXPECT_FALSE(old.HasItem(QCDdataParts::Head));

    // Handed over without being loaded: Execute() has to read it and leave it loaded, with the
    // header of the rewritten file.
    QCDFileFormat file(character->CharacterFile);
    FixOldCharacterHeadMesh repair(catalogue);
    // Compared with its earlier value and not with 0, unlike the head item, which nobody else
    // holds.
    const int skeletonReferences = References(kSkeleton);  // the catalogue keeps skeletons loaded
    ASSERT_TRUE(repair.Execute(*character, file, nullptr));
    EXPECT_TRUE(file.IsLoaded());
    ASSERT_TRUE(file.GetFileHeader());
    EXPECT_EQ(file.GetFileHeader()->GetVersion(), QCDFileFormat::FileVersion);
    EXPECT_EQ(file.GetFileHeader()->GetSaveSetting(), QCDSaveSettings::ContainsBakedData);
    EXPECT_EQ(References(kHead), 0) << "both items released";
    EXPECT_EQ(References(kSkeleton), skeletonReferences);

    const Bytes after = test::ReadBytes(character->CharacterFile->FullName());
    ASSERT_NO_FATAL_FAILURE(ExpectGolden("Zoe_2.repaired.qcd", after));
    EXPECT_EQ(after[7], QCDFileFormat::FileVersion);
    EXPECT_EQ(after[8], 1);

    QCDFileFormat reread(character->CharacterFile);
    ASSERT_TRUE(reread.IsValid());
    ASSERT_TRUE(reread.LoadBakedCharacter());
    // Goes through all chunks in file order and leaves out the head, the one chunk that is meant
    // to change.
    for (QCDdataParts part : QCDFileFormat::ChunkOrdering) {
        if (part == QCDdataParts::Head) continue;
        EXPECT_EQ(reread.GetItem(part).GetDataBlock()->GetBytes(), old.GetItem(part).GetDataBlock()->GetBytes())
            << "chunk " << static_cast<int>(part) << " as before";
    }
    const auto& head = reread.GetItem(QCDdataParts::Head).GetDataBlock()->Elements;
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(head[0]->SignatureText(), "Head");
    EXPECT_EQ(head[1]->SignatureText(), "SBns");
    EXPECT_EQ(head[2]->SignatureText(), "HBPM");
    // The mesh refers to its bones by position in this list, so the two names here must go with
    // the two bind poses checked below.
    EXPECT_EQ(reread.TextOf(head[1]->Data), "Mid_Head_Jnt_00,Mid_Head_Jnt_03") << "the head item's bound bones";
    EXPECT_EQ(engine::ParseJson(reread.TextOf(head[2]->Data), false), engine::Json::array()) << "no placements on the item";

    std::unique_ptr<engine::Mesh> mesh = MeshBakingUtilities::ReadMesh(head[0]->Data, true);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->Bindposes().size(), 2u);
    // The bind poses are the shipped skeleton's head bones, which sit above the root: the inverse moves down.
    for (const engine::Matrix4x4& pose : mesh->Bindposes()) EXPECT_LT(pose.GetColumn(3).y, -0.1f);
    // One weight entry for each vertex. A vertex whose weights did not add up to 1 would be drawn
    // away from its place on the head.
    ASSERT_EQ(mesh->BoneWeights().size(), mesh->Vertices().size());
    for (const auto& w : mesh->BoneWeights()) {
        EXPECT_NEAR(w.weight0 + w.weight1 + w.weight2 + w.weight3, 1.0f, 1e-4f) << "every vertex follows the head's bones";
    }
    for (const engine::Vector2& uv : mesh->Uv()) {
        EXPECT_GE(uv.x, -1e-3f);
        EXPECT_LE(uv.x, 0.5f + 1e-3f) << "inside the head's region of the atlas";
        EXPECT_LE(uv.y, 0.5f + 1e-3f);
    }
    CCItem* headItem = catalogue->GetContentData(kHead);
    ASSERT_NE(headItem, nullptr);

    // The film character is built from the rewritten file without another repair.
    auto data = std::make_shared<QCDFileFormat>(character->CharacterFile);
    ASSERT_TRUE(data->LoadBakedCharacter());
    // Declared before the actor, so the source is installed when the actor asks for its skeleton
    // and is removed after the actor is gone.
    CatalogueSkeletons skeletons(*catalogue);
    BakedCharacterObject actor(scene, kSkeleton, character->JSONTemplate, data);
    EXPECT_NE(actor.avatarGO(), nullptr);
}

// Two equal files are repaired one after the other, each by a fresh repair object, so the
// catalogue and its head item are all they share. Were the item's mesh changed in place, a u of 1
// mapped to 0.5 in the first run would come out at 0.25 in the second.
TEST_F(HeadMeshRepair, ASecondRepairOfTheSameHeadItemMapsTheSameCoordinates) {
    auto first = OldCharacter("A_2.qcd");
    auto second = OldCharacter("B_2.qcd");
    QCDFileFormat a(first->CharacterFile), b(second->CharacterFile);
    ASSERT_TRUE(FixOldCharacterHeadMesh(catalogue).Execute(*first, a, nullptr));
    Frames(2);
    ASSERT_TRUE(FixOldCharacterHeadMesh(catalogue).Execute(*second, b, nullptr));
    EXPECT_EQ(test::ReadBytes(first->CharacterFile->FullName()), test::ReadBytes(second->CharacterFile->FullName()))
        << "the item's own mesh is not moved into the atlas twice";
}

TEST_F(HeadMeshRepair, ATemplateOnlyFileIsNeverRepaired) {
    const fs::path path = characters / "Plain_1.qcd";
    tools::CustomCharacterSpec spec;
    spec.baked = false;
    Bytes bytes = tools::CustomCharacterFile(spec);
    // The version says old, as in a file that does get repaired. What is left to stop the repair
    // is the missing baked data.
    bytes[7] = 2;
    test::WriteBytes(path, bytes);
    CharacterReference character;
    character.JSONTemplate = std::make_shared<ExtendedJObject>(OldTemplate());
    character.CharacterFile = std::make_shared<NormalFileHandle>(path.string());
    QCDFileFormat file(character.CharacterFile);
    EXPECT_FALSE(FixOldCharacterHeadMesh(catalogue).Execute(character, file, nullptr));
    EXPECT_EQ(test::ReadBytes(path), bytes) << "left untouched";
    EXPECT_EQ(References(kHead), 0);
}

TEST_F(HeadMeshRepair, AFileWhoseBakedDataDoesNotReadIsLeftAlone) {
    auto character = OldCharacter("Cut_2.qcd");
    Bytes bytes = test::ReadBytes(character->CharacterFile->FullName());
    bytes.resize(bytes.size() / 2);  // a chunk now runs past the end
    test::WriteBytes(character->CharacterFile->FullName(), bytes);
    QCDFileFormat file(character->CharacterFile);
    // The result is false and not an exception: a file that cannot be read is passed over, and the
    // items are not even asked for.
    EXPECT_FALSE(FixOldCharacterHeadMesh(catalogue).Execute(*character, file, nullptr));
    EXPECT_EQ(test::ReadBytes(character->CharacterFile->FullName()), bytes);
    EXPECT_EQ(References(kHead), 0) << "nothing requested";
}

TEST_F(HeadMeshRepair, AMissingItemIsAnErrorAndLeavesTheFileAndItemsAsTheyWere) {
    struct Case {
        const char* what;
        engine::Json json;
    };
    engine::Json noHead = OldTemplate();
    noHead["definition"]["head"]["id"] = "model.female.head.gone";
    engine::Json noSkeleton = OldTemplate();
    // No shipped skeleton belongs to this gender, so the head item is found and the skeleton is
    // not.
    noSkeleton["gender"] = "robot";
    for (const Case& c : {Case{"head", noHead}, Case{"skeleton", noSkeleton}}) {
        auto character = OldCharacter(std::string(c.what) + "_2.qcd", c.json);
        const Bytes before = test::ReadBytes(character->CharacterFile->FullName());
        QCDFileFormat file(character->CharacterFile);
        // Unlike a file that needs no repair or cannot be read, a missing item is reported as an
        // exception.
        EXPECT_THROW(FixOldCharacterHeadMesh(catalogue).Execute(*character, file, nullptr), HeadRepairError) << c.what;
        EXPECT_EQ(test::ReadBytes(character->CharacterFile->FullName()), before) << c.what;
        // Matters most in the skeleton case, where the head item exists: whatever was requested
        // before the failure must have been released again.
        EXPECT_EQ(References(kHead), 0) << c.what;
    }
}

TEST_F(HeadMeshRepair, APlacementMovesItsBonesInTheirParentsFrame) {
    // Paired with the UnloadItem() at the end of the test. The skeleton's scene object is needed
    // in between.
    catalogue->LoadItem(kSkeleton, [](CCItem*) {});
    CCItem* skeleton = catalogue->GetContentData(kSkeleton);
    ASSERT_NE(skeleton, nullptr);
    FixOldCharacterHeadMesh repair(catalogue);
    repair.CalculateBindposesAndBones(skeleton->GetSceneObject());
    ASSERT_NE(repair.rootJoint.Get(), nullptr);
    ASSERT_GT(repair.bindPoses.size(), 3u);
    // Copied and not referenced, because UpdateBindposes() changes the map and the old value is
    // compared at the end.
    const engine::Matrix4x4 rootPose = repair.bindPoses.at(FixOldCharacterHeadMesh::kRootBone);
    // The head bone's parent in the shipped skeleton.
    ASSERT_EQ(repair.bones.count("Mid_Head_Jnt_00"), 1u);
    engine::Transform* parent = repair.bones.at("Mid_Head_Jnt_00").Get()->Parent();
    ASSERT_NE(parent, nullptr);
    const engine::Matrix4x4 spinePose = repair.bindPoses.at(parent->Name());

    engine::Object* holder = scene.CreateObject("placements");
    auto* placement = holder->AddComponent<BonePlacementMeta>();
    // One name for each path: a real bone, a name the skeleton does not have, and a bone that has
    // no parent.
    placement->Bones = {"Mid_Head_Jnt_00", "NotABone", "Loose"};
    // Stored in units a hundred times smaller and with x mirrored: (100, 200, 300) becomes the
    // local point (-1, 2, 3) expected below.
    placement->LocalPosition = {100, 200, 300, 1};
    // A bone without a parent keeps its bind pose.
    const engine::Matrix4x4 loosePose = engine::Matrix4x4::Translate({0.5f, 0.25f, 0});
    // Entered in both maps, so that the missing parent is the one thing that sets this bone apart
    // from the others.
    repair.bones["Loose"] = &scene.CreateObject("Loose")->GetTransform();
    repair.bindPoses["Loose"] = loosePose;
    std::vector<BonePlacementMeta*> placements = {placement};
    repair.UpdateBindposes(placements);
    // A bind pose is the inverse of the bone's placement, so inverting it gives the position back.
    // That position must be the parent's placement applied to the local point.
    const engine::Matrix4x4 placed = repair.bindPoses.at("Mid_Head_Jnt_00").Inverse();
    const engine::Vector3 expected = spinePose.Inverse().MultiplyPoint({-1, 2, 3});
    EXPECT_NEAR(placed.GetColumn(3).x, expected.x, 1e-4f);
    EXPECT_NEAR(placed.GetColumn(3).y, expected.y, 1e-4f);
    EXPECT_NEAR(placed.GetColumn(3).z, expected.z, 1e-4f);
    EXPECT_EQ(repair.bindPoses.at("Loose").GetColumn(3).x, loosePose.GetColumn(3).x);
    // An unknown name must not add an entry. count() is used because operator[] would create the
    // very entry being looked for.
    EXPECT_EQ(repair.bindPoses.count("NotABone"), 0u);

    // The root's parent is the skeleton's object, which has no bind pose: an error.
    auto* rootPlacement = holder->AddComponent<BonePlacementMeta>();
    rootPlacement->Bones = {FixOldCharacterHeadMesh::kRootBone};
    std::vector<BonePlacementMeta*> rootOnly = {rootPlacement};
    EXPECT_THROW(repair.UpdateBindposes(rootOnly), HeadRepairError);
    // The failed update must leave the root's pose as it was.
    EXPECT_EQ(repair.bindPoses.at(FixOldCharacterHeadMesh::kRootBone).GetColumn(3).y, rootPose.GetColumn(3).y);
    const std::string json = FixOldCharacterHeadMesh::BonePlacementsJson(placements);
    const engine::Json parsed = engine::ParseJson(json, false);
    ASSERT_TRUE(parsed.is_array());
    EXPECT_EQ(parsed[0]["Bones"][0], "Mid_Head_Jnt_00");
    // The text holds the placement's own value of 300, not the 3 used for the bind pose, so a
    // reader has to convert it again.
    EXPECT_EQ(parsed[0]["LocalPosition"]["z"], 300.0);
    EXPECT_NE(json.find('\n'), std::string::npos) << "indented";
    catalogue->UnloadItem(kSkeleton);
}

} // namespace
} // namespace qv
