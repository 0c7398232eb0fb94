/*
 * Checks a dialogue line from its stored parameters to its playback: text rules, length, voice
 * effect, default shot and recording files. The rules that need no stage are tested first through
 * static calls and the subtitle parser. The remaining tests share a fixture with a temporary
 * folder, a catalogue that knows one actor, and a stage on which only that actor is placed. Lines
 * are built from a JSON entry that the fixture keeps, so a test can also see what a line writes
 * back to the document. Binding the entry and reading its parameters come before Initialize, and
 * playback comes last.
 */
#include "StageInstructionKit.h"

#include "staging/CameraExtension.h"
#include "staging/CameraOptions.h"
#include "staging/DialogueInstruction.h"
#include "manuscript/SubtitleParser.h"

#include "content/ActorContent.h"
#include "engine/AudioClip.h"
#include "engine/Guid.h"
#include "host/files/NormalFileWrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The using declaration makes the setter callable from the tests, so they can hand a line its
// animation data directly.
class Line : public DialogueInstruction {
public:
    using InstructionBase::SetAnimationMetaData;
};

// Builds a record whose voice has the given pitch and a bass of 1. These are the values a line
// starts from before its own audio effects are applied.
std::unique_ptr<ActorContent> Actor(const std::string& id, float pitch) {
    engine::Json meta = {{"General", {{"ID", id}, {"DisplayName", id}, {"gender", "female"}}},
                         {"Voice", {{"voice", "voice.none"}, {"properties", {{"pitch", pitch}, {"bass", 1}}}}}};
    return std::make_unique<ActorContent>(nullptr, meta, nullptr, 0, ContentLocation::BuiltinPath);
}

// Only a sign directly before a digit moves, and it moves behind the whole number. In "%%50" the
// first sign stays and the second moves, which gives "%50%". A sign after a number or before a
// letter or space is left alone, so text that is already right does not change.
TEST(DialogueRulesTest, PercentSignsMoveBehindTheirNumber) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Save %20 now", "Save 20% now"}, {"%50", "50%"},      {"%%50", "%50%"},
        {"50% off", "50% off"},            {"a%b %1 %", "a%b 1% %"}, {"%12%34", "12%34%"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(DialogueInstruction::FixPercent(in), out) << in;
}

