// The live creator character through the library over the shipped creator items: creating it, the
// saves after each edit (a failed one keeps the old file and is reported), opening another while
// one is open, the bounded wait for the animator controller, page animations, and leaving the
// creator by the thumbnail way and the bake way, with the files on disk checked afterwards.
#include "characters/library/ICharacterThumbnailCapture.h"
#include "characters/library/tests/LibraryTestSupport.h"
#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/object/CreatorAnimationSystem.h"
#include "characters/object/tests/ShippedCharacterFixture.h"
#include "content/AnimatorInstance.h"
#include "characters/baking/BakeShader.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/EmptyCatalogue.h"
#include "host/startup/ICreatorStage.h"

#include <array>

namespace qv {
namespace {

using engine::Json;
namespace fs = std::filesystem;

// Supplies the controller that AnimatorContent parses. Neither clip has curves, so the states last
// a known time and move nothing. Besides idle and thumbnail_pose there are 18 reaction states, six
// bases times three, each returning to idle at exit time 1.0 with a blend of 0.1.
Json CreatorController() {
    Json clip = {{"name", "still"}, {"length", 1.0}, {"curves", Json::array()}};
    Json loop = {{"name", "rest"}, {"length", 4.0}, {"loop", true}, {"curves", Json::array()}};
    // Both states loop the 4 second "rest" clip. thumbnail_pose has no transition of its own, so
    // the controller data never leads out of it once it is entered.
    Json states = Json::array({{{"name", "idle"}, {"clip", "rest"}}, {{"name", "thumbnail_pose"}, {"clip", "rest"}}});
    for (const char* base : {"top", "head", "hair", "bottom", "shoes", "voice"}) {
        // The number belongs to the state name only: "top" with i = 2 gives "top_2", while the
        // tests ask the queue for the base "top". The three variants must therefore exist for
        // every base.
        for (int i = 1; i <= 3; ++i) {
            states.push_back({{"name", std::string(base) + "_" + std::to_string(i)}, {"clip", "still"},
                              {"transitions", Json::array({{{"to", "idle"}, {"hasExitTime", true}, {"exitTime", 1.0}, {"duration", 0.1}}})}});
        }
    }
    return {{"name", "CCAnimatorController"}, {"clips", Json::array({clip, loop})},
            {"layers", Json::array({{{"name", "Base"}, {"defaultState", "idle"}, {"states", states}}})}};
}

// The content catalogue as far as the library uses it: the creator animator controller, given at
// once, refused, or never answered.
class AnimatorContent : public EmptyCatalogue<ContentBase> {
public:
    AnimatorContent() : EmptyCatalogue<ContentBase>("content") {}
    enum class Answer { Controller, Nothing, Never };
    // Tests change this between requests. It is read inside InstantiateContent, so a new value
    // counts from the next request on.
    Answer answer = Answer::Controller;
    int requests = 0;
    // Owns what the callbacks receive as raw pointers. An instance stays valid as long as this
    // component lives, and growth of the vector moves only the unique_ptr, not the instance behind
    // it.
    std::vector<std::unique_ptr<AnimatorInstance>> instances;
    // Answers inside the call or not at all; there is no late answer. An answer of Never leaves
    // the caller with nothing but its own time limit, which is what the bounded wait test relies
    // on.
    void InstantiateContent(ManuscriptLoadState*, const std::string& id, InstanceCallback done) override {
        ++requests;
        if (answer == Answer::Never) return;
        // A foreign id gets null even in the Controller mode, so a request for any other content
        // cannot be mistaken for a loaded animator.
        if (answer == Answer::Nothing || id != CharacterObjectManager::AnimatorContentId) {
            done(nullptr);
            return;
        }
        instances.push_back(std::make_unique<AnimatorInstance>(nullptr, engine::AnimatorController::FromJson(CreatorController()),
                                                               ResourceType::Animator));
        // The instance is stored before the callback runs, so the pointer passed on already has
        // its owner.
        done(instances.back().get());
    }
};

// Stands in for the camera. It writes a real file for each picture, because the library copies the
// file it is told about and deletes the source, and the tests check both on disk.
class FakeCapture : public ICharacterThumbnailCapture {
public:
    explicit FakeCapture(fs::path folder) : folder_(std::move(folder)) {}
    // Only the position is kept, since the tests look at the camera height; the rotation is
    // dropped.
    void PlaceCameras(const engine::Vector3& p, const engine::Quaternion&) override { placed = p; }
    void CaptureThumbnail(int width, int height, Callback callback) override {
        // Counted before the name is built, so the first picture is capture1.png, the name the
        // thumbnail test looks for afterwards.
        ++captures;
        sizes.emplace_back(width, height);
        const fs::path path = folder_ / ("capture" + std::to_string(captures) + ".png");
        test::WriteFileBytes(path, std::vector<std::uint8_t>(kPicture.begin(), kPicture.end()));
        // Called within CaptureThumbnail, after the file is written, so the path names an existing
        // file from the moment the receiver gets it.
        callback(path.string());
    }
    // The hex escape ends before P, which is no hex digit, so the first byte is 0x89 and the text
    // is 13 bytes long. Being static, it can be compared without a capture object.
    inline static const std::string kPicture = "\x89PNG captured";
    int captures = 0;
    std::vector<std::pair<int, int>> sizes;
    engine::Vector3 placed{};

private:
    // The fixture passes root here and not the characters folder below it, so captured pictures
    // never lie among the files that a listing reads.
    fs::path folder_;
};

// Records what the library does with the stage. It is a component so that the scene can create and
// own it, and an ICreatorStage so that it can be passed to the listing and the close.
class Stage : public engine::Component, public ICreatorStage {
public:
    void SetBackgroundColor(float r, float g, float b, float a) override { colors.push_back({r, g, b, a}); }
    void Show() override {
        // The counters count calls, not changes: a second Show on a shown stage still adds one.
        // The present state is in up, so tests can check both balance and outcome.
        ++shown;
        up = true;
    }
    void Hide() override {
        ++hidden;
        up = false;
    }
    bool IsShown() const override { return up; }
    // One entry per call in the order r, g, b, a, so back() is the colour set last.
    std::vector<std::array<float, 4>> colors;
    int shown = 0, hidden = 0;
    bool up = false;
};

// Puts a library over an empty characters folder, with test doubles for content, camera, stage and
// store. The doubles for content and camera are reached through providers shared by the whole
// process, so whatever SetUp provides, TearDown must take back, or the next test would meet
// pointers to objects of this one.
class CreatorCharacter : public test::ShippedCharacterFixture {
protected:
    void SetUp() override {
        // Runs first because the scene, the root folder and the catalogue used below are
        // inherited.
        ShippedCharacterFixture::SetUp();
        CharacterCreatorService::ProvideCreatorItemService(catalogue);
        content = scene.CreateObject("Content")->AddComponent<AnimatorContent>();
        ContentServiceProvider::ProvideContentService(content);
        folder = root / "characters";
        fs::create_directories(folder);
        // The fixture and the store share this object, so a test can switch failures on and off
        // after the library has taken the store.
        faults = std::make_shared<test::Faults>();
        store = std::make_shared<test::FailingStore>(folder, faults);
        capture = std::make_unique<FakeCapture>(root);
        // The provider gets a plain pointer while the fixture keeps ownership. capture must
        // therefore stay alive until TearDown has provided null.
        ICharacterThumbnailCapture::Provide(capture.get());
        library = scene.CreateObject("CharacterLibrary")->AddComponent<CharacterObjectManager>();
        stage = scene.CreateObject("Stage")->AddComponent<Stage>();
        // Collects each reported file error as id and message. The size of reported then tells how
        // many saves failed, not just that one did.
        library->SetFileErrorHandler([this](const std::string& id, const std::string& message) { reported.emplace_back(id, message); });
        // This first listing also hands the store, the content and the stage to the library, so it
        // has to come before any test creates a character. If the assertion fails in SetUp, the
        // test body does not run.
        ASSERT_EQ(ListLibrary(), Json::array());
    }
    void TearDown() override {
        // The providers are cleared before the base tears down, while the objects they point to
        // still exist. capture itself is freed later, together with the fixture.
        ICharacterThumbnailCapture::Provide(nullptr);
        ContentServiceProvider::ProvideContentService(nullptr);
        CharacterCreatorService::ProvideCreatorItemService(nullptr);
        ShippedCharacterFixture::TearDown();
    }

