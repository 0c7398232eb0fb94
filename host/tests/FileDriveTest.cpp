/*
 * Runs the drive store against a fake Java plugin whose mirror is a temporary folder. A request
 * goes through the wrapper to the plugin with a new ID; the answer comes back through a Java
 * thread, the main-thread queue and the event hub, and the ID leads it to the waiting callback.
 * The wrapper's class lookup, initialised flag and waiting requests are static and outlast a test,
 * so each test begins with InitJNI and TearDown resets them. Many tests silence the plugin and
 * send the answers themselves, which fixes their order without stepping frames.
 */
#include "host/files/GoogleDriveFileWrapper.h"

#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"
#include "engine/Worker.h"
#include "host/events/ApplicationEventHandler.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/files/GoogleDriveFileHandle.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::Json;
using engine::LogCapture;
using engine::LogLevel;
using native::JavaValue;
using qv::GoogleDriveFileWrapper;

namespace {

// JNI descriptors: argument types in the parentheses, result type after them. SIG_REQUEST takes
// three strings and a float and returns nothing; SIG_LIST takes two strings and returns a string
// array. Java methods are looked up by name and descriptor together, so both have to match what
// the wrapper asks for.
constexpr const char* SIG_INITIALIZE = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* SIG_UNINITIALIZE = "()V";
constexpr const char* SIG_LIST = "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;";
constexpr const char* SIG_REQUEST = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;F)V";
constexpr const char* SIG_DOWNLOAD = "(Ljava/lang/String;Ljava/lang/String;F)V";
constexpr const char* SIG_CREATE = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* SIG_PATH = "(Ljava/lang/String;)V";

// Static because the event service is given a pointer to it, which has to stay good from one test
// to the next.
qv::ApplicationEventHandler& Hub() {
    static qv::ApplicationEventHandler hub;
    return hub;
}

// Polls every 5 ms and returns false once the limit has passed. The condition is tested before the
// clock, so it runs at least once even with a limit of zero. No posted main-thread work is run
// here, so waiting on the thread that steps frames cannot bring in a plugin answer.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Counts exact matches of level and whole text; each comparison adds 0 or 1.
std::size_t CountLines(const LogCapture& log, LogLevel level, const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : log.Lines()) n += line.level == level && line.text == text;
    return n;
}

// Collects what callbacks deliver, from any thread.
struct Results {
    // A second delivery for a key replaces the list but raises the count to 2, so a duplicate
    // shows up in Calls even if the lists are equal.
    void Add(int key, std::vector<std::string> list) {
        std::lock_guard lock(mutex);
        lists[key] = std::move(list);
        ++calls[key];
    }
    // Looking up an unknown key inserts a zero, which changes the map, so even this read needs the
    // lock.
    int Calls(int key) {
        std::lock_guard lock(mutex);
        return calls[key];
    }
    // Hands out a copy, so the caller can go through it while another thread adds results.
    std::vector<std::string> List(int key) {
        std::lock_guard lock(mutex);
        return lists[key];
    }
    // The callback keeps a plain pointer to this object, which must therefore outlive any request
    // still waiting.
    qv::FileListCallback Callback(int key) {
        return [this, key](std::vector<std::string> list) { Add(key, std::move(list)); };
    }
    std::mutex mutex;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> calls;
};

