/*
 * Edits a small timeline through its packet queue and checks that the list, the track tree, the
 * camera actions and the saved document still agree afterwards. A case opens a manuscript on the
 * five base entries, queues packets whose callbacks record a completion with the current frame,
 * and steps the frames by hand. The frame numbers are part of what is tested: the first packet is
 * applied on the fourth frame and the next ones three frames apart, unless they collapse into one.
 * Further cases cover packets that fail halfway, entries of an unknown kind, and closing with
 * packets still queued.
 */
#include "TimelineTestKit.h"

#include "manuscript/InstructionBase.h"
#include "engine/Log.h"
#include "manuscript/UpdatePacket.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>

namespace qv::test {
namespace {

// The timeline every case starts from: two scenes, three lines.
std::vector<engine::Json> Base() {
    // The numbers are lengths in milliseconds and the last argument is the GUID. Updates below
    // repeat the GUID of the entry they replace.
    return {Entry("scene", "S1", 1000, "g-s1"), Entry("dialogue", "D1", 500, "g-d1"), Entry("dialogue", "D2", 700, "g-d2"),
            Entry("scene", "S2", 800, "g-s2"), Entry("dialogue", "D3", 300, "g-d3")};
}

// One callback as it arrived. The frame is the test's own counter at that moment, so it stays 0
// for a packet completed before the first step.
struct Completion {
    std::string label;
    bool success = false;
    engine::Json result;
    int frame = 0;
};

// An empty resultSubset is stricter than it looks: the result must then be an empty object, while
// a filled one lets the result hold further members.
struct Expected {
    std::string label;
    bool success;
    int frame;
    engine::Json resultSubset;  // members the result must hold with these values
};

// Turns short calls into packets for the manuscript. The callbacks keep a pointer to this object,
// and it points at the caller's list and counter, so all three must live until the queued packets
// have completed.
class Queue {
public:
    Queue(Manuscript* m, std::vector<Completion>* done, const int* frame) : m_(m), done_(done), frame_(frame) {}