    // Runs frames until done() holds or the given seconds of real time have passed. A condition
    // that already holds runs no frame. done() is asked once more at the end, so it must be
    // repeatable, and a condition met by the very last frame still counts.
    template <class F>
    bool RunUntil(F done, double seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            Frames();
            // Leaves time for work on other threads between frames, and keeps the loop from using
            // a whole core while it waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Turns the listing with its callback into a plain call. Without an answer it records a
    // failure and returns null, which also differs from the empty array of an empty library.
    Json ListLibrary() {
        Json answer;
        bool answered = false;
        library->ListCharacters(store, content, stage, [&](const Json& a) {
            answer = a;
            answered = true;
        });
        EXPECT_TRUE(RunUntil([&] { return answered; }));
        return answer;
    }
    // Copies the fixture's template for the gender and gives it an id of its own, so several
    // characters in one test never share a file. The 'D' format is the 36 character form with
    // hyphens.
    CharacterTemplatePtr NewTemplate(const std::string& name, const std::string& gender = "female") {
        auto t = std::make_shared<ExtendedJObject>(Template(gender));
        t->Data()["id"] = engine::Guid::NewGuid().ToString('D');
        t->Data()["name"] = name;
        // A known grey: the later checks rely on 0.5 being neither the 0.9 that Edit writes by
        // default nor the 0.1 and 0.3 used by single tests.
        t->Data()["backgroundColor"] = {{"r", 0.5}, {"g", 0.5}, {"b", 0.5}, {"a", 1.0}};
        return t;
    }
    // Waits for the character to be built. A null result can be the library's own answer or a wait
    // that ran out; only the latter also records a failure here.
    CharacterReferencePtr Create(const CharacterTemplatePtr& t) {
        CharacterReferencePtr answer;
        bool answered = false;
        library->CreateNewCharacter(t, [&](CharacterReferencePtr r) {
            answer = std::move(r);
            answered = true;
        });
        EXPECT_TRUE(RunUntil([&] { return answered; }));
        return answer;
    }
    // An edit of the open character's backdrop, which is saved at once.
    CharacterTemplatePtr Edit(const CharacterTemplatePtr& t, double red = 0.9) {
        // The change is made on a copy whose id and name are the same, so FileOf(*t) still leads
        // to the file the edit is saved in.
        auto edit = std::make_shared<ExtendedJObject>(*t);
        edit->Data()["backgroundColor"]["r"] = red;
        bool applied = false;
        library->UpdateActiveCharacter(edit, [&](CharacterTemplatePtr, bool ok) { applied = ok; });
        // No frame is run between the call and this check, so the update has to be applied and
        // answered within UpdateActiveCharacter.
        EXPECT_TRUE(applied);
        return edit;
    }
    // Leaves the creator and waits for the answer. The flag says whether the close succeeded and
    // the pointer is the character's record.
    std::pair<bool, CharacterReferencePtr> Close(std::shared_ptr<QCDFileFormat> existing = nullptr) {
        std::pair<bool, CharacterReferencePtr> answer;
        bool answered = false;
        library->CloseActiveCharacter(stage, [&](bool ok, CharacterReferencePtr r) {
            answer = {ok, std::move(r)};
            answered = true;
        }, std::move(existing));
        EXPECT_TRUE(RunUntil([&] { return answered; }));
        // By the time the close answers, the library must no longer count as baking, whichever way
        // was taken.
        EXPECT_FALSE(library->IsBakingCharacter());
        return answer;
    }
    // Builds the path from the template's own id and name. A template that still carries the old
    // name thus gives the old path after a rename, which the rename test uses.
    fs::path FileOf(const ExtendedJObject& t, const char* extension = ".qcd") const {
        return folder / (CharacterSaveLoadHelp::BuildBasePath(t) + extension);
    }

    // content, library and stage are components created in the scene and only borrowed here; the
    // store and the faults are shared, and capture alone belongs to the fixture.
    AnimatorContent* content = nullptr;
    fs::path folder;
    std::shared_ptr<test::Faults> faults;
    std::shared_ptr<test::FailingStore> store;
    std::unique_ptr<FakeCapture> capture;
    CharacterObjectManager* library = nullptr;
    Stage* stage = nullptr;
    std::vector<std::pair<std::string, std::string>> reported;
};

TEST_F(CreatorCharacter, ANewCharacterIsSavedAsATemplateOnlyFileFromItsFirstEditOn) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    const CharacterReferencePtr answer = Create(t);
    ASSERT_NE(answer, nullptr);
    // Shared pointers compare by address, so this asks for the very template that was handed in
    // and not for an equal copy.
    EXPECT_EQ(answer->JSONTemplate, t);
    EXPECT_EQ(answer->CharacterFile, nullptr);
    ASSERT_NE(library->ActiveCharacter(), nullptr);
    EXPECT_FALSE(library->IsUpdatingCharacter());
    EXPECT_FALSE(fs::exists(FileOf(*t))) << "a new character left alone leaves no file";
    // Neither the registry nor the listing knows the character before its first save: the registry
    // follows the files, not the open character.
    EXPECT_EQ(library->GetCharacterReference(t->Text("id")), nullptr);
    EXPECT_EQ(library->GetAllCharacterTemplates(), Json::array());
    Edit(t);
    const test::OnDisk file = test::ReadCharacterFile(FileOf(*t));
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.setting, QCDSaveSettings::IntermediateSave);
    EXPECT_EQ(file.templateJson["id"], t->Text("id"));
    ASSERT_NE(library->GetCharacterReference(t->Text("id")), nullptr);