// The drive plugin of the Java layer: it keeps its mirror in a folder and answers requests from
// a thread of its own through the application events, as the Android bridge delivers them.
class FileDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test runs in parallel processes apart. Tests within one process
        // share the name, hence the removal before the folder is created.
        mirror_ = fs::temp_directory_path() / ("qv_drive_" + std::to_string(::getpid()));
        fs::remove_all(mirror_);
        fs::create_directories(mirror_);
        qv::ApplicationEventServiceProvider::ProvideApplicationEventService(&Hub());
        plugin_ = std::make_shared<native::FakeJavaClass>(GoogleDriveFileWrapper::PLUGIN_CLASS);
        Declare(true);
        native::Jni::RegisterClass(plugin_);
    }
    void TearDown() override {
        // The class goes first, so that the InitJNI below finds no plugin and leaves the wrapper
        // without one. That call also completes the requests still waiting.
        native::Jni::UnregisterClass(GoogleDriveFileWrapper::PLUGIN_CLASS);
        {
            // InitJNI reports the missing class, which is expected here.
            LogCapture quiet;
            GoogleDriveFileWrapper::InitJNI();
            GoogleDriveFileWrapper::Unitialize();
        }
        // The Java threads post to the main-thread queue, so they must end before it is cleared;
        // otherwise a late answer could run in the next test.
        plugin_->JoinJavaThreads();
        engine::MainThread::Clear();
        fs::remove_all(mirror_);
    }

    // The lambdas read the fixture's fields when they are called, not when they are declared, so a
    // test can change the replies at any time afterwards. With false, removeFile and sync are left
    // out, as in a plugin that lacks them.
    void Declare(bool withRemoveAndSync) {
        plugin_->StaticMethod("initialize", SIG_INITIALIZE, [this](const auto&) { return JavaValue(initializeReply_); });
        plugin_->StaticMethod("uninitialize", SIG_UNINITIALIZE);
        plugin_->StaticMethod("list", SIG_LIST, [this](const std::vector<JavaValue>& args) {
            // The default listing ignores the folder argument and goes by the suffix alone.
            if (listAnswer_) return (*listAnswer_)(args[0].String(), args[1].String());
            return JavaValue(MirrorFiles(args[1].String()));
        });
        plugin_->StaticMethod("requestFiles", SIG_REQUEST, [this](const std::vector<JavaValue>& args) {
            // Taken on the thread that makes the call, since attachment to the Java machine
            // belongs to a thread.
            attachedWhenCalled_ = native::Jni::IsCurrentThreadAttached();
            // A silenced plugin still records the call, so a test can read the ID from it and
            // answer by hand.
            if (!answerRequests_) return JavaValue();
            const std::string id = args[0].String();
            std::string filter = args[2].String();
            // Requests carry the pattern as given, while MirrorFiles wants a suffix: *.png becomes
            // .png.
            std::erase(filter, '*');
            const std::string json = requestAnswer_ ? *requestAnswer_ : Json(MirrorFiles(filter)).dump();
            // ID and answer are captured by value, because this runs on another thread after the
            // plugin method has returned.
            Answer([id, json] { Hub().OnGoogleDriveRequest(id, json); });
            return JavaValue();
        });
        plugin_->StaticMethod("downloadFiles", SIG_DOWNLOAD, [this](const std::vector<JavaValue>& args) {
            if (!answerRequests_) return JavaValue();
            const std::string id = args[0].String();
            const std::string json = Json::parse(args[1].String()).dump();  // "downloads" what was asked
            Answer([id, json] { Hub().OnGoogleDriveDownload(id, json); });
            return JavaValue();
        });
        plugin_->StaticMethod("createFile", SIG_CREATE, [this](const std::vector<JavaValue>& args) {
            // Dropping the leading slash keeps the path relative; joined as it stands,
            // /id1/line.wav would replace the mirror folder instead of extending it.
            const fs::path path = mirror_ / args[0].String().substr(1);
            fs::create_directories(path.parent_path());
            // A trailing slash asks for a folder. For /abc/ the parent path is already the
            // mirror's abc, so the line above has created it and no file is opened.
            if (!args[0].String().ends_with('/')) std::ofstream(path) << "";
            return JavaValue(path.string());
        });
        if (withRemoveAndSync) {
            plugin_->StaticMethod("removeFile", SIG_PATH);
            plugin_->StaticMethod("sync", SIG_PATH);
        }
    }

    // From the plugin's thread to the main thread, where the hub raises it.
    void Answer(std::function<void()> raise) {
        // Takes two hops, so the answer arrives only when the main-thread queue is run, as
        // stepping frames does. A test that steps no frames does not see it.
        plugin_->RunOnJavaThread([raise = std::move(raise)] { engine::MainThread::Post(raise); });
    }

    // Looks only at regular files directly in the mirror, not in subfolders. An empty suffix
    // matches all of them. Directory iteration has no fixed order, so the paths are sorted to make
    // results comparable.
    std::vector<std::string> MirrorFiles(const std::string& suffix) const {
        std::vector<std::string> paths;
        for (const auto& entry : fs::directory_iterator(mirror_)) {
            if (entry.is_regular_file() && entry.path().string().ends_with(suffix)) paths.push_back(entry.path().string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void Initialise() {
        GoogleDriveFileWrapper::InitJNI();
        // Set before Initialize, which reads the plugin's reply during the call.
        initializeReply_ = R"({"success":true,"user":"test"})";
        ASSERT_TRUE(GoogleDriveFileWrapper::Initialize("Development").has_value());
        ASSERT_TRUE(GoogleDriveFileWrapper::Initialized());
    }

    // Gives the arguments of the call with index i, counted from 0 in order of calling, or an
    // empty list if there was none. Code that indexes the result directly relies on the call
    // having been made.
    std::vector<JavaValue> ArgsOf(const std::string& method, std::size_t i = 0) const {
        const auto calls = plugin_->CallsOf(method);
        return i < calls.size() ? calls[i].args : std::vector<JavaValue>{};
    }

    fs::path mirror_;
    std::shared_ptr<native::FakeJavaClass> plugin_;
    std::string initializeReply_;
    bool answerRequests_ = true;
    // When set, sent as the raw answer text in place of the mirror's listing.
    std::optional<std::string> requestAnswer_;
    // When set, answers list in place of the mirror; it receives the folder and the filter.
    std::optional<std::function<JavaValue(const std::string&, const std::string&)>> listAnswer_;
    // Atomic because the plugin method may run on a worker while the test reads it on its own
    // thread.
    std::atomic<bool> attachedWhenCalled_{false};
    Results results_;  // outlives TearDown, which releases what is still waiting
};

} // namespace

TEST_F(FileDriveTest, TheListingProtocolRunsOnAWorkerWhileFramesDeliverTheAnswers) {
    Initialise();
    for (const char* name : {"b.png", "a.png", "a.quordoc", "notes.txt"}) std::ofstream(mirror_ / name) << name;

    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);

    auto store = std::make_shared<GoogleDriveFileWrapper>();
    Results& results = results_;
    std::vector<std::string> pngs, docs;
    // The worker captures the test's locals by reference, so it must be joined before they are
    // read or go out of scope.
    engine::Worker worker([&] {
        // JNI calls need a thread attached to the Java machine, which a new worker is not;
        // DetachState is its counterpart at the end.
        store->AttachState();
        store->RequestFiles("", "*.png", 5, results.Callback(1));
        store->RequestFiles("", "*.quordoc", 5, results.Callback(2));
        // Waiting is possible here because the test's thread keeps stepping frames meanwhile. The
        // same wait on that thread would run into its limit.
        if (!WaitFor([&] { return results.Calls(1) == 1 && results.Calls(2) == 1; })) return;
        auto wanted = results.List(1);
        for (const auto& path : results.List(2)) wanted.push_back(path);
        store->DownloadFiles(wanted, 5, results.Callback(3));
        if (!WaitFor([&] { return results.Calls(3) == 1; })) return;
        for (const auto& handle : store->ListFiles("", "*.png")) pngs.push_back(handle->Name());
        for (const auto& handle : store->ListFiles("", "*.quordoc")) docs.push_back(handle->Name());
        store->DetachState();
    });
    // Each step lets posted answers through. The bound of 3000 frames, at least 1 ms apart, ends
    // the loop if the worker hangs.
    for (int frame = 0; frame < 3000 && !worker.IsDone(); ++frame) {
        stepper.Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // pngs and docs have no lock, so they may be read only after the worker has ended.
    worker.Join();

    EXPECT_EQ(results.List(1), (std::vector<std::string>{(mirror_ / "a.png").string(), (mirror_ / "b.png").string()}));
    EXPECT_EQ(results.List(2), std::vector<std::string>{(mirror_ / "a.quordoc").string()});
    // Two png files and one quordoc; notes.txt matched neither request.
    EXPECT_EQ(results.List(3).size(), 3u);
    EXPECT_EQ(pngs, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(docs, std::vector<std::string>{"a.quordoc"});
    EXPECT_TRUE(attachedWhenCalled_);

    const auto request = ArgsOf("requestFiles");
    ASSERT_EQ(request.size(), 4u);
    engine::Guid id;
    EXPECT_TRUE(engine::Guid::TryParse(request[0].String(), id));
    // Parsing alone might accept other notations, so formatting the parsed value again pins the
    // text to the D form.
    EXPECT_EQ(request[0].String(), id.ToString('D'));
    EXPECT_EQ(request[1].String(), "");
    EXPECT_EQ(request[2].String(), "*.png");
    EXPECT_EQ(request[3].Float(), 5.f);
    EXPECT_EQ(Json::parse(ArgsOf("downloadFiles")[1].String()), Json(results.List(3)));
    // ListFiles strips the star and passes a suffix, unlike RequestFiles, which sent *.png
    // unchanged above.
    EXPECT_EQ(ArgsOf("list")[1].String(), ".png");
    EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests(), 0u);
    EXPECT_EQ(GoogleDriveFileWrapper::PendingDownloads(), 0u);
}

TEST_F(FileDriveTest, AnAnswerIsDeliveredOnceAndASecondIsRefused) {
    GoogleDriveFileWrapper::InitJNI();
    // With the plugin silent, both requests keep waiting until the test answers them under their
    // own IDs.
    answerRequests_ = false;
    GoogleDriveFileWrapper store;
    Results& results = results_;
    store.RequestFiles("", "*.png", 5, results.Callback(1));
    store.DownloadFiles({"/x.png"}, 5, results.Callback(2));
    const std::string requestId = ArgsOf("requestFiles")[0].String();
    const std::string downloadId = ArgsOf("downloadFiles")[0].String();
    EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests(), 1u);

    LogCapture log;
    Hub().OnGoogleDriveRequest(requestId, R"(["/m/x.png"])");
    // The first answer used up the ID, so this one only causes a warning and the list stays at
    // /m/x.png.
    Hub().OnGoogleDriveRequest(requestId, R"(["/m/y.png"])");
    Hub().OnGoogleDriveDownload(downloadId, "");
    Hub().OnGoogleDriveDownload(downloadId, "");
    EXPECT_EQ(results.Calls(1), 1);
    EXPECT_EQ(results.List(1), std::vector<std::string>{"/m/x.png"});
    EXPECT_EQ(results.Calls(2), 1);
    EXPECT_TRUE(results.List(2).empty());
    EXPECT_EQ(CountLines(log, LogLevel::Warning,
                         "Google drive request callback called with invalid callback ID: " + requestId), 1u);
    EXPECT_EQ(CountLines(log, LogLevel::Warning,
                         "Google drive download callback called with invalid callback ID: " + downloadId), 1u);

    // A request without a callback is not waited for.
    store.RequestFiles("", "*.png", 5, nullptr);
    EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests(), 0u);
}

