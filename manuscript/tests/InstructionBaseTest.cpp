/*
 * Checks what an instruction gets from its base class: layer and type name, defaults, parameter
 * comparison, animation metadata, recording states and destruction. The tests share a fixture that
 * registers a fake metadata lookup, makes a scene object and builds an empty manuscript tree.
 * Instructions are appended to that tree one at a time, so the order of the Add calls is the order
 * of the indexes. The metadata tests run instruction, tree and lookup together, then read the
 * lookup's list of queries to see what was asked and whether anything was asked at all.
 */
#include "TestInstruction.h"

#include "manuscript/IAnimationMetaDataLookup.h"
#include "manuscript/PlayableContainer.h"

#include "engine/Log.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using test::TestInstruction;

// Answers stances from a map and notes each metadata query, so a test can check the path as well
// as the result. Only GetMeta writes to asked, so an empty list means that the calculation stopped
// before it got that far.
class FakeLookup : public IAnimationMetaDataLookup {
public:
    std::map<std::pair<std::string, std::string>, std::string> stances;  // (scene, location) -> stance
    std::vector<std::string> asked;                                       // "type/action/stance"
    bool throwOnStance = false;

    std::optional<std::string> LocationStance(const std::string& scene, const std::string& location) override {
        if (throwOnStance) throw std::runtime_error("catalogue broke");
        auto it = stances.find({scene, location});
        // An unlisted pair gives no value instead of an empty stance; clearing the map is how a
        // test makes the catalogue forget a scene.
        if (it == stances.end()) return std::nullopt;
        return it->second;
    }
    std::shared_ptr<const MetaInfoItem> GetMeta(const std::string& type, const std::string& action,
                                                const std::string& stance) override {
        asked.push_back(type + "/" + action + "/" + stance);
        auto item = std::make_shared<MetaInfoItem>();
        // The item echoes its query, so its ID shows which parameter supplied the action.
        item->ID = action;
        item->Attitude = stance;
        return item;
    }
};

class InstructionBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        lookup.stances[{"park", "bench"}] = "SittingNormal";
        lookup.stances[{"park", "gate"}] = "StandingNormal";
        IAnimationMetaDataLookup::Provide(&lookup);
        object = scene.CreateObject("manuscript");
        tree = InstructionTrack::CreateManuscriptTree("m1");
    }
    // The provider is static and outlives the test, so it must be withdrawn before the fixture,
    // which holds the lookup, is destroyed.
    void TearDown() override { IAnimationMetaDataLookup::Provide(nullptr); }

    // Parameters are set before InitType, and UpdateTrack comes last so that the tree has taken in
    // the new cell before a test uses it. The type must have a track, because the optional is
    // dereferenced unchecked.
    TestInstruction* Add(const std::string& type, engine::Json parameters, bool valid = true) {
        auto* instruction = object->AddComponent<TestInstruction>(type, valid, 1000, 1000);
        instruction->SetParameters(std::make_shared<engine::Json>(std::move(parameters)));
        instruction->InitType();
        const TrackType track = *TrackTypeForEntryType(type);
        // The present count is the next free index: the first Add gets 0, the second 1.
        tree->AddContainerToHieratchy(track, tree->GetNumberOfContainersInTrack(),
                                      std::make_shared<PlayableContainer>(instruction, track), nullptr);
        tree->UpdateTrack();
        return instruction;
    }

    // Members are destroyed in reverse order: first the tree, then the scene with the components
    // its cells point to, and the lookup last.
    FakeLookup lookup;
    engine::Scene scene;
    engine::Object* object = nullptr;
    std::unique_ptr<InstructionTrack> tree;
};

TEST_F(InstructionBaseTest, LayersAndTypeNamesPerKind) {
    struct Case {
        const char* type;
        InstructionLayer layer;
        const char* name;
    };
    // Text plates and effects share the scene layer but have an empty type name.
    for (const Case c : {Case{"scene", InstructionLayer::Scene, "scene"}, Case{"dialogue", InstructionLayer::Character, "dialogue"},
                         Case{"action", InstructionLayer::Character, "action"}, Case{"sound", InstructionLayer::Sound, "sound"},
                         Case{"music", InstructionLayer::Music, "music"}, Case{"textPlate", InstructionLayer::Scene, ""},
                         Case{"effect", InstructionLayer::Scene, ""}}) {
        auto* instruction = Add(c.type, engine::Json::object());
        EXPECT_EQ(instruction->InstructionLayer(), c.layer) << c.type;
        EXPECT_EQ(instruction->InstructionType(), c.name) << c.type;
    }
}

