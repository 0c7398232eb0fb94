/*
 * Checks the tree of tracks that lays a manuscript's instructions out in time: spans,
 * initialisation, index queries, edits, selection, play, content checks and destruction. Tests
 * that need a laid-out manuscript give a list of steps to a helper, which adds a cell for each
 * step, initialises from first to last and then sets the stop times. Longer operations are
 * routines that work only when stepped, so the tests step them by hand and decide how time moves
 * in between. Render time and the transition factory are static state shared by the tests, so each
 * test must set what it relies on and withdraw what would dangle.
 */
#include "TestInstruction.h"

#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/RenderTime.h"

#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TestInstruction;

// One index of a manuscript. presentationMS is how far the instruction pushes back those after it,
// playLengthMS how long it runs itself. A music cue with 0 and 3000 lets the next line start
// together with it and plays on underneath. An invalid step pushes nothing back.
struct Step {
    const char* type;
    int presentationMS;
    int playLengthMS;
    bool valid = true;
};

// Builds a manuscript's tree from steps and runs the initialisation pass over every index, then
// the stop times from the last index to the first, as the manuscript does after each edit.
class Timeline {
public:
    explicit Timeline(const std::vector<Step>& steps) : tree(InstructionTrack::CreateManuscriptTree("m")) {
        object = scene.CreateObject("manuscript");
        for (const Step& s : steps) {
            auto* instruction = object->AddComponent<TestInstruction>(s.type, s.valid, s.presentationMS, s.playLengthMS);
            instruction->InitType();
            instructions.push_back(instruction);
            const TrackType type = *TrackTypeForEntryType(s.type);
            // The instruction was pushed just above, so the size less one is its own index.
            tree->AddContainerToHieratchy(type, static_cast<int>(instructions.size()) - 1,
                                          std::make_shared<PlayableContainer>(instruction, type), nullptr);
        }
        Reinitialise();
    }

    // total is read as the start of index k when the routine is made, and the callback raises it
    // while the routine is stepped. Each pass must therefore finish before the next is made.
    // Presentation times of 1000 and 2000 give starts of 0 and 1000 and leave total at 3000.
    void Reinitialise() {
        tree->UpdateTrack();
        total = 0;
        for (int k = 0; k < tree->GetNumberOfContainersInTrack(); ++k) {
            engine::Routine pass = tree->InitializeContainerAtIndex(k, nullptr, nullptr, nullptr, AspectRatio::free, {},
                                                                    total, [this](int ms) { total += ms; });
            while (pass.Step()) {
            }
        }
        // A stop time can depend on the start of a later cell, so all the starts must be known
        // before this loop.
        for (int k = tree->GetNumberOfContainersInTrack() - 1; k >= 0; --k) tree->SetContainerStopTime(k);
    }

    InstructionTrack* Track(TrackType type) { return InstructionTrack::FindTrackOfType(type, tree.get()); }
    // For indexes inside the tree only: GetContainerAtIndex answers null outside it, and the
    // result is dereferenced unchecked.
    PlayableContainer& Cell(TrackType type, int index) { return *Track(type)->GetContainerAtIndex(index); }

    // Declared before the tree so that it is destroyed after it, since the cells point to
    // components of this scene.
    engine::Scene scene;
    engine::Object* object = nullptr;
    std::unique_ptr<InstructionTrack> tree;
    // Kept in the order of the steps, so instructions[n] remains the nth step even after cells
    // have been moved or removed in the tree.
    std::vector<TestInstruction*> instructions;
    int total = 0;
};

// A span in milliseconds from the start of the manuscript. The index may also name a placeholder,
// a cell in a track that does not hold the instruction of that index.
struct ExpectedCell {
    TrackType track;
    int index;
    int start;
    int stop;
};

struct SpanCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<ExpectedCell> cells;
};