    // The start-up reactions need frames to begin, so the queue may still be idle right after
    // creation. The result of the wait is left to the assertion after it, which stops the test
    // before a null operation is used.
    CreatorAnimationSystem* queue = library->ActiveCharacter()->AnimationSystem();
    ASSERT_NE(queue, nullptr) << "the creator character has its animation queue";
    RunUntil([&] { return queue->ActiveOperation() != nullptr; }, 5);
    ASSERT_NE(queue->ActiveOperation(), nullptr);
    EXPECT_EQ(queue->ActiveOperation()->BaseAnimationID(), "top") << "the first start-up reaction";
    EXPECT_EQ(library->ActivePlayingAnimation(), "top") << "reported through the animation handler";

    Json status;
    // "wave" is no state of CreatorController, yet the answer is success: it says that an open
    // character took the request, not that a clip was found.
    library->SetCharacterAnimation("wave", [&](const Json& s) { status = s; });
    EXPECT_EQ(status, (Json{{"status", "success"}}));
    library->DestroyActiveCharacter();
    // Without an open character the callback still runs, now with a failure, so a caller is not
    // left waiting.
    library->SetCharacterAnimation("wave", [&](const Json& s) { status = s; });
    EXPECT_EQ(status, (Json{{"status", "failure"}}));
}

TEST_F(CreatorCharacter, AChangedVoiceReactsWithItsSpokenSample) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    auto edit = std::make_shared<ExtendedJObject>(*t);
    // A reference into the copy's JSON, so the assignment to it changes the edit directly.
    engine::Json& voice = edit->Data()["definition"]["voice"];
    ASSERT_TRUE(voice.is_object());
    // Picks whichever of the two values is not set: "tomas" becomes "greta", and anything else, a
    // missing entry included, becomes "tomas". The edit is thus a real change whatever the shipped
    // template holds.
    voice["variation"] = voice.value("variation", "") == "tomas" ? "greta" : "tomas";
    library->UpdateActiveCharacter(edit, nullptr);
    CreatorAnimationSystem* queue = library->ActiveCharacter()->AnimationSystem();
    // Start-up reactions may be in the queue before the voice, so this waits for the voice and not
    // for the next operation. The null check comes first because the queue can be idle between two
    // operations.
    ASSERT_TRUE(RunUntil([&] { return queue->ActiveOperation() && queue->ActiveOperation()->BaseAnimationID() == "voice"; }, 30))
        << "the voice reaction runs once its sample is ready";
}