TEST_F(InstructionBaseTest, BaseDefaults) {
    auto* instruction = Add("sound", {{"filter", {{"name", "Sepia"}, {"id", 2}}}, {"inTransition", {{"id", 1}}}});
    EXPECT_EQ(instruction->GetDefaultVolume(), 0.0f);
    EXPECT_EQ(instruction->GetSubtitles(), nullptr);
    EXPECT_EQ(instruction->GetFilter(), (engine::Json{{"name", "Sepia"}, {"id", 2}}));
    EXPECT_EQ(instruction->GetInTransition(), (engine::Json{{"id", 1}}));
    EXPECT_TRUE(instruction->GetOutTransition().is_null());
    // A non-const subscript on a JSON object inserts a null for an absent name. Reading the
    // missing transition that way would leave an extra child, which IsDataEqualTo counts as a
    // difference.
    EXPECT_FALSE(instruction->Parameters()->contains("outTransition")) << "reading must not add members";
    EXPECT_EQ(instruction->CalculatePresentationTimeMS(tree.get()), 1000);
    EXPECT_EQ(instruction->StartVoiceRecording(tree.get(), nullptr, nullptr, false), nullptr);
    EXPECT_TRUE(instruction->GetAudioCurves(tree.get()).empty());
    EXPECT_EQ(instruction->GetFOVFactor(), 1.0f);
    EXPECT_FALSE(instruction->IsNull());
}

TEST_F(InstructionBaseTest, SelectBackwardReportsNotSelectedWithItsIndex) {
    Add("scene", engine::Json::object());
    // The scene took index 0, so the callback must report 1 for this line.
    auto* line = Add("dialogue", engine::Json::object());
    std::vector<std::tuple<bool, int, ISubtitleDrawer*, InstructionBase*>> seen;
    line->SelectBackward([&](bool s, int i, ISubtitleDrawer* d, InstructionBase* ins) { seen.emplace_back(s, i, d, ins); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_tuple(false, 1, static_cast<ISubtitleDrawer*>(nullptr), static_cast<InstructionBase*>(nullptr)));
}

TEST_F(InstructionBaseTest, IsDataEqualToComparesChildrenInOrder) {
    struct Case {
        engine::Json stored, given;
        bool equal;
    };
    // Order, count, names, nested values and value types all matter: a and b swapped are unequal,
    // one more given member is unequal, and the number 1 differs from the string "1".
    const Case cases[] = {
        {engine::Json::object(), engine::Json::object(), true},
        {{{"a", 1}, {"b", "x"}}, {{"a", 1}, {"b", "x"}}, true},
        {{{"a", 1}, {"b", "x"}}, {{"b", "x"}, {"a", 1}}, false},
        {{{"a", 1}}, {{"a", 1}, {"b", 2}}, false},
        {{{"a", 1}}, {{"c", 1}}, false},
        {{{"a", {{"id", 1}}}}, {{"a", {{"id", 2}}}}, false},
        {{{"a", 1}}, {{"a", "1"}}, false},
    };
    auto* instruction = Add("dialogue", engine::Json::object());
    for (const Case& c : cases) {
        instruction->SetParameters(std::make_shared<engine::Json>(c.stored));
        EXPECT_EQ(instruction->IsDataEqualTo(c.given), c.equal) << c.stored.dump() << " vs " << c.given.dump();
    }
}

// Only location2 is set, and that is enough: park and gate give StandingNormal, which all four
// queries carry. The action part comes from the expression for the dialogue, from the action
// parameter for the action, and is idle for the scene and the music.
TEST_F(InstructionBaseTest, AnimationMetaDataFromTheSceneInForce) {
    auto* sceneInstruction = Add("scene", {{"scene", {{"id", "park"}}}, {"location2", {{"id", "gate"}}}});
    auto* line = Add("dialogue", {{"expression", {{"id", "Happy"}}}});
    auto* act = Add("action", {{"action", {{"id", "wave"}}}});
    auto* music = Add("music", engine::Json::object());
    for (InstructionBase* i : std::initializer_list<InstructionBase*>{sceneInstruction, line, act, music}) {
        i->CalculateAnimationMetaData(tree.get());
    }
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"scene/idle/StandingNormal", "dialogue/Happy/StandingNormal",
                                                      "action/wave/StandingNormal", "music/idle/StandingNormal"}));
    ASSERT_NE(line->AnimationMetaData(), nullptr);
    EXPECT_EQ(line->AnimationMetaData()->ID, "Happy");
}