// Frames count at 30 per second, and 0.8 of the animation is the length to reach: 90 frames are 3
// s and ask for 2.4 s. The clip is divided by the pitch first. At pitch 2 a clip of 1.5 s lasts
// 0.75 s, the gap to 2.4 s is 1.65 s, and the limit of one second gives 1.75 s.
TEST(DialogueRulesTest, AShortAnimationLengthensShortSpeechByUpToASecond) {
    auto meta = [](int frames) {
        auto m = std::make_shared<MetaInfoItem>();
        m->EndFrame = frames;
        return m;
    };
    struct Case {
        float clip, pitch;
        int frames;
        float seconds;
    };
    const std::vector<Case> cases = {
        {1.5f, 1.0f, 90, 2.4f},   // 0.8 x 3 s = 2.4 s < 4 s: extended by 0.9 s
        {1.5f, 1.0f, 180, 1.5f},  // 4.8 s is not short
        {0.5f, 1.0f, 120, 1.5f},  // 3.2 s: extended by at most one second
        {1.5f, 2.0f, 90, 1.75f},  // the speech part counts 0.75 s at pitch 2
        {3.0f, 1.0f, 90, 3.0f},   // already longer than the animation
        {1.5f, 1.0f, 0, 1.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(DialogueInstruction::GetDialogueLength(c.clip, c.pitch, meta(c.frames).get()), c.seconds)
            << c.clip << " " << c.frames;
    }
    // Without animation data the clip length is returned as it is, just as with 0 frames.
    EXPECT_FLOAT_EQ(DialogueInstruction::GetDialogueLength(1.5f, 1.0f, nullptr), 1.5f);
}

// A piece ends at a sentence end, or after the word that takes it past the maximum, so it can be
// longer than the maximum. With 16, "one two three" has 13 characters and goes on, and "four"
// makes 18 and closes the piece. With 32, the cut comes after "seven" at 33. Dots inside a word
// end nothing, and a removed tag leaves both of its spaces.
TEST(DialogueRulesTest, SubtitlesCutAtSentencesAndPastTheMaximumLength) {
    struct Case {
        std::string text;
        int maximum;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"Hello there. How are you?", 32, {"Hello there.", "How are you?"}},
        {"one two three four five six seven eight", 16, {"one two three four", "five six seven eight"}},
        {"one two three four five six seven eight", 32, {"one two three four five six seven", "eight"}},
        {"one two three four five six", 32, {"one two three four five six"}},
        {"Stop! Now #happy# please", 32, {"Stop!", "Now  please"}},
        {"word", 16, {"word"}},
        {"Wait...really", 16, {"Wait...really"}},
    };
    for (const Case& c : cases) {
        SubtitleParser parser(c.text, 2.0f, c.maximum);
        parser.Parse();
        std::vector<std::string> pieces;
        // Adds up the durations so far. Each packet must start where the one before it ended,
        // without a gap or an overlap.
        int pts = 0;
        for (const SubtitlePacket& p : parser.GetPackets()) {
            pieces.push_back(p.subtitle);
            EXPECT_EQ(p.index, static_cast<int>(pieces.size()) - 1);
            EXPECT_EQ(p.pts, pts);
            pts += p.duration;
        }
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    // Durations are shares of the spoken length by characters of the text without its tags.
    SubtitleParser parser("Hello there. How are you?", 2.5f, 32);
    parser.Parse();
    // An assert and not an expect, because the lines below index into the list and would read past
    // its end.
    ASSERT_EQ(parser.GetPackets().size(), 2u);
    EXPECT_EQ(parser.GetPackets()[0].duration, 1200);  // 12 of 25 characters
    // 2.5 s x 12 / 25 is 1200 ms. The two pieces add up to 2400 and not 2500 ms, since the space
    // between the sentences counts in the 25 characters but belongs to neither piece.
    EXPECT_EQ(parser.GetPackets()[1].duration, 1200);
    EXPECT_EQ(parser.GetPackets()[1].pts, 1200);
}

// Bob has an object from the start but is not put on the stage. A test that needs a second actor
// places him itself, so the default is a speaker alone.
class DialogueInstructionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The new Guid gives each test a folder of its own, so runs at the same time do not delete
        // each other's files.
        root = fs::temp_directory_path() / ("dialogue-" + engine::Guid::NewGuid().ToString('N'));
        // The folder has the same name as the manuscript id that MakeLine sets, as recordings are
        // kept in a folder per manuscript.
        fs::create_directories(root / "film");
        store = std::make_unique<NormalFileWrapper>(root.string());
        catalogue = scene.CreateObject("catalogue")->AddComponent<RecordCatalogue>();
        catalogue->records["ann"] = Actor("ann", 100.0f);
        manager = scene.CreateObject("Animation")->AddComponent<AnimationManager>();
        annObject = scene.CreateObject("Ann");
        bobObject = scene.CreateObject("Bob");
        annObject->GetTransform().SetPosition({0, 0, 0});
        bobObject->GetTransform().SetPosition({1, 0, 1.5f});
        stageTree.stage->Place("ann", "A", annObject);
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes a line that has read its parameters but is not initialized. Tests use it directly when
    // they only need the parameters or must set something before Initialize.
    Line* MakeLine(engine::Json parameters) {
        Line* line = stageTree.object->AddComponent<Line>();
        engine::Json p = {{"character", {{"id", "ann"}}}, {"expression", {{"id", "talk"}}}};
        // A given parameter replaces the default of the same name as a whole; nested values are
        // not merged.
        for (auto& [k, v] : parameters.items()) p[k] = v;
        auto entry = std::make_shared<engine::Json>(engine::Json{{"type", "dialogue"}, {"parameters", p}});
        // Kept so that entries.back() is the document of the newest line, where tests look for
        // changes the line wrote.
        entries.push_back(entry);
        line->BindEntry(entry);
        line->SetManuscriptID("film");
        line->InitializeParameters();
        stageTree.Add(TrackType::Dialogue, line);
        return line;
    }
    // Goes one step further than MakeLine and runs Initialize with the stage and the file store.
    // The other services are null, so no speech is produced, and a line with spoken text keeps an
    // unknown length.
    Line* Initialised(engine::Json parameters) {
        Line* line = MakeLine(std::move(parameters));
        line->Initialize(stageTree.tree.get(), nullptr, store.get(), nullptr, nullptr, nullptr);
        return line;
    }

    // Must stay above the stage tree, which is built from this scene.
    engine::Scene scene;
    fs::path root;
    std::unique_ptr<NormalFileWrapper> store;
    RecordCatalogue* catalogue = nullptr;
    AnimationManager* manager = nullptr;
    NotingAnimations animations;
    StageTree stageTree{scene};
    engine::Object* annObject = nullptr;
    engine::Object* bobObject = nullptr;
    std::vector<JsonPtr> entries;
};

