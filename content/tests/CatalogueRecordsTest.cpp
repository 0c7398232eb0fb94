// Animator, video and template manuscript files through the load request's handlers into their
// records, and the action, expression and animation database records.
#include "content/ActionContent.h"
#include "content/AnimatorContent.h"
#include "content/AnimatorInstance.h"
#include "content/DatabaseContent.h"
#include "content/ExpressionContent.h"
#include "content/LoadFacialAnimationData.h"
#include "content/VoiceLoadCommands.h"
#include "content/PlotContent.h"
#include "content/VideoContent.h"
#include "content/tests/ContentTestUtil.h"
#include "content/tests/DatabaseTestUtil.h"
#include "host/helpers/CRC32.h"
#include "host/files/NormalFileWrapper.h"
#include "content/ManuscriptLoadState.h"
#include "speech/LoadCloudTTSCommand.h"
#include "speech/LoadNativeTTSCommand.h"
#include "speech/LoadVoiceCommand.h"
#include "speech/VoiceContentHooks.h"
#include "tools/archive/AssetArchiveWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qv {
namespace {

using engine::Json;

// Writes small files into a temporary folder, passes them through a Request and checks which load
// command comes out, in which queue, and what record that command reports when run. Handle drives
// the request and drains its queue, and the tests then cast the reported record to its concrete
// class. Commands that parse archives on a worker are run with a callback that steps engine
// frames, so that the result can arrive while the test waits. A few tests skip the request and
// build records directly to check copying, instancing, JSON and version comparison.
struct Queued {
    ContentLoadCommandPtr<ContentBase> command;
    // Starts at -1 because the tests expect queues 0, 1 and 4, so a number that was not filled in
    // shows up as a mismatch.
    std::int32_t queue = -1;
};

class CatalogueFiles : public test::DatabaseFixture {
protected:
    // Creates the parent folders first, so a name such as "store/actor.controller" needs no setup.
    // Writing the same name again replaces the content, which the video test uses to change a file
    // behind a loaded record.
    FileHandlePtr File(const std::string& name, std::string_view text = "data") {
        const auto path = folder.path / name;
        std::filesystem::create_directories(path.parent_path());
        test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
        return test::Handle(path);
    }

    // The commands the request queued for one listing, in queue order.
    std::vector<Queued> Handle(Request& request, FileHandlePtr file, ContentLocation location) {
        request.PushPath(location, std::move(file), 0);
        // Execute returns a routine that does its work as it is stepped, so it has to reach its
        // end before the queue is read.
        engine::Routine routine = request.Execute();
        while (routine.Step()) {
        }
        std::vector<Queued> out;
        // Emptying the queue lets one request take several files in turn, as the video test does,
        // with each call returning just the commands of its own file.
        while (request.GetLoadCommands()->NumItems() > 0) {
            Queued q;
            request.GetLoadCommands()->Dequeue(q.command, q.queue);
            out.push_back(std::move(q));
        }
        return out;
    }

    using Reported = test::CommandReport;
    // Serves commands that finish without engine frames. The archive tests call test::RunCommand
    // themselves and add a callback that steps frames.
    static Reported Run(ContentLoadCommand<ContentBase>& command) { return test::RunCommand(command); }

    test::TempFolder folder;
};

// Two extensions lead to the same record class. The expected ID comes from the bare name without
// "store/", so the test also shows that the folder does not become part of the ID.
TEST_F(CatalogueFiles, AnimatorFilesBecomeAnimatorRecords) {
    for (const char* name : {"Extras.Controller.animator", "actor.controller"}) {
        SCOPED_TRACE(name);
        Request request;
        auto queued = Handle(request, File(std::string("store/") + name), ContentLocation::DocumentsPath);
        // An assertion rather than an expectation, because the following lines index queued[0] and
        // would read past the end of an empty vector.
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].queue, 4);
        EXPECT_EQ(queued[0].command->Priority, LoadPriority::Highest);
        EXPECT_EQ(request.PrioritizedJobs, 1);
        const Reported r = Run(*queued[0].command);
        EXPECT_EQ(r.type, ContentLoadType::Animator);
        auto* animator = dynamic_cast<AnimatorContent*>(r.record.get());
        ASSERT_TRUE(animator);
        EXPECT_EQ(animator->ID, IFileHandle::WithoutExtension(name)) << "case kept";
        EXPECT_EQ(animator->LoadLocation, ContentLocation::BuiltinPath) << "the listing's location does not reach it";
        // The whole object is compared, so a key added to the animator's JSON fails here as well
        // as a missing one.
        EXPECT_EQ(animator->GetJsonRepresentation(), (Json{{"id", animator->ID}}));
    }
    Request request;
    // This handle names a file that was not written. The request still queues a command for it,
    // and the failure appears when the command runs: one report with a null record, so whoever
    // waits for the report still gets an answer.
    auto gone = Handle(request, test::Handle(folder.path / "gone.animator"), ContentLocation::BuiltinPath);
    ASSERT_EQ(gone.size(), 1u);
    const Reported r = Run(*gone[0].command);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.record);
}