// Scenes and effects last until the next of their kind: with two scenes, scene 0 stops at 2500,
// where scene 4 starts. The last one ends its own presentation time after the start of the last
// index: 3000 + 500 = 3500 for scene 4. Dialogue, actions, sounds and text plates last for their
// own length, so a sound of 800 that starts at 2500 stops at 3300.
TEST(InstructionTrack, StartAndStopTimesFollowTheSpanRules) {
    // Music is cut by the next cue: cue 1 starts at 500 and could run 3000, but stops at 2500,
    // where cue 4 starts. Cue 4 has no successor and runs its full 2000, to 4500. The placeholders
    // listed for dialogue, music and sound have no length, while those for scene and effect stop
    // where the next real cell starts, as effect 0 does at 1000. The invalid line still gets a
    // span of 700, but the line after it also starts at 1000.
    const SpanCase cases[] = {
        {"scene then a line",
         {{"scene", 1000, 1000}, {"dialogue", 2000, 2000}},
         {{TrackType::Scene, 0, 0, 2000}, {TrackType::Dialogue, 1, 1000, 3000}, {TrackType::Dialogue, 0, 0, 0},
          {TrackType::Music, 1, 1000, 1000}}},
        {"two music cues in six indexes",
         {{"scene", 500, 500}, {"music", 0, 3000}, {"dialogue", 1000, 1000}, {"dialogue", 1000, 1000}, {"music", 0, 2000},
          {"dialogue", 1000, 1000}},
         {{TrackType::Scene, 0, 0, 3000}, {TrackType::Music, 1, 500, 2500}, {TrackType::Music, 4, 2500, 4500},
          {TrackType::Dialogue, 2, 500, 1500}, {TrackType::Dialogue, 3, 1500, 2500}, {TrackType::Dialogue, 5, 2500, 3500}}},
        {"an invalid line adds nothing",
         {{"scene", 1000, 1000}, {"dialogue", 700, 700, false}, {"dialogue", 400, 400}},
         {{TrackType::Scene, 0, 0, 2000}, {TrackType::Dialogue, 1, 1000, 1700}, {TrackType::Dialogue, 2, 1000, 1400}}},
        {"action, sound and effect across two scenes",
         {{"scene", 1000, 1000}, {"effect", 0, 0}, {"action", 1500, 1500}, {"sound", 0, 800}, {"scene", 500, 500},
          {"dialogue", 600, 600}},
         {{TrackType::Scene, 0, 0, 2500}, {TrackType::Scene, 4, 2500, 3500}, {TrackType::Effect, 1, 1000, 3000},
          {TrackType::Effect, 0, 0, 1000}, {TrackType::Action, 2, 1000, 2500}, {TrackType::Sound, 3, 2500, 3300},
          {TrackType::Dialogue, 5, 3000, 3600}, {TrackType::Sound, 5, 3000, 3000}}},
        {"a text plate and a lone scene at the end",
         {{"dialogue", 300, 300}, {"textPlate", 900, 900}, {"scene", 200, 200}},
         {{TrackType::Dialogue, 0, 0, 300}, {TrackType::TextPlate, 1, 300, 1200}, {TrackType::Scene, 2, 1200, 1400},
          {TrackType::Scene, 0, 0, 1200}}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline(c.steps);
        for (const ExpectedCell& e : c.cells) {
            const PlayableContainer& cell = timeline.Cell(e.track, e.index);
            EXPECT_EQ(cell.ContainerIndex, e.index);
            EXPECT_EQ(cell.ContainerStartTime, e.start) << "start of track " << int(e.track) << " index " << e.index;
            EXPECT_EQ(cell.ContainerStopTime, e.stop) << "stop of track " << int(e.track) << " index " << e.index;
        }
        // Every track has a cell per index, and at each index exactly one holds the instruction.
        for (int k = 0; k < static_cast<int>(c.steps.size()); ++k) {
            int holders = 0;
            for (TrackType t : {TrackType::Scene, TrackType::Dialogue, TrackType::Music, TrackType::Action,
                                TrackType::Sound, TrackType::TextPlate, TrackType::Effect}) {
                ASSERT_EQ(timeline.Track(t)->GetNumberOfContainersInTrack(), static_cast<int>(c.steps.size()));
                // Adds 1 where the track holds the instruction and 0 where it has a placeholder.
                holders += timeline.Track(t)->IsActiveAtIndex(k);
                // A placeholder carries the track type of the instruction at its index, not of the
                // track it lies in, so this holds in all seven tracks.
                EXPECT_EQ(timeline.Track(t)->GetContainerAtIndex(k)->TrackType, *TrackTypeForEntryType(c.steps[k].type));
            }
            EXPECT_EQ(holders, 1) << "index " << k;
        }
    }
}

// Either argument missing gives a span of 0 and logs one error, hence two in all.
TEST(InstructionTrack, UntilNextRuleRefusesMissingCells) {
    engine::LogCapture log;
    PlayableContainer cell(nullptr, TrackType::Scene);
    EXPECT_EQ(InstructionTrack::UntilNextSpan(&cell, nullptr), 0);
    EXPECT_EQ(InstructionTrack::UntilNextSpan(nullptr, &cell), 0);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 2u);
    EXPECT_TRUE(log.Contains("can't pass null container to timeSpanCalculator"));
}

