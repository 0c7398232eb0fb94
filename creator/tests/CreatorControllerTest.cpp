// The creator controller through a page: its 22 calls, the open and exit flags, the stage while
// the creator shows and after it is left, and the answers of the mended calls.
#include "FakeLibraryService.h"

#include "creator/CharacterCreatorController.h"
#include "content/ContentManager.h"

#include "characters/library/CharacterObjectManager.h"
#include "manuscript/controller/PreviewController.h"
#include "render/CaptureRenderer.h"
#include "render/PreviewRenderer.h"

#include "host/files/FilePaths.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/MainView.h"

#include "avatarclient/web/DovinaService.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>

namespace qv {
namespace {

using creatortest::FakeLibraryService;

// The fixture drives the kit itself, one Update per engine frame, with serving switched off.
viewkit::ViewKit::Options NoServer() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

// What became of a call: kind is "resolved", "rejected", "pending", or a text beginning "no
// promise" that carries the call's value and error. The data is the promise's payload, and null
// for the last two.
struct Outcome {
    std::string kind;
    engine::Json data;
};

// Runs a whole small program around the controller: scene, view, page and library. The loop is
// built on the scene and the stepper on the loop, so the fields must stay declared in that order.
class CreatorControllerTest : public ::testing::Test {
protected:
    CreatorControllerTest() : kit(NoServer()), loop(scene), stepper(loop) {}

    void SetUp() override { Build(true); }

