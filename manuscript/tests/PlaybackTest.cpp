/*
 * Plays small documents through a manuscript on a stepped clock and compares what happened with
 * what the entry lengths predict. The fixture opens the entries, starts playback with a callback
 * that stores each playhead state, and steps frames until the manuscript neither plays nor
 * updates. Evidence comes from three places: the stored progress, the journal lines that the
 * instructions write with the clock time after an '@', and the counters on the instructions
 * themselves. Later tests queue edits before or during playback, change the aspect ratio, and let
 * sounds run on under or past the entries that follow them.
 */
#include "TimelineTestKit.h"

#include "manuscript/Playhead.h"

#include "engine/Log.h"

#include <utility>

namespace qv::test {
namespace {

using Progress = std::vector<std::pair<PlayHeadState, int>>;

// The identifier is derived from the name, so the scene "S2" gets "g-S2"; the edit test relies on
// this to address the same scene under another name.
engine::Json FilteredScene(const std::string& name, int ms, int filterId) {
    engine::Json entry = Entry("scene", name, ms, "g-" + name);
    entry["parameters"]["filter"] = {{"id", filterId}};
    return entry;
}

class Playback : public TimelineWorld {
protected:
    // Lengths of 100, 200 and 100 ms put the starts at 0, 100 and 300 ms, the numbers that the
    // tests below expect.
    Manuscript* OpenThreeScenes() {
        return Open({FilteredScene("S1", 100, 1), FilteredScene("S2", 200, 2), FilteredScene("S3", 100, 3)});
    }
    // The callback writes into the fixture's own list through this, so it must not be called after
    // the fixture is gone.
    PlayHeadCallback Recorder() {
        return [this](PlayHeadState state, std::int32_t index) { progress.emplace_back(state, index); };
    }
    // Waits for IsUpdating as well, because the selection that follows a stop is still being
    // applied when playback has ended. The limit keeps a playback that never ends from hanging the
    // test; callers therefore check IsPlaybackRunning afterwards.
    void StepUntilStopped(Manuscript* m, int limit = 60) {
        for (int i = 0; i < limit && (m->IsPlaybackRunning || m->IsUpdating); ++i) stepper.Step(1);
    }
    Progress progress;
};

TEST_F(Playback, VisitsEveryIndexInOrderWithItsCameraAndFilterOnTheClock) {
    Manuscript* m = OpenThreeScenes();
    // Drops what opening the document logged, so the order compared below begins with playback.
    journal.lines.clear();
    m->StartPlayback(false, nullptr, Recorder());
    EXPECT_TRUE(m->IsPlaybackRunning);
    StepUntilStopped(m);
    ASSERT_FALSE(m->IsPlaybackRunning);

    EXPECT_EQ(progress, (Progress{{PlayHeadState::Started, 0},
                                  {PlayHeadState::Running, 0},
                                  {PlayHeadState::Running, 1},
                                  {PlayHeadState::Running, 2},
                                  {PlayHeadState::Stopped, 0}}));
    std::vector<std::string> order;
    for (const auto& line : journal.lines) {
        if (line.rfind("play:", 0) == 0 || line.rfind("apply:", 0) == 0 || line.rfind("reset:", 0) == 0 ||
            line.rfind("start:", 0) == 0) {
            // The part from '@' on is the clock time; without it the lines can be compared
            // exactly, and the times get a check of their own further down.
            order.push_back(line.substr(0, line.find('@')));
        }
    }
    // Each filter replaces the one before; the selection afterwards resets them all and puts back
    // the one in force at index 0.
    const std::vector<std::string> resetAll = {"reset:f1", "reset:f2", "reset:f3"};
    std::vector<std::string> expected = {"apply:f1", "start:S1", "play:S1+0", "reset:f1", "apply:f2", "start:S2",
                                         "play:S2+0", "reset:f2", "apply:f3", "start:S3", "play:S3+0"};
    // The full round of resets is expected twice in a row before f1 is applied again.
    expected.insert(expected.end(), resetAll.begin(), resetAll.end());
    expected.insert(expected.end(), resetAll.begin(), resetAll.end());
    expected.push_back("apply:f1");
    EXPECT_EQ(order, expected);

    // Each index starts only once the clock has run through the ones before it.
    const std::vector<std::string> starts = journal.With("start:");
    ASSERT_EQ(starts.size(), 3u);
    // Each start is the sum of the lengths before it: 0, then 100, then 100 + 200 = 300.
    const int expectedStarts[] = {0, 100, 300};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const int at = std::stoi(starts[i].substr(starts[i].find('@') + 1));
        EXPECT_GE(at, expectedStarts[i]) << starts[i];
        // Starting late by a few frames is accepted, but not by 100 ms, the length of the shortest
        // scene.
        EXPECT_LT(at, expectedStarts[i] + 100) << starts[i];
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* instruction = static_cast<TimedInstruction*>(m->GetPlayableContainerAtIndex(i)->instruction.Get());
        EXPECT_GE(instruction->playedMS, instruction->GetPlayLengthMS());
        // A second call would mean that the playhead finished the same instruction twice.
        EXPECT_EQ(instruction->CountOf("OnDonePlaying"), 1);
    }
    EXPECT_EQ(m->SelectedIndex, 0);
    EXPECT_FALSE(m->IsUpdating);
}

// Lengths of 99, 198 and 66 ms give starts at 0, 99 and 297 ms. Frames of 33.3 ms do not land on
// 99 or 297, so those indexes begin slightly late and the test can tell the planned start from the
// real one.
TEST_F(Playback, EachIndexStartsOnTheClockAtItsOwnStartTime) {
    // The clock steps 1/30 s a frame, as while a film is recorded.
    Manuscript* m = Open({Entry("scene", "S1", 99, "g-1"), Entry("dialogue", "D1", 198, "g-2"), Entry("dialogue", "D2", 66, "g-3")});
    // Has to exist before playback starts, since the check at the end looks for a message logged
    // while it runs.
    engine::LogCapture log;
    m->StartPlayback(false, nullptr, nullptr);
    StepUntilStopped(m);
    ASSERT_FALSE(m->IsPlaybackRunning);
    for (std::int32_t i = 0; i < 3; ++i) {
        PlayableContainerPtr cell = m->GetPlayableContainerAtIndex(i);
        auto* instruction = static_cast<TimedInstruction*>(cell->instruction.Get());
        EXPECT_EQ(instruction->playedFromMS, instruction->clockAtStartMS) << "index " << i << ": the playhead keeps the clock's time";
        // It starts in the frame its time comes in: on its start time or less than a frame after.
        EXPECT_GE(instruction->playedFromMS - cell->ContainerStartTime, 0) << "index " << i;
        // One frame is 33.3 ms, so 34 is the first whole millisecond beyond it.
        EXPECT_LT(instruction->playedFromMS - cell->ContainerStartTime, 34) << "index " << i;
    }
    EXPECT_FALSE(log.Contains("Instruction start time is negative"));
}

TEST_F(Playback, StopsCleanlyWhenAsked) {
    Manuscript* m = OpenThreeScenes();
    m->StartPlayback(false, nullptr, Recorder());
    // Steps until the third report, which follows Started and Running for index 0, so the stop
    // comes in the middle of the film with index 2 still to play.
    for (int i = 0; i < 30 && !(progress.size() >= 3 && progress.back().second == 1); ++i) stepper.Step(1);
    ASSERT_EQ(progress.back(), std::make_pair(PlayHeadState::Running, 1));
    m->StopPlayback();
    // The stop is only requested here; it takes further frames to finish, and this flag is set in
    // between.
    EXPECT_TRUE(m->IsPlaybackStopping);
    StepUntilStopped(m);

    EXPECT_FALSE(m->IsPlaybackRunning);
    EXPECT_FALSE(m->IsPlaybackStopping);
    // A stopped playback stays at the index it had reached, whereas one that runs to its end
    // reports and selects the index it began from.
    EXPECT_EQ(progress.back(), std::make_pair(PlayHeadState::Stopped, 1));
    EXPECT_EQ(m->SelectedIndex, 1);
    EXPECT_TRUE(journal.With("start:S3").empty());
    EXPECT_FALSE(m->GetPlayhead()->IsPlayheadRunning());
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* instruction = static_cast<TimedInstruction*>(m->GetPlayableContainerAtIndex(i)->instruction.Get());
        EXPECT_FALSE(instruction->IsPlaying());
        // This holds for S3 too, which never started: stopping tells every instruction, not just
        // the one playing.
        EXPECT_GE(instruction->CountOf("OnPlaybackStopped"), 1);
    }
    for (const auto& sub : m->MainTrack()->SubTracks()) EXPECT_FALSE(sub->IsPlaying());
}