TEST(InstructionTrack, InitialisationWaitsForAsynchronousWorkOnceOnly) {
    engine::Scene scene;
    engine::Loop loop(scene);
    auto tree = InstructionTrack::CreateManuscriptTree("m");
    auto* line = scene.CreateObject("m")->AddComponent<TestInstruction>("dialogue", true, 500, 500);
    // The work ends only as frames go by, so the loop below must run a frame between steps.
    line->asyncFrames = 3;
    tree->AddContainerToHieratchy(TrackType::Dialogue, 0, std::make_shared<PlayableContainer>(line, TrackType::Dialogue), nullptr);
    loop.RunFrame(1 / 30.f);  // starts the component so that it updates
    int total = 0;
    engine::Routine pass =
        tree->InitializeContainerAtIndex(0, nullptr, nullptr, nullptr, AspectRatio::free, {}, 0, [&](int ms) { total += ms; });
    int frames = 0;
    while (pass.Step()) {
        loop.RunFrame(1 / 30.f);
        ++frames;
    }
    EXPECT_GE(frames, 3);
    EXPECT_TRUE(line->IsInitialized());
    EXPECT_EQ(total, 500);
    // The second pass finds the instruction initialised and does not call Initialize again. It
    // still reports the 500 ms, because each pass adds up the timeline anew, which takes total
    // from 500 to 1000.
    engine::Routine again =
        tree->InitializeContainerAtIndex(0, nullptr, nullptr, nullptr, AspectRatio::free, {}, 0, [&](int ms) { total += ms; });
    while (again.Step()) {
    }
    EXPECT_EQ(line->CountOf("Initialize"), 1);
    EXPECT_EQ(total, 1000);
}

