// Content file names, the load request's listing pass and its handlers.
#include "DatabaseTestUtil.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Log.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Gives a fresh folder under the temp directory, kept apart from other runs by the process id.
// Whatever an earlier call left under the same name is wiped, so two users of one name in a
// process would destroy each other's files.
fs::path Folder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("qv_request_" + std::to_string(::getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Writes a small file, making its parent folders first, and hands back a handle to it. The unnamed
// stream is closed at the end of its statement, so the text is on disk before the handle exists.
FileHandlePtr Touch(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return std::make_shared<NormalFileHandle>(path);
}

TEST(ContentFileName, ParsesIdAndChecksum) {
    struct Case {
        const char* name;
        bool parses;
        const char* id;
        std::uint32_t checksum;
    };
    // A leading "base." goes even when doubled, and it also goes from inside a name:
    // "mybase.thing" becomes "mything". A checksum beyond 32 bits still parses but counts as 0;
    // 99999999999 cut to 32 bits would be 1215752191, so that row tells refusal from wrapping. In
    // "x.1.2" the first number is the checksum, while text after a number, as in "a.1.b.2", makes
    // the name unparsable.
    const Case cases[] = {
        {"park.12.qcf", true, "park", 12},
        {"base.scene.park.3041234567.qcf", true, "scene.park", 3041234567u},
        {"base.base.x.5.qcf", true, "x", 5},
        {"park.99999999999.qcf", true, "park", 0},
        {"park.4294967295.qcf", true, "park", 4294967295u},
        {"park.4294967296.qcf", true, "park", 0},
        {"park.qcf", false, "", 0},
        {"a.1.b.2.qcf", false, "", 0},
        {"x.1.2.qcf", true, "x", 1},
        {"mybase.thing.7.content", true, "mything", 7},
        {"park.-1.qcf", false, "", 0},
    };
    for (const Case& c : cases) {
        // Nothing here creates these files, so the id and checksum have to come from the name
        // alone.
        auto parsed = ContentFile::ParseContentFile(std::make_shared<NormalFileHandle>(fs::path("/tmp") / c.name));
        ASSERT_EQ(parsed != nullptr, c.parses) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->ID, c.id) << c.name;
        EXPECT_EQ(parsed->Checksum, c.checksum) << c.name;
        EXPECT_EQ(parsed->DiskLocation, ContentLocation::BuiltinPath) << c.name;
    }
    EXPECT_EQ(ContentFile::ParseContentFile(FileHandlePtr()), nullptr);
    // Checksum text must be digits from end to end: "12x" is not read as 12, and the blank in "
    // 12" is not skipped. Each of these gives 0 instead of an exception.
    for (const char* text : {"", "abc", "12x", " 12"}) EXPECT_EQ(ContentFile(nullptr, "id", text).Checksum, 0u) << text;
}

TEST(ContentFileName, CopyStaysInsideItsFolderAndParsesTheCopy) {
    const fs::path root = Folder("copy");
    const fs::path source = root / "download.bin";
    std::ofstream(source, std::ios::binary) << std::string(3000, 'q');
    CopyContentFile copier(root / "Bundles");
    struct Case {
        const char* output;
        bool copied;
        bool parsed;
    };
    // Copied and parsed are separate outcomes. The file without a checksum lands on disk although
    // CopyFile returns null, so a null result alone does not prove that nothing was written. The
    // last two rows would leave the Bundles folder, one by climbing up and one by being absolute.
    const Case cases[] = {
        {"content/scene.a.42.qcf", true, true},
        {"content/no-checksum.qcf", true, false},
        {"../escape.1.qcf", false, false},
        {"/abs.1.qcf", false, false},
    };
    for (const Case& c : cases) {
        // The source is kept here because the following rows copy it again.
        auto result = copier.CopyFile(source, c.output, false);
        EXPECT_EQ(result != nullptr, c.parsed) << c.output;
        // Joining an absolute path replaces the left side, so for the "/abs" row this looks at the
        // root of the file system, which is where a careless join would have written.
        EXPECT_EQ(fs::exists(root / "Bundles" / c.output), c.copied) << c.output;
        if (result) {
            // A single row yields a record, which is why the id can be fixed here.
            EXPECT_EQ(result->ID, "scene.a");
            EXPECT_EQ(fs::file_size(root / "Bundles" / c.output), 3000u);
        }
    }
    EXPECT_FALSE(fs::exists(root / "escape.1.qcf"));
    ASSERT_NE(copier.CopyFile(source, "content/moved.9.qcf", true), nullptr);
    EXPECT_FALSE(fs::exists(source)) << "the source goes when asked";
}

// A copy cut short by a full disk, or failing at the start: reported as a failure, the source
// kept although it was to be deleted, the old destination untouched, no temporary left.
TEST(ContentFileName, AFailedCopyKeepsTheSourceAndTheOldDestination) {
    const fs::path root = Folder("copyfail");
    const fs::path source = root / "download.bin";
    // The source has to be long enough to need at least three write steps; with fewer, the Write
    // case below would never reach its fault and the copy would succeed.
    std::ofstream(source, std::ios::binary) << std::string(5000, 'n');
    const fs::path destination = root / "Bundles" / "content" / "scene.b.7.qcf";
    fs::create_directories(destination.parent_path());
    std::ofstream(destination, std::ios::binary) << "the old content";
    CopyContentFile copier(root / "Bundles");
    using Step = engine::AtomicFileWriter::Step;
    for (const Step failing : {Step::Open, Step::Write, Step::Sync, Step::Close, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        int writes = 0;
        // The hook returns 0 to let a step through and an error number to make it fail. For Write
        // the first two calls pass and the third fails, leaving a partly written temporary to
        // clean up; the other steps fail on their first call.
        engine::AtomicFileWriter::SetFaultHookForTesting([failing, &writes](Step step, const fs::path&) {
            if (step != failing) return 0;
            return step == Step::Write && ++writes < 3 ? 0 : ENOSPC;  // a few blocks arrive first
        });
        engine::LogCapture log;
        EXPECT_EQ(copier.CopyFile(source, "content/scene.b.7.qcf", true), nullptr);
        // The hook holds a reference to the loop's local counter, so it is taken out before that
        // counter goes out of scope, and before the plain copies further down.
        engine::AtomicFileWriter::SetFaultHookForTesting({});
        EXPECT_TRUE(log.Contains("failed"));
        EXPECT_EQ(fs::file_size(source), 5000u) << "the source stays";
        std::ifstream in(destination, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old content");
        // One entry in the folder means the old destination alone; a leftover temporary beside it
        // would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);
    }
    // A source that cannot be read touches nothing either.
    EXPECT_EQ(copier.CopyFile(root / "missing.bin", "content/scene.b.7.qcf", true), nullptr);
    EXPECT_EQ(fs::file_size(destination), std::string("the old content").size());
    // And once the disk has room, the copy replaces the old file and the source goes.
    ASSERT_NE(copier.CopyFile(source, "content/scene.b.7.qcf", true), nullptr);
    EXPECT_EQ(fs::file_size(destination), 5000u);
    EXPECT_FALSE(fs::exists(source));
}

// Records what the factory was asked to make.
class RecordingFactory : public ILoadHandlerFactory<ContentBase> {
public:
    // Stands in for building a real load command: it notes the file and mode, then returns a
    // scripted command carrying the file's id and checksum, so the request's queue can be checked
    // without reading any container.
    ContentLoadCommandPtr<ContentBase> ConstructHandler(std::shared_ptr<ILoadHandler>, std::shared_ptr<ICopyContentFile>,
                                                        std::shared_ptr<ContentFile> file, LoadPriority priority,
                                                        bool editorMode) override {
        files.push_back(file);
        EXPECT_EQ(priority, LoadPriority::Normal);
        lastEditorMode = editorMode;
        return std::make_shared<ScriptedCommand>(file->ID, file->Checksum, priority, nullptr);
    }
    // Kept in the order of the calls, which is the order in which the pass handled the listings.
    std::vector<std::shared_ptr<ContentFile>> files;
    bool lastEditorMode = false;
};

// Empties the request's command queue and returns id and priority in the order they come out. The
// commands are gone afterwards, so a second call would return an empty list.
std::vector<std::pair<std::string, std::int32_t>> Drain(ContentLoadRequest<ContentBase>& request) {
    std::vector<std::pair<std::string, std::int32_t>> out;
    auto* queue = request.GetLoadCommands();
    while (queue->NumItems() > 0) {
        ContentLoadCommandPtr<ContentBase> command;
        std::int32_t priority = 0;
        queue->Dequeue(command, priority);
        out.emplace_back(command->ID(), priority);
    }
    return out;
}

TEST(ContentLoadRequestPass, HandlesListingsByPriorityAndExtension) {
    const fs::path root = Folder("pass");
    auto factory = std::make_shared<RecordingFactory>();
    ContentLoadRequest<ContentBase> request(nullptr, true);
    request.SetHandlerFactory(factory);
    // The number is the listing's priority, and higher ones are handled first. The pushes are
    // deliberately out of order, with "late" first in and last out.
    request.PushPath(ContentLocation::DocumentsPath, Touch(root / "late.1.qcf"), 1);
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "first.2.qcf"), 3);
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "second.3.qcf"), 3);
    // Without a checksum this .qcf name cannot be parsed. It still gets a command, under its
    // lowercased name with checksum 0, and is noted in LoggedContent; the .content file without a
    // checksum below gets neither.
    request.PushPath(ContentLocation::DocumentsPath, Touch(root / "Broken Name.qcf"), 2);
    request.PushPath(ContentLocation::DocumentsPath, Touch(root / "old.4.content"), 2);
    request.PushPath(ContentLocation::DocumentsPath, Touch(root / "oddname.content"), 2);
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "upper.5.QCF"), 5);
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "notes.txt"), 5);
    // A null handle at the highest priority comes up first, so the pass has to step over it and
    // carry on.
    request.PushPath(nullptr, 9);

    engine::Routine pass = request.Execute();
    EXPECT_FALSE(pass.Step()) << "the whole pass runs in one step";

    // The misnamed .qcf never reaches the factory, and neither do the .content files or the one
    // ending in upper-case .QCF.
    ASSERT_EQ(factory->files.size(), 3u);
    EXPECT_EQ(factory->files[0]->ID, "first");
    EXPECT_EQ(factory->files[1]->ID, "second") << "equal priorities in push order";
    EXPECT_EQ(factory->files[2]->ID, "late");
    EXPECT_EQ(factory->files[2]->DiskLocation, ContentLocation::DocumentsPath);
    EXPECT_TRUE(factory->lastEditorMode);
    ASSERT_EQ(request.LoggedContent.size(), 1u);
    EXPECT_EQ(request.LoggedContent[0]->ID, "broken name");
    EXPECT_EQ(request.LoggedContent[0]->Checksum, 0u);

    const auto commands = Drain(request);
    // Listing priorities do not carry over to the commands: "first" was listed at 3 and "late" at
    // 1, yet both are queued at 2. The two at 0 come out in the order they were handled.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"first", 2}, {"second", 2}, {"late", 2}, {"broken name", 0}, {"old", 0}};
    EXPECT_EQ(commands, expected);
}