TEST_F(Playback, PlaysOneIndexAlone) {
    Manuscript* m = OpenThreeScenes();
    journal.lines.clear();
    m->PlayInstructionAtIndex(1, nullptr, false);
    StepUntilStopped(m);
    // The two counts together show that S2 was started once and that neither neighbour was.
    EXPECT_EQ(journal.With("start:").size(), 1u);
    EXPECT_EQ(journal.With("start:S2").size(), 1u);
    EXPECT_TRUE(progress.empty());
    EXPECT_FALSE(m->IsUpdating);
}

TEST_F(Playback, StartsOnlyAfterTheEditBeingApplied) {
    Manuscript* m = OpenThreeScenes();
    m->AddPacketToQueue(std::make_shared<UpdatePacket>(nullptr, 2, false, UpdatePacketType::Select, std::nullopt, nullptr));
    // One frame takes the packet from the queue but does not complete it, which is the state that
    // StartPlayback has to meet here.
    stepper.Step(1);
    ASSERT_TRUE(m->IsUpdating);
    m->StartPlayback(false, nullptr, Recorder());
    // Even the Started report has to wait, as its index is not settled until the selection is
    // made.
    EXPECT_TRUE(progress.empty());
    StepUntilStopped(m);
    ASSERT_FALSE(progress.empty());
    // The selection the edit made is where playback began.
    EXPECT_EQ(progress.front(), std::make_pair(PlayHeadState::Started, 2));
    EXPECT_EQ(progress.back(), std::make_pair(PlayHeadState::Stopped, 2));
}

