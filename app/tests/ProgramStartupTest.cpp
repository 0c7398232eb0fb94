// The program's own start-up in-process: the composition root, the start-up component and the real
// catalogue over the shipped content, then a film of the shipped room played on the playback clock.
#include "app/tests/ProgramFixture.h"

#include "content/ActorContent.h"
#include "content/AnimatorInstance.h"
#include "content/ContentManager.h"
#include "content/PlotContent.h"
#include "content/VoiceContent.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/UserInterface.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/RenderTime.h"
#include "manuscript/controller/ManuscriptController.h"
#include "manuscript/controller/PreviewController.h"
#include "platform/ads/AdController.h"
#include "platform/signin/AuthController.h"
#include "platform/signin/DesktopAuthWrapper.h"
#include "platform/signin/ThirdPartyController.h"
#include "host/startup/UIViewObject.h"
#include "render/CaptureRenderer.h"
#include "render/PreviewRenderer.h"
#include "render/Watermark.h"
#include "staging/TextPlateService.h"
#include "staging/ActionInstruction.h"
#include "staging/DialogueInstruction.h"
#include "speech/IFacialAnimation.h"
#include "staging/SceneInstruction.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include "tools/builtin_content/BuiltinContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Starts the program inside the test process and drives it frame by frame, checking what its page,
// catalogue and controllers then answer. The fixtures differ in how far start-up has got when the
// body begins: StartedProgram hands over a loaded catalogue, while the other two pass false to
// StartWithCameras and let the body follow start-up to its end. Slow work is waited for by running
// frames until a condition holds or a bound is reached. Page calls that finish later are answered
// in two steps, a promise id first and then an event carrying that id. The film test plays a
// three-part document with a subtitle drawer that ignores what it is given.
class NoSubtitles : public ISubtitleDrawer {
public:
    void ClearSubtitle() override {}
    void SetSubtitle(const std::vector<SubtitlePacket>&, std::int32_t) override {}
    void UpdateSubtitle(std::int32_t) override {}
};

class StartedProgram : public test::ProgramFixture {
protected:
    void SetUp() override {
        framePause = std::chrono::milliseconds(1);
        MakeDataFolders("qv-started-");
        // An ASSERT inside a helper returns from that helper only. The wrapper makes SetUp stop as
        // well, so the lines below don't go on to use services or ui after a failed install.
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        ASSERT_NO_FATAL_FAILURE(StartWithCameras());
        // Comparing with an empty list, instead of asking whether it is empty, makes a failure
        // print the names of the services that are missing.
        ASSERT_EQ(services->MissingAfterStartUp(*ui), std::vector<std::string>{});
        // The pointer is borrowed from the provider and is fetched only after start-up. Tests may
        // use it without a null check because the two assertions below end the set-up first.
        catalogue = ContentServiceProvider::ContentDatabase();
        ASSERT_NE(catalogue, nullptr);
        ASSERT_FALSE(catalogue->IsLoadingContent());
    }

    // The callback writes to a local by reference, so this works only with a callback that runs
    // before GetContentAsJSON returns. If it isn't called, the result stays null and the caller's
    // is_object check fails.
    engine::Json Listing() {
        engine::Json listing;
        catalogue->GetContentAsJSON("female", [&](const engine::Json& j) { listing = j; });
        return listing;
    }

    IContentManager<ContentBase>* catalogue = nullptr;
};

// Order is dropped and repeated ids fall together. An entry without an id adds an empty string,
// which makes a comparison with the expected ids fail instead of passing unnoticed.
std::set<std::string> Ids(const engine::Json& list) {
    std::set<std::string> ids;
    for (const auto& entry : list) ids.insert(entry.value("id", ""));
    return ids;
}

// The page is served while the catalogues still load; a call that needs them, sent then, waits and
// answers what it answers once they have loaded: never a listing without the content.
class EarlyPage : public test::ProgramFixture {
protected:
    void SetUp() override {
        MakeDataFolders("qv-early-");
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        ASSERT_NO_FATAL_FAILURE(StartWithCameras(false));
    }
};