    void Packet(const std::string& label, UpdatePacketType type, std::int32_t index, std::optional<engine::Json> entry,
                std::optional<PacketArgs> args = std::nullopt) {
        // Each packet gets its own copy of the entry, so whatever the manuscript adds to it does
        // not reach the test's data. Remove, Move and Select send no entry and pass null.
        JsonPtr token = entry ? std::make_shared<engine::Json>(*entry) : nullptr;
        m_->AddPacketToQueue(std::make_shared<UpdatePacket>(
            token, index, false, type, std::move(args),
            [this, label](bool success, const engine::Json& result, Manuscript*) {
                // The counter is read through the pointer when the packet completes, not when it
                // is queued.
                done_->push_back({label, success, result, *frame_});
            }));
    }
    void Update(const std::string& label, std::int32_t index, engine::Json entry, bool force = false) {
        Packet(label, UpdatePacketType::Update, index, std::move(entry), PacketArgs{{"forceUpdate", force}});
    }
    void Add(const std::string& label, std::int32_t index, engine::Json entry) {
        Packet(label, UpdatePacketType::Add, index, std::move(entry));
    }
    void Remove(const std::string& label, std::int32_t index) { Packet(label, UpdatePacketType::Remove, index, std::nullopt); }
    void Move(const std::string& label, int from, int to) {
        // The target is given twice, as the packet's index and as indexTo; the source travels in
        // the arguments only.
        Packet(label, UpdatePacketType::Move, to, std::nullopt, PacketArgs{{"indexFrom", from}, {"indexTo", to}});
    }
    void Select(const std::string& label, std::int32_t index) { Packet(label, UpdatePacketType::Select, index, std::nullopt); }
    void Camera(const std::string& label, std::int32_t index, engine::Json entry) {
        Packet(label, UpdatePacketType::Camera, index, std::move(entry));
    }

private:
    Manuscript* m_;
    std::vector<Completion>* done_;
    const int* frame_;
};

// Gives the entry a camera of the chosen type. In the camera labels it appears after the name:
// type 9 on D1 reads D1#9.
engine::Json WithCamera(engine::Json entry, int typeId) {
    entry["parameters"]["camera"] = {{"type", {{"id", typeId}}}};
    return entry;
}

// One sequence of edits and the state it must lead to. The vectors run in parallel, one element
// for each entry left on the timeline.
struct EditCase {
    std::string name;
    int selectedIndex;
    std::function<void(Queue&)> queue;
    std::vector<std::string> names;       // list and tree, index by index
    std::vector<TrackType> tracks;        // the foreground track of each index
    std::vector<int> starts;              // start time of each index
    int selected;
    std::vector<Expected> completions;    // in the order they arrive
    std::vector<std::string> cameras = {}; // camera labels, when the case checks them
};

using T = TrackType;
const std::vector<T> BASE_TRACKS = {T::Scene, T::Dialogue, T::Dialogue, T::Scene, T::Dialogue};
const std::vector<std::string> BASE_NAMES = {"S1", "D1", "D2", "S2", "D3"};
// Each start is the sum of the lengths before it: 1000, then 1000 + 500, then + 700, then + 800.
// The last line runs 300 more, so the whole timeline is 3300 long.
const std::vector<int> BASE_STARTS = {0, 1000, 1500, 2200, 3000};
const engine::Json EMPTY = engine::Json::object();

// The third number in a completion is its frame: 4 for the first packet, 7 and 10 for those after
// it, and the same frame for packets that collapsed. A line ahead of every scene is refused for
// Add alone; MoveBackward puts D3 in front of S1 and succeeds. Failed edits must leave names,
// tracks, starts and selection as they were.
std::vector<EditCase> Cases() {
    return {
        {"AddInTheMiddle", 0, [](Queue& q) { q.Add("add", 2, Entry("dialogue", "D9", 300, "g-d9")); },
         {"S1", "D1", "D9", "D2", "S2", "D3"},
         {T::Scene, T::Dialogue, T::Dialogue, T::Dialogue, T::Scene, T::Dialogue},
         {0, 1000, 1500, 1800, 2500, 3300}, 2, {{"add", true, 4, {{"index", 2}}}}},
        {"AddAtTheEnd", 0, [](Queue& q) { q.Add("add", 5, Entry("scene", "S9", 100, "g-s9")); },
         {"S1", "D1", "D2", "S2", "D3", "S9"}, {T::Scene, T::Dialogue, T::Dialogue, T::Scene, T::Dialogue, T::Scene},
         {0, 1000, 1500, 2200, 3000, 3300}, 5, {{"add", true, 4, {{"index", 5}}}}},
        {"ALineBeforeEverySceneIsRefusedWithTheReason", 1, [](Queue& q) { q.Add("add", 0, Entry("dialogue", "D0", 300, "g-d0")); },
         BASE_NAMES, BASE_TRACKS, BASE_STARTS, 1, {{"add", false, 4, {{"displayError", true}}}}},
        {"AddBeyondTheEndFails", 1, [](Queue& q) { q.Add("add", 6, Entry("dialogue", "D9", 300, "g-d9")); }, BASE_NAMES,
         BASE_TRACKS, BASE_STARTS, 1, {{"add", false, 4, EMPTY}}},
        {"ThreeUpdatesOfOneSceneCollapseIntoTheLast", 0,
         [](Queue& q) {
             // The same scene three times with nothing in between: only the last is applied, yet
             // each packet must still report success, all on frame 4. S2c is 300 long, so D3
             // starts at 2200 + 300 = 2500.
             q.Update("u1", 3, Entry("scene", "S2a", 100, "g-s2"));
             q.Update("u2", 3, Entry("scene", "S2b", 200, "g-s2"));
             q.Update("u3", 3, Entry("scene", "S2c", 300, "g-s2"));
         },
         {"S1", "D1", "D2", "S2c", "D3"}, BASE_TRACKS, {0, 1000, 1500, 2200, 2500}, 3,
         {{"u1", true, 4, {{"index", 3}}}, {"u2", true, 4, {{"index", 3}}}, {"u3", true, 4, {{"index", 3}}}}},
        {"SceneUpdatesAroundAMoveAreEachAppliedAtTheirOwnIndex", 0,
         [](Queue& q) {
             // The move between them changes the scene's index from 3 to 1, so the two updates
             // must not collapse: the first is meant for place 3, the second for place 1. The
             // final 200 of S2b puts D1 at 1000 + 200 = 1200.
             q.Update("u1", 3, Entry("scene", "S2a", 100, "g-s2"));
             q.Move("move", 3, 1);
             q.Update("u2", 1, Entry("scene", "S2b", 200, "g-s2"));
         },
         {"S1", "S2b", "D1", "D2", "D3"}, {T::Scene, T::Scene, T::Dialogue, T::Dialogue, T::Dialogue}, {0, 1000, 1200, 1700, 2400}, 1,
         {{"u1", true, 4, {{"index", 3}}}, {"move", true, 7, {{"index", 1}}}, {"u2", true, 10, {{"index", 1}}}}},
        {"ALineUpdateThenASceneUpdateAreBothApplied", 0,
         [](Queue& q) {
             // Neither may swallow the other, as they concern different entries. Both lengths show
             // in the starts: 200 from the scene, then 200 + 100 = 300 for D2.
             q.Update("line", 1, Entry("dialogue", "D1x", 100, "g-d1"));
             q.Update("scene", 0, Entry("scene", "S1x", 200, "g-s1"));
         },
         {"S1x", "D1x", "D2", "S2", "D3"}, BASE_TRACKS, {0, 200, 300, 1000, 1800}, 0,
         {{"line", true, 4, {{"index", 1}}}, {"scene", true, 7, {{"index", 0}}}}},
        {"AnUnchangedUpdateFailsUnlessForced", 0,
         [](Queue& q) {
             // The entry equals the stored one, so there is nothing to apply and the packet fails
             // with an empty result. The force flag skips that comparison, and the same entry then
             // counts as an edit and selects its index.
             q.Update("same", 1, Entry("dialogue", "D1", 500, "g-d1"));
             q.Update("forced", 1, Entry("dialogue", "D1", 500, "g-d1"), true);
         },
         BASE_NAMES, BASE_TRACKS, BASE_STARTS, 1, {{"same", false, 4, EMPTY}, {"forced", true, 7, {{"index", 1}}}}},
        {"RemoveBeforeTheSelectionKeepsTheSelectedEntry", 3, [](Queue& q) { q.Remove("remove", 1); },
         {"S1", "D2", "S2", "D3"}, {T::Scene, T::Dialogue, T::Scene, T::Dialogue}, {0, 1000, 1700, 2500}, 2,
         {{"remove", true, 4, {{"index", 1}}}}},
        {"RemoveAfterTheSelectionKeepsTheSelection", 3, [](Queue& q) { q.Remove("remove", 4); },
         {"S1", "D1", "D2", "S2"}, {T::Scene, T::Dialogue, T::Dialogue, T::Scene}, {0, 1000, 1500, 2200}, 3,
         {{"remove", true, 4, {{"index", 4}}}}},
        {"RemoveTheSelectedSelectsTheOneBefore", 3, [](Queue& q) { q.Remove("remove", 3); },
         {"S1", "D1", "D2", "D3"}, {T::Scene, T::Dialogue, T::Dialogue, T::Dialogue}, {0, 1000, 1500, 2200}, 2,
         {{"remove", true, 4, {{"index", 3}}}}},
        {"RemoveOutOfRangeFails", 0, [](Queue& q) { q.Remove("remove", 5); }, BASE_NAMES, BASE_TRACKS, BASE_STARTS, 0,
         {{"remove", false, 4, EMPTY}}},
        {"MoveForward", 0, [](Queue& q) { q.Move("move", 1, 3); }, {"S1", "D2", "S2", "D1", "D3"},
         {T::Scene, T::Dialogue, T::Scene, T::Dialogue, T::Dialogue}, {0, 1000, 1700, 2500, 3000}, 3,
         {{"move", true, 4, {{"index", 3}}}}, {"S1", "D2", "S2", "D1", "D3"}},
        {"MoveBackward", 0, [](Queue& q) { q.Move("move", 4, 0); }, {"D3", "S1", "D1", "D2", "S2"},
         {T::Dialogue, T::Scene, T::Dialogue, T::Dialogue, T::Scene}, {0, 300, 1300, 1800, 2500}, 0,
         {{"move", true, 4, {{"index", 0}}}}},
        {"MoveOutOfRangeFails", 2, [](Queue& q) { q.Move("move", 1, 5); }, BASE_NAMES, BASE_TRACKS, BASE_STARTS, 2,
         {{"move", false, 4, EMPTY}}},
        {"SelectBeyondTheEndSelectsTheLast", 0, [](Queue& q) { q.Select("select", 7); }, BASE_NAMES, BASE_TRACKS,
         BASE_STARTS, 4, {{"select", true, 4, {{"selectedIndex", 4}}}}},
        {"EditsApplyInArrivalOrderThreeFramesApart", 0,
         [](Queue& q) {
             // Each index refers to the list as the packets before it left it. Select picks D2,
             // Remove takes S1 away, and Add then puts S0 at the free front and selects it. S0 is
             // 50 long, so D1 starts at 50.
             q.Select("select", 2);
             q.Remove("remove", 0);
             q.Add("add", 0, Entry("scene", "S0", 50, "g-s0"));
         },
         {"S0", "D1", "D2", "S2", "D3"}, BASE_TRACKS, {0, 50, 550, 1250, 2050}, 0,
         {{"select", true, 4, {{"selectedIndex", 2}}}, {"remove", true, 7, {{"index", 0}}}, {"add", true, 10, {{"index", 0}}}}},
        {"CameraReplacesTheAction", 0, [](Queue& q) { q.Camera("camera", 1, WithCamera(Entry("dialogue", "D1", 500, "g-d1"), 9)); },
         BASE_NAMES, BASE_TRACKS, BASE_STARTS, 1, {{"camera", true, 4, {{"index", 1}}}}, {"S1", "D1#9", "D2", "S2", "D3"}},
        {"CameraOutOfRangeFails", 0, [](Queue& q) { q.Camera("camera", 5, WithCamera(Entry("dialogue", "D1", 500), 9)); },
         BASE_NAMES, BASE_TRACKS, BASE_STARTS, 0, {{"camera", false, 4, EMPTY}}, BASE_NAMES},
    };
}

class EditQueue : public TimelineWorld, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditQueue, GivesTheListTreeSelectionAndCompletions) {
    const EditCase& c = GetParam();
    Manuscript* m = Open(Base(), c.selectedIndex);
    ASSERT_EQ(m->SelectedIndex, c.selectedIndex);

    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    c.queue(queue);
    const std::size_t expectedCount = c.completions.size();
    // Ends as soon as the expected completions are in and the manuscript is idle, with 15 frames
    // as the limit. Waiting for idle matters because the checks below read state that an edit
    // still in progress could change.
    for (frame = 1; frame <= 15 && !(done.size() == expectedCount && !m->IsUpdating && m->QueuedPacketCount() == 0); ++frame) {
        stepper.Step(1);
    }