// The name has the form id, checksum, extension, and the checksum is the CRC32 of the bytes in
// decimal. Validate depends on the bytes as they are now, which is why one and the same record
// passes first and fails after the rewrite.
TEST_F(CatalogueFiles, VideosFollowTheNamingRuleAndTheirChecksum) {
    const std::string content = "not really a film";
    const std::uint32_t crc = CRC32::CalculateCRC32(std::string_view(content));
    Request request;
    auto queued = Handle(request, File("poster." + std::to_string(crc) + ".mp4", content), ContentLocation::DocumentsPath);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].queue, 0);
    const Reported r = Run(*queued[0].command);
    EXPECT_EQ(r.type, ContentLoadType::Video);
    auto* video = dynamic_cast<VideoContent*>(r.record.get());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->ID, "poster");
    EXPECT_EQ(video->CRC32Checksum, crc);
    EXPECT_EQ(video->LoadLocation, ContentLocation::DocumentsPath);
    EXPECT_TRUE(video->Validate());
    EXPECT_TRUE(video->GetJsonRepresentation().is_null());
    // The name, and with it the record's CRC32Checksum, still describes the old bytes, while the
    // file behind the handle now holds others.
    File("poster." + std::to_string(crc) + ".mp4", "changed since it was listed");
    EXPECT_FALSE(video->Validate());

    EXPECT_TRUE(Handle(request, File("poster.mp4"), ContentLocation::BuiltinPath).empty()) << "no checksum in the name";
}

// The index supplies what goes with the document: intro.quordoc takes intro.png beside it and the
// recordings in the folder intro. The picture and folder called "other" have the same shape, and
// other.png is listed first, so picking by position instead of by name would fail. The file
// notes.txt checks that unrelated files in the folder are passed over.
TEST_F(CatalogueFiles, TemplateManuscriptsTakeTheirPackedThumbnailAndRecordings) {
    auto index = std::shared_ptr<CachedAssetsPath>(CachedAssetsPath::FromJson(Json::parse(R"({"path":"","isDirectory":true,"entries":[
        {"path":"Content","isDirectory":true,"entries":[
          {"path":"Content/plots","isDirectory":true,"entries":[
            {"path":"Content/plots/other.png","isDirectory":false,"entries":[]},
            {"path":"Content/plots/intro.png","isDirectory":false,"entries":[]},
            {"path":"Content/plots/intro","isDirectory":true,"entries":[
              {"path":"Content/plots/intro/line1.wav","isDirectory":false,"entries":[]},
              {"path":"Content/plots/intro/line1.phonemes","isDirectory":false,"entries":[]},
              {"path":"Content/plots/intro/notes.txt","isDirectory":false,"entries":[]}]},
            {"path":"Content/plots/other","isDirectory":true,"entries":[
              {"path":"Content/plots/other/line1.wav","isDirectory":false,"entries":[]}]}]}]}]})")));
    Request request(index);
    auto queued = Handle(request, File("intro.quordoc"), ContentLocation::DocumentsPath);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].queue, 0);
    const Reported r = Run(*queued[0].command);
    EXPECT_EQ(r.type, ContentLoadType::Plot);
    auto* plot = dynamic_cast<PlotContent*>(r.record.get());
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->ID, "intro");
    // The document's name carries no checksum; the record reports 0 and still passes Validate
    // below.
    EXPECT_EQ(plot->CRC32Checksum, 0u);
    EXPECT_EQ(plot->LoadLocation, ContentLocation::DocumentsPath);
    ASSERT_TRUE(plot->thumbnailFile);
    EXPECT_EQ(plot->thumbnailFile->Name(), "intro.png");
    std::vector<std::string> recordings;
    for (const auto& f : plot->recordings) recordings.push_back(f->Name());
    // Vectors compare in order, so the recordings have to keep the order of the index: the sound
    // first, then its phonemes.
    EXPECT_EQ(recordings, (std::vector<std::string>{"line1.wav", "line1.phonemes"}));
    EXPECT_TRUE(plot->Validate());

    // With no index there is nowhere to look up the thumbnail and recordings, and the same
    // document queues no command.
    Request unindexed;
    EXPECT_TRUE(Handle(unindexed, File("intro.quordoc"), ContentLocation::BuiltinPath).empty());
}