// With two steps, index 2 is the first one outside. Looking up a container or a start time there
// answers null or 0, and background play does not throw. The state queries, the foreground track
// search, setting a stop time, moving and foreground play all throw.
TEST(InstructionTrack, OutOfRangeIndexes) {
    Timeline timeline({{"scene", 100, 100}, {"dialogue", 100, 100}});
    InstructionTrack& main = *timeline.tree;
    EXPECT_EQ(main.GetContainerAtIndex(2), nullptr);
    EXPECT_EQ(main.GetContainerAtIndex(-1), nullptr);
    EXPECT_EQ(main.GetStartTime(5), 0);
    EXPECT_EQ(main.GetActivePlayableContainer(7), nullptr);
    EXPECT_THROW(main.IsActiveAtIndex(2), std::out_of_range);
    EXPECT_THROW(main.IsValidAtIndex(-1), std::out_of_range);
    EXPECT_THROW(main.FindForegroundTrackByIndex(2), std::out_of_range);
    EXPECT_THROW(main.SetContainerStopTime(2), std::out_of_range);
    EXPECT_THROW(main.Move(0, 2), std::out_of_range);
    // Making the routine throws nothing, because its body has not run yet; the exception comes out
    // of the first step.
    engine::Routine play = main.PlayForeground(2, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_THROW(play.Step(), std::out_of_range);
    EXPECT_NO_THROW(main.PlayBackground(9, 0));
}

// The root is the scene track, so its actual cells are 0 and 2, and 2 is invalid. Searching
// backward includes the index asked for, as 0 answers 0, while searching forward starts after it,
// as 0 answers 2. The valid variants skip cell 2, which leaves nothing ahead of 0.
TEST(InstructionTrack, NeighbourQueries) {
    Timeline timeline({{"scene", 100, 100}, {"dialogue", 100, 100}, {"scene", 100, 100, false}, {"dialogue", 100, 100}});
    InstructionTrack& main = *timeline.tree;
    EXPECT_EQ(main.GetPreviousActualContainer(0)->ContainerIndex, 0);
    EXPECT_EQ(main.GetPreviousActualContainer(-1), nullptr);
    EXPECT_EQ(main.GetPreviousActualContainer(3)->ContainerIndex, 2);
    EXPECT_EQ(main.GetPreviousValidPlayableContainer(3)->ContainerIndex, 0);
    // A negative index answers the first cell here, but null from GetPreviousActualContainer, so
    // the two cannot be swapped freely.
    EXPECT_EQ(main.GetPreviousValidPlayableContainer(-4)->ContainerIndex, 0);
    EXPECT_EQ(main.GetNextActualContainer(0)->ContainerIndex, 2);
    EXPECT_EQ(main.GetNextValidContainer(0), nullptr);
    EXPECT_EQ(main.GetFollowingContainers(1).size(), 1u);
    // The parent is the nearest scene before the index even if it is invalid: 3 belongs to scene
    // 2, not to scene 0.
    EXPECT_EQ(InstructionTrack::FindParentInstruction(&main, 3), timeline.instructions[2]);
    EXPECT_EQ(InstructionTrack::FindParentInstruction(&main, 1), timeline.instructions[0]);
    EXPECT_EQ(main.FindForegroundTrackByIndex(1)->TrackType, TrackType::Dialogue);
    EXPECT_EQ(main.GetActivePlayableContainer(3)->instruction, timeline.instructions[3]);
    EXPECT_TRUE(main.IsValidAtIndex(1)) << "a placeholder asks the sub-tracks";
    EXPECT_FALSE(main.IsValidAtIndex(2));
    const auto found = InstructionTrack::FindTracksOfType({TrackType::Effect, TrackType::Filter, TrackType::Music}, &main);
    // The tree has no filter track. A type without a track is left out, not answered as null, so
    // three types give two tracks.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->TrackType, TrackType::Effect);
    EXPECT_EQ(found[1]->TrackType, TrackType::Music);
}

TEST(InstructionTrack, MoveRemoveAndUpdateKeepEveryTrackInStep) {
    Timeline timeline({{"scene", 100, 100}, {"dialogue", 100, 100}, {"action", 100, 100}, {"dialogue", 200, 200}});
    auto& t = timeline;
    // Moving 1 to 3 shifts the two cells in between down by one: scene, action, second dialogue,
    // first dialogue.
    t.tree->Move(1, 3);
    t.tree->UpdateTrack();
    EXPECT_EQ(t.Cell(TrackType::Dialogue, 3).instruction, t.instructions[1]);
    EXPECT_EQ(t.instructions[1]->Index(), 3);
    EXPECT_EQ(t.Cell(TrackType::Action, 1).instruction, t.instructions[2]);
    EXPECT_EQ(t.Cell(TrackType::Dialogue, 2).instruction, t.instructions[3]);

    t.instructions[2]->MarkDestroyRecordings(true);
    // Index 1 now holds the action, which was step 2. It is marked and lies in a sub-track, so its
    // data is destroyed although false is passed here.
    t.tree->RemoveContainer(1, false, nullptr);
    t.tree->UpdateTrack();
    EXPECT_EQ(t.instructions[2]->CountOf("OnDestroyed"), 1);
    EXPECT_TRUE(t.instructions[2]->destroyedData) << "sub-tracks destroy the data";
    // Removal takes the index out of each track, placeholders included. A track that kept four
    // cells would be shifted against the others from that index on.
    for (TrackType type : {TrackType::Scene, TrackType::Dialogue, TrackType::Action, TrackType::Effect}) {
        EXPECT_EQ(t.Track(type)->GetNumberOfContainersInTrack(), 3);
    }

    auto* replacement = t.object->AddComponent<TestInstruction>("dialogue", true, 50, 50);
    // After the removal index 1 holds step 3. Replacing it calls OnDestroyed on the old
    // instruction, but this one was never marked and its data stays.
    t.tree->UpdateContainerInHierarchy(TrackType::Dialogue, 1,
                                       std::make_shared<PlayableContainer>(replacement, TrackType::Dialogue), nullptr);
    EXPECT_EQ(t.Cell(TrackType::Dialogue, 1).instruction, replacement);
    EXPECT_FALSE(t.instructions[3]->destroyedData);
    EXPECT_EQ(t.instructions[3]->CountOf("OnDestroyed"), 1);

    engine::LogCapture log;
    t.tree->UpdateContainerInHierarchy(TrackType::Dialogue, -1, nullptr, nullptr);
    // Seven errors for seven tracks: the index is refused in each sub-track too, not just at the
    // root.
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 7u);
    EXPECT_TRUE(log.Contains("Trying to update out of bounds index!"));
}