    // Fatal, because the loop below indexes done by the expected count.
    ASSERT_EQ(done.size(), expectedCount);
    for (std::size_t i = 0; i < expectedCount; ++i) {
        SCOPED_TRACE(c.completions[i].label);
        EXPECT_EQ(done[i].label, c.completions[i].label);
        EXPECT_EQ(done[i].success, c.completions[i].success);
        EXPECT_EQ(done[i].frame, c.completions[i].frame);
        for (auto it = c.completions[i].resultSubset.begin(); it != c.completions[i].resultSubset.end(); ++it) {
            // A missing member reads as null here and so fails the comparison with its key named,
            // instead of stopping the test.
            EXPECT_EQ(done[i].result.value(it.key(), engine::Json()), it.value()) << it.key();
        }
        if (c.completions[i].resultSubset.empty()) {
            EXPECT_EQ(done[i].result, engine::Json::object());
        }
    }

    EXPECT_EQ(ListNames(*m), c.names);
    EXPECT_EQ(TreeNames(*m), c.names);
    std::vector<TrackType> tracks;
    for (std::int32_t i = 0; i < m->TrackLength(); ++i) tracks.push_back(m->MainTrack()->FindForegroundTrackByIndex(i)->TrackType);
    EXPECT_EQ(tracks, c.tracks);
    // Each sub-track needs as many containers as the timeline has entries, whatever the kind of
    // the entry, because one index is used across all of them.
    for (const auto& sub : m->MainTrack()->SubTracks()) EXPECT_EQ(sub->GetNumberOfContainersInTrack(), m->TrackLength());
    EXPECT_EQ(StartTimes(*m), c.starts);
    EXPECT_EQ(m->SelectedIndex, c.selected);
    EXPECT_FALSE(m->IsUpdating);
    EXPECT_EQ(m->CameraActions.size(), c.names.size());
    EXPECT_EQ(m->FilterActions.size(), c.names.size());
    if (!c.cameras.empty()) {
        EXPECT_EQ(CameraLabels(*m), c.cameras);
    }
    // Actions carry their own index, so after an insertion, removal or move those behind it must
    // have been renumbered to match their place.
    for (std::size_t i = 0; i < m->CameraActions.size(); ++i) EXPECT_EQ(m->CameraActions[i]->Index(), static_cast<int>(i));