// The document in the store marks the copy as done. CopyContent looks for it and leaves everything
// else alone when it is there, so a store that has the document but has lost its picture is not
// refilled.
TEST_F(CatalogueFiles, TemplateManuscriptCopiesIntoAStoreOnce) {
    auto doc = File("src/intro.quordoc", "doc");
    auto thumb = File("src/intro.png", "png");
    auto line = File("src/intro/line1.wav", "wav");
    PlotContent plot("intro", doc, thumb, {line}, 0, ContentLocation::BuiltinPath);
    const auto storeRoot = folder.path / "store";
    std::filesystem::create_directories(storeRoot);
    NormalFileWrapper store(storeRoot.string());
    plot.CopyContent(store);
    EXPECT_TRUE(std::filesystem::exists(storeRoot / "intro.quordoc"));
    EXPECT_TRUE(std::filesystem::exists(storeRoot / "intro.png"));
    // Recordings go into a folder named after the plot, the same layout that the template test
    // above reads from the index.
    EXPECT_TRUE(std::filesystem::exists(storeRoot / "intro" / "line1.wav"));

    // Removing just the picture tells a skipped copy from a repeated one: if the second call
    // copied again, intro.png would be back.
    std::filesystem::remove(storeRoot / "intro.png");
    plot.CopyContent(store);
    EXPECT_FALSE(std::filesystem::exists(storeRoot / "intro.png")) << "the store has the document: nothing is copied";
}