TEST_F(FileDriveTest, AMalformedAnswerCompletesTheRequestEmpty) {
    GoogleDriveFileWrapper::InitJNI();
    answerRequests_ = false;
    GoogleDriveFileWrapper store;
    // Only an array of strings counts as an answer. One wrong element spoils the whole list: for
    // ["ok", 3] the callback gets nothing, not even ok.
    const char* answers[] = {"{not json", R"({"a":1})", "[1,2]", R"(["ok", 3])", R"("text")", "null"};
    int key = 0;
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        Results& results = results_;
        store.RequestFiles("", "*.png", 5, results.Callback(key));
        // Calls add up over the rounds, so the newest entry holds the ID of this round's request.
        const auto calls = plugin_->CallsOf("requestFiles");
        LogCapture log;
        GoogleDriveFileWrapper::GoogleDriveRequestComplete(calls.back().args[0].String(), answer);
        EXPECT_EQ(results.Calls(key), 1);
        EXPECT_TRUE(results.List(key).empty());
        EXPECT_FALSE(log.Texts(LogLevel::Error).empty());
        EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests(), 0u);
        ++key;
    }
}

TEST_F(FileDriveTest, AnUnansweredRequestTimesOutEmpty) {
    GoogleDriveFileWrapper::InitJNI();
    answerRequests_ = false;
    GoogleDriveFileWrapper store;
    Results& results = results_;
    LogCapture log;
    // Taken before the first request, so the measured time cannot be shorter than the timeout
    // itself.
    const auto start = std::chrono::steady_clock::now();
    store.RequestFiles("", "*.png", 0.05f, results.Callback(1));
    store.DownloadFiles({"/a.png"}, 0.05f, results.Callback(2));
    // Shows that each request has its own deadline: it still waits after the two short ones have
    // ended, and TearDown releases it.
    store.RequestFiles("", "*.png", 60.f, results.Callback(3));
    // No frame is stepped while waiting, so a timeout must complete without the main-thread queue.
    ASSERT_TRUE(WaitFor([&] { return results.Calls(1) == 1 && results.Calls(2) == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_TRUE(results.List(1).empty());
    EXPECT_TRUE(results.List(2).empty());
    EXPECT_EQ(results.Calls(3), 0);  // its time has not come
    EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests(), 1u);
    EXPECT_EQ(GoogleDriveFileWrapper::PendingDownloads(), 0u);

    // The late answer finds nobody waiting.
    GoogleDriveFileWrapper::GoogleDriveRequestComplete(ArgsOf("requestFiles", 0)[0].String(), "[]");
    // Still 1: the timeout had already removed the ID, so the late answer did not reach the
    // callback again.
    EXPECT_EQ(results.Calls(1), 1);
    EXPECT_TRUE(log.Contains("invalid callback ID"));
}

TEST_F(FileDriveTest, InitJniReleasesEveryWaitingRequest) {
    GoogleDriveFileWrapper::InitJNI();
    answerRequests_ = false;
    GoogleDriveFileWrapper store;
    Results& results = results_;
    store.RequestFiles("", "*.png", 60, results.Callback(1));
    store.RequestFiles("", "*.qcd", 60, results.Callback(2));
    store.DownloadFiles({"/a.png"}, 60, results.Callback(3));
    // Waiting callbacks run before InitJNI returns, with empty lists, although their 60 seconds
    // have not passed. Dropping them silently would leave callers waiting for good.
    GoogleDriveFileWrapper::InitJNI();
    for (int key : {1, 2, 3}) {
        EXPECT_EQ(results.Calls(key), 1) << key;
        EXPECT_TRUE(results.List(key).empty());
    }
    EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests() + GoogleDriveFileWrapper::PendingDownloads(), 0u);
}

TEST_F(FileDriveTest, UninitialisedStoreOnlyLogsButRequestsStillReachThePlugin) {
    GoogleDriveFileWrapper::InitJNI();
    // The flag is static, so it is cleared explicitly and not through the new store object.
    GoogleDriveFileWrapper::Unitialize();
    GoogleDriveFileWrapper store;
    LogCapture log;
    EXPECT_TRUE(store.ListFiles("", "*.png").empty());
    const std::string error = "Initialize google drive before calling ListFiles, please, pretty please!";
    EXPECT_EQ(CountLines(log, LogLevel::Error, error), 1u);
    EXPECT_EQ(store.FindFile("", "a.png"), nullptr);
    EXPECT_EQ(store.CreateFile("a.png"), nullptr);
    EXPECT_EQ(store.CreateDirectory("abc"), std::nullopt);
    store.DeleteFile("/m/a.png");
    store.Sync("/m/a.png");
    // Six operations, six identical lines: each logs the same sentence, which names ListFiles
    // whichever was called.
    EXPECT_EQ(CountLines(log, LogLevel::Error, error), 6u);
    EXPECT_TRUE(plugin_->CallsOf("list").empty());
    EXPECT_TRUE(plugin_->CallsOf("createFile").empty());

    Results& results = results_;
    store.RequestFiles("", "*.png", 5, results.Callback(1));
    // Requests do not look at the initialised flag; they need only the plugin class.
    EXPECT_EQ(plugin_->CallsOf("requestFiles").size(), 1u);
    EXPECT_TRUE(store.IsRemote());
    EXPECT_EQ(store.RootPath(), "/");
}

TEST_F(FileDriveTest, InitialiseReadsTheReplysSuccess) {
    GoogleDriveFileWrapper::InitJNI();
    // hasObject says whether the reply parses as a JSON object, initialised whether its success is
    // true or the word true in any case. The number 1 does not count.
    struct Case {
        std::string reply;
        bool hasObject;
        bool initialised;
    };
    // Order matters: the replies that succeed come first, so the first failing one also proves
    // that the flag is taken back.
    const Case cases[] = {
        {R"({"success":true})", true, true},     {R"({"success":"TRUE"})", true, true},
        {R"({"success":"true"})", true, true},   {R"({"success":false,"error":"x"})", true, false},
        {R"({"error":"no account"})", true, false}, {R"({"success":1})", true, false},
        {"not json", false, false},              {R"(["success"])", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        initializeReply_ = c.reply;
        const auto reply = GoogleDriveFileWrapper::Initialize("Production");
        EXPECT_EQ(reply.has_value(), c.hasObject);
        if (reply) {
            EXPECT_EQ(*reply, Json::parse(c.reply));
        }
        EXPECT_EQ(GoogleDriveFileWrapper::Initialized(), c.initialised);
    }
    EXPECT_EQ(ArgsOf("initialize")[0].String(), "Production");
    GoogleDriveFileWrapper::Unitialize();
    EXPECT_FALSE(GoogleDriveFileWrapper::Initialized());
    EXPECT_EQ(plugin_->CallsOf("uninitialize").size(), 1u);
}

TEST_F(FileDriveTest, StoreOperationsPassTheirNamesToThePlugin) {
    Initialise();
    // Held by a shared pointer because handles refer back to their store, and that reference is
    // compared with this pointer below.
    auto store = std::make_shared<GoogleDriveFileWrapper>();

    auto created = store->CreateFile("id1/line.wav");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ArgsOf("createFile", 0)[0].String(), "/id1/line.wav");
    EXPECT_EQ(created->FullName(), (mirror_ / "id1" / "line.wav").string());
    // The plugin marks folders by a trailing slash, so abc is sent as /abc/, and the returned path
    // keeps the slash.
    EXPECT_EQ(store->CreateDirectory("abc"), (mirror_ / "abc/").string());
    EXPECT_EQ(ArgsOf("createFile", 1)[0].String(), "/abc/");

    // Writing through a handle pushes the mirror file back.
    auto stream = created->GetFileStream(qv::FileMode::Create);
    ASSERT_NE(stream, nullptr);
    stream->Write(std::string("RIFF"));
    stream->Close();
    EXPECT_EQ(ArgsOf("sync")[0].String(), created->FullName());
    created->Delete();
    EXPECT_EQ(ArgsOf("removeFile")[0].String(), created->FullName());

    // Covers three kinds of answer: an empty array, no array at all, and two paths built from the
    // filter, which makes the filter that was sent visible in the result.
    listAnswer_ = [](const std::string&, const std::string& filter) {
        if (filter == "missing.png") return JavaValue(std::vector<std::string>{});
        if (filter == "nothing.png") return JavaValue();
        return JavaValue(std::vector<std::string>{"/m/" + filter + "1", "/m/" + filter + "2"});
    };
    // FindFile passes the pattern on unchanged and takes the first path of the answer.
    auto found = store->FindFile("id1", "*.png");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->FullName(), "/m/*.png1");
    EXPECT_EQ(ArgsOf("list", 0)[1].String(), "*.png");  // unchanged
    {
        LogCapture log;
        EXPECT_EQ(store->FindFile("id1", "missing.png"), nullptr);
        EXPECT_TRUE(log.Contains("No file found at path: id1 with local path: missing.png"));
        EXPECT_EQ(store->FindFile("id1", "nothing.png"), nullptr);
        // Of the two failed lookups, one logs at error level; the capture would show a second such
        // line.
        EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
        EXPECT_TRUE(store->ListFiles("id1", "nothing.png").empty());
    }
    const auto listed = store->ListFiles("id1", "*.wav");
    ASSERT_EQ(listed.size(), 2u);
    // The star was removed before the call: *.wav was sent as .wav, and the fake appended 2.
    EXPECT_EQ(listed[1]->FullName(), "/m/.wav2");
    EXPECT_EQ(std::dynamic_pointer_cast<qv::GoogleDriveFileHandle>(listed[0])->Store(), store);

    // The handle's Delete above already called removeFile, so the folder's removals are counted
    // from here.
    const std::size_t removedBefore = plugin_->CallsOf("removeFile").size();
    // Lists with an empty folder and the name as filter, then removes each path returned: id1
    // gives /m/id11 and /m/id12. The result is nullopt even though both were removed.
    EXPECT_EQ(store->DeleteDirectory("id1"), std::nullopt);
    const auto listCall = plugin_->CallsOf("list").back();
    EXPECT_EQ(listCall.args[0].String(), "");
    EXPECT_EQ(listCall.args[1].String(), "id1");
    const auto removed = plugin_->CallsOf("removeFile");
    ASSERT_EQ(removed.size(), removedBefore + 2);
    EXPECT_EQ(removed[removedBefore].args[0].String(), "/m/id11");
    EXPECT_EQ(removed[removedBefore + 1].args[0].String(), "/m/id12");

    // Names that would become drive paths are checked; an empty folder name would match everything.
    LogCapture log;
    EXPECT_EQ(store->DeleteDirectory(""), std::nullopt);
    EXPECT_EQ(store->CreateDirectory("../up"), std::nullopt);
    // A bad name makes CreateFile throw, while CreateDirectory logs no exception to its caller and
    // returns nullopt.
    EXPECT_THROW(store->CreateFile("/abs.png"), std::invalid_argument);
    EXPECT_EQ(plugin_->CallsOf("removeFile").size(), removedBefore + 2);
    EXPECT_EQ(plugin_->CallsOf("createFile").size(), 2u);
}