TEST_F(CreatorCharacter, EachEditIsSavedAndAFailedSaveKeepsTheOldFileAndIsReported) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    auto edit = std::make_shared<ExtendedJObject>(*t);
    edit->Data()["backgroundColor"]["r"] = 0.9;
    bool applied = false;
    library->UpdateActiveCharacter(edit, [&](CharacterTemplatePtr, bool ok) { applied = ok; });
    EXPECT_TRUE(applied);
    EXPECT_EQ(test::ReadCharacterFile(FileOf(*t)).templateJson["backgroundColor"]["r"], 0.9);
    // Taken after the good save, so it holds red 0.9 and green 0.5, the content the failed save
    // must leave alone.
    const std::vector<std::uint8_t> before = test::ReadFileBytes(FileOf(*t));

    // Only writes fail from here on. The file can still be read, which the checks below need.
    faults->writes = true;
    auto failing = std::make_shared<ExtendedJObject>(*edit);
    failing->Data()["backgroundColor"]["g"] = 0.1;
    library->UpdateActiveCharacter(failing, [&](CharacterTemplatePtr, bool ok) { applied = ok; });
    EXPECT_TRUE(applied) << "the edit itself is applied";
    // Exactly one report for one failed save: the library neither stays silent nor tries again
    // with a second report.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, t->Text("id"));
    EXPECT_EQ(test::ReadFileBytes(FileOf(*t)), before) << "the old file intact";
    // The open character now has green 0.1, but the record still says 0.5, the value in the last
    // file written. Only red was changed by the edit before.
    EXPECT_EQ(library->GetCharacterReference(t->Text("id"))->JSONTemplate->Data()["backgroundColor"]["g"], 0.5)
        << "the registry keeps what is on disk";
}

TEST_F(CreatorCharacter, EditingABakedCharacterKeepsItsBakeAndItsThumbnail) {
    tools::CustomCharacterSpec spec;
    spec.id = "00000000-0000-4000-8000-0000000000aa";
    spec.name = "Baked";
    const fs::path path = folder / ("Baked_" + spec.id + ".qcd");
    // Written straight to disk and not through the store, as a file left by an earlier session
    // would be; the library learns of it from the listing.
    test::WriteFileBytes(path, tools::CustomCharacterFile(spec));
    // Four bytes are enough, as the picture is never decoded here. With a thumbnail present the
    // listing has no reason to photograph the character.
    test::WriteFileBytes(folder / ("Baked_" + spec.id + ".png"), {0x89, 'P', 'N', 'G'});
    ASSERT_EQ(ListLibrary().size(), 1u);
    auto t = std::make_shared<ExtendedJObject>(*library->GetCharacterReference(spec.id)->JSONTemplate);
    // Opens a character that already has a file. Unlike with a new one, opening alone rewrites the
    // file, so the setting checked below changes without any Edit.
    ASSERT_NE(Create(t), nullptr);
    const test::OnDisk file = test::ReadCharacterFile(path);
    EXPECT_TRUE(file.hasBakedChunks) << "the bake stays in the file";
    EXPECT_EQ(file.setting, QCDSaveSettings::IntermediateSave) << "and it is pending for the next bake";
    EXPECT_TRUE(fs::exists(folder / ("Baked_" + spec.id + ".png"))) << "the thumbnail stays until a new one exists";
    EXPECT_NE(library->GetCharacterThumbnail(spec.id), nullptr);
}

TEST_F(CreatorCharacter, OpeningACharacterWhileAnotherIsOpenKeepsTheOpenOnesFiles) {
    const CharacterTemplatePtr first = NewTemplate("First");
    ASSERT_NE(Create(first), nullptr);
    // The edit gives the first character a file; without it there would be nothing that opening
    // the second could lose.
    Edit(first);
    ASSERT_TRUE(fs::exists(FileOf(*first)));
    const CharacterTemplatePtr second = NewTemplate("Second", "male");
    ASSERT_NE(Create(second), nullptr);
    EXPECT_TRUE(fs::exists(FileOf(*first))) << "the first character's saved file stays";
    EXPECT_NE(library->GetCharacterReference(first->Text("id")), nullptr);
    EXPECT_FALSE(fs::exists(FileOf(*second))) << "not edited yet";
    EXPECT_EQ(library->ActiveCharacter()->SavedDefinition()->Text("id"), second->Text("id"));
}

TEST_F(CreatorCharacter, ACreationWhoseFirstSaveFailsReportsItAndLeavesTheOtherFilesAlone) {
    const CharacterTemplatePtr first = NewTemplate("First");
    ASSERT_NE(Create(first), nullptr);
    Edit(first);
    const std::vector<std::uint8_t> firstBytes = test::ReadFileBytes(FileOf(*first));
    // Switched on only after the first character's bytes were read, so its file is a good one and
    // any change to it would come from the second character.
    faults->writes = true;
    const CharacterTemplatePtr second = NewTemplate("Second");
    ASSERT_NE(Create(second), nullptr) << "the character is built";
    Edit(second);
    // One report although the character was created and then edited: the creation itself tries no
    // save, so only the edit's save fails.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, second->Text("id"));
    EXPECT_FALSE(fs::exists(FileOf(*second))) << "no partial file";
    EXPECT_EQ(library->GetCharacterReference(second->Text("id")), nullptr) << "nothing registered that is not on disk";
    EXPECT_EQ(test::ReadFileBytes(FileOf(*first)), firstBytes);
}