TEST_F(InstructionBaseTest, AnimationMetaDataUnchangedWhenSomethingIsMissing) {
    auto* sceneInstruction = Add("scene", {{"scene", {{"id", "park"}}}, {"location1", {{"id", "bench"}}}});
    auto* line = Add("dialogue", {{"expression", {{"id", "Sad"}}}});
    auto* plain = Add("dialogue", engine::Json::object());
    auto* plate = Add("textPlate", engine::Json::object());
    // The bench has a stance, so this call succeeds and makes the single query counted further
    // down.
    line->CalculateAnimationMetaData(tree.get());
    ASSERT_NE(line->AnimationMetaData(), nullptr);
    const auto before = line->AnimationMetaData();

    plain->CalculateAnimationMetaData(tree.get());
    plate->CalculateAnimationMetaData(tree.get());
    EXPECT_EQ(plain->AnimationMetaData(), nullptr) << "no expression parameter";
    EXPECT_EQ(plate->AnimationMetaData(), nullptr) << "no type name";

    // The catalogue no longer knows the scene: every dependent keeps what it had.
    lookup.stances.clear();
    line->CalculateAnimationMetaData(tree.get());
    EXPECT_EQ(line->AnimationMetaData(), before);
    // Still one: the instruction without an expression, the one without a type name and the call
    // with an unknown stance all ended before GetMeta.
    EXPECT_EQ(lookup.asked.size(), 1u);

    // A failure is reported, not thrown.
    lookup.throwOnStance = true;
    engine::LogCapture log;
    // The exception from LocationStance is caught inside the call and turned into a log entry that
    // carries its text.
    EXPECT_NO_THROW(sceneInstruction->CalculateAnimationMetaData(tree.get()));
    EXPECT_TRUE(log.Contains("[UserInterface]"));
    EXPECT_TRUE(log.Contains("catalogue broke"));
    EXPECT_EQ(line->AnimationMetaData(), before);
}

// The ids would resolve to a stance, but an invalid scene is not the one in force. With no other
// scene before the line, no metadata is asked for.
TEST_F(InstructionBaseTest, AnimationMetaDataSkipsAnInvalidScene) {
    Add("scene", {{"scene", {{"id", "park"}}}, {"location1", {{"id", "bench"}}}}, /*valid=*/false);
    auto* line = Add("dialogue", {{"expression", {{"id", "Sad"}}}});
    line->CalculateAnimationMetaData(tree.get());
    EXPECT_EQ(line->AnimationMetaData(), nullptr);
    EXPECT_TRUE(lookup.asked.empty());
}

// Writes each transition to a log held by reference, which must outlive the state. HandleState
// answers next, and null there means that the current state stays.
class RecordingState : public RecordingMachineBase {
public:
    RecordingState(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    std::shared_ptr<RecordingMachineBase> next;
    void EnterState() override { log_.push_back("enter " + name_); }
    void ExitState() override { log_.push_back("exit " + name_); }
    std::shared_ptr<RecordingMachineBase> HandleState() override {
        log_.push_back("handle " + name_);
        return next;
    }
    void Stop() override {}

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Setting a state enters it at once, and clearing it with null still exits it. When HandleState
// answers another state, the old one exits before the new one enters. The new one is not handled
// in that same call, which is why the expected log has no "handle record".
TEST_F(InstructionBaseTest, RecordingStatesExitAndEnterInTurn) {
    auto* line = Add("dialogue", engine::Json::object());
    std::vector<std::string> log;
    line->HandleRecordingState(line);  // no state: nothing
    auto first = std::make_shared<RecordingState>("begin", log);
    auto second = std::make_shared<RecordingState>("record", log);
    line->SetRecordingState(first);
    line->HandleRecordingState(line);  // answers none: stays
    first->next = second;
    line->HandleRecordingState(line);
    line->SetRecordingState(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"enter begin", "handle begin", "handle begin", "exit begin", "enter record",
                                             "exit record"}));
    EXPECT_EQ(line->CurrentRecordingState(), nullptr);
}

// Destruction has two stages: the data and the OnDestroyed call go at once, while the component is
// gone after the end of the frame. The pointer must not be read after EndFrame.
TEST_F(InstructionBaseTest, DestroyCallsOnDestroyedThenDestroysTheComponent) {
    auto* line = Add("dialogue", engine::Json::object());
    line->Destroy(true, nullptr);
    EXPECT_TRUE(line->destroyedData);
    EXPECT_EQ(line->CountOf("OnDestroyed"), 1);
    scene.EndFrame();
    EXPECT_EQ(object->GetComponent<TestInstruction>(), nullptr);
}

} // namespace
} // namespace qv