    // What the re-initialisation saved is the list as it stands.
    const engine::Json saved = SavedDocument();
    std::vector<std::string> savedNames;
    for (const auto& e : saved["contents"]["instructions"]) savedNames.push_back(NameOf(e));
    EXPECT_EQ(savedNames, c.names);
    // Start of the last entry plus its length. For AddInTheMiddle that is 3300 + 300 = 3600.
    const int total = c.starts.back() + m->GetPlayableContainerAtIndex(m->TrackLength() - 1)->instruction->GetPlayLengthMS();
    EXPECT_EQ(m->PlayLength, total);
    // Despite its name, the member holds milliseconds, written as text.
    EXPECT_EQ(saved["lengthSeconds"], std::to_string(total));
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Sequences, EditQueue, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<EditCase>& p) { return p.param.name; });

TEST_F(TimelineWorld, NothingIsAppliedBeforeTheFourthFrame) {
    Manuscript* m = Open(Base());
    bool completed = false;
    // Built without the Queue helper, as the only question is when the callback comes, not what it
    // reports.
    m->AddPacketToQueue(std::make_shared<UpdatePacket>(nullptr, 2, false, UpdatePacketType::Select, std::nullopt,
                                                       [&](bool, const engine::Json&, Manuscript*) { completed = true; }));
    stepper.Step(1);
    EXPECT_TRUE(m->IsUpdating);  // the queue holds it over the idle frames
    // These are frames two and three, still idle; the single step further down is the fourth.
    stepper.Step(2);
    EXPECT_FALSE(completed);
    EXPECT_EQ(m->SelectedIndex, 0);
    stepper.Step(1);
    EXPECT_TRUE(completed);
    EXPECT_EQ(m->SelectedIndex, 2);
    EXPECT_FALSE(m->IsUpdating);
}