TEST_F(CreatorCharacter, AnAnimatorThatCannotLoadEndsTheWaitWithAClearFailure) {
    for (AnimatorContent::Answer answer : {AnimatorContent::Answer::Nothing, AnimatorContent::Answer::Never}) {
        // Each round starts with no animator loaded, so the second one has to ask the content
        // again under its own kind of answer.
        library->UnloadAnimator();
        content->answer = answer;
        // A new capture per round, so the message logged in the first round cannot satisfy the
        // check in the second.
        engine::LogCapture log;
        const CharacterTemplatePtr t = NewTemplate("Lina");
        bool answered = false;
        // Starts as a real object, so a null afterwards can only come from the callback.
        CharacterReferencePtr reference = std::make_shared<CharacterReference>();
        library->CreateNewCharacter(t, [&](CharacterReferencePtr r) {
            reference = r;
            answered = true;
        });
        // The wait is bounded in the loop's own time (one thirtieth of a second per frame here).
        for (int i = 0; i < 400 && !answered; ++i) Frames();
        // 400 frames of one thirtieth of a second are about 13.3 seconds of loop time. The
        // library's limit must lie below that for the Never round; in the other round the null
        // answer ends the wait earlier.
        EXPECT_TRUE(answered);
        EXPECT_EQ(reference, nullptr);
        EXPECT_EQ(library->ActiveCharacter(), nullptr);
        EXPECT_TRUE(log.Contains("Unable to load animator"));
        EXPECT_FALSE(fs::exists(FileOf(*t)));
    }
}

TEST_F(CreatorCharacter, EditsWithoutAnIdleActiveCharacterAreRefused) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    // Starts as true, so a false shows that the callback ran and refused the edit, and not that it
    // was never called.
    bool applied = true;
    library->UpdateActiveCharacter(t, [&](CharacterTemplatePtr, bool ok) { applied = ok; });
    EXPECT_FALSE(applied) << "no active character";
    // A download may end after the creator was left. Without an open character it must neither
    // fail nor bring one into being.
    library->ItemDownloaded("model.female.hair.anything");
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
}

TEST_F(CreatorCharacter, LeavingWithBakingDisabledSavesTheTemplateWithANewThumbnail) {
    // The argument is the disabled state, so true switches baking off. The close then takes the
    // thumbnail way and needs no graphics device to bake with.
    library->ToggleBakeCharacters(true);
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    // The character was never edited, so this close makes its first save; the file read below
    // exists only because of it.
    const auto [ok, reference] = Close();
    ASSERT_TRUE(ok);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(capture->captures, 1);
    ASSERT_EQ(capture->sizes.size(), 1u);
    EXPECT_EQ(capture->sizes[0], std::make_pair(300, 400));
    // Compared with a tolerance, since the height is a float that may come out of a calculation.
    EXPECT_NEAR(capture->placed.y, 1.55f, 1e-5);
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
    const test::OnDisk file = test::ReadCharacterFile(FileOf(*t));
    EXPECT_EQ(file.setting, QCDSaveSettings::IntermediateSave) << "a template-only file stays pending";
    const std::string icon = file.templateJson["icon"].get<std::string>();
    // The path ends in "?" and a time value that no test can foresee. So the fixed part is
    // compared exactly, and for the rest only its presence is asked.
    const std::string prefix = "/characterThumb/" + CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*t) + "?";
    EXPECT_EQ(icon.substr(0, prefix.size()), prefix);
    EXPECT_GT(icon.size(), prefix.size()) << "a time value follows";
    const std::vector<std::uint8_t> picture = test::ReadFileBytes(FileOf(*t, ".png"));
    EXPECT_EQ(std::string(picture.begin(), picture.end()), FakeCapture::kPicture);
    EXPECT_FALSE(fs::exists(root / "capture1.png")) << "the capture file is deleted once copied";
    EXPECT_EQ(reference->ThumbnailFile->Name(), CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*t));
    // Must hold before back() is used, which is undefined on an empty vector.
    ASSERT_FALSE(stage->colors.empty());
    EXPECT_FLOAT_EQ(stage->colors.back()[0], 0.5f);

    // The template stays to close; a second close photographs nothing and reports the record.
    ASSERT_NE(library->TemplateToBake(), nullptr);
    const auto [again, same] = Close();
    EXPECT_TRUE(again);
    // The same object as in the registry, not a fresh record: the second close found a thumbnail
    // and left everything as it was.
    EXPECT_EQ(same, library->GetCharacterReference(t->Text("id")));
    EXPECT_EQ(capture->captures, 1);
}

