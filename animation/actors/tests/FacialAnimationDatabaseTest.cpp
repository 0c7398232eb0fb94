/*
 * Exercises the facial record store from JSON text to lookup, together with the tables that bind
 * facial channels to the parts of a face. The records come from FaceRecords.h, which packs a JSON
 * text into an in-memory archive and has the database built from it in the fixture's scene. The
 * loaded database is reached both through the returned pointer and through two static accessors,
 * so its lifetime matters: a successful load registers it, while a refused text or the destruction
 * of its object must leave nothing registered. Lookups and broken inputs are table driven, with a
 * trace that names the failing row.
 */
#include "FaceRecords.h"

#include "animation/actors/DovinaTransformBindings.h"
#include "animation/actors/FacialAnimationJson.h"
#include "animation/actors/QuorvaneTransformBindings.h"
#include "staging/IFaceRigBindings.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// GoogleTest makes a new fixture for every test, so no test sees objects that another one put into
// its scene.
class FacialAnimationDatabaseTest : public ::testing::Test {
protected:
    engine::Scene scene;
};

// The null check before loading also fails if a database of an earlier test is still registered,
// since the accessor is static and outlives the fixture.
TEST_F(FacialAnimationDatabaseTest, LoadsTheRecordsOfAnArchiveAndRegistersItself) {
    EXPECT_EQ(FacialAnimationDatabase::Instance(), nullptr);
    FacialAnimationDatabase* db = LoadFaces(scene);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(FacialAnimationDatabase::Instance(), db);
    EXPECT_EQ(IFaceRigBindings::Current(), db);
    // Fatal on a mismatch because element 0 is dereferenced below.
    ASSERT_EQ(db->DialogueDatabase().size(), 4u);
    // Both "hug" records survive loading: they share ID and stance and differ in InteractionType,
    // so an equal ID alone must not merge them.
    EXPECT_EQ(db->ActionDatabase().size(), 2u);
    const auto& talk = *db->DialogueDatabase()[0];
    EXPECT_EQ(talk.ID, "Talk");
    EXPECT_EQ(talk.Stance, 1);
    ASSERT_EQ(talk.RotationChannels.size(), 1u);
    EXPECT_EQ(talk.RotationChannels[0].ChannelName, "Mid_Head_Jnt_03");
    EXPECT_TRUE(talk.RotationChannels[0].CanMirror);
    ASSERT_EQ(talk.RotationChannels[0].Keys->size(), 90u);
    // Key 45 separates the two curves: the jaw's z is 10 + 45 = 55, the morph value 2 x 45 = 90.
    EXPECT_FLOAT_EQ((*talk.RotationChannels[0].Keys)[45].z, 55.0f);
    EXPECT_FLOAT_EQ((*talk.MorphChannels[0].Keys)[45], 90.0f);

    // From here db dangles, so the checks below go through the static accessors, and both must
    // have let go of the object.
    scene.DestroyImmediate(&db->GetObject());
    EXPECT_EQ(FacialAnimationDatabase::Instance(), nullptr);
    EXPECT_EQ(IFaceRigBindings::Current(), nullptr);
}