TEST_F(TimelineWorld, AnAddedEntryWithoutGuidIsPatchedAndTheQueueGoesOn) {
    Manuscript* m = Open(Base());
    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    // Lacks the GUID and both recording members, which the manuscript has to fill in when it adds
    // the entry.
    engine::Json bare = {{"type", "dialogue"}, {"parameters", {{"name", "DX"}, {"ms", 100}}}};
    queue.Add("bare", 1, bare);
    // Counts with DX already in place: the list is then S1, DX, D1, D2, S2, D3, so index 4 is S2.
    queue.Remove("remove", 4);
    // The scene update scans the packets above: one without JSON, one that had no GUID.
    queue.Update("scene", 0, Entry("scene", "S1x", 900, "g-s1"));
    // Three packets complete on frames 4, 7 and 10, so twelve frames leave a margin.
    for (frame = 1; frame <= 12; ++frame) stepper.Step(1);
    ASSERT_EQ(done.size(), 3u);
    for (const auto& d : done) EXPECT_TRUE(d.success) << d.label;

    // Read from the stored entry rather than from a completion, to show that the patch reached the
    // manuscript's own data.
    const engine::Json& parameters = (*m->SerializedInstructions()->At(1)->Item.jToken)["parameters"];
    EXPECT_EQ(parameters["isRecorded"], false);
    EXPECT_EQ(parameters["playRecording"], false);
    engine::Guid guid;
    EXPECT_TRUE(engine::Guid::TryParse(parameters["GUID"].get<std::string>(), guid));
    EXPECT_EQ(ListNames(*m), (std::vector<std::string>{"S1x", "DX", "D1", "D2", "D3"}));
}