TEST_F(EarlyPage, ACallBeforeTheCataloguesHaveLoadedWaitsForThemAndAnswersWhatTheyHold) {
    ASSERT_TRUE(Until([this] { return mainView->viewCreated; }, 30));
    ASSERT_NO_FATAL_FAILURE(OpenPage(*mainView));
    ASSERT_TRUE(Until([this] { return page->IsReady(); }, 30));
    // Guards the premise of the test: had the catalogues loaded already, the call below would be
    // answered without any waiting and the rest would prove nothing.
    ASSERT_FALSE(ui->ResourcesAndViewsDone()) << "the catalogues loaded before the page was served";
    // The host's own calls need no catalogue and answer at once.
    const auto initialized = page->Call("UIInitialized");
    ASSERT_TRUE(initialized.answered);
    EXPECT_TRUE(initialized.error.empty()) << initialized.error;
    // SendCall gives back a number under which the result is looked up later, so frames can go on
    // running while the call is still unanswered.
    const std::int64_t call = page->SendCall("GetContent");
    ASSERT_TRUE(Until([&] { return page->ResultOf(call).has_value(); }, 60));
    EXPECT_TRUE(ui->ResourcesAndViewsDone()) << "answered before the catalogues had loaded";
    const auto answer = *page->ResultOf(call);
    ASSERT_TRUE(answer.error.empty()) << answer.error;
    // The direct result is JSON text that holds only a promise id. The listing itself comes in a
    // later event, so the id is kept to pick out the right one.
    const engine::Json promiseId = engine::Json::parse(answer.value.get<std::string>()).at("jsPromiseId");
    engine::Json listing;
    // Each pass reads the events from the beginning, so one that arrived before this wait is still
    // found. Events with another id are passed over, and listing stays null, which keeps the wait
    // going, until the match turns up.
    ASSERT_TRUE(Until([&] {
        for (const auto& e : page->EventsNamed("_promiseResolved")) {
            const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
            if (payload["id"] == promiseId) listing = payload["data"];
        }
        return listing.is_object();
    }, 30));
    std::set<std::string> characters;
    for (const auto& entry : listing["characters"]) characters.insert(entry.value("id", ""));
    EXPECT_EQ(characters, (std::set<std::string>{"actor.mira", "actor.tomas", tools::BuiltinContent::kShippedCharacterId}));
    EXPECT_FALSE(listing["scenes"].empty());
}

// The wait for the start-up data is bounded by the wall clock: frames that run faster than the
// work they wait for (here a second and a half of it, over a thousand frames of 1/30 s) never
// cut it short.
class SlowStartUpData : public test::ProgramFixture {
protected:
    void SetUp() override {
        // A short pause lets many frames pass in little real time. A thousand frames of 1/30 s are
        // about 33 s of engine time, yet here they fit into 1.5 s on the clock, so a limit counted
        // in frames would run out far too early.
        framePause = std::chrono::microseconds(300);
        MakeDataFolders("qv-slow-data-");
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        // The current check is copied before it is replaced, since the replacement calls it;
        // looking it up later would make the new check call itself. The replacement must also be
        // in place before StartWithCameras, so that start-up asks the delayed one.
        const auto listed = UserInterface::StartUpDataReady;
        // Shared by both lambdas and their copies, so they read one starting time. It is empty
        // until start-up asks for the first time.
        auto first = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        // Testing *first before **first keeps an empty optional from being read. The answer needs
        // both the real data and the delay: data listed 0.4 s after the first question counts as
        // ready only after 1.5 s, data listed after 2 s counts at once.
        ready = [listed, first] { return *first && listed() && std::chrono::steady_clock::now() - **first > kDelay; };
        // Only this wrapper starts the clock, at start-up's first question and not during set-up,
        // so time spent before that doesn't shorten the delay.
        UserInterface::StartUpDataReady = [first, isReady = ready] {
            if (!*first) *first = std::chrono::steady_clock::now();
            return isReady();
        };
        ASSERT_NO_FATAL_FAILURE(StartWithCameras(false));
    }
    static constexpr std::chrono::milliseconds kDelay{1500};
    std::function<bool()> ready;
};