// The rows show which list a kind reads: "dialogue", "listen" and "sound" find records of
// dialogueDatabase, "idle", "scene" and "music" those of idleDatabase, "Creator" those of
// ccDatabase and "action" those of actionDatabase. An unknown kind such as "extras" finds nothing
// and is no error.
TEST_F(FacialAnimationDatabaseTest, LookupsByKindIdStanceAndRole) {
    FacialAnimationDatabase* db = LoadFaces(scene);
    ASSERT_NE(db, nullptr);
    using R = InteractionAnimationType;
    struct Case {
        const char* kind;
        const char* id;
        R role;
        Stance stance;
        // Spelled as stored, not as asked for: "TALK" must return the record whose ID is "Talk".
        const char* found;  // id of the record, nullptr for none
        // Stance of the record itself, which differs from the requested one after a fallback:
        // SittingAcross finds "talk" with stance 1.
        int foundStance;
    } cases[] = {
        {"dialogue", "talk", R::Null, Stance::StandingNormal, "Talk", 1},
        {"listen", "TALK", R::Null, Stance::StandingNormal, "Talk", 1},   // ignoring case
        {"sound", "nod", R::Null, Stance::StandingNormal, "nod", 1},
        {"idle", "rest", R::Null, Stance::StandingNormal, "rest", 1},
        {"scene", "rest", R::Null, Stance::StandingNormal, "rest", 1},
        {"music", "rest", R::Null, Stance::StandingNormal, "rest", 1},
        {"Creator", "wave", R::Null, Stance::StandingNormal, "wave", 1},
        {"cc", "wave", R::Null, Stance::StandingNormal, nullptr, 0},      // not a kind
        {"creator", "wave", R::Null, Stance::StandingNormal, nullptr, 0},  // kinds compare exactly
        {"dialogue", "talk", R::Null, Stance::SittingAcross, "Talk", 1},   // UseStanding: StandingNormal
        {"dialogue", "talk", R::Null, Stance::LyingNormal, "Talk", 1},     // UseSitting: Sitting, then Standing
        {"dialogue", "sitonly", R::Null, Stance::SittingTable, "sitonly", 4},
        {"dialogue", "sitonly", R::Null, Stance::StandingNormal, nullptr, 0},
        {"dialogue", "talk", R::Null, Stance::Null, nullptr, 0},           // Null has no fallback
        {"action", "hug", R::Actor, Stance::StandingNormal, "hug", 1},
        {"action", "hug", R::Target, Stance::StandingNormal, "hug", 1},
        {"action", "hug", R::Reaction, Stance::StandingNormal, nullptr, 0},
        {"dialogue", "hug", R::Null, Stance::StandingNormal, nullptr, 0},
        {"extras", "talk", R::Null, Stance::StandingNormal, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.id);
        auto record = db->GetFacialAnimation(c.kind, c.id, c.role, c.stance);
        // Checked before the branch on the result, so the depth must be back at 0 after a miss as
        // well as after a hit or a fallback.
        EXPECT_EQ(db->SearchDepth(), 0);
        if (c.found == nullptr) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ID, c.found);
        EXPECT_EQ(record->Stance, c.foundStance);
        // The role has to match exactly and has no fallback: "hug" exists for Actor and Target,
        // yet asking for Reaction gives null.
        EXPECT_EQ(record->InteractionType, c.role);
    }
    // The two roles of an interaction are different records.
    EXPECT_EQ(db->GetFacialAnimation("action", "hug", R::Target, Stance::StandingNormal)->RotationChannels[0].Keys->size(),
              30u);
}

// Every text is refused twice, once by the parser with a reason and once by the database on
// loading.
TEST_F(FacialAnimationDatabaseTest, MalformedAssetsAreRefusedWithAReason) {
    engine::Json tooLong = FaceLists();
    // One key above the limit in an otherwise valid set of lists, so the length is the sole cause
    // for refusal.
    tooLong["idleDatabase"][0]["MorphChannels"][0]["Keys"] =
        engine::Json(std::vector<float>(FacialAnimationJson::MAX_KEYS_PER_CHANNEL + 1, 0.0f));
    struct Case {
        const char* name;
        std::string text;
        // A fragment that the error must contain, not the whole message.
        const char* reason;
    } cases[] = {
        {"not json", "{\"dialogueDatabase\": [", "parse"},
        {"not an object", "[1, 2]", "not an object"},
        {"list of the wrong kind", R"({"idleDatabase": {"ID": "x"}})", "idleDatabase is not a list"},
        {"text of the wrong kind", R"({"idleDatabase": [{"ID": 4}]})", "idleDatabase[0].ID is not a text"},
        {"stance out of range", R"({"idleDatabase": [{"ID": "x", "Stance": 4096}]})", "Stance is out of range"},
        {"role out of range", R"({"idleDatabase": [{"ID": "x", "InteractionType": 7}]})", "InteractionType is out of range"},
        {"rotation key of two numbers",
         R"({"dialogueDatabase": [{"ID": "x", "RotationChannels": [{"ChannelName": "I", "Keys": [[1, 2]]}]}]})",
         "Keys[0] is not three numbers"},
        {"morph key not a number",
         R"({"dialogueDatabase": [{"ID": "x", "MorphChannels": [{"ChannelName": "I", "Keys": ["a"]}]}]})",
         "is not a number"},
        {"too many keys", tooLong.dump(), "has more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(FacialAnimationJson::Parse(c.text, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        // Created anew for each case, so a message logged for an earlier text can not satisfy the
        // check.
        engine::LogCapture log;
        // The archive itself is well formed and uses the usual asset name; just the text inside is
        // bad, so the failure comes from reading the records.
        const auto bytes = tools::AssetArchiveWriter().AddText("FacialAnimations", "json", c.text).Build();
        auto archive = engine::AssetArchive::LoadFromMemory(bytes, "bad.facialanimation");
        EXPECT_EQ(FacialAnimationDatabase::Instantiate(scene, *archive), nullptr);
        EXPECT_TRUE(log.Contains("can not be read")) << c.name;
        EXPECT_EQ(FacialAnimationDatabase::Instance(), nullptr);
    }
    // Members that are missing take their defaults.
    auto parsed = FacialAnimationJson::Parse(R"({"ccDatabase": [{"ID": "bare"}]})");
    // A record with nothing but an ID is accepted, and a list absent from the text reads as empty
    // instead of failing.
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->ReadList("ccDatabase").size(), 1u);
    EXPECT_EQ(parsed->ReadList("ccDatabase")[0]->InteractionType, InteractionAnimationType::Null);
    EXPECT_TRUE(parsed->ReadList("dialogueDatabase").empty());
}