TEST(InstructionTrack, SelectionFrontAndBehind) {
    // A scene, a sound that runs on, then the line that is selected.
    Timeline t({{"scene", 1000, 1000}, {"sound", 0, 5000}, {"dialogue", 800, 800}, {"dialogue", 800, 800}});
    std::vector<std::pair<bool, int>> selections;
    auto onSelect = [&](bool selected, int index, ISubtitleDrawer*, InstructionBase*) { selections.emplace_back(selected, index); };
    t.tree->SetSelection(2, nullptr, onSelect);
    EXPECT_EQ(selections, (std::vector<std::pair<bool, int>>{{true, 2}}));
    EXPECT_TRUE(t.instructions[2]->IsSelected());
    EXPECT_EQ(t.instructions[2]->lastLayer, SelectionLayer::Front);
    EXPECT_EQ(t.instructions[0]->lastLayer, SelectionLayer::Behind);
    EXPECT_EQ(t.instructions[0]->lastSelectTime, 1000);
    EXPECT_EQ(t.instructions[1]->lastLayer, SelectionLayer::Behind);
    EXPECT_EQ(t.instructions[1]->lastSelectStart, 1000);

    // Moving on unselects what each track selected before.
    t.tree->SetSelection(3, nullptr, onSelect);
    EXPECT_EQ(t.instructions[2]->CountOf("UnselectInternal"), 1);
    // The scene is selected behind the new line as well, so it counts a second selection.
    EXPECT_EQ(t.instructions[0]->CountOf("SelectInternal"), 2);

    // Past the end of a span nothing is selected behind.
    Timeline shortScene({{"scene", 100, 100}, {"scene", 100, 100, false}, {"dialogue", 300, 300}, {"dialogue", 300, 300}});
    InstructionTrack* dialogue = shortScene.Track(TrackType::Dialogue);
    ASSERT_EQ(shortScene.Cell(TrackType::Dialogue, 2).ContainerStopTime, 400);
    // The second line would start at 400, exactly where the first one stops. One millisecond later
    // puts the first line out of reach, so it must not be selected behind.
    shortScene.Cell(TrackType::Dialogue, 3).ContainerStartTime = 401;
    dialogue->SetSelection(3, nullptr, onSelect);
    EXPECT_EQ(shortScene.instructions[2]->CountOf("SelectInternal"), 0);
}