TEST_F(SlowStartUpData, StartUpWaitsForItByTheClockNotByTheFrames) {
    const std::int64_t before = engine::Time::FrameCount();
    ASSERT_TRUE(Until([this] { return ui->ResourcesAndViewsDone(); }, 60));
    // Asking ready() here can't start the clock. If start-up had ended without ever asking for its
    // data, the starting time would still be empty and this would fail.
    EXPECT_TRUE(ready()) << "the start-up ended before its data was ready";
    // Shows that the frame loop kept turning during the wait, and that start-up didn't simply
    // block for the 1.5 s.
    EXPECT_GT(engine::Time::FrameCount() - before, 30) << "the frames went on while start-up waited";
}

TEST_F(StartedProgram, TheCatalogueListsTheShippedContentAsPreinstalled) {
    const engine::Json listing = Listing();
    ASSERT_TRUE(listing.is_object()) << listing.dump();
    struct Kind {
        const char* key;
        std::set<std::string> ids;
        const char* type;
    };
    const Kind kinds[] = {
        {"scenes", {"scene.livingroom"}, "scene"},
        // The shipped custom character is listed as the user's copy the library made of it.
        {"characters", {"actor.mira", "actor.tomas", tools::BuiltinContent::kShippedCharacterId}, "character"},
        {"extras", {"extra.neighbour", "extra.passerby"}, "extra"},
        {"music", {"music.morninglight", "music.quietevening"}, "music"},
        {"sounds", {"sound.doorbell", "sound.doorknock", "sound.phonering"}, "sound"},
        {"voices", {"voice.calyra.en-us", "voice.calyra.en-gb"}, "voice"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.key);
        // contains is asked first so that the const listing is indexed only by a key it has.
        ASSERT_TRUE(listing.contains(kind.key) && listing[kind.key].is_array()) << listing.dump();
        const engine::Json& list = listing[kind.key];
        std::set<std::string> ids = Ids(list);
        // The stop-music entry is the program's own, not a shipped file.
        ids.erase("music.stopmusic");
        // Equal sets catch a missing item as well as an unexpected one. Erasing an id that isn't
        // there does nothing, so the stop-music entry may be present or absent.
        EXPECT_EQ(ids, kind.ids) << list.dump();
        for (const auto& entry : list) {
            if (entry.value("id", "") == "music.stopmusic") continue;
            const bool usersCopy = entry.value("id", "") == tools::BuiltinContent::kShippedCharacterId;
            // A missing flag reads as false. A shipped entry therefore has to carry preInstalled
            // as true, while the user's copy passes with the flag false or left out.
            EXPECT_EQ(entry.value("preInstalled", false), !usersCopy) << entry.dump();
            EXPECT_EQ(entry.value("type", ""), kind.type) << entry.dump();
            EXPECT_FALSE(entry.value("name", "").empty()) << entry.dump();
        }
    }
    for (const auto& voice : listing["voices"]) EXPECT_FALSE(voice.value("language", "").empty()) << voice.dump();
    EXPECT_TRUE(listing.contains("actions") && listing.contains("expressions")) << listing.dump();

    // The cast gives null both for a missing template and for content of another type, so the one
    // assertion below covers both cases.
    auto* welcome = dynamic_cast<PlotContent*>(catalogue->GetContentData("template.welcome"));
    ASSERT_NE(welcome, nullptr) << "the template manuscript";
    EXPECT_TRUE(welcome->Validate());
    EXPECT_EQ(welcome->LoadLocation, ContentLocation::BuiltinPath);
    EXPECT_TRUE(welcome->thumbnailFile);

    // The shipped voices are the default voices of the two genders.
    EXPECT_EQ(ActorContent::DEFAULT_FEMALE_VOICE, "voice.calyra.en-us");
    EXPECT_EQ(ActorContent::DEFAULT_MALE_VOICE, "voice.calyra.en-gb");
    auto* content = dynamic_cast<ContentManager*>(catalogue);
    ASSERT_NE(content, nullptr) << "the real catalogue";
    // Gender outweighs language here: asked for a male voice in en-US, the catalogue answers with
    // the en-GB one, the male default.
    VoiceContent* male = content->GetDefaultVoice("male", "en-US");
    ASSERT_NE(male, nullptr);
    EXPECT_EQ(male->ID, "voice.calyra.en-gb");
}