TEST_F(CreatorCharacter, LeavingWithNothingToCloseAnswersAtOnceAndPlatformAvatarsAreNeverPending) {
    // ok starts as true and turns false only if the callback reports no success and also hands
    // over no record.
    bool answered = false, ok = true;
    library->CloseActiveCharacter(stage, [&](bool success, CharacterReferencePtr r) {
        answered = true;
        ok = success || r;
    }, nullptr);
    // Checked without running a frame, so the answer has to come inside the call.
    EXPECT_TRUE(answered) << "at once";
    EXPECT_FALSE(ok);
    tools::CustomCharacterSpec spec;
    spec.id = "avatar-1";
    spec.name = "Avatar";
    spec.type = "Dovina";
    // A template-only file would otherwise be a pending bake, and it has no thumbnail either. The
    // type alone keeps it from being picked for both.
    spec.baked = false;
    test::WriteFileBytes(folder / "Avatar_avatar-1.qcd", tools::CustomCharacterFile(spec));
    ASSERT_EQ(ListLibrary().size(), 1u);
    EXPECT_EQ(library->TemplateToBake(), nullptr);
    EXPECT_EQ(capture->captures, 0) << "platform avatars are not photographed";
}

TEST_F(CreatorCharacter, TheBakeWayKeepsTheRegisteredFileUntilTheBakedOneIsWritten) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    Edit(t);
    const std::vector<std::uint8_t> before = test::ReadFileBytes(FileOf(*t));
    faults->writes = true;
    // Only files with this text in their name fail, so a thumbnail can still be written while the
    // character file cannot.
    faults->only = ".qcd";
    const auto [ok, reference] = Close();
    // Success here means that a registered character is left at the end, not that a bake was
    // written. The test therefore holds with and without a device to bake with.
    EXPECT_TRUE(ok) << "the character is still registered";
    EXPECT_EQ(test::ReadFileBytes(FileOf(*t)), before) << "its file intact whether or not a bake was delivered";
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
}

TEST_F(CreatorCharacter, LeavingWithBakingEnabledWritesABakedFileWithTheTemplateFirstAndAThumbnail) {
    // The skip returns from the test body before anything is created. The thumbnail way has its
    // own test and runs on every backend.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device to bake with";
    BakeShader::Register();
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    EXPECT_FALSE(fs::exists(FileOf(*t))) << "a new character is saved first by the close";
    const auto [ok, reference] = Close();
    ASSERT_TRUE(ok);
    const test::OnDisk file = test::ReadCharacterFile(FileOf(*t));
    EXPECT_EQ(file.setting, QCDSaveSettings::ContainsBakedData);
    EXPECT_TRUE(file.hasBakedChunks);
    EXPECT_EQ(file.templateJson["id"], t->Text("id")) << "the template is the first chunk";
    // rfind with position 0 tries only the very start, so 0 means that the icon begins with this
    // path; the time value after "?" is left open.
    EXPECT_EQ(file.templateJson["icon"].get<std::string>().rfind("/characterThumb/" + CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*t) + "?", 0), 0u);
    EXPECT_TRUE(fs::exists(FileOf(*t, ".png")));
    // The opposite of the thumbnail way, where the template stays pending because no bake was
    // made.
    EXPECT_EQ(library->TemplateToBake(), nullptr) << "the bake clears the pending template";
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
    EXPECT_EQ(reference->CharacterFile->Name(), CharacterSaveLoadHelp::BuildCharacterFilePath(*t));
}

TEST_F(CreatorCharacter, AMissingThumbnailIsMadeWithoutOverwritingTheBakedFile) {
    tools::CustomCharacterSpec spec;
    spec.id = "00000000-0000-4000-8000-0000000000bb";
    spec.name = "Baked";
    const fs::path path = folder / ("Baked_" + spec.id + ".qcd");
    test::WriteFileBytes(path, tools::CustomCharacterFile(spec));
    ASSERT_EQ(ListLibrary().size(), 1u);
    // The picture is taken before the listing answers, so no further frames are needed here.
    EXPECT_EQ(capture->captures, 1) << "the missing thumbnail was taken";
    const test::OnDisk file = test::ReadCharacterFile(path);
    EXPECT_EQ(file.setting, QCDSaveSettings::ContainsBakedData) << "still baked";
    EXPECT_TRUE(file.hasBakedChunks);
    EXPECT_TRUE(fs::exists(folder / ("Baked_" + spec.id + ".png")));
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
    EXPECT_GT(stage->shown, 0);
    // Each showing is matched by a hiding, so a stage that was down before the listing is down
    // after it.
    EXPECT_EQ(stage->shown, stage->hidden);
    // The picture is taken with baking switched off, so that a close does not bake. The setting
    // must come back, or later characters would no longer be baked.
    EXPECT_FALSE(library->IsCharacterBakingDisabled()) << "restored after the thumbnail";
}

TEST_F(CreatorCharacter, AListingLeavesTheOpenCharacterAndTheShownStageAsTheyWere) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    Edit(t);
    // Another character without a thumbnail: today's listing would photograph it on a character of its own.
    tools::CustomCharacterSpec spec;
    spec.id = "00000000-0000-4000-8000-0000000000cc";
    spec.name = "Other";
    test::WriteFileBytes(folder / ("Other_" + spec.id + ".qcd"), tools::CustomCharacterFile(spec));
    // Kept only to compare addresses: the same pointer afterwards means that the listing did not
    // close and reopen the character.
    CharacterObject* open = library->ActiveCharacter();
    stage->Show();
    // The earlier listing in SetUp may have hidden the stage already, so the count is compared
    // with this value and not with zero.
    const int hiddenBefore = stage->hidden;
    ASSERT_EQ(ListLibrary().size(), 2u);
    EXPECT_EQ(library->ActiveCharacter(), open) << "the open character stays";
    EXPECT_EQ(capture->captures, 0) << "no thumbnail is taken while a character is open";
    EXPECT_TRUE(stage->up) << "the shown stage stays shown";
    EXPECT_EQ(stage->hidden, hiddenBefore);
    // A value other than the 0.9 already on disk, so the check below can pass only if this save
    // really happened after the listing.
    Edit(t, 0.3);
    EXPECT_EQ(test::ReadCharacterFile(FileOf(*t)).templateJson["backgroundColor"]["r"], 0.3) << "the next edit saves";
    library->DestroyActiveCharacter();
    stage->Hide();
    ListLibrary();
    // Two because neither Lina nor Other has a picture yet. Lina has a file from her edits, so she
    // is listed like any other character once she is closed.
    EXPECT_EQ(capture->captures, 2) << "a later listing takes both missing thumbnails";
    EXPECT_FALSE(stage->up) << "a stage the listing showed is hidden again";
}