TEST(InstructionTrack, SelectingAnInvalidLineFallsBackward) {
    Timeline t({{"scene", 1000, 1000}, {"dialogue", 800, 800, false}});
    std::vector<std::pair<bool, int>> selections;
    // An invalid instruction is not selected: the callback gets false with its index, and it is
    // unselected once.
    t.tree->SetSelection(1, nullptr, [&](bool s, int i, ISubtitleDrawer*, InstructionBase*) { selections.emplace_back(s, i); });
    EXPECT_EQ(selections, (std::vector<std::pair<bool, int>>{{false, 1}}));
    EXPECT_EQ(t.instructions[1]->CountOf("UnselectInternal"), 1);

    engine::LogCapture log;
    t.tree->SetSelection(-1, nullptr, nullptr);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), (std::vector<std::string>{"Wrong Index! or Empty trackContainers"}));
}

TEST(InstructionTrack, BackgroundTracksAtAnIndex) {
    Timeline t({{"scene", 1000, 1000}, {"music", 0, 9000}, {"dialogue", 500, 500}, {"dialogue", 500, 500}});
    std::vector<InstructionTrack*> found;
    t.tree->FindBackgroundTracksInHierarchyByIndex(0, 0, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], t.tree.get()) << "cell 0 itself counts at index 0";
    found.clear();
    t.tree->FindBackgroundTracksInHierarchyByIndex(3, 1500, found);
    ASSERT_EQ(found.size(), 3u);  // scene, dialogue (stops at 1500), music
    for (InstructionTrack* track : found) track->PlayBackground(3, 1500);
    // The time passed on is that of the manuscript, not an offset into the cue: the music began at
    // 1000 and is still told 1500.
    EXPECT_EQ(t.instructions[0]->lastPlayAtTime, 1500);
    EXPECT_EQ(t.instructions[1]->lastPlayAtTime, 1500);
    EXPECT_EQ(t.Track(TrackType::Music)->LastPlayedContainer()->ContainerIndex, 1);
}

// The program's drawers are components of the preview's objects.
class RecordingDrawer : public engine::Component, public ISubtitleDrawer {
public:
    // Calls in order, with their times as text, so a test can check the sequence and not just the
    // number.
    std::vector<std::string> calls;
    void ClearSubtitle() override { calls.push_back("clear"); }
    void SetSubtitle(const std::vector<SubtitlePacket>&, std::int32_t startMS) override {
        calls.push_back("set " + std::to_string(startMS));
    }
    void UpdateSubtitle(std::int32_t ms) override { calls.push_back("update " + std::to_string(ms)); }
};

// Shows that transitions are updated on each played step and reset once at the end.
class CountingTransitions : public IInOutTransitionController {
public:
    int updates = 0, resets = 0;
    void UpdateTransitions(std::int32_t) override { ++updates; }
    void ResetTransitions() override { ++resets; }
};