// The shipped room with both shipped characters, a line spoken with an embedded voice and an
// action, played through the real scene instruction.
TEST_F(StartedProgram, ALineAndAnActionPlayInTheShippedRoom) {
    // The character animator the manuscript hands to its scenes.
    AnimatorInstance* animator = nullptr;
    // Kept apart from the pointer because the callback may deliver null or an instance of another
    // type. The loop below then stops at once and the assertion reports it, without running
    // through all 600 frames.
    bool animatorArrived = false;
    catalogue->InstantiateContent(nullptr, "ManuscriptAnimatorController", [&](ContentInstance* i) {
        animatorArrived = true;
        animator = dynamic_cast<AnimatorInstance*>(i);
    });
    for (int i = 0; i < 600 && !animatorArrived; ++i) Frame();
    ASSERT_NE(animator, nullptr);

    const std::string documentId = engine::Guid::NewGuid().ToString('D');
    const engine::Json scene0 = LivingRoom(engine::Guid::NewGuid().ToString('D'));
    const engine::Json line = MirasLine("Good morning! Did you hear the doorbell?", engine::Guid::NewGuid().ToString('D'));
    const engine::Json action = {{"type", "action"},
                                 {"parameters",
                                  {{"character", {{"id", "actor.tomas"}}},
                                   {"action", {{"id", "wave"}}},
                                   {"target", {{"id", "actor.mira"}}},
                                   {"GUID", engine::Guid::NewGuid().ToString('D')}}}};
    // The order here fixes the indices used below: the scene is cell 0, the line cell 1 and the
    // action cell 2.
    const engine::Json document = Document({scene0, line, action}, documentId);
    // The header is the same document without its recordings and contents. Initialize receives it
    // together with the stored file, so the whole document has to be written before FindFile looks
    // for it.
    engine::Json header = document;
    header.erase("voicerecordings");
    header.erase("contents");
    WriteDocument(documentId, document);
    NormalFileWrapper store((root / "store").string());

    Manuscript* m = scene.CreateObject("m")->AddComponent<Manuscript>();
    m->SetInstructionKinds(&InstructionKindRegistry::Shared());
    Frame();
    m->Initialize(std::make_shared<engine::Json>(header), store.FindFile("", documentId + ".quordoc"), nullptr, {}, {}, &store,
                  nullptr, nullptr);
    m->OnQuorvaneAnimatorLoaded(animator);
    m->OnDovinaAnimatorLoaded(nullptr);
    m->OnExtrasLoaded(nullptr, nullptr);
    ManuscriptLoadState loadState;
    ASSERT_TRUE(m->ActivateManuscript(&loadState));
    // Gives null while the manuscript is inactive or updating, and for an empty cell. Callers can
    // thus ask in any frame and take null as "not yet".
    auto cellAt = [m](int index) -> InstructionBase* {
        PlayableContainerPtr cell = m->IsActive && !m->IsUpdating ? m->GetPlayableContainerAtIndex(index) : nullptr;
        return cell && cell->instruction ? cell->instruction.Get() : nullptr;
    };
    // Speech synthesis runs in real time; the frames do not wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto settled = [&] {
        InstructionBase* last = cellAt(2);
        return last && last->IsInitialized() && !m->IsAnyInstructionDoingAsynchronousWork();
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline) Frame();
    // The loop above also ends when its deadline passes, so the condition is asserted afterwards.
    // The ten extra frames make sure that the settled state lasts and wasn't a gap between two
    // pieces of work.
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_TRUE(settled());

    auto* sceneInstruction = dynamic_cast<SceneInstruction*>(cellAt(0));
    auto* dialogue = dynamic_cast<DialogueInstruction*>(cellAt(1));
    auto* wave = dynamic_cast<ActionInstruction*>(cellAt(2));
    ASSERT_TRUE(sceneInstruction && dialogue && wave);
    ASSERT_TRUE(sceneInstruction->IsValid(m->MainTrack()));
    EXPECT_EQ(sceneInstruction->ActorCount(), 2u);
    // Asked from index 1, the track must look back to the scene in cell 0. The cast turns the
    // instruction into its ISceneInForce base, so that both sides are pointers of the same type.
    EXPECT_EQ(ISceneInForce::At(m->MainTrack(), 1), static_cast<ISceneInForce*>(sceneInstruction));
    EXPECT_TRUE(dialogue->IsValid(m->MainTrack())) << "the line finds its speaker in the scene in force";
    EXPECT_TRUE(wave->IsValid(m->MainTrack())) << "the wave finds both actors side by side";
    ASSERT_NE(dialogue->SpeechClip(), nullptr);
    EXPECT_GT(dialogue->SpeechClip()->Length(), 1.0f);

    // Mira's face mesh, whose mouth shapes the line's lip sync drives.
    ActorData* mira = sceneInstruction->GetActor("actor.mira");
    ASSERT_TRUE(mira && mira->ActorObject.Get());
    EXPECT_NE(mira->FacialAnim.Get(), nullptr) << "the decorator gave her a face player";
    engine::SkinnedMeshRenderer* face = nullptr;
    // Depth-first search with its own stack. A BaseHead without a skinned renderer leaves face
    // null and the search goes on; the first one that has a renderer ends it.
    std::vector<engine::Transform*> pending{&mira->ActorObject->GetTransform()};
    while (!pending.empty() && !face) {
        engine::Transform* t = pending.back();
        pending.pop_back();
        if (t->GetObject().Name() == "BaseHead") face = t->GetObject().GetComponent<engine::SkinnedMeshRenderer>();
        for (engine::Transform* c : t->Children()) pending.push_back(c);
    }
    ASSERT_TRUE(face && face->SharedMesh());
    const engine::Mesh& mesh = *face->SharedMesh();

    // The preview display moves the playback clock on after each frame, as the open manuscript
    // state switches it on.
    ASSERT_NE(ui->previewController, nullptr);
    // Has to be on before playback starts: with the clock standing still, the loop below would use
    // up its 3000 frames and the film would never reach its end.
    ui->previewController->TogglePreviewDisplay(true);
    NoSubtitles subtitles;
    // Every clip the scene, the line and the wave ask the face players for is shipped.
    std::vector<std::string> missingClips;
    // Added before StartPlayback so that messages from the first frame are caught. The sink writes
    // to a local, so it must be removed before the test returns; for that reason nothing between
    // here and RemoveSink may be an ASSERT, which would leave early.
    const int sink = engine::Log::AddSink([&](engine::LogLevel, const std::string& text) {
        if (text.find("animation clip") != std::string::npos) missingClips.push_back(text);
    });
    m->StartPlayback(false, &subtitles, nullptr);
    const std::int32_t lineStart = m->MainTrack()->GetStartTime(1);
    bool clipPlayed = false;
    bool wavePlayed = false;
    std::int32_t lastClock = 0;
    int lineFrames = 0;
    std::map<int, std::pair<float, float>> shapeRange;  // blend shape index: lowest, highest weight in the line
    for (int i = 0; i < 3000 && (m->IsPlaybackRunning || m->IsUpdating); ++i) {
        // Read before the frame because the clock moves on after it. lastClock thus ends up as the
        // time at which the last frame of the loop was played.
        const std::int32_t clock = RenderTime::GetCurrentTimeMS();
        Frame();
        if (engine::AudioSource* source = dialogue->GetAudioSource(); source && source->IsPlaying()) clipPlayed = true;
        wavePlayed = wavePlayed || wave->IsPlaying();
        lastClock = clock;
        // The two flags above are gathered over the whole film, but the mouth is measured only
        // while the line plays, so movement in the scene or the wave can't count as lip sync.
        if (!dialogue->IsPlaying()) continue;
        ++lineFrames;
        for (int s = 0; s < mesh.BlendShapeCount(); ++s) {
            const float w = face->GetBlendShapeWeight(s);
            // A shape's first weight sets both ends, so the range starts with no width. Weights of
            // 5, 40 and 12 end as 5 and 40, a width of 35, while a shape held at 40 throughout
            // keeps a width of 0.
            auto [it, fresh] = shapeRange.try_emplace(s, w, w);
            it->second.first = std::min(it->second.first, w);
            it->second.second = std::max(it->second.second, w);
        }
    }
    engine::Log::RemoveSink(sink);
    EXPECT_EQ(missingClips, std::vector<std::string>{});
    EXPECT_TRUE(clipPlayed) << "the line's speech clip plays";
    EXPECT_TRUE(wavePlayed) << "the playhead reaches the wave";
    EXPECT_FALSE(m->IsPlaybackRunning) << "the film plays to its end";
    float widest = 0.0f;
    std::string moved;
    for (const auto& [s, range] : shapeRange) {
        // Looks for the shape that moved furthest, not the one with the highest weight. If the
        // line had no frames the map is empty, widest stays 0 and the check below fails, with the
        // counts in its message.
        if (range.second - range.first > widest) {
            widest = range.second - range.first;
            moved = mesh.GetBlendShapeName(s);
        }
    }
    EXPECT_GT(widest, 10.0f) << "her mouth moves with the line (most: " << moved << ", " << mesh.BlendShapeCount()
                             << " shapes, line at " << lineStart << " for " << dialogue->LocalInstructionLengthMS() << " ms, "
                             << shapeRange.size() << ", " << lineFrames << " frames of the line, end " << lastClock << ")";
}