TEST_F(FileDriveTest, MissingPluginMethodsAreLoggedAndSkipped) {
    // A new fake is needed because SetUp has already declared removeFile and sync on the first
    // one.
    plugin_ = std::make_shared<native::FakeJavaClass>(GoogleDriveFileWrapper::PLUGIN_CLASS);
    Declare(false);
    native::Jni::RegisterClass(plugin_);
    LogCapture log;
    // Also proves that the two missing methods do not keep the store from initialising.
    Initialise();
    EXPECT_TRUE(log.Contains("Unable to find method id for: removeFile"));
    EXPECT_TRUE(log.Contains("Unable to find method id for: sync"));
    EXPECT_FALSE(log.Contains("Unable to find method id for: list"));
    GoogleDriveFileWrapper store;
    store.DeleteFile("/m/a.png");
    store.Sync("/m/a.png");
    EXPECT_TRUE(log.Contains("mid_removefile is null"));
    EXPECT_TRUE(log.Contains("mid_sync is null"));
}

TEST_F(FileDriveTest, WithoutThePluginRequestsEndAtOnce) {
    // Must come before InitJNI, which is where the wrapper looks for the class.
    native::Jni::UnregisterClass(GoogleDriveFileWrapper::PLUGIN_CLASS);
    LogCapture log;
    GoogleDriveFileWrapper::InitJNI();
    EXPECT_TRUE(log.Contains("GoogleDriveFileWrapper: Unable to find class pointer."));
    EXPECT_EQ(GoogleDriveFileWrapper::Initialize("Development"), std::nullopt);
    EXPECT_TRUE(log.Contains("No google drive wrapper class found!"));
    EXPECT_FALSE(GoogleDriveFileWrapper::Initialized());
    GoogleDriveFileWrapper::Unitialize();

    GoogleDriveFileWrapper store;
    Results& results = results_;
    store.RequestFiles("", "*.png", 5, results.Callback(1));
    store.DownloadFiles({"/a.png"}, 5, results.Callback(2));
    // With no plugin to answer, the callbacks run before the request calls return instead of after
    // the 5 seconds.
    EXPECT_EQ(results.Calls(1), 1);
    EXPECT_EQ(results.Calls(2), 1);
    EXPECT_EQ(GoogleDriveFileWrapper::PendingRequests() + GoogleDriveFileWrapper::PendingDownloads(), 0u);
    EXPECT_TRUE(store.ListFiles("", "*.png").empty());
}