TEST_F(TimelineWorld, AFailingPacketCompletesWithFailureAndTheQueueGoesOn) {
    Manuscript* m = Open(Base());
    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    // The "action" kind of this world throws when it is initialised.
    queue.Add("boom", 1, Entry("action", "A1", 100, "g-a1"));
    queue.Select("select", 3);
    engine::LogCapture capture;
    // The failed packet takes its normal turn: it completes on frame 4 and the next on frame 7, as
    // if it had succeeded. A failure that left the queue marked as busy would keep the second from
    // arriving.
    for (frame = 1; frame <= 10; ++frame) stepper.Step(1);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].label, "boom");
    EXPECT_FALSE(done[0].success);
    EXPECT_EQ(done[0].frame, 4);
    EXPECT_EQ(done[1].label, "select");
    EXPECT_TRUE(done[1].success);
    EXPECT_EQ(done[1].frame, 7);
    EXPECT_FALSE(m->IsUpdating);
}

// The whole file as one string, so that documents can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Marks an entry so that its instruction fails to initialise in this world. The entry is taken by
// value, so the caller's stays as it was.
engine::Json Failing(engine::Json entry) {
    entry["parameters"]["fail"] = true;
    return entry;
}

// A packet whose instruction fails to initialise, then one that succeeds.
struct FailedEditCase {
    std::string name;
    std::function<void(Queue&)> failing;
    // Without this, GoogleTest would print the raw bytes of the struct when a case fails.
    friend void PrintTo(const FailedEditCase& c, std::ostream* os) { *os << c.name; }
};

class FailedEdit : public TimelineWorld, public ::testing::WithParamInterface<FailedEditCase> {};