TEST_F(CreatorCharacter, RenamingTheOpenCharacterKeepsTheNewNameThroughItsNextSaves) {
    library->ToggleBakeCharacters(true);
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    Edit(t);
    CharacterReferencePtr renamed;
    library->UpdateCharacterName(t->Text("id"), "Nora", [&](CharacterReferencePtr r) { renamed = std::move(r); });
    ASSERT_NE(renamed, nullptr);
    // Taken from the answered record, so the test follows the name the library chose and does not
    // build it again.
    const fs::path newFile = folder / renamed->CharacterFile->Name();
    ASSERT_TRUE(fs::exists(newFile));
    EXPECT_FALSE(fs::exists(FileOf(*t)));
    // The open character holds a definition of its own. It has to take the new name too, or the
    // next save would go to the old path and bring the old file back.
    EXPECT_EQ(library->ActiveCharacter()->SavedDefinition()->Text("name"), "Nora");
    ASSERT_TRUE(Close().first);
    EXPECT_TRUE(fs::exists(newFile)) << "the close writes under the new name";
    EXPECT_FALSE(fs::exists(FileOf(*t))) << "and not the old one back";
    EXPECT_EQ(test::ReadCharacterFile(newFile).templateJson["name"], "Nora");
}

TEST_F(CreatorCharacter, DeletingTheOpenCharacterClosesItSoNothingWritesItBack) {
    library->ToggleBakeCharacters(true);
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    Edit(t);
    ASSERT_TRUE(fs::exists(FileOf(*t)));
    bool deleted = false;
    library->DeleteCharacterFile(t->Text("id"), [&] { deleted = true; });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(library->ActiveCharacter(), nullptr) << "closed";
    // An edit that arrives late, after the delete, must find no open character and so must not
    // save. It passes no callback, since only the disk matters here.
    library->UpdateActiveCharacter(std::make_shared<ExtendedJObject>(*t), nullptr);
    const auto [ok, reference] = Close();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(FileOf(*t))) << "no file after the close";
    EXPECT_FALSE(fs::exists(FileOf(*t, ".png")));
    EXPECT_EQ(library->GetAllCharacterTemplates(), Json::array());

    // A pending character (found by a listing) that is deleted is not baked back either.
    const CharacterTemplatePtr other = NewTemplate("Mara");
    ASSERT_NE(Create(other), nullptr);
    Edit(other);
    // Closing this way saves nothing new and leaves the template-only file, which the listing then
    // finds as a pending bake.
    library->DestroyActiveCharacter();
    ListLibrary();
    ASSERT_NE(library->TemplateToBake(), nullptr);
    // The pending template goes with the file. Otherwise the next close would work on it and write
    // the deleted character again.
    library->DeleteCharacterFile(other->Text("id"), nullptr);
    EXPECT_EQ(library->TemplateToBake(), nullptr);
    EXPECT_FALSE(Close().first);
    EXPECT_FALSE(fs::exists(FileOf(*other)));
}

TEST_F(CreatorCharacter, ACharacterSetAsideStaysPendingForTheNextClose) {
    library->ToggleBakeCharacters(true);
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    Edit(t);
    // Puts the character away without a close. Since it has a saved file without a bake, it
    // becomes the template to bake at once, with no listing needed.
    library->SetActiveCharacterAside();
    EXPECT_EQ(library->ActiveCharacter(), nullptr);
    ASSERT_NE(library->TemplateToBake(), nullptr);
    EXPECT_EQ(library->TemplateToBake()->Text("id"), t->Text("id"));
    EXPECT_EQ(test::ReadCharacterFile(FileOf(*t)).templateJson["backgroundColor"]["r"], 0.9) << "its last edit stays saved";
    const CharacterTemplatePtr fresh = NewTemplate("Unsaved");
    ASSERT_NE(Create(fresh), nullptr);
    library->SetActiveCharacterAside();
    // The earlier pending character is kept: setting aside an unsaved one neither replaces nor
    // clears it.
    EXPECT_EQ(library->TemplateToBake()->Text("id"), t->Text("id")) << "a character never saved is not pending";
    EXPECT_FALSE(fs::exists(FileOf(*fresh)));
}