// The manuscript controller drives the preview through the preview controller: the watermark
// marks its renderer, the preview's resizes reach the subtitles, the watermark and the text
// plates, and the states' switches land on it.
// Sign-in and ads through the program's own controllers: the desktop has no platform sign-in, ad
// network or advertiser id, and says so; an outside sign-in page opens in the modal view.
TEST_F(StartedProgram, SignInAndAdsAnswerThroughTheProgramsControllers) {
    auto* pages = dynamic_cast<ThirdPartyController*>(ui->thirdPartyController);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->interceptURL, mainView->GetBaseURL());
    ASSERT_NE(dynamic_cast<AuthController*>(ui->authController), nullptr);
    ASSERT_NE(dynamic_cast<AdController*>(ui->adController), nullptr);

    ASSERT_TRUE(Until([&] { return mainView->viewCreated; }, 10));
    ASSERT_NO_FATAL_FAILURE(OpenPage(*mainView));
    ASSERT_TRUE(Until([&] { return page->IsReady(); }, 10));
    // Makes a call and returns how its promise ended together with the data. EXPECT is used inside
    // because ASSERT can't stand in a function that returns a value; after an error the empty pair
    // makes the caller's comparison fail.
    const auto ask = [&](const std::string& name, engine::Json args) -> std::pair<std::string, engine::Json> {
        const auto call = page->Call(name, std::move(args));
        EXPECT_TRUE(call.error.empty()) << name << ": " << call.error;
        if (!call.error.empty()) return {};
        const engine::Json id = engine::Json::parse(call.value.get<std::string>()).at("jsPromiseId");
        std::pair<std::string, engine::Json> answer;
        // The result of the wait is ignored on purpose: after a time-out the answer is still
        // empty, which matches none of the expected values.
        Until([&] {
            for (const char* kind : {"_promiseResolved", "_promiseRejected"}) {
                for (const auto& e : page->EventsNamed(kind)) {
                    const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
                    if (payload["id"] == id) answer = {kind, payload["data"]};
                }
            }
            return !answer.first.empty();
        }, 10);
        return answer;
    };
    EXPECT_EQ(ask("SignInWithGoogle", {"client"}),
              (std::pair<std::string, engine::Json>{"_promiseRejected", {{"status", "failure"}, {"reason", DesktopAuthWrapper::Reason}}}));
    EXPECT_EQ(ask("InitializeAds", {"key", "user"}).first, "_promiseResolved");
    // Only the data is compared in this and the next two checks. Having no ad shows up as ordinary
    // data, a false flag or an error text.
    EXPECT_EQ(ask("CanShowAd", {"rewarded_ad"}).second, (engine::Json{{"canShowAd", false}}));
    EXPECT_EQ(ask("ShowAd", {"Home", "rewarded_ad"}).second, (engine::Json{{"error", "No rewarded ad available"}}));
    // The empty list is spelled out because a bare pair of braces would make a null JSON value.
    // The expected answer has the advertiserId key present with null in it.
    EXPECT_EQ(ask("GetAdvertiserId", engine::Json::array()).second, (engine::Json{{"advertiserId", nullptr}}));

    const auto call = page->Call("RedirectToThirdParty", {"https://id.example/auth?redirect_uri=https%3A%2F%2Fapp.example%2Fcb"});
    ASSERT_TRUE(call.error.empty()) << call.error;
    // modalView is tested before it is followed, since the view may take some frames to appear
    // after the call has returned its promise id.
    ASSERT_TRUE(Until([&] { return pages->viewCreated && pages->modalView && pages->modalView->GetUIViewWrapper(); }, 10));
    // The address already has a query, so the state is joined with "&". Its value is read from the
    // controller, as the test can't know it beforehand.
    EXPECT_EQ(pages->modalView->GetUIViewWrapper()->Page,
              "https://id.example/auth?redirect_uri=https%3A%2F%2Fapp.example%2Fcb&state=" + pages->State());
    const engine::Json redirectId = engine::Json::parse(call.value.get<std::string>()).at("jsPromiseId");
    // Cancelling also settles the earlier call: the rejection awaited below carries the promise id
    // of RedirectToThirdParty, not one from this call.
    EXPECT_TRUE(page->Call("CancelThirdParty").error.empty());
    engine::Json cancelled;
    Until([&] {
        for (const auto& e : page->EventsNamed("_promiseRejected")) {
            const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
            if (payload["id"] == redirectId) cancelled = payload["data"];
        }
        return !cancelled.is_null();
    }, 10);
    EXPECT_EQ(cancelled, (engine::Json{{"status", "cancelled"}}));
    EXPECT_FALSE(pages->viewCreated);
}