TEST_P(FailedEdit, LeavesTheListTreeAndDocumentAsBeforeAndLaterEditsSave) {
    Manuscript* m = Open(Base(), 1);
    // Taken after opening and before any edit, so that a save made by the failing packet would
    // show up as a difference.
    const std::string documentBefore = FileText(documentPath);
    const int camerasBefore = journal.camerasDestroyed;
    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    GetParam().failing(queue);
    engine::LogCapture capture;
    // Exactly as many frames as the first packet needs. The loop after the assertions then lets
    // the manuscript finish before its state is read.
    for (frame = 1; frame <= 4; ++frame) stepper.Step(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].success);
    for (int i = 0; i < 10 && m->IsUpdating; ++i) stepper.Step(1);

    EXPECT_EQ(ListNames(*m), BASE_NAMES);
    EXPECT_EQ(TreeNames(*m), BASE_NAMES);
    EXPECT_EQ(StartTimes(*m), BASE_STARTS);
    for (const auto& sub : m->MainTrack()->SubTracks()) EXPECT_EQ(sub->GetNumberOfContainersInTrack(), 5);
    ASSERT_EQ(m->CameraActions.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(m->CameraActions[i]->Index(), static_cast<int>(i));
    EXPECT_EQ(m->FilterActions.size(), 5u);
    EXPECT_EQ(m->SelectedIndex, 1);
    EXPECT_EQ(CameraLabels(*m), BASE_NAMES) << "the old camera actions are back";
    // The failed edit had already made a camera action for its new entry, and that one must go.
    // More than one would mean that an action still in use was destroyed.
    EXPECT_EQ(journal.camerasDestroyed - camerasBefore, 1) << "only the one the packet made";
    EXPECT_EQ(FileText(documentPath), documentBefore);
    // The instructions put back still read their own entries.
    for (std::int32_t i = 0; i < 5; ++i) {
        // A rollback has to give each instruction back its own entry as well as its place, so the
        // name is read through the instruction and not from the list.
        EXPECT_EQ(m->GetPlayableContainerAtIndex(i)->instruction->Parameters()->value("name", std::string()), BASE_NAMES[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(m->GetPlayableContainerAtIndex(i)->instruction->IsInitialized());
    }

    // A normal edit afterwards shows that nothing of the failed one is left behind: a stray entry
    // or container would shift the names in the list, the tree or the saved document.
    queue.Add("add", 2, Entry("dialogue", "D9", 300, "g-d9"));
    for (int i = 0; i < 10 && done.size() < 2; ++i) stepper.Step(1);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1].success);
    const std::vector<std::string> after = {"S1", "D1", "D9", "D2", "S2", "D3"};
    EXPECT_EQ(ListNames(*m), after);
    EXPECT_EQ(TreeNames(*m), after);
    const engine::Json saved = SavedDocument();
    std::vector<std::string> savedNames;
    for (const auto& e : saved["contents"]["instructions"]) savedNames.push_back(NameOf(e));
    EXPECT_EQ(savedNames, after);
}

// Two ways to fail: the action kind throws on its own, while the updates need the fail mark. Index
// 5 is the end of the list, where no entry follows the one to be taken out again.
INSTANTIATE_TEST_SUITE_P(
    Packets, FailedEdit,
    ::testing::Values(FailedEditCase{"Add", [](Queue& q) { q.Add("boom", 1, Entry("action", "A1", 100, "g-a1")); }},
                      FailedEditCase{"UpdateOfALine", [](Queue& q) { q.Update("boom", 2, Failing(Entry("dialogue", "D2x", 100, "g-d2"))); }},
                      FailedEditCase{"UpdateOfAScene", [](Queue& q) { q.Update("boom", 3, Failing(Entry("scene", "S2x", 100, "g-s2"))); }},
                      FailedEditCase{"AddAtTheEnd", [](Queue& q) { q.Add("boom", 5, Entry("action", "A5", 100, "g-a5")); }}),
    [](const ::testing::TestParamInfo<FailedEditCase>& p) { return p.param.name; });

TEST_F(TimelineWorld, AnEntryOfAnUnknownKindIsKeptInTheDocumentWhereItStood) {
    std::vector<engine::Json> entries = Base();
    engine::Json hologram = {{"type", "hologram"}, {"parameters", {{"name", "H"}, {"beam", {1, 2, 3}}}}, {"extra", true}};
    // The document now reads S1, D1, H, D2, S2, D3, H-last. Position 3 is D2 there, but on the
    // timeline, which leaves both holograms out, D2 is at 2.
    entries.insert(entries.begin() + 2, hologram);
    entries.push_back(engine::Json{{"type", "hologram"}, {"parameters", {{"name", "H-last"}}}});
    // Set up before Open, because the reports are written while the document is loaded.
    engine::LogCapture capture;
    Manuscript* m = Open(entries, 3);
    EXPECT_EQ(ListNames(*m), BASE_NAMES);
    EXPECT_EQ(TreeNames(*m), BASE_NAMES);
    EXPECT_EQ(m->SelectedIndex, 2) << "the selection names the same entry on the timeline";
    int reports = 0;
    for (const auto& line : capture.Texts(engine::LogLevel::Error)) reports += line.find("hologram") != std::string::npos;
    EXPECT_EQ(reports, 2) << "once per entry";

    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    // Index 1 counts on the timeline. The edit is there to make the manuscript save, which must
    // weave the two unknown entries back in at their old places.
    queue.Update("update", 1, Entry("dialogue", "D1x", 500, "g-d1"));
    for (frame = 1; frame <= 8; ++frame) stepper.Step(1);
    ASSERT_EQ(done.size(), 1u);
    ASSERT_TRUE(done[0].success);

    const engine::Json saved = SavedDocument();
    const engine::Json& instructions = saved["contents"]["instructions"];
    std::vector<std::string> names;
    for (const auto& e : instructions) names.push_back(NameOf(e));
    EXPECT_EQ(names, (std::vector<std::string>{"S1", "D1x", "H", "D2", "S2", "D3", "H-last"}));
    EXPECT_EQ(instructions[2], hologram) << "kept unchanged";
    // Saved while D2 was still selected: its place in the document, where H counts too.
    EXPECT_EQ(saved["contents"]["selectedIndex"], 3);
}