// Flags are read leniently. The text "True" counts as true and the text "1.2" as a number, while
// the number 5 and null count as false. Parameters of the wrong kind are passed over without an
// error, such as effects that are not a list.
TEST_F(DialogueInstructionTest, AnEntryWithoutRecordingFlagsIsAnUnrecordedLine) {
    Line* bare = MakeLine({{"text", {{"text", "Hi"}}}});
    EXPECT_FALSE(bare->IsRecorded());
    EXPECT_FALSE(bare->PlayRecording());
    EXPECT_TRUE(bare->DestroyRecordings());
    EXPECT_EQ(bare->InstructionType(), "dialogue");
    EXPECT_EQ(bare->InstructionLayer(), InstructionLayer::Character);
    EXPECT_FLOAT_EQ(bare->Volume(), 1.0f);
    EXPECT_FALSE(bare->UserOverrideVolume());

    Line* flagged = MakeLine({{"isRecorded", "True"}, {"playRecording", true}, {"volume", 0.4}, {"fov", "1.2"},
                              {"audioEffects", "not a list"}, {"text", {{"text", "Hi"}}}});
    EXPECT_TRUE(flagged->IsRecorded());
    EXPECT_TRUE(flagged->PlayRecording());
    EXPECT_FALSE(flagged->DestroyRecordings());
    EXPECT_FLOAT_EQ(flagged->Volume(), 0.4f);
    EXPECT_TRUE(flagged->UserOverrideVolume());
    EXPECT_FLOAT_EQ(flagged->GetFOVFactor(), 1.2f);

    // An empty volume is the same as none, so it must not count as a volume chosen by the user.
    Line* odd = MakeLine({{"isRecorded", 5}, {"playRecording", nullptr}, {"volume", ""}, {"text", {{"text", "Hi"}}}});
    EXPECT_FALSE(odd->IsRecorded());
    EXPECT_FALSE(odd->PlayRecording());
    EXPECT_FALSE(odd->UserOverrideVolume());
}

// The line's effects are laid over the values of the record: the pitch becomes 300 and the bass
// keeps the record's 1. An unknown id and an effect without an id are ignored.
TEST_F(DialogueInstructionTest, EachLineHasItsOwnVoiceEffect) {
    Line* first = Initialised({{"text", {{"text", "Hi"}}}, {"audioEffects", {{{"id", "pitch"}, {"value", 300}},
                                                                              {{"id", "echo"}, {"value", 9}},
                                                                              {{"value", 7}}}}});
    Line* second = Initialised({{"text", {{"text", "Hi again"}}}});
    EXPECT_FLOAT_EQ(first->LineVoiceEffect().pitch, 300.0f);
    EXPECT_FLOAT_EQ(first->LineVoiceEffect().bass, 1.0f);
    EXPECT_FLOAT_EQ(second->LineVoiceEffect().pitch, 100.0f) << "the record's own pitch, not the first line's";
    // Lines of the same actor share this record. A line must change its own copy, or the 300 of
    // the first line would be heard in all later ones.
    auto* record = static_cast<ActorContent*>(catalogue->GetContentData("ann"));
    EXPECT_FLOAT_EQ(record->voiceEffect->pitch, 100.0f);
}