    // Sets the program up in dependency order: paths, kit, the two renderers, the library service,
    // the view, then the controller and the page. Its flag decides whether the fake library is
    // provided or the controller has to find the service unset.
    void Build(bool withFakeLibrary) {
        // A fresh identifier in the name gives each test its own directory, so saved characters
        // cannot leak from one test into another.
        root = std::filesystem::temp_directory_path() / ("creator-" + engine::Guid::NewGuid().ToString('N'));
        std::filesystem::create_directories(root);
        FilePaths::SetPersistentDataPath(root.string());
        FilePaths::SetApplicationSavePath(root.string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
        kit.Start();
        engine::Object* stage = scene.CreateObject("PreviewCamera");
        stage->AddComponent<engine::Camera>();
        stage->AddComponent<PreviewRenderer>();
        engine::Object* film = scene.CreateObject("CaptureCamera");
        film->AddComponent<engine::Camera>();
        film->AddComponent<CaptureRenderer>();
        if (withFakeLibrary) {
            library = scene.CreateObject("CharacterLibrary")->AddComponent<FakeLibraryService>();
            CharacterCreatorService::ProvideCreatorObjectService(library);
        } else {
            // Clears the service explicitly, since it is held statically and could still carry
            // what an earlier test provided.
            CharacterCreatorService::ProvideCreatorObjectService(nullptr);
        }
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        // The view may need some frames to come up. The wait is capped at ten, and the assertion
        // below reports a view that never came.
        for (int i = 0; i < 10 && !view->viewCreated; ++i) Frames(1);
        ASSERT_NE(view->GetView(), nullptr);
        engine::Object* host = scene.CreateObject("UICamera");
        preview = host->AddComponent<PreviewController>();
        controller = host->AddComponent<CharacterCreatorController>();
        controller->previewController = preview;
        // Gives the new components one frame before the controller is wired to the view.
        Frames(1);
        controller->SetupViews(view, nullptr);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
        Frames(1);
        // The stage is built at its first use, not while the program starts.
        ASSERT_EQ(controller->Stage(), nullptr);
    }

    // Takes things down from the outside in. The page goes before the view and kit it talks to,
    // and the controller is destroyed with one more frame run while the loop still works.
    void TearDown() override {
        page.reset();
        scene.Destroy(&controller->GetObject());
        Frames(1);
        // The service pointer outlives the fixture, so it must not be left pointing at this
        // scene's library.
        CharacterCreatorService::ProvideCreatorObjectService(nullptr);
        loop.Quit();
        kit.Shutdown();
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetApplicationSavePath("");
        FilePaths::SetTemporaryCachePath("");
        // With an error code, remove_all does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Alternates one engine frame with one kit update, so that the program and the page's side
    // advance together.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            stepper.Step(1);
            kit.Update();
        }
    }
    viewkit::FakePage::CallResult Call(const std::string& name, engine::Json args = engine::Json::array()) {
        return page->Call(name, std::move(args));
    }
    // A call that answers later returns a JSON text such as {"jsPromiseId": 7}, which gives 7
    // here. Anything else gives -1. The parse is told not to throw, so broken text ends up as a
    // non-object and takes the same way out.
    static std::int64_t PromiseId(const viewkit::FakePage::CallResult& result) {
        if (!result.value.is_string()) return -1;
        const engine::Json answer = engine::Json::parse(result.value.get<std::string>(), nullptr, false);
        return answer.is_object() && answer.contains("jsPromiseId") ? answer["jsPromiseId"].get<std::int64_t>() : -1;
    }
    // Looks through the events the page has received for the one whose payload carries this id. It
    // runs no frames, so it reports only what has already arrived.
    Outcome Answer(std::int64_t id) const {
        for (const char* kind : {"_promiseResolved", "_promiseRejected"}) {
            for (const auto& e : page->EventsNamed(kind)) {
                const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
                // The kind is compared as a std::string, because comparing two character pointers
                // would compare addresses.
                if (payload["id"] == id) return {kind == std::string("_promiseResolved") ? "resolved" : "rejected", payload["data"]};
            }
        }
        return {"pending", nullptr};
    }
    // Runs frames until the promise is answered or the limit is reached, then reports the state. A
    // limit of 1 serves to show that a call is still pending after one more frame.
    Outcome Settle(const viewkit::FakePage::CallResult& result, int frames = 2000) {
        const std::int64_t id = PromiseId(result);
        if (id < 0) return {"no promise: " + result.value.dump() + " " + result.error, nullptr};
        // The listing runs on a worker in real time.
        for (int i = 0; i < frames && Answer(id).kind == "pending"; ++i) {
            Frames(1);
            // The first 21 rounds do not sleep, so quick answers cost no waiting. After that each
            // round gives worker threads 2 ms, which makes the default limit about 4 seconds or
            // more.
            if (i > 20) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Answer(id);
    }
    // Counts from the moment the page opened, so counts within one test add up and do not start
    // again after a check.
    std::size_t EventCount(const std::string& name) const { return page->EventsNamed(name).size(); }

    std::filesystem::path root;
    viewkit::ViewKit kit;
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
    FakeLibraryService* library = nullptr;
    MainView* view = nullptr;
    PreviewController* preview = nullptr;
    CharacterCreatorController* controller = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

// The character most tests send or save. Its colour components are exact in binary, so they can be
// compared for equality after the conversion to float. They use lower-case keys, unlike the
// upper-case ones that RGBAColor reads from JSON.
const engine::Json kTemplate = {
    {"id", "c1"},
    {"name", "Ada"},
    {"gender", "female"},
    {"icon", "/characterThumb/Ada_c1.png?3"},
    {"backgroundColor", {{"r", 0.25}, {"g", 0.5}, {"b", 0.75}, {"a", 1.0}}},
    {"definition", {{"head", {{"id", "model.female.head.oval"}}}, {"voice", {{"id", "voice.calyra.en-us"}}}}},
};

// Checks by name that each call is bound. The list is written by hand, so a call added to the
// controller needs its name added here as well.
TEST_F(CreatorControllerTest, BindsTheTwentyTwoCalls) {
    const char* names[] = {"GetCharacterCreatorData", "ContentReady", "ValidateCharacter", "ValidateCharacterTemplate",
                           "LoadCharacter", "CreateNewCharacter", "DeleteCharacter", "RenameCharacter",
                           "UpdateActiveCharacter", "CopyCharacter", "ChangeCharacterCreatorView",
                           "ChangeCharacterCreatorCameraPosition", "GetCharacterCreatorViewData", "GetCharacters",
                           "ShowCharacterCreatorWindow", "HideCharacterCreatorWindow", "PrepareCustomCharacter",
                           "SetCharacterAnimation", "SetBackgroundColor", "ImportDovinaCharacter",
                           "CheckDovinaTemplateForUpdates", "GetDovinaCharacter"};
    for (const char* name : names) EXPECT_TRUE(view->GetView()->HasCall(name)) << name;
    // Wrong arguments are refused by the bridge, before the controller.
    EXPECT_FALSE(Call("DeleteCharacter", {1}).error.empty());
    // The three refused calls pass a number for an id, leave out the second argument, and pass a
    // number as the platform's answer.
    EXPECT_FALSE(Call("RenameCharacter", {"c1"}).error.empty());
    EXPECT_FALSE(Call("CheckDovinaTemplateForUpdates", {"c1", 3}).error.empty());
    EXPECT_EQ(Settle(Call("PrepareCustomCharacter")).data, engine::Json::object());
}

// Follows one visit from opening to leaving, including a second open and a second leave, with no
// character ever loaded. The order matters, since each step checks flags and counters left by the
// one before.
TEST_F(CreatorControllerTest, ShowingTwiceAndHidingWithNothingToSave) {
    // Left unsettled on purpose: the second call has to arrive while the creator is already open,
    // and the first must still resolve afterwards.
    const auto first = Call("ShowCharacterCreatorWindow");
    Frames(1);
    EXPECT_TRUE(controller->characterOpen);
    const Outcome second = Settle(Call("ShowCharacterCreatorWindow"), 1);
    EXPECT_EQ(second.kind, "rejected");
    EXPECT_TRUE(second.data.contains("message"));
    const Outcome shown = Settle(first);
    EXPECT_EQ(shown.kind, "resolved");
    EXPECT_EQ(shown.data, engine::Json::object());
    EXPECT_TRUE(controller->Stage()->IsShown());
    EXPECT_TRUE(preview->IsPreviewActive());
    // Still one load, so the refused second call did not load the animators again.
    EXPECT_EQ(library->animatorLoads, 1);

    const Outcome hidden = Settle(Call("HideCharacterCreatorWindow"));
    EXPECT_EQ(hidden.kind, "rejected");
    // The status lets the page tell that there was nothing to save from a leave that failed.
    EXPECT_EQ(hidden.data.value("status", ""), "nobake");
    // Taken down all the same.
    EXPECT_FALSE(controller->Stage()->IsShown());
    EXPECT_FALSE(preview->IsPreviewActive());
    EXPECT_FALSE(preview->DisplaysFreezeFrame());
    EXPECT_EQ(library->animatorUnloads, 1);
    // Asserted non-null first, because the comparison below would also hold for two null pointers.
    ASSERT_NE(library->closedWith, nullptr);
    EXPECT_EQ(library->closedWith, controller->StageForLibrary());
    EXPECT_TRUE(controller->isExiting);
    EXPECT_FALSE(controller->characterOpen);
    EXPECT_EQ(Settle(Call("HideCharacterCreatorWindow")).kind, "rejected");
    // Still one close: the second leave is rejected without closing the library again.
    EXPECT_EQ(library->closes, 1);
    // Opening a character after leaving is refused.
    EXPECT_EQ(Settle(Call("LoadCharacter", {kTemplate.dump()})).kind, "rejected");
    // A new visit clears the exit flag.
    EXPECT_EQ(Settle(Call("ShowCharacterCreatorWindow")).kind, "resolved");
    EXPECT_FALSE(controller->isExiting);
}

// Opening is held back, not refused, while the library bakes. Twenty frames pass with the flag
// still down, and the same promise resolves once the baking ends.
TEST_F(CreatorControllerTest, ShowWaitsWhileTheLibraryIsBusy) {
    library->baking = true;
    const auto shown = Call("ShowCharacterCreatorWindow");
    Frames(20);
    EXPECT_FALSE(controller->characterOpen);
    EXPECT_EQ(Settle(shown, 1).kind, "pending");
    library->baking = false;
    EXPECT_EQ(Settle(shown).kind, "resolved");
}

// Goes from input that is no character, through a build that fails, to two loads that succeed, and
// watches the stage's colour and the turning component on the way.
TEST_F(CreatorControllerTest, LoadingACharacter) {
    ASSERT_EQ(Settle(Call("ShowCharacterCreatorWindow")).kind, "resolved");
    // The first two are not JSON at all; the last two are valid JSON but not an object. All four
    // must be rejected with a message.
    for (const char* bad : {"", "not json", "[1, 2]", "\"text\""}) {
        SCOPED_TRACE(bad);
        const Outcome refused = Settle(Call("LoadCharacter", {bad}));
        EXPECT_EQ(refused.kind, "rejected");
        EXPECT_TRUE(refused.data.contains("message"));
    }
    // None of the bad inputs got as far as a build.
    EXPECT_EQ(library->built, nullptr);

    // A build that fails is refused; the stage took the template's colour first.
    library->buildSucceeds = false;
    const Outcome failed = Settle(Call("LoadCharacter", {kTemplate.dump()}));
    EXPECT_EQ(failed.kind, "rejected");
    EXPECT_EQ(failed.data.value("message", ""), "The character could not be built");
    EXPECT_EQ(controller->Stage()->GetBackgroundColor(), RGBAColor(0.25f, 0.5f, 0.75f, 1.0f));

    library->buildSucceeds = true;
    engine::Json plain = kTemplate;
    plain.erase("backgroundColor");
    // Differs from the template's colour, so a load that wrongly applied that colour or a default
    // would show.
    controller->Stage()->SetBackgroundColor(RGBAColor(0.1f, 0.2f, 0.3f, 1.0f));
    const Outcome loaded = Settle(Call("LoadCharacter", {plain.dump()}));
    EXPECT_EQ(loaded.kind, "resolved");
    EXPECT_EQ(loaded.data, plain);
    // Without "backgroundColor" the stage keeps its colour.
    EXPECT_EQ(controller->Stage()->GetBackgroundColor(), RGBAColor(0.1f, 0.2f, 0.3f, 1.0f));
    ASSERT_NE(controller->InputHandler(), nullptr);
    EXPECT_TRUE(controller->InputHandler()->HasCharacter());
    // A second load replaces the turning component.
    RotateCharacter* firstHandler = controller->InputHandler();
    EXPECT_EQ(Settle(Call("LoadCharacter", {kTemplate.dump()})).kind, "resolved");
    Frames(1);
    EXPECT_NE(controller->InputHandler(), firstHandler);
    // Counts over the whole scene, since a leftover component would go on turning the character
    // beside the new one.
    EXPECT_EQ(scene.FindObjectsOfType<RotateCharacter>().size(), 1u);
}

// The same template is first refused with no character loaded and later accepted, so the refusal
// comes from the missing character and not from the data. Loading works here without opening the
// window first.
TEST_F(CreatorControllerTest, EditsWaitForTheCharacterAndNeedOne) {
    EXPECT_EQ(Settle(Call("UpdateActiveCharacter", {kTemplate.dump()})).kind, "rejected");
    EXPECT_EQ(Settle(Call("UpdateActiveCharacter", {"{"})).kind, "rejected");
    ASSERT_EQ(Settle(Call("LoadCharacter", {kTemplate.dump()})).kind, "resolved");
    // While the library reports an update in progress, the edit waits instead of failing, and it
    // is applied once the flag drops.
    library->updating = true;
    const auto edit = Call("UpdateActiveCharacter", {kTemplate.dump()});
    Frames(10);
    EXPECT_EQ(Settle(edit, 1).kind, "pending");
    library->updating = false;
    const Outcome applied = Settle(edit);
    EXPECT_EQ(applied.kind, "resolved");
    EXPECT_EQ(applied.data, kTemplate);
    EXPECT_EQ(Settle(Call("SetCharacterAnimation", {"wave"})).data, (engine::Json{{"status", "success"}}));
}

TEST_F(CreatorControllerTest, LeavingWithASavedCharacter) {
    ASSERT_EQ(Settle(Call("ShowCharacterCreatorWindow")).kind, "resolved");
    ASSERT_EQ(Settle(Call("LoadCharacter", {kTemplate.dump()})).kind, "resolved");
    // Makes the library's close hand back a saved character, which turns the "nobake" rejection of
    // an empty visit into a success.
    library->closeResult = FakeLibraryService::Record(kTemplate);
    const Outcome left = Settle(Call("HideCharacterCreatorWindow"));
    EXPECT_EQ(left.kind, "resolved");
    EXPECT_EQ(left.data, (engine::Json{{"status", "success"}}));
    ASSERT_EQ(EventCount("SetCharacterThumbnail"), 1u);
    const auto thumbnail = page->EventsNamed("SetCharacterThumbnail").front();
    // The page gets the character's id and its icon address exactly as the template holds it,
    // query part included.
    EXPECT_EQ(thumbnail.args, (engine::Json{"c1", "/characterThumb/Ada_c1.png?3"}));
    // At least one, because the test does not fix how many announcements a leave makes.
    EXPECT_GE(EventCount("availableContentChanged"), 1u);
    EXPECT_EQ(controller->InputHandler(), nullptr);
    EXPECT_FALSE(controller->Stage()->IsShown());
}

// These two calls answer directly with true or false, so the value is read from the call itself
// and no promise is settled. Announcements are counted along the way and must follow only real
// changes.
TEST_F(CreatorControllerTest, DeletingAndRenamingAnswerWhatHappened) {
    library->Save(kTemplate);
    // Unknown ids: false, and nothing is announced.
    EXPECT_EQ(Call("DeleteCharacter", {"nobody"}).value, false);
    EXPECT_EQ(Call("DeleteCharacter", {""}).value, false);
    EXPECT_EQ(Call("RenameCharacter", {"nobody", "Bea"}).value, false);
    // Runs a frame before counting, so that an announcement made by mistake would have had time to
    // arrive.
    Frames(1);
    EXPECT_EQ(EventCount("availableContentChanged"), 0u);
    // The same name in another case renames nothing.
    EXPECT_EQ(Call("RenameCharacter", {"c1", "ADA"}).value, false);
    EXPECT_EQ(library->saved["c1"]->JSONTemplate->Text("name"), "Ada");
    EXPECT_EQ(Call("RenameCharacter", {"c1", "Bea"}).value, true);
    EXPECT_EQ(library->saved["c1"]->JSONTemplate->Text("name"), "Bea");
    Frames(1);
    EXPECT_EQ(EventCount("availableContentChanged"), 1u);

    // A failing store: false, and the character stays.
    library->throwOnDelete = true;
    EXPECT_EQ(Call("DeleteCharacter", {"c1"}).value, false);
    EXPECT_EQ(library->saved.count("c1"), 1u);
    library->throwOnDelete = false;
    EXPECT_EQ(Call("DeleteCharacter", {"c1"}).value, true);
    EXPECT_EQ(library->saved.count("c1"), 0u);
    Frames(1);
    // One for the rename and one for the delete that worked; the failed delete in between added
    // none.
    EXPECT_EQ(EventCount("availableContentChanged"), 2u);
}

TEST_F(CreatorControllerTest, DeletingACharacterTakesItsActorOutOfTheContentCatalogue) {
    auto* catalogue = scene.CreateObject("Catalogue")->AddComponent<ContentManager>();
    // Makes sure that the shared instance is this catalogue, as the lookups below would otherwise
    // say nothing about what the controller changed.
    ASSERT_EQ(ContentManager::Instance(), catalogue);
    library->Save(kTemplate);
    // Registered directly, so the test needs no visit to the creator to get the actor into the
    // catalogue.
    CharacterCreatorController::RegisterSavedCharacter(library->saved["c1"]);
    ASSERT_NE(catalogue->GetContentData("c1"), nullptr) << "the saved character is an actor";
    EXPECT_EQ(Call("DeleteCharacter", {"c1"}).value, true);
    EXPECT_EQ(catalogue->GetContentData("c1"), nullptr) << "and is no more once deleted";
    scene.Destroy(catalogue);
}

// An unknown source is rejected. A real one gives a character with its own id and the requested
// name. The single announcement at the end shows that the refused copy made none.
TEST_F(CreatorControllerTest, Copying) {
    library->Save(kTemplate);
    EXPECT_EQ(Settle(Call("CopyCharacter", {"nobody", "X"})).kind, "rejected");
    const Outcome copied = Settle(Call("CopyCharacter", {"c1", "Ada 2"}));
    EXPECT_EQ(copied.kind, "resolved");
    EXPECT_EQ(copied.data.value("id", ""), "c1-copy");
    EXPECT_EQ(copied.data.value("name", ""), "Ada 2");
    EXPECT_EQ(EventCount("availableContentChanged"), 1u);
}

// The colour goes to two places, the stage and the character. With no character the promise is
// rejected, but the stage, built by this very call, keeps the new colour.
TEST_F(CreatorControllerTest, BackdropColourWithoutACharacter) {
    const Outcome refused = Settle(Call("SetBackgroundColor", {0.5, 0.25, 1.0, 1.0}));
    EXPECT_EQ(refused.kind, "rejected");
    // The backdrop took the colour all the same.
    EXPECT_EQ(controller->Stage()->GetBackgroundColor(), RGBAColor(0.5f, 0.25f, 1.0f, 1.0f));
}

// A complete character still gets a missingItems list, an empty one, so the page can read it
// without checking. An incomplete one is a rejection whose data names what is missing.
TEST_F(CreatorControllerTest, ValidationAnswers) {
    EXPECT_EQ(Settle(Call("ValidateCharacter", {"c1"})).data, (engine::Json{{"status", "success"}, {"missingItems", engine::Json::array()}}));
    const Outcome missing = Settle(Call("ValidateCharacter", {"incomplete"}));
    EXPECT_EQ(missing.kind, "rejected");
    EXPECT_EQ(missing.data, (engine::Json{{"status", "failure"}, {"missingItems", {"model.male.top.gone"}}}));
    EXPECT_EQ(Settle(Call("ValidateCharacterTemplate", {"nope"})).kind, "rejected");
}

// Compares the stored modification number with the one in the platform's answer, and checks what
// the page gets back in each case.
TEST_F(CreatorControllerTest, PlatformAvatarUpdateCheck) {
    engine::Json stored = {{"id", "av1"}, {"type", "Dovina"}, {"username", "sam"}, {"definition", {{"modified", 100}}}};
    library->Save(stored);
    // This one has no stored number, and any dated answer then counts as a change: the case with 1
    // expects true.
    library->Save(engine::Json{{"id", "av2"}, {"type", "Dovina"}, {"definition", engine::Json::object()}});
    struct Case {
        const char* id;
        engine::Json answer;
        const char* kind;
        engine::Json hasChanged;
        engine::Json username;
    };
    // Each row gives the id, the platform's answer, and the expected kind, hasChanged and
    // username. Against the stored 100, an answer of 100 is unchanged, 101 is changed, and one
    // without a number is unchanged. A null answer, an unknown id and an answer without a
    // character are rejected.
    const Case cases[] = {
        {"av1", nullptr, "rejected", false, nullptr},
        {"nobody", engine::Json{{"character", {{"modified", 5}}}}, "rejected", false, nullptr},
        {"av1", engine::Json{{"character", {{"modified", 100}}}, {"thumbnail", "t.png"}}, "resolved", false, "sam"},
        {"av1", engine::Json{{"character", {{"modified", 101}}}, {"thumbnail", "t.png"}}, "resolved", true, "sam"},
        {"av1", engine::Json{{"character", engine::Json::object()}}, "resolved", false, "sam"},
        {"av2", engine::Json{{"character", {{"modified", 1}}}}, "resolved", true, nullptr},
        {"av1", engine::Json{{"thumbnail", "t.png"}}, "rejected", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.answer.dump());
        // A null answer is passed on as null; the others go as JSON text, the form the call takes.
        const engine::Json answerArg = c.answer.is_null() ? engine::Json() : engine::Json(c.answer.dump());
        const Outcome got = Settle(Call("CheckDovinaTemplateForUpdates", {c.id, answerArg}));
        EXPECT_EQ(got.kind, c.kind);
        // The default is true, so an answer that lacks the flag fails the rows that expect false.
        // Rejections must carry the flag too.
        EXPECT_EQ(got.data.value("hasChanged", true), c.hasChanged.get<bool>());
        if (got.kind == std::string("resolved")) {
            EXPECT_EQ(got.data["username"], c.username);
            EXPECT_EQ(got.data["character"], c.answer["character"]);
            // The flag must come first although "character" sorts before it, so the answer has to
            // keep the order in which its keys were added.
            EXPECT_EQ(got.data.begin().key(), "hasChanged");
        }
    }
}

// The stage is built by the first call that works on it; the call works as on a stage built at start.
TEST_F(CreatorControllerTest, TheStageIsBuiltByTheFirstCallThatNeedsIt) {
    ASSERT_EQ(controller->Stage(), nullptr);
    Call("ChangeCharacterCreatorView", {"Top", true});
    // No frame is run after the call: the stage exists and its camera is in place as soon as the
    // call returns.
    ASSERT_NE(controller->Stage(), nullptr);
    EXPECT_EQ(controller->Stage()->ActiveCharacterCamera(), std::string("Top"));
    EXPECT_NEAR(controller->Stage()->CameraTransform()->Position().z, 1.2f, 1e-4f);
}

// Moves the camera by view name and then by position, reading its height along z after each call.
// The transform is fetched once, so the stage has to move that same camera and not replace it.
TEST_F(CreatorControllerTest, StageCallsMoveTheCamera) {
    ASSERT_EQ(Settle(Call("ShowCharacterCreatorWindow")).kind, "resolved");
    engine::Transform* camera = controller->Stage()->CameraTransform();
    Call("ChangeCharacterCreatorView", {"Top", true});
    EXPECT_NEAR(camera->Position().z, 1.2f, 1e-4f);
    EXPECT_EQ(controller->Stage()->ActiveCharacterCamera(), std::string("Top"));
    Call("ChangeCharacterCreatorCameraPosition", {1.0, true});
    EXPECT_NEAR(camera->Position().z, 2.1f, 1e-4f);
    // An unknown view name leaves the camera where the last call put it.
    Call("ChangeCharacterCreatorView", {"nothing", true});
    EXPECT_NEAR(camera->Position().z, 2.1f, 1e-4f);
}

// The same program without a provided library, for the case where the controller has to supply one
// itself.
class CreatorControllerOwnLibraryTest : public CreatorControllerTest {
protected:
    void SetUp() override { Build(false); }
};

// The controller must add a library to its own object and register it as the service. The listing
// is empty because the test's directory is new.
TEST_F(CreatorControllerOwnLibraryTest, AddsTheLibraryAndListsCharacters) {
    auto* own = controller->GetObject().GetComponent<CharacterObjectManager>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(CharacterCreatorService::CreatorObjectService(), static_cast<ICreatorService*>(own));
    const Outcome listed = Settle(Call("GetCharacters", {0}));
    EXPECT_EQ(listed.kind, "resolved");
    EXPECT_EQ(listed.data, (engine::Json{{"characters", engine::Json::array()}}));
    EXPECT_EQ(EventCount("availableContentChanged"), 1u);
    // The number the page sends selects the save mode, and the controller remembers it: 0 is the
    // normal mode, and 1 below is the drive.
    EXPECT_EQ(controller->mode, FileSaveMode::Normal);
    // The drive is not initialised: its mode lists the local characters.
    EXPECT_EQ(Settle(Call("GetCharacters", {1})).kind, "resolved");
    EXPECT_EQ(controller->mode, FileSaveMode::GoogleDrive);
    // Another mode has no store: refused.
    EXPECT_EQ(Settle(Call("GetCharacters", {2})).kind, "rejected");
    // No catalogue is installed here.
    EXPECT_EQ(Settle(Call("GetCharacterCreatorData")).kind, "rejected");
    EXPECT_EQ(Settle(Call("CreateNewCharacter", {"female"})).kind, "rejected");
}

// The platform's answers for a code, as the page gets them: the description, or a message saying
// what went wrong (unknown code, platform failure, a code that is no path, no platform at all).
TEST_F(CreatorControllerTest, ThePlatformsCharacterForACode) {
    DovinaPlatformPeer peer;
    ASSERT_TRUE(peer.Start());
    // The space and the question mark in the id are deliberate: sent unescaped, the part from the
    // question mark on would be read as a query and the character would not be found.
    const engine::Json ruby = {{"characterId", "demo ruby?1"}, {"name", "Ruby"}, {"IsMale", false},
                               {"Properties", engine::Json::array({{{"name", "ClothesTop"}, {"value", "TOP#assets/TOP.prefab"}}})}};
    const std::string picture = "data:image/png;base64,iVBORw0KGgo=";
    peer.SetCharacter("demo ruby?1", ruby.dump(), picture);
    // Has an id and properties but no IsMale, to reach the check for incomplete descriptions.
    peer.SetCharacter("no-sex", engine::Json{{"characterId", "no-sex"}, {"Properties", engine::Json::array()}}.dump());
    DovinaService::SetAPIHost(peer.Address());
    struct Case {
        std::string code;
        std::string message;  // empty: resolved with the character
    };
    // Each message is a fragment that the rejection has to contain, so the full wording may change
    // around it. Only two codes are given to the peer above; the last row is one character over
    // the length limit.
    const std::vector<Case> cases = {
        // Found only when the code is sent as one path segment.
        {"demo ruby?1", ""},
        {"nobody", "The avatar platform knows no character \"nobody\""},
        {"fail", "is not a character (no \"character\")"},
        {"expired", "refused the code \"expired\" (401)"},
        {"no-sex", "lacks its characterId or IsMale"},
        {"", "Give the character's code"},
        {std::string(CharacterCreatorController::MAX_DOVINA_CODE_LENGTH + 1, 'a'), "too long"},
    };
    for (const Case& c : cases) {
        // Cut short so that the overlong code does not flood the trace.
        SCOPED_TRACE(c.code.substr(0, 20));
        const Outcome out = Settle(Call("GetDovinaCharacter", {c.code}));
        if (c.message.empty()) {
            ASSERT_EQ(out.kind, "resolved") << out.data.dump();
            // The whole object is compared, so the properties must reach the page unchanged as
            // well.
            EXPECT_EQ(out.data["character"], ruby);
            EXPECT_EQ(out.data.value("thumbnail", ""), picture) << "her picture beside her";
        } else {
            ASSERT_EQ(out.kind, "rejected") << out.data.dump();
            EXPECT_NE(out.data.value("message", "").find(c.message), std::string::npos) << out.data.dump();
        }
    }

    // A platform that is gone, and none configured.
    const std::string address = peer.Address();
    peer.Stop();
    // Ten times the usual number of rounds, at least about 40 seconds, because a connection to a
    // stopped peer may take long to fail.
    Outcome gone = Settle(Call("GetDovinaCharacter", {"demo ruby?1"}), 20000);
    EXPECT_EQ(gone.kind, "rejected");
    EXPECT_NE(gone.data.value("message", "").find("The avatar platform could not be reached"), std::string::npos) << gone.data.dump();
    DovinaService::SetAPIHost("");
    Outcome none = Settle(Call("GetDovinaCharacter", {"demo-ruby"}));
    EXPECT_EQ(none.data.value("message", ""), DovinaService::kNotConfigured);
}

// Tests the parsing alone, with no page or platform. The character may come as an object or as a
// text that itself holds JSON, and both forms must be read.
TEST(CreatorDovinaAnswer, AnswersThatAreNoCharacterAreRefusedWithAReason) {
    const std::string ok = R"({"isSuccess":true,"character":{"characterId":"c","IsMale":true,"Properties":[]}})";
    const std::string asText = R"({"character":"{\"characterId\":\"c\",\"IsMale\":false,\"Properties\":[]}"})";
    // Pairs an answer with a fragment of the reason expected for it. The second answer is 4194305
    // spaces, one byte over 4 MiB. The "yes" for IsMale is refused because it is a text and not a
    // boolean.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty"},
        {std::string(4u << 20 | 1, ' '), "too long"},
        {"not json", "no \"character\""},
        {"[1,2]", "no \"character\""},
        {R"({"character":null})", "is not a character"},
        {R"({"character":7})", "is not a character"},
        {R"({"character":{}})", "is not a character"},
        {R"({"character":"{broken"})", "is not a character"},
        {R"({"character":{"characterId":"c","IsMale":"yes","Properties":[]}})", "IsMale"},
        {R"({"character":{"characterId":"","IsMale":true,"Properties":[]}})", "characterId"},
    };
    for (const auto& [answer, why] : cases) {
        SCOPED_TRACE(answer.substr(0, 40));
        std::string error;
        EXPECT_FALSE(CharacterCreatorController::DovinaCharacterOfAnswer("h", answer, error).is_object());
        // The reason must also name the code that was asked for, here "h", so that the page can
        // show which one failed.
        EXPECT_NE(error.find("The avatar platform's answer for \"h\""), std::string::npos) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(CharacterCreatorController::DovinaCharacterOfAnswer("h", ok, error).value("characterId", ""), "c") << error;
    // The default is true while false is expected, so a lost IsMale would fail here.
    EXPECT_EQ(CharacterCreatorController::DovinaCharacterOfAnswer("h", asText, error).value("IsMale", true), false) << error;
}

// The platform's picture of a character reaches the page only as a picture address.
TEST(CreatorDovinaAnswer, TheThumbnailIsTakenOnlyAsAPictureAddress) {
    const std::string png = "data:image/png;base64,iVBORw0KGgo=";
    // Pairs an answer with the address expected from it. An image as base64 data and an https
    // address pass unchanged. Other schemes, other data types, broken base64, an address with
    // quotes in it and values that are no text give an empty one. The raw strings carry a
    // delimiter because one of them contains a closing bracket followed by a quote.
    const std::pair<std::string, std::string> cases[] = {
        {R"j({"character": {}, "thumbnail": ")j" + png + R"j("})j", png},
        {R"j({"thumbnail": "https://cdn.example/t/1.png"})j", "https://cdn.example/t/1.png"},
        {R"j({"thumbnail": "javascript:alert(1)"})j", ""},
        {R"j({"thumbnail": "data:text/html;base64,PGI+"})j", ""},
        {R"j({"thumbnail": "data:image/png;base64,not base64!"})j", ""},
        {R"j({"thumbnail": "https://cdn.example/a\" onerror=\"x"})j", ""},
        {R"j({"thumbnail": 5})j", ""},
        {R"j({"thumbnail": ""})j", ""},
        {R"j({"character": {}})j", ""},
        {"not json", ""},
        {"", ""},
        {R"j({"thumbnail": ")j" + png + std::string(CharacterCreatorController::MAX_DOVINA_THUMBNAIL_LENGTH, 'A') + R"j("})j", ""},
    };
    for (const auto& [answer, want] : cases) {
        SCOPED_TRACE(answer.substr(0, 60));
        // A refused picture is an empty text and not an error, so a character can still be shown
        // without one.
        EXPECT_EQ(CharacterCreatorController::DovinaThumbnailOfAnswer(answer), want);
    }
}

} // namespace
} // namespace qv