// The program queues an edit of the instruction that is playing; the old one is destroyed while
// the playhead still steps it.
struct EditWhilePlaying {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    std::string name;
    bool remove;
    std::vector<std::string> starts;  // instructions started, in order
    // Number of entries left on the track after the edit, 3 for an update and 2 for a removal.
    int trackLength;
};

class PlaybackEdit : public Playback, public ::testing::WithParamInterface<EditWhilePlaying> {};

TEST_P(PlaybackEdit, PlaybackGoesOnOrStopsCleanly) {
    const EditWhilePlaying& c = GetParam();
    // A long second scene, so the edit lands while it plays.
    Manuscript* m = Open({FilteredScene("S1", 100, 1), FilteredScene("S2", 3000, 2), FilteredScene("S3", 100, 3)});
    journal.lines.clear();
    m->StartPlayback(false, nullptr, Recorder());
    // S1 lasts 100 ms, so S2 starts after a few frames; the bound of 30 only ends the loop if it
    // never does.
    for (int i = 0; i < 30 && journal.With("start:S2").empty(); ++i) stepper.Step(1);
    ASSERT_EQ(journal.With("start:S2").size(), 1u);
    // This reference tests false once the object is destroyed, so it can show later that the old
    // instruction is gone without keeping it alive.
    engine::Ref<InstructionBase> playing = m->GetPlayableContainerAtIndex(1)->instruction;

    bool completed = false;
    bool succeeded = false;
    // Two flags keep an edit that failed apart from one that was never answered.
    auto onDone = [&](bool success, const engine::Json&, Manuscript*) { completed = true, succeeded = success; };
    if (c.remove) {
        m->AddPacketToQueue(std::make_shared<UpdatePacket>(nullptr, 1, false, UpdatePacketType::Remove, std::nullopt, onDone));
    } else {
        // The new entry has another name but is given the old identifier, so it stands for the
        // same scene. If the replacement were started afresh, "S2x" would turn up among the
        // starts.
        auto entry = std::make_shared<engine::Json>(FilteredScene("S2x", 3000, 2));
        (*entry)["parameters"]["GUID"] = "g-S2";
        m->AddPacketToQueue(std::make_shared<UpdatePacket>(entry, 1, false, UpdatePacketType::Update, std::nullopt, onDone));
    }
    // Past the frame the old instruction's memory goes, with the playhead stepping every frame.
    for (int i = 0; i < 12 && !completed; ++i) stepper.Step(1);
    ASSERT_TRUE(completed);
    EXPECT_TRUE(succeeded);
    stepper.Step(3);
    EXPECT_FALSE(playing) << "the replaced instruction is gone";
    // The long scene alone takes 90 frames at 1/30 s, more than the default limit of 60.
    StepUntilStopped(m, 400);

    EXPECT_FALSE(m->IsPlaybackRunning);
    EXPECT_FALSE(m->IsUpdating);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, PlayHeadState::Stopped);
    std::vector<std::string> starts;
    // "start:" is six characters long, so "start:S2@120" yields "S2".
    for (const auto& line : journal.With("start:")) starts.push_back(line.substr(6, line.find('@') - 6));
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(m->TrackLength(), c.trackLength);
    EXPECT_FALSE(m->GetPlayhead()->IsPlayheadRunning());
}

// After an update the film goes on to S3 without a second start of the scene being played. After a
// removal it ends there, and S3 does not start although it is still on the track.
INSTANTIATE_TEST_SUITE_P(Edits, PlaybackEdit,
                         ::testing::Values(EditWhilePlaying{"UpdateOfThePlayingInstruction", false, {"S1", "S2", "S3"}, 3},
                                           EditWhilePlaying{"RemovalOfThePlayingInstruction", true, {"S1", "S2"}, 2}),
                         [](const ::testing::TestParamInfo<EditWhilePlaying>& p) { return p.param.name; });