// The callback has to come once in each case, with null when no controller can be made. The
// failing archives stop at different stages: one has no asset, one has an asset whose text is not
// valid JSON, and one is not an archive at all.
TEST_F(CatalogueFiles, AnimatorInstanceLoadsTheControllerOfTheArchive) {
    const Json controller = {{"name", "extras"},
                             {"parameters", Json::array()},
                             {"clips", Json::array()},
                             {"layers", Json::array({{{"name", "Base"}, {"states", Json::array()}}})}};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool instance;
    };
    const Case cases[] = {
        {"a controller", tools::AssetArchiveWriter().AddText("extras", "controller", controller.dump()).Build(), true},
        {"an archive without assets", tools::AssetArchiveWriter().Build(), false},
        {"a first asset that is no controller", tools::AssetArchiveWriter().AddText("x", "controller", "{nope").Build(), false},
        {"not an archive", {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = folder.path / "extras.animator";
        test::WriteBytes(path, c.bytes);
        AnimatorContent record("extras", test::Handle(path), ContentLocation::BuiltinPath);
        ContentInstancePtr made;
        int calls = 0;
        // The result comes through the callback, so the calls are counted to catch a missing
        // report as well as a doubled one.
        engine::Routine routine = record.CreateContentInstance(nullptr, [&](ContentInstancePtr i) {
            ++calls;
            made = std::move(i);
        });
        // The archive is parsed on a worker: wait for it, within a time-out.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Step returns false once the routine has ended, which is the normal way out. The time
        // limit turns a load that hangs into a failed check.
        while (routine.Step() && std::chrono::steady_clock::now() < until) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(calls, 1);
        auto* animator = dynamic_cast<AnimatorInstance*>(made.get());
        // Both sides are reduced to a bool, so one line covers the cases that expect an instance
        // and those that expect null.
        EXPECT_EQ(animator != nullptr, c.instance);
        if (animator) {
            ASSERT_TRUE(animator->AnimatorController);
            EXPECT_EQ(animator->AnimatorController->name, "extras");
            EXPECT_FALSE(animator->IsActive());
            // Destroy has to release the controller itself. The check reads the instance after the
            // call, which works because made still owns it.
            animator->Destroy();
            EXPECT_FALSE(animator->AnimatorController);
        }
    }
}

// An empty result and a failed one are different things here. An object without the database
// component still gives a record, with 0 actions and 0 expressions, while an archive without
// assets or unreadable bytes give null.
TEST_F(CatalogueFiles, AnimationMetadataArchiveGivesTheDatabaseRecord) {
    // Of the three actions one is left: "Wave" and "wave" count as the same id, so the second is
    // dropped, and "hide" is disabled. Of the two expressions one is left: "smile" is enabled by
    // the text "true" instead of a bool, and the bare 7 is passed over.
    const Json lists = {{"type", "AnimationMetaDatabase"},
                        {"actionDatabase",
                         {{{"ID", "Wave"}, {"Name", "Wave"}, {"Text", "waves at"}, {"Enabled", true}},
                          {{"ID", "wave"}, {"Name", "Wave again"}, {"Text", "x"}, {"Enabled", true}},
                          {{"ID", "hide"}, {"Name", "Hide"}, {"Text", "hides"}, {"Enabled", false}}}},
                        {"dialogueDatabase", {{{"ID", "smile"}, {"Name", "Smile"}, {"Enabled", "true"}}, 7}}};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool record;
        std::size_t actions, expressions;
    };
    const Case cases[] = {
        {"a database", tools::AssetArchiveWriter().AddText("AnimationData", "object", Json{{"name", "AnimationData"}, {"components", {lists}}}.dump()).Build(), true, 1, 1},
        {"an object without the component", tools::AssetArchiveWriter().AddText("Other", "object", Json{{"name", "Other"}, {"components", Json::array()}}.dump()).Build(), true, 0, 0},
        {"an archive without assets", tools::AssetArchiveWriter().Build(), false, 0, 0},
        {"not an archive", {9, 9, 9}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = folder.path / "meta.animationdata";
        test::WriteBytes(path, c.bytes);
        Request request;
        auto queued = Handle(request, test::Handle(path), ContentLocation::DocumentsPath);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].queue, 4);
        EXPECT_EQ(request.PrioritizedJobs, 1);
        EXPECT_EQ(request.DatabaseJobs, 1);
        // The callback gives the engine frames and the worker time while the command is waiting.
        const Reported r = test::RunCommand(*queued[0].command, [&] {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_EQ(r.calls, 1);
        // The id is fixed and does not come from the file, which is called meta.animationdata. It
        // is reported for the failing cases too.
        EXPECT_EQ(r.id, "AnimationDatabase");
        EXPECT_EQ(r.type, ContentLoadType::AnimationData);
        auto* db = dynamic_cast<DatabaseContent*>(r.record.get());
        ASSERT_EQ(db != nullptr, c.record);
        // The failing cases are finished here, since the check above has already established that
        // null was expected.
        if (!db) continue;
        EXPECT_EQ(db->actions.size(), c.actions);
        EXPECT_EQ(db->expressions.size(), c.expressions);
        if (c.actions) {
            EXPECT_EQ(db->actions[0]->ID, "wave") << "the first of two with one id";
            // DisplayName is taken from the Text field, "waves at", and not from Name, "Wave".
            EXPECT_EQ(db->actions[0]->DisplayName, "waves at");
        }
    }
}

// The command reports a null record even when it succeeds, because its result is an object in the
// scene. What tells success from failure is therefore the count kept by the instantiator.
TEST_F(CatalogueFiles, FacialAnimationArchiveMakesItsObjectAndNoRecord) {
    int made = 0;
    std::string firstAsset;
    LoadFacialAnimationData::SetInstantiator([&](engine::Scene& s, const engine::AssetArchive& archive) {
        ++made;
        // Calling front needs at least one name. The case without assets expects a count of 0, so
        // the instantiator must not be reached with an empty archive.
        firstAsset = archive.GetAllAssetNames().front();
        return s.CreateObject("FacialAnimations");
    });
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int made;
    };
    const Case cases[] = {
        {"an archive", tools::AssetArchiveWriter().AddText("Faces", "object", "{}").AddText("More", "object", "{}").Build(), 1},
        {"an archive without assets", tools::AssetArchiveWriter().Build(), 0},
        {"not an archive", {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The instantiator is installed once and adds to the same counter throughout, so the
        // counter starts again for each case.
        made = 0;
        const auto path = folder.path / "faces.facialanimation";
        test::WriteBytes(path, c.bytes);
        Request request;
        auto queued = Handle(request, test::Handle(path), ContentLocation::DocumentsPath);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].queue, 4);
        EXPECT_EQ(queued[0].command->Priority, LoadPriority::Highest);
        EXPECT_EQ(request.PrioritizedJobs, 1);
        EXPECT_EQ(request.DatabaseJobs, 1);
        EXPECT_EQ(queued[0].command->FileHandle->DiskLocation, ContentLocation::BuiltinPath) << "the location does not reach it";
        const Reported r = test::RunCommand(*queued[0].command, [&] {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.id, "FacialAnimations");
        EXPECT_EQ(r.type, ContentLoadType::FacialAnimation);
        EXPECT_FALSE(r.record);
        EXPECT_EQ(made, c.made);
        // firstAsset keeps its text from an earlier case, so it is read just where the
        // instantiator has run. "Faces" was added to the archive before "More".
        if (c.made) {
            EXPECT_EQ(firstAsset, "Faces");
        }
    }
    // The instantiator captures made and firstAsset by reference. Left installed, it could be
    // called after those locals are gone.
    LoadFacialAnimationData::SetInstantiator({});
}

// The engine field picks the command class: "native" and "cloud" have their own, and other names,
// both "calyra" and the unknown "other", fall to LoadVoiceCommand. Text that is not a JSON object
// queues nothing.
TEST_F(CatalogueFiles, VoiceMetaFilesBecomeTheCommandsOfTheirEngines) {
    InstallVoiceContentHooks();
    struct Case {
        const char* what;
        std::string text;
        const std::type_info* command; // null: nothing queued
    };
    const Case cases[] = {
        {"a device voice list", R"({"engine": "native", "id": "voices.device"})", &typeid(LoadNativeTTSCommand)},
        {"a cloud voice list", R"({"engine": "cloud", "id": "voices.cloud", "provider": "Merla"})", &typeid(LoadCloudTTSCommand)},
        {"an embedded voice", R"({"engine": "calyra", "id": "voice.calyra.en-us", "checksum": 77})", &typeid(LoadVoiceCommand)},
        {"an unknown engine", R"({"engine": "other", "id": "voice.x"})", &typeid(LoadVoiceCommand)},
        {"not JSON", "{engine", nullptr},
        {"a JSON array", "[1, 2]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Request request;
        auto queued = Handle(request, File("v/v.voicemeta", c.text), ContentLocation::DocumentsPath);
        if (!c.command) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].queue, 1);
        // typeid on the dereferenced pointer names the dynamic class, and the comparison is exact,
        // so a class derived from the expected one would not pass.
        EXPECT_EQ(typeid(*queued[0].command), *c.command);
        if (*c.command == typeid(LoadVoiceCommand)) {
            const Json meta = Json::parse(c.text);
            EXPECT_EQ(queued[0].command->ID(), meta["id"]);
            // A missing checksum counts as 0: "voice.x" has none and expects 0, while the embedded
            // voice expects 77.
            EXPECT_EQ(queued[0].command->Checksum(), meta.value("checksum", 0u));
            // Unlike the animator and facial animation files, a voice keeps the location it was
            // listed under.
            EXPECT_EQ(queued[0].command->FileHandle->DiskLocation, ContentLocation::DocumentsPath);
        }
    }
}