TEST_F(CreatorCharacter, AnImportedPlatformAvatarKeepsTheRegisteredNameAndBackdrop) {
    const Json avatar = {{"characterId", "dov-7"}, {"IsMale", true}, {"name", "Platform Name"}};
    Json saved;
    library->SaveDovinaCharacterToDisk("Someone", avatar, "https://picture.example/p.png", [&](const Json& t) { saved = t; });
    ASSERT_EQ(saved["id"], "dov-7");
    EXPECT_EQ(saved["type"], "Dovina");
    EXPECT_EQ(saved["icon"], "https://picture.example/p.png");
    // The space is dropped in the file name, so "Platform Name" becomes PlatformName; the id after
    // the underscore is the platform's own.
    const fs::path first = folder / "PlatformName_dov-7.qcd";
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(test::ReadCharacterFile(first).setting, QCDSaveSettings::IntermediateSave);
    // Changed only in the registry, not on disk. If the next import shows green 0.2, it took the
    // backdrop from the record.
    library->GetCharacterReference("dov-7")->JSONTemplate->Data()["backgroundColor"] = {{"r", 0.1}, {"g", 0.2}, {"b", 0.3}, {"a", 1}};
    Json again;
    library->SaveDovinaCharacterToDisk("Someone", {{"characterId", "dov-7"}, {"IsMale", true}, {"name", "Renamed There"}}, "",
                                       [&](const Json& t) { again = t; });
    EXPECT_EQ(again["name"], "Platform Name") << "the registered name stays";
    EXPECT_EQ(again["backgroundColor"]["g"], 0.2);
    EXPECT_EQ(test::ReadCharacterFile(first).templateJson["backgroundColor"]["g"], 0.2) << "the same file replaced";
    EXPECT_EQ(library->GetAllCharacterTemplates().size(), 1u);
}

TEST_F(CreatorCharacter, AnImportedPlatformAvatarNeverTakesAnotherCharactersId) {
    const CharacterTemplatePtr t = NewTemplate("Lina");
    // A fixed id, so that the avatar below can claim the very same one.
    t->Data()["id"] = "00000000-0000-4000-8000-000000000001";
    ASSERT_NE(Create(t), nullptr);
    // A new character is saved from its first edit.
    Edit(t);
    const fs::path lina = folder / CharacterSaveLoadHelp::BuildCharacterFilePath(*t);
    ASSERT_TRUE(fs::exists(lina));
    const auto before = test::ReadCharacterFile(lina).templateJson;
    const Json avatar = {{"characterId", "00000000-0000-4000-8000-000000000001"}, {"IsMale", false}, {"name", "Impostor"}};
    Json saved;
    library->SaveDovinaCharacterToDisk("someone", avatar, "", [&](const Json& made) { saved = made; });
    ASSERT_TRUE(saved.is_object());
    const std::string id = saved["id"].get<std::string>();
    // The id is taken by a character that was not imported, so the avatar gets another one and the
    // owner keeps both record and file.
    EXPECT_NE(id, "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(library->GetCharacterReference("00000000-0000-4000-8000-000000000001")->JSONTemplate->Text("name"), "Lina");
    EXPECT_EQ(test::ReadCharacterFile(lina).templateJson, before) << "the saved character's file is untouched";
    EXPECT_EQ(library->GetAllCharacterTemplates().size(), 2u);
    // Importing the same platform character again updates the one the first import made.
    Json again;
    library->SaveDovinaCharacterToDisk("someone", avatar, "", [&](const Json& made) { again = made; });
    // The import finds its way back to the id given the first time, so repeating it updates one
    // record and adds none: the count stays at two.
    EXPECT_EQ(again["id"], id);
    EXPECT_EQ(library->GetAllCharacterTemplates().size(), 2u);
    // Another code whose platform id is the same is another character.
    Json other;
    library->SaveDovinaCharacterToDisk("someone-else", avatar, "", [&](const Json& made) { other = made; });
    // The first argument tells the two apart: the same avatar data under another code gets a third
    // id, unlike both the user's character and the first import.
    EXPECT_NE(other["id"], id);
    EXPECT_NE(other["id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(library->GetAllCharacterTemplates().size(), 3u);
}

TEST_F(CreatorCharacter, ValidationReportsTheItemsTheCatalogueLacks) {
    // Four kinds of entry of which one is reported. The hair is an ordinary item the catalogue
    // lacks; the unknown voice, the empty id and the shoes id ending in "1empty" are left out of
    // the result.
    const Json definition = {{"hair", {{"id", "model.female.hair.nothere"}}},
                             {"voice", {{"id", "voice.missing"}}},
                             {"top", {{"id", ""}}},
                             {"shoes", {{"id", "model.female.shoes.1empty"}}}};
    EXPECT_EQ(CharacterObjectManager::ValidateCharacterDefinition(definition), Json::array({"model.female.hair.nothere"}));
    Json answer;
    library->ValidateExistingCharacter("nobody", [&](const Json& a) { answer = a; });
    // A null answer stands for "not answered yet". That works because the real answer is an array,
    // even for an id nobody has.
    RunUntil([&] { return !answer.is_null(); }, 5);
    EXPECT_EQ(answer, Json::array());
    const CharacterTemplatePtr t = NewTemplate("Lina");
    ASSERT_NE(Create(t), nullptr);
    Edit(t);
    ASSERT_NE(library->GetCharacterReference(t->Text("id")), nullptr);
    // Set back to null first, or the wait below would end at once on the answer of the previous
    // call.
    answer = Json();
    library->ValidateExistingCharacter(t->Text("id"), [&](const Json& a) { answer = a; });
    RunUntil([&] { return !answer.is_null(); }, 5);
    EXPECT_EQ(answer, Json::array()) << "every item of a shipped template is in the catalogue";
}

} // namespace
} // namespace qv
