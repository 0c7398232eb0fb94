// The manuscript controller's page calls through the fake page: each call's main road, and its
// refusals (bad ids, bad JSON, indexes the manuscript does not have) with a rejected promise and
// nothing changed.
#include "ManuscriptControllerTestKit.h"

#include "manuscript/IManuscriptMedia.h"

#include "content/ContentManager.h"
#include "host/startup/ContentServiceProvider.h"

#include <algorithm>

namespace qv::test {
namespace {

using List = std::vector<std::string>;

// Goes through the call names and asks the bound view for each one, so a renamed or dropped
// binding is reported under its own name. A page call added to the controller is not covered until
// its name joins this list.
TEST_F(ControllerWorld, BindsEveryPageCall) {
    for (const char* name :
         {"ValidateManuscript", "AddManuscript", "AddManuscriptFromTemplate", "RemoveManuscript", "RenameManuscript",
          "DuplicateManuscript", "OpenManuscript", "CloseManuscript", "GetManuscripts", "GetManuscriptLength", "EnableSubtitles",
          "DisableSubtitles", "UpdateCurrentManuscriptSelection", "PlayCurrentManuscript", "StopCurrentManuscript",
          "UpdateInstruction", "AddInstruction", "RemoveInstruction", "MoveInstruction", "PermissionToUseMic", "RecordVoice",
          "StopRecordingVoice", "ImportAudio", "StartRecording", "CancelRecording", "SaveRecording", "ExportGIF", "UpdateCamera",
          "ExportManuscript", "ImportManuscript", "ExportPDF", "SetAspectRatio", "SetUserTexture", "SetWaterMark", "PreviewSound",
          "PreviewTTSVoice", "StopPreview", "UpdateFeatureConfig"}) {
        EXPECT_TRUE(view->GetView()->HasCall(name)) << name;
    }
    // SetupViews has already run in the fixture, so the global service must hand out the same
    // manager that the controller owns, and the overlay found must be the one SetUp placed in the
    // scene.
    EXPECT_EQ(ManuscriptService::GetManuscriptService(), manager);
    EXPECT_EQ(controller->OverlaySubtitles(), overlay);
}

// AtOnce reads the answer without running a frame, so this passes only when the promise is settled
// inside the call itself. An answer that came a frame later would show as "pending".
TEST_F(ControllerWorld, AddManuscriptAnswersTheNewDocumentBeforeReturning) {
    const Outcome made = AtOnce(Call("AddManuscript", {"My film"}));
    ASSERT_EQ(made.kind, "resolved") << made.data.dump();
    EXPECT_EQ(made.data["name"], "My film");
    EXPECT_EQ(made.data["featureConfig"], engine::Json::object());
    EXPECT_EQ(made.data["contents"], (engine::Json{{"selectedIndex", 0}, {"instructions", engine::Json::array()}}));
    const std::string id = made.data["id"];
    // A GUID in its hyphenated text form has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(std::count(id.begin(), id.end(), '-'), 4);
    EXPECT_NE(manager->GetManuscript(id), nullptr);
    // The file is named after the id, not after the manuscript's name, and it must be on disk by
    // the time the call returns.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(FilePaths::LocalPlotsDataPath()) / (id + ".quordoc")));
}

// Creating and validating can turn a request down in three ways, and the page has to tell them
// apart: a bare empty string without a promise, a promise rejected at once, or a call that itself
// ends in an error. Whichever applies, the number of manuscripts must stay as it was.
TEST_F(ControllerWorld, CreatingRefusesMissingNamesAndBadJsonAndKeepsTheLibrary) {
    struct Case {
        const char* call;
        engine::Json args;
        const char* answer; // "empty", "rejected" or "failed"
    };
    // Valid JSON of the wrong shape is refused like broken JSON: the second argument must be an
    // object and the third an array, so "[]" and "{}" in each other's place are both rejected.
    // Leaving the third argument out is an error of the call, not a rejection.
    const Case cases[] = {
        {"AddManuscript", {""}, "empty"},
        {"AddManuscript", {nullptr}, "empty"},
        {"AddManuscript", engine::Json::array(), "empty"},
        {"AddManuscriptFromTemplate", {"", "{}", "[]"}, "empty"},
        {"AddManuscriptFromTemplate", {"Film", "{nope", "[]"}, "rejected"},
        {"AddManuscriptFromTemplate", {"Film", "{}", "[1,"}, "rejected"},
        {"AddManuscriptFromTemplate", {"Film", "[]", "[]"}, "rejected"},
        {"AddManuscriptFromTemplate", {"Film", "{}", "{}"}, "rejected"},
        {"AddManuscriptFromTemplate", {"Film", "{}"}, "failed"},
        {"ValidateManuscript", {""}, "empty"},
        {"ValidateManuscript", {nullptr}, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.args.dump());
        // Taken again for every row, so a manuscript created by mistake is blamed on the row that
        // made it and not on a later one.
        const std::int32_t before = manager->GetManuscriptCount();
        const viewkit::FakePage::CallResult result = Call(c.call, c.args);
        if (std::string(c.answer) == "empty") {
            EXPECT_EQ(result.value, "");
        } else if (std::string(c.answer) == "failed") {
            EXPECT_FALSE(result.error.empty());
        } else {
            EXPECT_EQ(AtOnce(result).kind, "rejected");
        }
        EXPECT_EQ(manager->GetManuscriptCount(), before);
    }
}

TEST_F(ControllerWorld, LibraryCallsOnKnownAndUnknownIds) {
    const std::string id = Create("Film", engine::Json::array());

    // Renaming and removing answer "{}" for known and unknown ids alike. The answer therefore
    // proves nothing, and the checks on the manager carry the test.
    EXPECT_EQ(Call("RenameManuscript", {id, "Renamed"}).value, "{}");
    EXPECT_EQ(manager->GetManuscript(id)->Name, "Renamed");
    EXPECT_EQ(Call("RenameManuscript", {"no-such-id", "X"}).value, "{}");

    const Outcome listed = Settle(Call("GetManuscripts", {0}));
    ASSERT_EQ(listed.kind, "resolved");
    ASSERT_TRUE(listed.data["manuscripts"].is_array());
    EXPECT_EQ(listed.data["manuscripts"].size(), 1u);
    // The cloud drive is not initialised: the local store is listed, the mode is kept.
    EXPECT_EQ(Settle(Call("GetManuscripts", {1})).data["manuscripts"].size(), 1u);
    EXPECT_EQ(controller->mode, FileSaveMode::GoogleDrive);
    // A mode number outside the known ones is refused before it is stored: the controller still
    // holds GoogleDrive from the call above.
    EXPECT_EQ(Settle(Call("GetManuscripts", {7})).kind, "rejected");
    EXPECT_EQ(controller->mode, FileSaveMode::GoogleDrive);

    // An unknown id must not leave a half-made copy behind, so the count is still the 1 from
    // Create.
    EXPECT_EQ(Settle(Call("DuplicateManuscript", {"no-such-id"})).kind, "rejected");
    EXPECT_EQ(manager->GetManuscriptCount(), 1);

    const Outcome validated = Settle(Call("ValidateManuscript", {"no-such-id"}));
    EXPECT_EQ(validated.kind, "rejected");
    EXPECT_EQ(validated.data["status"], "failure");

    EXPECT_EQ(Call("RemoveManuscript", {"no-such-id"}).value, "{}");
    EXPECT_EQ(manager->GetManuscriptCount(), 1);
    EXPECT_EQ(Call("RemoveManuscript", {id}).value, "{}");
    EXPECT_EQ(manager->GetManuscript(id), nullptr);
}

// Both default voices are named in the catalogue but cannot be found there, so validation has to
// fail even though the manuscript itself uses no voice. The rejected answer still carries the
// document data next to the list of missing content.
TEST_F(ControllerWorld, ValidationFailsWhileTheDefaultVoicesAreMissing) {
    auto* catalogue = scene.CreateObject("Catalogue")->AddComponent<ContentManager>();
    catalogue->defaultFemaleVoice = "voice.f";
    catalogue->defaultMaleVoice = "voice.m";
    ContentServiceProvider::ProvideContentService(catalogue);
    const std::string id = Create("Film", engine::Json::array({Entry("scene", "s", 100)}));

    const Outcome validated = Settle(Call("ValidateManuscript", {id}));
    // Taken back before the first check, because a failing ASSERT returns from the test at once
    // and the global provider would go on pointing at a component of this fixture's scene.
    ContentServiceProvider::ProvideContentService(nullptr);
    EXPECT_EQ(validated.kind, "rejected");
    // Arrays compare by order as well, so the manuscript's own missing content must come first,
    // then the female voice, then the male one.
    EXPECT_EQ(validated.data["status"], "failure");
    // The stand-in scene reports itself missing; the catalogue adds both default voices.
    EXPECT_EQ(validated.data["missingContent"], (engine::Json{"scene", "voice.f", "voice.m"}));
    // The outer "instructions" is the contents object and the inner one its array of entries, here
    // the single scene.
    ASSERT_TRUE(validated.data["instructions"]["instructions"].is_array());
    EXPECT_EQ(validated.data["instructions"]["instructions"].size(), 1u);
    EXPECT_TRUE(validated.data.contains("aspectRatio"));
    EXPECT_EQ(validated.data["featureConfig"], engine::Json::object());
}

TEST_F(ControllerWorld, PackagesAndPrintingRefuseClearlyWithoutTheirService) {
    const std::string id = Create("Film", engine::Json::array());
    for (const auto& [call, args] : std::vector<std::pair<std::string, engine::Json>>{
             {"ExportManuscript", {id}}, {"ImportManuscript", engine::Json::array()}, {"ExportPDF", {id}}}) {
        SCOPED_TRACE(call);
        const Outcome answer = Settle(Call(call, args));
        EXPECT_EQ(answer.kind, "rejected");
        EXPECT_EQ(answer.data["error"], true);
        // The fallback "" makes a missing message fail this check in the same way as an empty one.
        EXPECT_FALSE(answer.data.value("message", "").empty());
    }
    EXPECT_EQ(manager->GetManuscriptCount(), 1);
}

TEST_F(ControllerWorld, EditsChangeTheOpenManuscript) {
    CreateAndOpen();
    ASSERT_EQ(Names(), (List{"s", "a", "b"}));

    // Index 3 equals the current length, the highest index an insertion accepts, so the entry is
    // appended.
    EXPECT_EQ(Settle(Call("AddInstruction", {Entry("dialogue", "c", 100).dump(), 3})).kind, "resolved");
    EXPECT_EQ(Names(), (List{"s", "a", "b", "c"}));
    // The entry is taken out at 3 and put in at 1, which shifts the two after it: s a b c becomes
    // s c a b.
    EXPECT_EQ(Settle(Call("MoveInstruction", {3, 1})).kind, "resolved");
    EXPECT_EQ(Names(), (List{"s", "c", "a", "b"}));
    EXPECT_EQ(Settle(Call("UpdateCurrentManuscriptSelection", {2})).kind, "resolved");
    EXPECT_EQ(manager->GetSelectedIndex(), 2);
    // Replaces the entry at index 1 in place. The length stays 4 and the neighbours keep their
    // positions.
    EXPECT_EQ(Settle(Call("UpdateInstruction", {Entry("dialogue", "c2", 100).dump(), 1, false})).kind, "resolved");
    EXPECT_EQ(Names(), (List{"s", "c2", "a", "b"}));
    EXPECT_EQ(Settle(Call("RemoveInstruction", {1, ""})).kind, "resolved");
    EXPECT_EQ(Names(), (List{"s", "a", "b"}));
}

// Three entries are open, so 0 to 2 are valid for changing, moving, removing and selecting, while
// insertion also takes 3. The rows probe broken JSON, JSON that is not an object, negative
// indexes, indexes far outside and those just past the end.
TEST_F(ControllerWorld, BadEditsAreRefusedAndChangeNothing) {
    CreateAndOpen();
    const std::string line = Entry("dialogue", "x", 100).dump();
    struct Case {
        const char* call;
        engine::Json args;
    };
    const Case cases[] = {
        {"UpdateInstruction", {"{nope", 1, false}},
        {"UpdateInstruction", {"[1]", 1, false}},
        {"UpdateInstruction", {line, 9, false}},
        {"UpdateInstruction", {line, -1, false}},
        {"AddInstruction", {"{nope", 1}},
        {"AddInstruction", {line, 9}},
        {"AddInstruction", {line, -2}},
        {"UpdateCamera", {"{nope", 1}},
        {"UpdateCamera", {line, 9}},
        {"RemoveInstruction", {9, ""}},
        {"RemoveInstruction", {-1, ""}},
        {"MoveInstruction", {1, 9}},
        {"MoveInstruction", {9, 1}},
        {"MoveInstruction", {-1, 1}},
        {"UpdateCurrentManuscriptSelection", {9}},
        // One past the last entry (there are three).
        {"UpdateInstruction", {line, 3, false}},
        {"UpdateCamera", {line, 3}},
        {"RemoveInstruction", {3, ""}},
        {"MoveInstruction", {1, 3}},
        {"MoveInstruction", {3, 1}},
        {"UpdateCurrentManuscriptSelection", {3}},
        {"UpdateCurrentManuscriptSelection", {-1}},
        {"AddInstruction", {line, 4}},
        {"SaveRecording", {"{nope"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.args.dump());
        const Outcome answer = Settle(Call(c.call, c.args));
        EXPECT_EQ(answer.kind, "rejected") << answer.data.dump();
        // Checked after every row, since a refused edit that still touched the timeline or left
        // EditState would spoil the rows after it.
        EXPECT_EQ(Names(), (List{"s", "a", "b"}));
        EXPECT_EQ(StateName(), "EditState");
    }
}

TEST_F(ControllerWorld, DuringPlaybackTheSixEditsAreRefusedBeforeTheAnswer) {
    CreateAndOpen();
    // Drops earlier events, so the selection event awaited below must come from this playback.
    // Answers to promises arrive as events too: clear only when the earlier ones have been read,
    // or Settle would wait for an answer that is gone.
    page->ClearEvents();
    ASSERT_EQ(Settle(Call("PlayCurrentManuscript")).kind, "resolved");
    ASSERT_TRUE(manager->IsPlaybackRunning());
    int edits = 0;
    // Counts edits announced by the controller. The timeline comparison alone would miss an edit
    // that was announced but changed nothing visible.
    controller->OnManuscriptEdit.Subscribe([&](Manuscript*, const engine::Json&) { ++edits; });
    const std::string line = Entry("dialogue", "x", 100).dump();
    for (const auto& [call, args] : std::vector<std::pair<std::string, engine::Json>>{
             {"UpdateInstruction", {line, 1, false}},
             {"AddInstruction", {line, 1}},
             {"RemoveInstruction", {1, ""}},
             {"MoveInstruction", {1, 2}},
             {"UpdateCurrentManuscriptSelection", {1}},
             {"UpdateCamera", {line, 1}}}) {
        SCOPED_TRACE(call);
        // AtOnce runs no frames of its own, so the playback clock stands still across the six
        // calls and the manuscript cannot reach its end in the middle of the loop.
        const Outcome answer = AtOnce(Call(call, args));
        EXPECT_EQ(answer.kind, "rejected");
        EXPECT_EQ(answer.data, ManuscriptBaseState::DisplayError("Not possible while the manuscript plays: stop it first."));
    }
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(Names(), (List{"s", "a", "b"}));

    // The page hears where playback is, then that it stopped.
    EXPECT_TRUE(Until([&] { return !page->EventsNamed("UpdateManuscriptSelection").empty(); }));
    // Stopping answers plain null instead of a promise. Its completion is seen through the page
    // event and then through the return to EditState.
    EXPECT_EQ(Call("StopCurrentManuscript").value, nullptr);
    EXPECT_TRUE(Until([&] { return !page->EventsNamed("StopManuscriptPlaying").empty(); }));
    EXPECT_TRUE(Until([&] { return StateName() == "EditState" && !manager->IsPlaybackRunning(); }));
}

TEST_F(ControllerWorld, PlayRightAfterASelectionPlaysFromTheSelectedEntry) {
    CreateAndOpen();
    // Not waited for: the selection is still queued when Play arrives.
    const viewkit::FakePage::CallResult selection = Call("UpdateCurrentManuscriptSelection", {2});
    const Outcome played = Settle(Call("PlayCurrentManuscript"));
    ASSERT_EQ(played.kind, "resolved") << played.data.dump();
    // The entries last 200 each, so the one at index 2 starts at 200 + 200 = 400 of a total of
    // 600. A Play that overtook the queued selection would not report 400.
    EXPECT_EQ(played.data, (engine::Json{{"position", 400}, {"length", 600}}));
    // The earlier promise must be settled as well: the selection was carried out, not dropped when
    // Play arrived.
    EXPECT_EQ(Settle(selection).kind, "resolved");
    EXPECT_EQ(Call("StopCurrentManuscript").value, nullptr);
    EXPECT_TRUE(Until([&] { return StateName() == "EditState" && !manager->IsPlaybackRunning(); }));
}

TEST_F(ControllerWorld, PlaybackRunsToItsEndAndTellsThePage) {
    CreateAndOpen();
    page->ClearEvents();
    ASSERT_EQ(Settle(Call("PlayCurrentManuscript")).kind, "resolved");
    // No Stop is called here, so this event can only come from the playback reaching its end by
    // itself.
    EXPECT_TRUE(Until([&] { return !page->EventsNamed("StopManuscriptPlaying").empty(); }, 3000));
    EXPECT_FALSE(page->EventsNamed("UpdateManuscriptSelection").empty());
    EXPECT_TRUE(Until([&] { return StateName() == "EditState"; }));
}

TEST_F(ControllerWorld, ActionsTheStateDoesNotTakeAreRefused) {
    // Nothing open: every action is refused without a state.
    Outcome closed = AtOnce(Call("CloseManuscript"));
    EXPECT_EQ(closed.kind, "rejected");
    // Without an open manuscript the answer has no "state" key. The comparison is exact, so an
    // added key would fail it.
    EXPECT_EQ(closed.data, (engine::Json{{"error", "invalid_transition"}, {"action", "Close"}}));

    CreateAndOpen();
    const Outcome stop = AtOnce(Call("StopRecordingVoice"));
    // The page's call and the action reported are different names: StopRecordingVoice asks the
    // state for "Edit", which EditState does not take from itself.
    EXPECT_EQ(stop.data, (engine::Json{{"error", "invalid_transition"}, {"action", "Edit"}, {"state", "EditState"}}));
    // Stopping when nothing plays is harmless and answers null, unlike the other calls here, so
    // the page may send it at any time while editing.
    EXPECT_EQ(Call("StopCurrentManuscript").value, nullptr);
    EXPECT_EQ(StateName(), "EditState");
    const Outcome cancel = AtOnce(Call("CancelRecording"));
    EXPECT_EQ(cancel.data["state"], "EditState");
    // The film recording states are not installed: the request comes back refused.
    const Outcome gif = Settle(Call("ExportGIF", {0}));
    EXPECT_EQ(gif.kind, "rejected");
    EXPECT_TRUE(Until([&] { return StateName() == "EditState"; }));
}

TEST_F(ControllerWorld, OpeningAnotherClosesTheOpenManuscriptFirst) {
    const std::string first = CreateAndOpen();
    const std::string second = Create("Second", engine::Json::array({Entry("scene", "t", 100)}));
    // The page does not close the open one first: opening the next does.
    EXPECT_EQ(Settle(Call("OpenManuscript", {second})).kind, "resolved");
    // The promise may be answered before the change of state is complete, so the state is waited
    // for separately.
    EXPECT_TRUE(Until([&] { return manager->GetActiveManuscriptID() == second && StateName() == "EditState"; }));
    EXPECT_EQ(Settle(Call("CloseManuscript")).kind, "resolved");
    EXPECT_TRUE(Until([&] { return StateName() == "none"; }));
    // If opening the second manuscript had merely been laid over the first, a session would remain
    // and this second Close would succeed.
    EXPECT_EQ(Settle(Call("CloseManuscript")).kind, "rejected") << "one session was open";
    EXPECT_EQ(manager->GetActiveManuscriptID(), "");
}

TEST_F(ControllerWorld, AManuscriptDeletedWhileItsOpeningWaitsIsRefusedWithoutASession) {
    CreateAndOpen();
    const std::string second = Create("Second", engine::Json::array({Entry("scene", "t", 100)}));
    // Deleted in the frame its opening starts, while the open one is still being closed.
    const viewkit::FakePage::CallResult open = Call("OpenManuscript", {second});
    // Proves that the opening is still waiting. No frame has run since the call, so the removal
    // below falls between the request and the moment the manuscript is looked up.
    ASSERT_EQ(Answer(PromiseId(open)).kind, "pending");
    EXPECT_EQ(Call("RemoveManuscript", {second}).value, "{}");
    EXPECT_EQ(manager->GetManuscript(second), nullptr) << "not in a session: deleted at once";

    const Outcome opened = Settle(open);
    EXPECT_EQ(opened.kind, "rejected");
    EXPECT_EQ(opened.data, (engine::Json{{"error", true}, {"message", "The manuscript was deleted before it could be opened."}}));

    // No session was made for the missing one, and the next opening goes ahead.
    EXPECT_TRUE(Until([&] { return StateName() == "none"; }));
    const std::string third = Create("Third", engine::Json::array({Entry("scene", "u", 100)}));
    EXPECT_EQ(Settle(Call("OpenManuscript", {third})).kind, "resolved");
    EXPECT_TRUE(Until([&] { return manager->GetActiveManuscriptID() == third && StateName() == "EditState"; }));
}

TEST_F(ControllerWorld, OpeningAnUnknownManuscriptIsRefusedAndTheSessionCloses) {
    const Outcome opened = Settle(Call("OpenManuscript", {"no-such-id"}));
    EXPECT_EQ(opened.kind, "rejected");
    // An id that never existed is answered with this status, while a manuscript deleted during the
    // wait is answered with a message.
    EXPECT_EQ(opened.data, (engine::Json{{"status", "invalid"}}));
    // The failed session ends by itself, so the next open does not wait for a Close.
    EXPECT_TRUE(Until([&] { return StateName() == "none"; }));
    EXPECT_EQ(manager->GetActiveManuscript(), nullptr);
    const std::string next = Create("Next", engine::Json::array({Entry("scene", "n", 100)}));
    EXPECT_EQ(Settle(Call("OpenManuscript", {next})).kind, "resolved");
    EXPECT_TRUE(Until([&] { return StateName() == "EditState"; }));
}

TEST_F(ControllerWorld, ARestartedPageClosesTheManuscript) {
    CreateAndOpen();
    // Nobody calls CloseManuscript here: the restart event from the hub alone must end the
    // session, because the restarted page no longer knows that something is open.
    hub.UIRestarted();
    EXPECT_TRUE(Until([&] { return StateName() == "none" && !manager->GetActiveManuscript(); }));
}

TEST_F(ControllerWorld, MicrophonePermissionAnswersWithinItsBound) {
    struct Case {
        const char* name;
        std::optional<bool> answer; // none: the platform never answers
        const char* outcome;
        bool granted;
    };
    const Case cases[] = {
        {"granted", true, "resolved", true},
        {"refused", false, "rejected", false},
        {"no answer", std::nullopt, "rejected", false},
    };
    // The bound is static and applies to the whole process. At 5 seconds the unanswered row ends
    // well before Settle gives up, which takes at least 30 seconds; at the usual 30 the two limits
    // would run into each other.
    ManuscriptController::MicPermissionTimeoutSeconds = 5.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread platform;
        ManuscriptController::SetMicPermissionRequest([&](std::function<void(bool)> done) {
            // The answer comes from a thread of its own, so the controller has to carry it over to
            // the frame loop. Without an answer no thread is started and the callback is simply
            // dropped.
            if (c.answer) platform = std::thread([done, granted = *c.answer] { done(granted); });
        });
        const Outcome answer = Settle(Call("PermissionToUseMic"));
        // Destroying a std::thread that is still joinable ends the process, so it is joined before
        // the loop body ends.
        if (platform.joinable()) platform.join();
        EXPECT_EQ(answer.kind, c.outcome);
        if (!c.granted) {
            // A refusal and a timeout give the page the same answer. It cannot tell which of them
            // happened.
            EXPECT_EQ(answer.data, (engine::Json{{"error", true}, {"displayError", false}, {"message", "No microphone found!"}}));
        } else {
            EXPECT_EQ(answer.data, engine::Json::object());
        }
        if (c.answer) {
            EXPECT_EQ(controller->MicAccessGranted(), c.granted);
        }
    }
    // Put back for the tests that follow in the same process. The permission callback, which
    // refers to locals of the loop, is cleared in TearDown.
    ManuscriptController::MicPermissionTimeoutSeconds = 30.0;
}

// Records what the library asks of the voice service; a recording stays open until answered.
class RecordingMedia : public IManuscriptMedia {
public:
    // One line of text per request, in order of arrival, so a test can compare the whole sequence
    // at once.
    std::vector<std::string> calls;
    // Holds the answer to the latest recording. The test calls it when it wants the recording to
    // finish; a second start replaces it.
    StatusCallback pendingRecording;