TEST(ContentLoadRequestPass, AFailingOrWaitingHandlerDoesNotEndThePass) {
    const fs::path root = Folder("fail");
    ContentLoadRequest<ContentBase> request;
    int waits = 0;
    // With no co_ keyword in its body this lambda is no coroutine, so the exception leaves the
    // call itself and not a later Step of a routine. The pass has to guard the call as well.
    request.Handlers()[".boom"] = [](auto&, FileHandlePtr, ContentLocation, auto) -> engine::Routine {
        throw std::runtime_error("handler failed");
    };
    request.Handlers()[".slow"] = [&waits](auto& queue, FileHandlePtr file, ContentLocation, auto) {
        // The inner lambda captures nothing and takes what it needs as parameters, because those
        // are copied into the coroutine's frame. Captures would live in the temporary closure,
        // which is gone once the outer handler returns, before the first resume.
        return [](int* w, ContentLoadRequest<ContentBase>::CommandQueue* q, FileHandlePtr f) -> engine::Routine {
            for (int i = 0; i < 2; ++i) {
                ++*w;
                co_await engine::NextFrame{};
            }
            q->Enqueue(std::make_shared<ScriptedCommand>(f->NameWithoutExtension(), 0, LoadPriority::Normal, nullptr), 0);
        }(&waits, &queue, file);
    };
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "a.boom"), 3);
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "b.slow"), 2);
    request.PushPath(ContentLocation::BuiltinPath, Touch(root / "c.7.content"), 1);
    engine::LogCapture log;
    engine::Routine pass = request.Execute();
    // The first Step is counted in advance: two steps end at the handler's two waits and return
    // true, the third finishes and returns false, giving 3.
    int steps = 1;
    while (pass.Step()) ++steps;
    EXPECT_EQ(steps, 3) << "the waiting handler is stepped once per frame";
    EXPECT_TRUE(log.Contains("handler failed"));
    // Although "c" was ready at once, it follows "b": the pass finishes a waiting handler before
    // it turns to the next listing.
    EXPECT_EQ(Drain(request), (std::vector<std::pair<std::string, std::int32_t>>{{"b", 0}, {"c", 0}}));
}