TEST(CatalogueRecords, ActionsExpressionsAndTheirDatabase) {
    auto wave = std::make_shared<ActionContent>("wave", "Wave", "waves at");
    auto smile = std::make_shared<ExpressionContent>("smile", "Smile");
    // The null among the expressions must be skipped when the JSON is built, so the two entries
    // give a list of one.
    DatabaseContent db("AnimationDatabase", nullptr, ContentLocation::BuiltinPath, {smile, nullptr}, {wave});
    EXPECT_EQ(db.GetJsonRepresentation(),
              (Json{{"expressions", {{{"id", "smile"}, {"name", "Smile"}, {"type", "expression"}}}},
                    {"actions", {{{"id", "wave"}, {"name", "Wave"}, {"text", "waves at"}, {"type", "action"}}}},
                    {"type", "database"}}));
    EXPECT_EQ(wave->Type, ResourceType::Action);
    EXPECT_EQ(db.Type, ResourceType::Database);

    // The records differ just in location. The one CompareVersions is called on is the stored one,
    // so the first check keeps the built-in record and the second replaces the downloaded one: the
    // built-in record wins from either side.
    AnimatorContent builtin("a", nullptr, ContentLocation::BuiltinPath);
    AnimatorContent downloaded("a", nullptr, ContentLocation::DocumentsPath);
    EXPECT_EQ(builtin.CompareVersions(downloaded), VersionResult::KeepExistingContent);
    EXPECT_EQ(downloaded.CompareVersions(builtin), VersionResult::DeleteExistingContent);
}

} // namespace
} // namespace qv