    void StartRecodingVoice(Manuscript&, std::int32_t index, bool useTextLength, bool calibrating, ISubtitleDrawer*,
                            StatusCallback done) override {
        calls.push_back("record " + std::to_string(index) + (useTextLength ? " text" : "") + (calibrating ? " calibrating" : ""));
        pendingRecording = std::move(done);
    }
    // Notes the request but leaves pendingRecording unanswered, so stopping and finishing can be
    // tested as two separate steps.
    void StopRecordingVoice(Manuscript&, std::int32_t index) override { calls.push_back("stop " + std::to_string(index)); }
    void SetUserTexture(Manuscript&, std::int32_t, const std::string&, const std::string&, StatusCallback done) override {
        done({{"error", true}, {"message", "none"}});
    }
    void ImportAudioFile(Manuscript&, std::int32_t, const std::string&, ImportCallback done) override { done(false, ""); }
    void PreviewSound(Manuscript&, const std::string& type, const std::string& id, DoneCallback done) override {
        calls.push_back("sound " + type + " " + id);
        done(true);
    }
    engine::Routine PreviewTTSVoice(Manuscript&, std::string id, std::string, std::string effect, float volume,
                                    DoneCallback done) override {
        calls.push_back("voice " + id + " " + effect + " " + std::to_string(volume));
        done(true);
        // This makes the body a coroutine, which is what yields the Routine the signature asks
        // for. The strings are taken by value and so live on in its frame after the caller's
        // arguments are gone.
        co_return;
    }
    void StopPreviewSound(Manuscript&) override { calls.push_back("stop preview"); }
};

TEST_F(ControllerWorld, RecordingAVoiceNeedsTheMicrophoneAnswer) {
    RecordingMedia media;
    // The manager gets a pointer to a local object, so it must be reset before the test ends:
    // TearDown runs after the local is destroyed.
    manager->SetMediaService(&media);
    CreateAndOpen();

    const Outcome refused = Settle(Call("RecordVoice", {1}));
    EXPECT_EQ(refused.kind, "rejected");
    EXPECT_EQ(refused.data, ManuscriptBaseState::DisplayError("No microphone access"));
    EXPECT_TRUE(Until([&] { return StateName() == "EditState"; }));
    // Leaving the recording state stops whatever may record; nothing was started.
    EXPECT_EQ(media.calls, (List{"stop 1"}));
    media.calls.clear();

    // Answers inside the request itself, with no thread and no delay, the other way a platform may
    // behave.
    ManuscriptController::SetMicPermissionRequest([](std::function<void(bool)> done) { done(true); });
    ASSERT_EQ(Settle(Call("PermissionToUseMic")).kind, "resolved");
    const viewkit::FakePage::CallResult recording = Call("RecordVoice", {1});
    // Checked before any frame has been asked for, so the recording must start inside the call.
    // The log line shows that the text length is used and that calibrating is off.
    EXPECT_EQ(media.calls, (List{"record 1 text"}));
    EXPECT_EQ(StateName(), "VoiceRecordState");
    EXPECT_NE(Settle(Call("StopRecordingVoice")).kind, "pending");
    EXPECT_EQ(media.calls, (List{"record 1 text", "stop 1"}));
    // The editor is back although the service has not yet delivered the recording.
    EXPECT_EQ(StateName(), "EditState");
    ASSERT_TRUE(media.pendingRecording);
    // The late answer arrives after the recording state was left, and must still reach the promise
    // of the original RecordVoice call.
    media.pendingRecording({{"error", false}});
    EXPECT_EQ(Settle(recording).kind, "resolved");
    manager->SetMediaService(nullptr);
}

TEST_F(ControllerWorld, PreviewsReachTheVoiceService) {
    RecordingMedia media;
    manager->SetMediaService(&media);
    CreateAndOpen();
    EXPECT_EQ(Settle(Call("PreviewSound", {"sound", "sound.bell"})).kind, "resolved");
    // Only pitch, bass and treble are taken; a negative volume is full volume.
    const std::string effects = R"([{"id": "pitch", "value": 2}, {"id": "echo", "value": 1}, {"value": 5}, {"id": "bass"}])";
    EXPECT_EQ(Settle(Call("PreviewTTSVoice", {"voice.a", "Hello", effects, -1.0f})).kind, "resolved");
    EXPECT_EQ(AtOnce(Call("StopPreview")).kind, "resolved");
    ASSERT_EQ(media.calls.size(), 3u);
    EXPECT_EQ(media.calls[0], "sound sound sound.bell");
    const std::string voice = media.calls[1];
    EXPECT_EQ(voice.rfind("voice voice.a ", 0), 0u) << voice;
    // The log line reads "voice voice.a {effects} 1.000000". The first 14 characters are "voice "
    // (6), "voice.a" (7) and a space (1), and the last space stands before the volume, so spaces
    // inside the JSON do no harm.
    const engine::Json effect = engine::Json::parse(voice.substr(14, voice.rfind(' ') - 14));
    EXPECT_EQ(effect, (engine::Json{{"pitch", 2.0f}, {"bass", 0.0f}, {"treble", 0.0f}, {"overdrive", 0.0f}, {"gain", 0.0f}, {"echo", nullptr}}));
    EXPECT_EQ(voice.substr(voice.rfind(' ') + 1), std::to_string(1.0f));
    EXPECT_EQ(media.calls[2], "stop preview");
    manager->SetMediaService(nullptr);
}

TEST_F(ControllerWorld, SubtitleSettings) {
    CreateAndOpen();
    struct Case {
        const char* call;
        engine::Json args;
        ISubtitleDrawer* drawer;
        bool shown;
    };
    // A typed null, so that the table and the comparison below work on drawer pointers and not on
    // a bare nullptr.
    ISubtitleDrawer* none = nullptr;
    // The drawer in use is turned on; an unknown mode turns the display off and changes nothing else.
    const Case cases[] = {
        {"EnableSubtitles", {0}, overlay, true},
        {"DisableSubtitles", engine::Json::array(), none, false},
        {"EnableSubtitles", {2}, overlay, true},
        {"EnableSubtitles", {3}, overlay, false},
        {"DisableSubtitles", engine::Json::array(), none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.args.dump());
        const Outcome answer = AtOnce(Call(c.call, c.args));
        EXPECT_EQ(answer.kind, "resolved");
        EXPECT_EQ(answer.data, engine::Json::object());
        EXPECT_EQ(manager->GetActiveSubtitleDrawer(), c.drawer);
        EXPECT_EQ(overlay->DisplayEnabled(), c.shown);
    }
}

TEST_F(ControllerWorld, EditorSettingsAndPreviews) {
    // Without an open manuscript the length is a plain -1, not a rejected promise, so the page
    // must check for it before using the number.
    EXPECT_EQ(Call("GetManuscriptLength").value, -1);
    EXPECT_EQ(AtOnce(Call("UpdateFeatureConfig", {"speed", 2})).kind, "rejected");
    EXPECT_EQ(Settle(Call("PreviewSound", {"sound", "sound.bell"})).kind, "rejected");
    EXPECT_EQ(Settle(Call("PreviewTTSVoice", {"voice", "Hello", "", -1.0f})).kind, "rejected");
    EXPECT_EQ(AtOnce(Call("StopPreview")).kind, "resolved");

    CreateAndOpen();
    EXPECT_GE(Call("GetManuscriptLength").value.get<int>(), 0);
    const Outcome config = AtOnce(Call("UpdateFeatureConfig", {"speed", 2}));
    EXPECT_EQ(config.kind, "resolved");
    // The answer is the whole configuration after the change, equal to what the manuscript now
    // holds.
    EXPECT_EQ(config.data, (engine::Json{{"speed", 2}}));
    EXPECT_EQ(manager->GetActiveManuscript()->GetFeatureConfig(), (engine::Json{{"speed", 2}}));

    EXPECT_EQ(Settle(Call("SetAspectRatio", {9})).kind, "rejected");
    // The refused value 9 must leave the ratio the manuscript was created with, 16:9. The valid 2
    // then turns it into 9:16.
    EXPECT_EQ(manager->GetActiveManuscript()->AspectRatio, AspectRatio::w16h9);
    EXPECT_EQ(Settle(Call("SetAspectRatio", {2})).kind, "resolved");
    EXPECT_EQ(manager->GetActiveManuscript()->AspectRatio, AspectRatio::w9h16);

    // Without a voice service the preview is refused; bad effects are refused as well.
    EXPECT_EQ(Settle(Call("PreviewTTSVoice", {"voice", "Hello", "[{\"id\":\"pitch\",\"value\":2}]", 1.0f})).kind, "rejected");
    EXPECT_EQ(Settle(Call("PreviewTTSVoice", {"voice", "Hello", "{nope", 1.0f})).kind, "rejected");
}

TEST_F(ControllerWorld, WatermarkSettings) {
    ASSERT_EQ(controller->GetWatermark(), watermark);
    ASSERT_FALSE(watermark->GetTransform().Children().empty());
    // The watermark component sits on the parent and its visible part is the first child. Showing
    // and hiding works on that child, so the component itself stays active.
    engine::Object* mark = &watermark->GetTransform().Children().front()->GetObject();
    ASSERT_NE(mark, nullptr);

    // Keys left out of the settings are read as 0 and do not keep an earlier value: with x alone
    // given, y and size become 0.
    EXPECT_EQ(Call("SetWaterMark", {"{\"x\": 0.5}"}).value, nullptr);
    EXPECT_TRUE(mark->ActiveSelf());
    EXPECT_FLOAT_EQ(watermark->X(), 0.5f);
    EXPECT_FLOAT_EQ(watermark->Y(), 0.0f);
    EXPECT_FLOAT_EQ(watermark->Size(), 0.0f);

    // Broken JSON ends the call with an error, not with a rejected promise, and it must fail
    // before anything is applied: position and visibility stay as they were.
    EXPECT_FALSE(Call("SetWaterMark", {"{nope"}).error.empty());
    EXPECT_FLOAT_EQ(watermark->X(), 0.5f);
    EXPECT_TRUE(mark->ActiveSelf());

    // An empty text is a valid request that hides the mark, so it must not be treated as bad JSON.
    EXPECT_EQ(Call("SetWaterMark", {""}).value, nullptr);
    EXPECT_FALSE(mark->ActiveSelf());
}

} // namespace
} // namespace qv::test