// The Dovina table renames, fans out and converts channels, while the Quorvane one passes names
// and keys through unchanged.
TEST_F(FacialAnimationDatabaseTest, BindingTablesOfTheTwoKinds) {
    FacialAnimationDatabase* db = LoadFaces(scene);
    ASSERT_NE(db, nullptr);
    auto dovina = db->GetTransformBindings(QCDCharacterType::Dovina);
    auto own = db->GetTransformBindings(QCDCharacterType::Quorvane);
    ASSERT_NE(dovina, nullptr);
    ASSERT_NE(own, nullptr);

    EXPECT_EQ(dovina->GetBoundNames("L_Eyeball_Jnt_00"), std::vector<std::string>{"eye_L"});
    EXPECT_EQ(own->GetBoundNames("L_Eyeball_Jnt_00"), std::vector<std::string>{"L_Eyeball_Jnt_00"});
    EXPECT_EQ(IFaceRigBindings::BoundNamesOf(QCDCharacterType::Dovina, "R_Eyeball_Jnt_00"), std::vector<std::string>{"eye_R"});
    // One channel may drive several targets, and the order of the names is part of the result.
    EXPECT_EQ(dovina->GetBoundNames("I"), (std::vector<std::string>{"mouthSmileRight", "mouthSmileLeft"}));
    EXPECT_EQ(dovina->GetParentBindingName("mouthSmileLeft"), "I");  // first in insertion order, before Corner_Up
    EXPECT_EQ(dovina->GetParentBindingName("lipUpperDownR"), "Lip_UpperDown");
    // A target without a parent gives an empty text.
    EXPECT_EQ(dovina->GetParentBindingName("nothing"), "");
    // The type tells what a rotation ends up driving: the jaw's becomes a shape weight, the eye's
    // stays a bone rotation. Names without such a binding give None.
    EXPECT_EQ(dovina->GetBindingType("Mid_Head_Jnt_03"), BindingType::RotationToMorphBinding);
    EXPECT_EQ(dovina->GetBindingType("L_Eyeball_Jnt_00"), BindingType::RotationToRotationBinding);
    EXPECT_EQ(dovina->GetBindingType("M"), BindingType::None);
    EXPECT_EQ(dovina->GetBindingType("Mouth_Up"), BindingType::None);
    EXPECT_TRUE(dovina->ShouldBind("jawOpen"));
    EXPECT_TRUE(dovina->ShouldBind("eye_L"));
    // ShouldBind is asked about targets, not sources: "Corner_In" is a channel name, so it is
    // refused here, whereas the pass-through table accepts any name.
    EXPECT_FALSE(dovina->ShouldBind("Corner_In"));
    EXPECT_TRUE(own->ShouldBind("anything"));
    EXPECT_FALSE(own->HasBinding("Mid_Head_Jnt_03"));
    EXPECT_EQ(dovina->Bindings().size(), 26u);

    // Mappers: the jaw's rest key is z = 3.804, the eyes swap axes.
    const auto jaw = dovina->GetKeyMapper("Mid_Head_Jnt_03");
    EXPECT_FLOAT_EQ(jaw(engine::Vector3(1, 2, 3.804f)).z, 0.0f);
    const auto leftEye = dovina->GetKeyMapper("L_Eyeball_Jnt_00")(engine::Vector3(1, 2, 3));
    const auto rightEye = dovina->GetKeyMapper("R_Eyeball_Jnt_00")(engine::Vector3(1, 2, 3));
    // The left eye maps (x, y, z) to (-z, -y, x), so (1, 2, 3) becomes (-3, -2, 1); the right eye
    // differs in keeping the sign of y.
    EXPECT_EQ(leftEye, engine::Vector3(-3, -2, 1));
    EXPECT_EQ(rightEye, engine::Vector3(-3, 2, 1));
    EXPECT_EQ(own->GetKeyMapper("x")(engine::Vector3(1, 2, 3)), engine::Vector3(1, 2, 3));  // identity when unbound
    const auto lower = dovina->GetBoundTransforms("Lip_LowerDown");
    ASSERT_EQ(lower.size(), 2u);
    // A negative weight turns the channel's value round for this target.
    EXPECT_EQ(lower[0].weights, std::vector<float>{-1.0f});
}

} // namespace
} // namespace qv::test