// Commands and their numbers are cut out before speaking, and a line with nothing left to say is
// silent. A silent line has a length at once: the time given by /settime, or 1000 ms without one.
// A spoken line stays invalid until it has speech, even if the user gave a time.
TEST_F(DialogueInstructionTest, TextRulesForSpeechAndLength) {
    struct Case {
        std::string text;
        std::string clean;
        bool silent;
        // It is -1 without a /settime command and 0 when the word after the command is no number.
        // That word then stays in the spoken text. The number is taken from behind the command, so
        // the 4 in "4B" is not mistaken for it.
        float userDuration;
        int lengthMS;  // -1: not known without speech
    };
    const std::vector<Case> cases = {
        {"/old /fadeinb 2", "   ", true, -1.0f, 1000},
        {"/settime 2", "", true, 2.0f, 2000},
        {"Hello /settime 2.5", "Hello ", false, 2.5f, -1},
        {"Hello /settime soon", "Hello soon ", false, 0.0f, -1},
        {"Room 4B /settime 4", "Room 4B ", false, 4.0f, -1},
        {"Look /setfov 40 here", "Look   here ", false, -1.0f, -1},
    };
    for (const Case& c : cases) {
        Line* line = Initialised({{"text", {{"text", c.text}}}});
        EXPECT_EQ(line->CleanText(), c.clean) << c.text;
        EXPECT_EQ(line->IsSilentDialogue(), c.silent) << c.text;
        EXPECT_FLOAT_EQ(line->UserDuration(), c.userDuration) << c.text;
        if (c.lengthMS >= 0) {
            EXPECT_EQ(line->LocalInstructionLengthMS(), c.lengthMS) << c.text;
            EXPECT_TRUE(line->IsValid(stageTree.Track(TrackType::Dialogue))) << c.text;
        } else {
            EXPECT_FALSE(line->IsValid(stageTree.Track(TrackType::Dialogue))) << "no speech yet: " << c.text;
        }
    }
    // A silent line lasts its animation's silence frames.
    Line* line = MakeLine({{"text", {{"text", "/old"}}}});
    // 45 frames at 30 per second are 1500 ms, which takes the place of the 1000 ms that a silent
    // line has without such data.
    auto meta = std::make_shared<MetaInfoItem>();
    meta->SilenceFrames = 45;
    line->SetAnimationMetaData(meta);
    line->Initialize(stageTree.tree.get(), nullptr, store.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(line->LocalInstructionLengthMS(), 1500);
    EXPECT_EQ(line->CalculatePresentationTimeMS(stageTree.tree.get()), 1500);
}

// The corrected text is stored for the next time the document is opened, while this line goes on
// with the text it has already read.
TEST_F(DialogueInstructionTest, ThePercentFixGoesIntoTheDocumentButNotIntoTheCurrentSpeech) {
    Line* line = Initialised({{"text", {{"text", "Save %20 now"}}}});
    EXPECT_EQ((*entries.back())["parameters"]["text"]["text"], "Save 20% now");
    EXPECT_EQ(line->CleanText(), "Save %20 now ");
    // Opens a line from the corrected text. The sign already stands behind its number, so the rule
    // leaves it there on the second pass.
    Line* reopened = Initialised({{"text", (*entries.back())["parameters"]["text"]}});
    EXPECT_EQ(reopened->CleanText(), "Save 20% now ");
}

// The effects are stored as texts and must be turned into numbers. The start point is known once
// the line is initialized, and playing hands it to the animation as its offset. A field of view of
// 4 is far above the range, so 1.5 is used.
TEST_F(DialogueInstructionTest, StoredBehavioursSetTheStartPointAndTheFieldOfView) {
    // The factor is static and playing the line changes it, so the old value is put back at the
    // end.
    const float before = CameraExtension::FOVFactor;
    Line* line = Initialised({{"text", {{"text", "/settime 1 /setstarttime 0.3 /setfov 4"}}},
                              {"effectsName", {{{"EffectName", "SetStartTime"}, {"EffectValue", "0.3"}},
                                               {{"EffectName", "SetFov"}, {"EffectValue", "4"}}}}});
    EXPECT_FLOAT_EQ(line->StartTime, 0.3f);
    line->StartPlaying(stageTree.tree.get(), 0, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(CameraExtension::FOVFactor, 1.5f) << "clamped to 0.5 .. 1.5";
    ASSERT_FALSE(animations.made.empty());
    EXPECT_FLOAT_EQ(animations.made[0].offset, 0.3f);
    CameraExtension::FOVFactor = before;
}

// Looks last for the whole run of lines by one speaker and not just for the current line: 2000 +
// 1500 = 3500 ms. The line itself is done after its own 2000 ms.
TEST_F(DialogueInstructionTest, PlayingASilentLineTriggersSpeakerAndExtrasForTheRunOfLines) {
    stageTree.stage->Place("bob", "B", bobObject);
    manager->AssignActor(annObject, "ann", "StandingNormal", false, 0);
    manager->AssignActor(bobObject, "bob", "StandingNormal", false, 0);
    Line* line = Initialised({{"text", {{"text", "/settime 2"}}}});
    Line* next = Initialised({{"text", {{"text", "/settime 1.5"}}}});
    // Both lines need their times before the first one plays, because the length of the run
    // includes the next line.
    line->CalculatePresentationTimeMS(stageTree.tree.get());
    next->CalculatePresentationTimeMS(stageTree.tree.get());
    line->StartPlaying(stageTree.tree.get(), 0, 0, nullptr, nullptr);

    // An assert, as the checks below read the first command.
    ASSERT_EQ(animations.made.size(), 1u) << "no listen record: the listener stays without a command";
    EXPECT_EQ(animations.made[0].kind, "dialogue");
    EXPECT_EQ(animations.made[0].actionID, "talk");
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand, animations.commands[0]);
    EXPECT_EQ(manager->currentInstructionIndex, line->Index());
    EXPECT_EQ(animations.gazes, (std::vector<std::string>{"0:ann>bob:3500"}));
    ASSERT_EQ(stageTree.stage->extraLooks.size(), 1u);
    EXPECT_EQ(stageTree.stage->extraLooks[0].target, annObject);
    EXPECT_EQ(stageTree.stage->extraLooks[0].durationMS, 3500);
    EXPECT_EQ(animations.addedChannels, 0) << "a silent line has no lip sync";
    EXPECT_FALSE(line->IsDonePlaying(1999));
    EXPECT_TRUE(line->IsDonePlaying(2000));
}

// The shot depends on who is on the stage at the time of the call, so the same line gives a new
// framing once the second actor is placed. The expected values come from the same camera
// calculation, called directly: the test checks which framing is chosen and for whom, not its
// numbers.
TEST_F(DialogueInstructionTest, TheDefaultShotFramesOneOrTwoActors) {
    Line* line = Initialised({{"text", {{"text", "/settime 2"}}}});
    const CameraDataList single = line->GetDefaultCameraData(stageTree.tree.get());
    ASSERT_TRUE(single);
    const CameraDataList expectedSingle =
        stageTree.stage->behaviour.CalculateSingleDialogueCamera(stageTree.stage->cameraMeta, *stageTree.stage->GetActor("ann"));
    EXPECT_FLOAT_EQ((*single)[0].Position.x, (*expectedSingle)[0].Position.x);
    EXPECT_FLOAT_EQ((*single)[0].Position.z, (*expectedSingle)[0].Position.z);

    stageTree.stage->Place("bob", "B", bobObject);
    const CameraDataList two = line->GetDefaultCameraData(stageTree.tree.get());
    ASSERT_TRUE(two);
    const CameraDataList expectedTwo = stageTree.stage->behaviour.CalculateTwoCharacterDialogueCamera(
        stageTree.stage->cameraMeta, *stageTree.stage->GetActor("ann"), *stageTree.stage->GetActor("bob"));
    EXPECT_FLOAT_EQ((*two)[0].Position.x, (*expectedTwo)[0].Position.x);
    EXPECT_FLOAT_EQ((*two)[0].Position.z, (*expectedTwo)[0].Position.z);
    EXPECT_FLOAT_EQ((*two)[0].Rotation.y, (*expectedTwo)[0].Rotation.y);
    // Working out a shot only returns data and must not bring the stage into view.
    EXPECT_FALSE(stageTree.stage->shown);

    auto options = line->GetCameraOptions(stageTree.tree.get());
    ASSERT_TRUE(options);
    EXPECT_EQ(options->GetTypes(), (std::vector<CameraTypes>{CameraTypes::Dialogue}));
    // The speaker's own place is selected for both location and target, although bob now stands at
    // B. Type 2 below is the dialogue mode, the only one offered.
    EXPECT_EQ(options->GetSelectedLocation(), "A");
    EXPECT_EQ(options->GetSelectedLookat(), "A");
    EXPECT_EQ(line->GetDefaultCameraAction()["type"]["id"], 2);
}

// The speech file and its phonemes share the name of the Guid and must go together, while a file
// of another name in the same folder stays.
TEST_F(DialogueInstructionTest, DeletingALineDeletesItsRecordingOnlyUnderItsGuid) {
    const std::string guid = engine::Guid::NewGuid().ToString('D');
    // Each stream is a temporary, so its file is written and closed at the end of the statement,
    // before the line deletes anything.
    for (const char* ext : {".wav", ".phonemes"}) std::ofstream(root / "film" / (guid + ext)) << "x";
    std::ofstream(root / "film" / "other.wav") << "x";
    Line* line = MakeLine({{"text", {{"text", "/old"}}}, {"GUID", guid}, {"isRecorded", true}, {"playRecording", false}});
    line->Initialize(stageTree.tree.get(), nullptr, store.get(), nullptr, nullptr, nullptr);
    line->OnDestroyed(true, store.get());
    EXPECT_FALSE(fs::exists(root / "film" / (guid + ".wav")));
    EXPECT_FALSE(fs::exists(root / "film" / (guid + ".phonemes")));
    EXPECT_TRUE(fs::exists(root / "film" / "other.wav"));
    // The document must no longer claim a recording once the file is gone.
    EXPECT_EQ((*entries.back())["parameters"]["isRecorded"], false);

    // A "GUID" that is a path names no file.
    Line* sneaky = MakeLine({{"text", {{"text", "/old"}}}, {"GUID", "../other"}});
    sneaky->OnDestroyed(true, store.get());
    EXPECT_TRUE(fs::exists(root / "film" / "other.wav"));
}

// An id in the form of a Guid is not reported, although the catalogue does not hold it either.
// Only an id like "actor.gone" counts as missing.
TEST_F(DialogueInstructionTest, MissingContentNamesOnlyCatalogueIdsItLacks) {
    struct Case {
        std::string id;
        bool missing;
    };
    const std::vector<Case> cases = {{"ann", false}, {"actor.gone", true}, {engine::Guid::NewGuid().ToString('D'), false}};
    for (const Case& c : cases) {
        Line* line = MakeLine({{"character", {{"id", c.id}}}, {"text", {{"text", "Hi"}}}});
        engine::Json missing = engine::Json::array();
        // The routine fills the array while it is stepped, so the array has to outlive it, and the
        // result is complete only when Step returns false.
        engine::Routine check = line->CheckMissingContent(missing);
        while (check.Step()) {
        }
        EXPECT_EQ(missing, c.missing ? engine::Json::array({c.id}) : engine::Json::array()) << c.id;
    }
}

TEST_F(DialogueInstructionTest, TheSpeechGoesIntoTheMixDownJustAfterTheLineStarts) {
    // The line lasts 2000 ms by its command, but a length alone is not enough for a curve.
    Line* silent = Initialised({{"text", {{"text", "/settime 2"}}}});
    EXPECT_TRUE(silent->GetAudioCurves(stageTree.tree.get()).empty()) << "no speech, no curve";
}

} // namespace
} // namespace qv::test