TEST_F(Playback, AnAspectChangeKeepsTheCameraTimesAndSavesTheRatio) {
    Manuscript* m = OpenThreeScenes();
    std::vector<std::pair<int, int>> before;
    for (const auto& a : m->CameraActions) before.emplace_back(a->GetStartTimeMS(), a->GetDuration());
    // The journal's count runs on from opening, so only the difference belongs to the ratio
    // change.
    const int destroyed = journal.camerasDestroyed;
    m->StartRoutine(m->SetAspectRatio(AspectRatio::w9h16));
    stepper.Step(3);
    std::vector<std::pair<int, int>> after;
    for (const auto& a : m->CameraActions) after.emplace_back(a->GetStartTimeMS(), a->GetDuration());
    EXPECT_EQ(after, before);
    EXPECT_EQ(before, (std::vector<std::pair<int, int>>{{0, 100}, {100, 200}, {300, 100}}));
    // All three cameras are replaced, which is why equal times before and after are worth
    // checking: the new ones must take them over.
    EXPECT_EQ(journal.camerasDestroyed - destroyed, 3);
    EXPECT_EQ(SavedDocument()["aspectRatio"], "2");
}

// A sound moves the playhead on at once and plays on under what follows for its own length.
class TimedSound : public TimedInstruction {
public:
    explicit TimedSound(Journal* journal) : TimedInstruction("sound", journal) {}
    void InitializeParameters() override {
        TimedInstruction::InitializeParameters();
        // Written after the base call so that zero is the value that stands; the next entry then
        // starts at the same time as the sound.
        presentationTimeMS = 0;
    }
    // True from the first moment, so the playhead does not wait for the sound's own length.
    bool IsDonePlaying(std::int32_t played) override { return played >= 0; }
};

class SoundPlayback : public Playback {
protected:
    // Opens the entries, checks the film's length and plays it through: playback goes on until
    // the sounds have ended.
    void ExpectLength(const std::vector<engine::Json>& entries, int length) {
        // The kind must be known before Open, which builds the instructions from the entries' type
        // names.
        kinds.Register("sound", [this](engine::Object& o) { return o.AddComponent<TimedSound>(&journal); });
        Manuscript* m = Open(entries);
        EXPECT_EQ(m->GetPlayTimeMS(), length);
        EXPECT_EQ(m->PlayLength, length) << "the length the library shows";
        m->StartPlayback(false, nullptr, Recorder());
        std::int32_t stoppedAt = -1;
        // Steps by hand instead of through StepUntilStopped, because the clock has to be read in
        // the very frame that reports Stopped. The bound of 120 frames is 4 s, well over the
        // longest film here.
        for (int i = 0; i < 120 && (m->IsPlaybackRunning || m->IsUpdating); ++i) {
            stepper.Step(1);
            if (stoppedAt < 0 && !progress.empty() && progress.back().first == PlayHeadState::Stopped) {
                stoppedAt = RenderTime::GetCurrentTimeMS();
            }
        }
        ASSERT_FALSE(m->IsPlaybackRunning);
        EXPECT_GE(stoppedAt, length);
        // Stopping before the length would cut a sound off; up to 100 ms more leaves room for the
        // few frames that ending takes.
        EXPECT_LT(stoppedAt, length + 100);
    }
};

// The bell starts when the line ends, at 100 + 100 = 200 ms, and rings until 700.
TEST_F(SoundPlayback, ASoundAtTheEndPlaysOut) {
    ExpectLength({Entry("scene", "S", 100, "g-1"), Entry("dialogue", "D", 100, "g-2"), Entry("sound", "bell", 500, "g-3")}, 700);
}

// Bell and line both start at 100 ms; the line ends at 200 and the bell at 350, so the bell sets
// the length.
TEST_F(SoundPlayback, ASoundLongerThanTheLineAfterItPlaysOut) {
    ExpectLength({Entry("scene", "S", 100, "g-1"), Entry("sound", "bell", 250, "g-2"), Entry("dialogue", "D", 100, "g-3")}, 350);
}

// The bell ends at 150 ms while the line runs from 100 to 400, so the line sets the length.
TEST_F(SoundPlayback, ASoundThatEndsBeforeTheFilmChangesNothing) {
    ExpectLength({Entry("scene", "S", 100, "g-1"), Entry("sound", "bell", 50, "g-2"), Entry("dialogue", "D", 300, "g-3")}, 400);
}

} // namespace
} // namespace qv::test