TEST_F(StartedProgram, TheManuscriptControllerFollowsThePreviewController) {
    PreviewController* preview = ui->previewController;
    ManuscriptController* manuscripts = ui->manuscriptController;
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(manuscripts, nullptr);
    ASSERT_NE(manuscripts->GetWatermark(), nullptr);
    EXPECT_EQ(manuscripts->GetWatermark()->ActiveRenderer(), preview->PreviewRenderingComponent());

    TextPlateService* plates = TextPlateService::Instance();
    ASSERT_NE(plates, nullptr);
    std::vector<int> plateRect;
    // The callback writes to a local of this test, so stopListening has to run before the test
    // returns. Keep ASSERTs out of the lines between, as they would skip it.
    const std::function<void()> stopListening = plates->OnResize([&](int x, int y, int width, int height) {
        plateRect = {x, y, width, height};
    });
    preview->AdjustViewRectangle(10, 20, 300, 160);
    // The rectangle is set first and then announced. No frame runs before the check, so the
    // listener must have been called within this dispatch.
    preview->DispatchResizeEvent();
    EXPECT_EQ(plateRect, (std::vector<int>{10, 20, 300, 160}));
    stopListening();

    // Checked first so that the true below can only come from the switch. The switch is thrown on
    // the manuscript controller and read on the preview controller, with no frame between.
    EXPECT_FALSE(preview->IsPreviewActive());
    manuscripts->SetPreviewActive(true);
    EXPECT_TRUE(preview->IsPreviewActive());
    EXPECT_TRUE(manuscripts->IsPreviewActive());
    manuscripts->SetPreviewActive(false);
    EXPECT_FALSE(preview->IsPreviewActive());
}

} // namespace
} // namespace qv