TEST(InstructionTrack, ForegroundPlayFollowsTheClock) {
    Timeline t({{"scene", 1000, 1000}, {"dialogue", 100, 100}});
    auto transitions = std::make_shared<CountingTransitions>();
    // The factory is static and the lambda refers to a local variable, so it must be cleared
    // before this test returns.
    InstructionTrack::SetTransitionControllerFactory(
        [&](const engine::Json&, const engine::Json&, std::int32_t) { return transitions; });
    InstructionTrack* dialogue = t.Track(TrackType::Dialogue);
    dialogue->Activate(true);
    engine::Scene scene;
    RecordingDrawer& drawer = *scene.CreateObject("Overlay")->AddComponent<RecordingDrawer>();
    std::vector<std::pair<PlayHeadState, int>> progress;
    // Setting the clock to the line's own start makes the time played begin at 0. The clock is
    // static and would otherwise hold whatever an earlier test left in it.
    RenderTime::SetCurrentTimeMS(1000);
    engine::Routine play = dialogue->PlayForeground(1, 1000, 0, nullptr, nullptr, &drawer,
                                                    [&](PlayHeadState s, int i) { progress.emplace_back(s, i); });
    int steps = 0;
    while (play.Step()) {
        EXPECT_TRUE(t.instructions[1]->IsPlaying());
        EXPECT_EQ(dialogue->ActiveTransitionCount(), 1u);
        RenderTime::UpdateCurrentTimeMS(1.0f / 30.0f);
        ++steps;
    }
    InstructionTrack::SetTransitionControllerFactory(nullptr);
    EXPECT_EQ(progress, (std::vector<std::pair<PlayHeadState, int>>{{PlayHeadState::Running, 1}}));
    EXPECT_EQ(steps, 3);  // 0, 33, 67 ms played, then 100
    EXPECT_EQ(t.instructions[1]->playedMS, 100);
    EXPECT_FALSE(t.instructions[1]->IsPlaying());
    EXPECT_EQ(t.instructions[1]->CountOf("OnDonePlaying"), 1);
    EXPECT_EQ(transitions->updates, 3);
    EXPECT_EQ(transitions->resets, 1);
    EXPECT_EQ(dialogue->ActiveTransitionCount(), 0u);
    EXPECT_EQ(dialogue->LastPlayedContainer()->ContainerIndex, 1);
    // The drawer is cleared before the new text is set and once more at the end, so no text
    // outlasts its line.
    EXPECT_EQ(drawer.calls.front(), "clear");
    EXPECT_EQ(drawer.calls[1], "set 1000");
    EXPECT_EQ(drawer.calls.back(), "clear");
}

TEST(InstructionTrack, ADrawerThatGoesWhileALinePlaysIsNotCalledAgain) {
    Timeline t({{"scene", 1000, 1000}, {"dialogue", 100, 100}});
    InstructionTrack* dialogue = t.Track(TrackType::Dialogue);
    dialogue->Activate(true);
    engine::Scene scene;
    engine::Object* overlay = scene.CreateObject("Overlay");
    RecordingDrawer* drawer = overlay->AddComponent<RecordingDrawer>();
    RenderTime::SetCurrentTimeMS(1000);
    engine::Routine play = dialogue->PlayForeground(1, 1000, 0, nullptr, nullptr, drawer, nullptr);
    ASSERT_TRUE(play.Step());
    ASSERT_FALSE(drawer->calls.empty());
    // From here on the drawer pointer dangles, so its calls are read before this and not after.
    // The routine still holds the drawer it was given and has to notice that it is gone.
    scene.DestroyImmediate(overlay);
    int steps = 0;
    // The limit turns a play that never ends into a failed check instead of a hang; 100 ms need
    // only a few steps of 33.
    while (play.Step() && steps < 100) {
        RenderTime::UpdateCurrentTimeMS(1.0f / 30.0f);
        ++steps;
    }
    EXPECT_FALSE(play.Step()) << "the line plays to its end without its drawer";
    EXPECT_FALSE(t.instructions[1]->IsPlaying());
}