TEST(ContentLoadRequestPass, InvalidCommandReportsChecksumZeroAndNothingForMissingFiles) {
    const fs::path root = Folder("invalid");
    for (bool exists : {true, false}) {
        // The handle is made from the path before the file is created or removed, so existence has
        // to be looked up when the command runs.
        auto file = ContentFile::ParseContentFile(std::make_shared<NormalFileHandle>(root / "gone.77.content"));
        if (exists) Touch(root / "gone.77.content");
        else fs::remove(root / "gone.77.content");
        file->SetContentLocation(ContentLocation::DocumentsPath);
        LoadInvalidCommand command(nullptr, nullptr, file, LoadPriority::Normal);
        EXPECT_EQ(command.ID(), "gone");
        EXPECT_EQ(command.Checksum(), 77u);
        std::vector<std::shared_ptr<ContentBase>> reported;
        command.ContentLoadedCompletionHandler([&](const std::string& id, std::shared_ptr<ContentBase> record,
                                                   ContentLoadType type, LoadPriority) {
            EXPECT_EQ(id, "gone");
            EXPECT_EQ(type, ContentLoadType::Invalid);
            reported.push_back(record);
        });
        EXPECT_FALSE(command.IsActive);
        // Calling this before loading has begun must be harmless and leave the command inactive.
        command.DoneLoading();
        EXPECT_FALSE(command.IsActive);
        engine::Routine r = command.LoadContent();
        EXPECT_FALSE(r.Step());
        EXPECT_TRUE(command.IsActive);
        // The handler is called once in both rounds; with the file missing it gets a null record,
        // still typed Invalid, so whoever waits for the command hears of its end.
        ASSERT_EQ(reported.size(), 1u);
        ASSERT_EQ(reported[0] != nullptr, exists);
        if (exists) {
            // The command itself answers 77 from the file name, but the record it reports carries
            // 0.
            EXPECT_EQ(reported[0]->CRC32Checksum, 0u);
            EXPECT_EQ(reported[0]->LoadLocation, ContentLocation::DocumentsPath);
            EXPECT_FALSE(reported[0]->Validate());
        }
    }
    ScriptedCommand noFile("", 0, LoadPriority::Normal, nullptr);
    // A command without a file must answer with an empty id and checksum 0 and not reach through
    // the null pointer.
    LoadInvalidCommand withoutFile(nullptr, nullptr, nullptr, LoadPriority::Normal);
    EXPECT_EQ(withoutFile.ID(), "");
    EXPECT_EQ(withoutFile.Checksum(), 0u);
}

} // namespace
} // namespace qv::test