TEST_F(TimelineWorld, AnInstructionFollowsItsEntryWhenTheEntryChanges) {
    Manuscript* m = Open(Base());
    // The same instruction object is kept through all the changes below, so what it returns shows
    // whether it looks its parameters up again in the entry or holds on to an old place in memory.
    InstructionBase* line = m->GetPlayableContainerAtIndex(1)->instruction.Get();
    engine::Json& entry = *m->SerializedInstructions()->At(1)->Item.jToken;
    // Members added to the entry move its "parameters" in memory.
    for (int k = 0; k < 64; ++k) entry["member" + std::to_string(k)] = k;
    EXPECT_EQ(line->Parameters()->value("name", std::string()), "D1");
    // Replaces the whole object, not a member of it; the instruction must see the new one without
    // being told.
    entry["parameters"] = {{"name", "D1-new"}, {"ms", 500}};
    EXPECT_EQ(line->Parameters()->value("name", std::string()), "D1-new");
    (*line->Parameters())["written"] = true;
    EXPECT_EQ(entry["parameters"]["written"], true) << "writes reach the stored entry";
}

TEST_F(TimelineWorld, ReplacedCameraActionsAreDestroyed) {
    Manuscript* m = Open(Base());
    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    queue.Camera("camera", 1, WithCamera(Entry("dialogue", "D1", 500, "g-d1"), 9));
    queue.Update("update", 2, Entry("dialogue", "D2x", 100, "g-d2"));
    queue.Move("move", 0, 4);
    queue.Remove("remove", 0);
    // Four packets complete on frames 4, 7, 10 and 13.
    for (frame = 1; frame <= 16; ++frame) stepper.Step(1);
    ASSERT_EQ(done.size(), 4u);
    for (const auto& d : done) EXPECT_TRUE(d.success) << d.label;
    // One for each of the four edits. The count is absolute, so opening the manuscript must not
    // have destroyed any.
    EXPECT_EQ(journal.camerasDestroyed, 4);
}

TEST_F(TimelineWorld, ClosingFailsEveryQueuedPacketInOrder) {
    Manuscript* m = Open(Base());
    std::vector<Completion> done;
    int frame = 0;
    Queue queue(m, &done, &frame);
    queue.Select("first", 1);
    queue.Remove("second", 0);
    // Completes the packets within the call: no frame is stepped before the checks, and the order
    // is that of queueing.
    m->ClearQueue();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].label, "first");
    EXPECT_EQ(done[1].label, "second");
    EXPECT_FALSE(done[0].success || done[1].success);

    const int destroyedBefore = journal.camerasDestroyed;
    m->Unload(&loadState);
    // One camera action for each of the five entries, as the removal queued above was failed and
    // not applied.
    EXPECT_EQ(journal.camerasDestroyed - destroyedBefore, 5);
    EXPECT_FALSE(m->IsActive || m->IsLoaded || m->IsValid || m->IsUpdating);
    EXPECT_TRUE(m->CameraActions.empty());
    // Further frames on a closed manuscript must not complete a packet a second time.
    stepper.Step(5);
    EXPECT_EQ(done.size(), 2u);
}

} // namespace
} // namespace qv::test