TEST(InstructionTrack, StoppingEndsForegroundPlayAtTheNextStep) {
    Timeline t({{"scene", 1000, 1000}, {"dialogue", 5000, 5000}});
    InstructionTrack* dialogue = t.Track(TrackType::Dialogue);
    dialogue->Activate(true);
    engine::LogCapture log;
    // The line starts at 1000 but is asked to play from 900, which gives 900 - 1000 = -100. That
    // is logged, not refused, and play begins.
    engine::Routine play = dialogue->PlayForeground(1, 900, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(play.Step());
    EXPECT_TRUE(log.Contains("Instruction start time is negative: -100 InstructionIndex: 1 InstructionType: dialogue"));
    // Stopping informs the instruction at once, but the routine is still suspended. Its closing
    // work, with OnDonePlaying, runs in the next step, so a caller has to step it once more after
    // stopping.
    dialogue->StopTrack();
    EXPECT_FALSE(dialogue->IsPlaying());
    EXPECT_EQ(t.instructions[1]->CountOf("OnPlaybackStopped"), 1);
    EXPECT_FALSE(play.Step());
    EXPECT_EQ(t.instructions[1]->CountOf("OnDonePlaying"), 1);
    EXPECT_FALSE(t.instructions[1]->IsPlaying());
}

// Cell 0 holds an invalid instruction, and cell 1 is a placeholder in the scene track. Both
// routines end in their first step without starting anything.
TEST(InstructionTrack, InvalidOrEmptyCellsDoNotPlay) {
    Timeline t({{"scene", 1000, 1000, false}, {"dialogue", 100, 100}});
    t.tree->Activate(true);
    engine::Routine invalid = t.tree->PlayForeground(0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(invalid.Step());
    engine::Routine empty = t.tree->PlayForeground(1, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(empty.Step());
    EXPECT_EQ(t.instructions[0]->CountOf("StartPlaying"), 0);
}

// Its content check waits two seconds of game time before each of three marks.
class SlowContentCheck : public TestInstruction {
public:
    using TestInstruction::TestInstruction;
    // The routine keeps a reference to missing, so the array must live until the routine is done.
    engine::Routine CheckMissingContent(engine::Json& missing) override { return Slow(missing); }

private:
    static engine::Routine Slow(engine::Json& missing) {
        for (int mark = 0; mark < 3; ++mark) {
            co_await engine::Seconds(2.0);
            missing.push_back(mark);
        }
    }
};

TEST(InstructionTrack, AnInnerRoutineThatWaitsSecondsAdvancesOneStepPerFrame) {
    engine::Scene scene;
    std::unique_ptr<InstructionTrack> tree = InstructionTrack::CreateManuscriptTree("m");
    auto* slow = scene.CreateObject("m")->AddComponent<SlowContentCheck>("scene", true, 100, 100);
    slow->InitType();
    tree->AddContainerToHieratchy(TrackType::Scene, 0, std::make_shared<PlayableContainer>(slow, TrackType::Scene), nullptr);

    engine::Json missing = engine::Json::array();
    engine::Routine check = tree->CheckMissingContent(missing);
    // The caller steps the tree once per frame, as the manuscript does; no game time passes.
    std::vector<std::size_t> marksAfterEachFrame;
    // Frame 1 runs to the first wait with no marks, and frames 2 and 3 add one each. Frame 4 adds
    // the third and finishes, so Advance answers false and that count is not recorded: 0, 1, 2
    // from four calls. The limit of ten frames keeps a stuck routine from looping for ever.
    for (int frame = 0; frame < 10 && check.Advance(); ++frame) marksAfterEachFrame.push_back(missing.size());
    EXPECT_TRUE(check.Done());
    EXPECT_EQ(marksAfterEachFrame, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(missing, (engine::Json{0, 1, 2}));
}

TEST(InstructionTrack, MissingContentThenDestroyAll) {
    Timeline t({{"scene", 1000, 1000}, {"dialogue", 100, 100}, {"music", 0, 100}});
    engine::Json missing = engine::Json::array();
    engine::Routine check = t.tree->CheckMissingContent(missing);
    while (check.Step()) {
    }
    // Each instruction is asked once, in index order; the placeholders in the other tracks add
    // nothing.
    EXPECT_EQ(missing, (engine::Json{"scene", "dialogue", "music"}));

    t.instructions[1]->MarkDestroyRecordings(true);
    // Destroys the instructions but not the cells, so the count stays at 3 and each index remains
    // in place. Only the marked instruction loses its data.
    EXPECT_TRUE(t.tree->DestroyAll(nullptr));
    EXPECT_TRUE(t.instructions[1]->destroyedData);
    EXPECT_FALSE(t.instructions[0]->destroyedData);
    EXPECT_EQ(t.tree->GetNumberOfContainersInTrack(), 3) << "the cells stay";
    // The cell is still there to be asked, but it counts as null now that its instruction has been
    // destroyed.
    EXPECT_TRUE(t.Cell(TrackType::Dialogue, 1).IsNull());
}

} // namespace
} // namespace qv
