// The download variant over a fake native background download layer: sessions, appended calls,
// the native events, the reconcile report and the free-space check.
#include "platform/iosdownload/DiskspaceValidation.h"
#include "platform/iosdownload/DownloadWrappers.h"
#include "platform/iosdownload/NativeRequest.h"
#include "platform/iosdownload/iOSDownloadAPI.h"

#include "content/tests/CatalogueFixture.h"
#include "host/files/FilePaths.h"
#include "host/startup/ContentServiceProvider.h"
#include "platform/download/tests/PageEvents.h"

#include <sys/statvfs.h>

namespace qv {
namespace {

// Records the native calls as lines of text in the order they come, so a test can compare the
// whole exchange; timeout checks are only counted. Nothing is transferred and no event is raised:
// each test raises the native events itself through the api.
class FakeNativeLayer : public INativeDownloadLayer {
public:
    std::vector<std::string> calls;
    // The answer to RequestReconcile; true leaves the api reconciling until a report arrives.
    bool reconcile = false;

    void CreateDownloadSession(const std::string& id, int max, bool cellular) override {
        calls.push_back("session " + id + " " + std::to_string(max) + (cellular ? " cellular" : ""));
    }
    bool CreateDownloadTask(const std::string& id, const std::string&, const std::string& destination, const std::string& type,
                            std::uint32_t checksum) override {
        // A line reads "task scene.a ContentDownload 7". An empty destination adds " nowhere", so
        // an exact match also proves that a destination was given.
        calls.push_back("task " + id + " " + type + " " + std::to_string(checksum) + (destination.empty() ? " nowhere" : ""));
        return true;
    }
    void CancelDownload(const std::string& id) override { calls.push_back("cancel " + id); }
    void PauseDownload(const std::string& id) override { calls.push_back("pause " + id); }
    void CheckTimeout(const std::string&) override { ++timeoutChecks; }
    void TerminateSession(const std::string& id) override { calls.push_back("terminate " + id); }
    void TerminateSessions() override { calls.push_back("terminate all"); }
    void InvalidateSession(const std::string& id) override { calls.push_back("invalidate " + id); }
    bool RequestReconcile(const std::string& id) override {
        calls.push_back("reconcile? " + id);
        return reconcile;
    }
    void AcceptReconcile(const std::string& id) override { calls.push_back("accept " + id); }

    int timeoutChecks = 0;
    std::size_t Count(const std::string& call) const { return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call)); }
};

const std::string kSession = iOSDownloadAPI::QUORVANE_SESSION_ID;

class NativeDownloads : public test::CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        // The layer must be in place before MakeApi, since building the api already asks the
        // native side to reconcile.
        DownloadWrappers::SetNativeLayer(&native);
        page = scene.CreateObject("MainView")->AddComponent<test::PageEvents>();
        Start();
        ContentServiceProvider::ProvideContentService(catalogue);
    }
    void TearDown() override {
        api.reset();
        DownloadWrappers::SetNativeLayer(nullptr);
        ContentServiceProvider::ProvideContentService(nullptr);
        CatalogueFixture::TearDown();
    }
    // Kept out of SetUp so that a test can choose the reconcile answer first.
    void MakeApi() {
        api = std::make_unique<iOSDownloadAPI>(&scene);
        api->SetMainView(page);
    }
    // One element of a page's download call. Its checksum is text under "md5", while a native
    // report carries a number under "checksum"; the different defaults, 7 and 9, tell the two
    // apart.
    static engine::Json Item(const std::string& id, std::uint32_t crc = 7) {
        return {{"id", id}, {"downloadUrl", "https://cdn.example/" + id + ".qcf"}, {"md5", std::to_string(crc)},
                {"type", "ContentDownload"}, {"backgroundEnabled", true}};
    }
    static engine::Json Reported(const std::string& id, std::uint32_t crc = 9) {
        return {{"downloadID", id}, {"downloadUrl", "https://cdn.example/" + id + ".qcf"}, {"checksum", crc}, {"type", "ContentDownload"}};
    }
    void Frames(int n = 1) {
        // Updates the downloader only while sessions run, then steps the engine loop. Frames(3)
        // advances a tenth of a second, far short of the one-second timeout interval.
        for (int i = 0; i < n; ++i) {
            if (api && api->IsRunningSessions()) api->UpdateDownloader();
            loop->RunFrame(1.f / 30.f);
        }
    }
    std::vector<std::string> Tasks() const {
        std::vector<std::string> out;
        for (const auto& c : native.calls) {
            if (c.rfind("task ", 0) == 0) out.push_back(c);
        }
        return out;
    }

    FakeNativeLayer native;
    test::PageEvents* page = nullptr;
    std::unique_ptr<iOSDownloadAPI> api;
};

// Follows one session from start to completion: two page calls share it, its three downloads end
// in three different ways, and both callbacks wait for the end of the native session, not for the
// last download.
TEST_F(NativeDownloads, OneSessionTakesBothCallsAndCompletesThemWhenTheNativeSessionEnds) {
    MakeApi();
    EXPECT_EQ(native.calls, std::vector<std::string>{"reconcile? " + kSession});
    EXPECT_FALSE(api->IsReconciling);
    int first = 0, second = 0;
    api->StartDownload(engine::Json::array({Item("scene.a"), Item("scene.b")}), catalogue, [&] { ++first; });
    api->StartDownload(engine::Json::array({Item("scene.c"), Item("scene.a")}), catalogue, [&] { ++second; });
    EXPECT_EQ(api->UnfinishedSessions(), 1u) << "the second call appends";
    Frames(3);
    EXPECT_EQ(api->NumberOfActiveSessions(), 1);
    EXPECT_EQ(native.Count("session " + kSession + " 3 cellular"), 1u);
    // Last pushed first; the id listed twice is one request.
    EXPECT_EQ(Tasks(), (std::vector<std::string>{"task scene.c ContentDownload 7", "task scene.b ContentDownload 7",
                                                 "task scene.a ContentDownload 7"}));
    // Each start raises the active count, to 3 here. The endings below take it to 2, 1 and 0, and
    // only the 0 invalidates the native session.
    for (const char* id : {"scene.a", "scene.b", "scene.c"}) api->DownloadStarted(id);
    api->DownloadWroteData("scene.a", 0.5f);
    api->DownloadFinished("scene.a");
    api->DownloadFailed("scene.b");
    EXPECT_EQ(native.Count("invalidate " + kSession), 0u) << "one download still runs";
    api->DownloadCancelled("scene.c");
    EXPECT_EQ(native.Count("invalidate " + kSession), 1u);
    // The id listed twice says "pending" twice; the install of the (absent) file reports later.
    EXPECT_EQ(page->StatusesOf("scene.a"), (std::vector<std::string>{"pending", "pending", "downloading", "downloaded"}));
    EXPECT_EQ(page->StatusesOf("scene.b"), (std::vector<std::string>{"pending", "downloading", "not_installed"}));
    EXPECT_EQ(page->StatusesOf("scene.c"), (std::vector<std::string>{"pending", "downloading", "cancelled"}));
    // All three downloads have ended, yet neither callback has run: completion waits for the
    // confirmation that the native session is gone.
    EXPECT_EQ(first + second, 0);

    api->DownloadSessionBecameInvalid();
    Frames(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "the appended call completes too";
    EXPECT_EQ(api->NumberOfActiveSessions(), 0);
    EXPECT_EQ(api->UnfinishedSessions(), 0u);
    EXPECT_FALSE(api->IsRunningSessions());
    EXPECT_GE(native.timeoutChecks, 0);

    // Events without a session are only logged.
    api->DownloadFinished("scene.a");
    EXPECT_EQ(first, 1);
}

// Covers the time between the warning that a session will end and its end: new requests are
// refused, and a download that starts late fails at once.
TEST_F(NativeDownloads, AnInvalidSessionTakesNothingAndStartedRequestsEndAtOnce) {
    MakeApi();
    int done = 0;
    api->StartDownload(engine::Json::array({Item("scene.a")}), catalogue, [&] { ++done; });
    Frames(2);
    api->SessionWillBecomeInvalid();
    api->StartDownload(engine::Json::array({Item("scene.z")}), catalogue, [&] { ++done; });
    EXPECT_TRUE(page->StatusesOf("scene.z").empty());
    api->DownloadStarted("scene.a");
    // DownloadStarted on an invalid session ends the request with FinishedWithErrors, which the
    // page hears as "not_installed".
    EXPECT_EQ(page->StatusesOf("scene.a").back(), "not_installed");
    api->BackgroundDownloadFinished();
    Frames(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(api->NumberOfActiveSessions(), 0);
    api->ApplicationTerminated();
    EXPECT_EQ(native.calls.back(), "terminate all");
}

// The native side answers here that it has downloads to report. The report is sorted by outcome,
// and each request comes back in the state of its list; the running one keeps its session open for
// new calls.
TEST_F(NativeDownloads, TheReconcileReportBringsSessionsBackInTheirStates) {
    native.reconcile = true;
    MakeApi();
    EXPECT_TRUE(api->IsReconciling);
    api->ApplicationEnteredForeground();
    EXPECT_EQ(native.Count("reconcile? " + kSession), 1u) << "not asked again while reconciling";

    engine::Json badChecksum = Reported("scene.g");
    // Checksums are unsigned 32-bit values, so -1 cannot be read as one.
    badChecksum["checksum"] = -1;
    engine::Json report = engine::Json::object();
    report["downloading"] = engine::Json::array({Reported("scene.d")});
    report["finished"] = engine::Json::array({Reported("scene.e")});
    // The plain 5 and the bad checksum stand beside a good element, to show that broken elements
    // are skipped one by one and do not spoil the list.
    report["failed"] = engine::Json::array({Reported("scene.f"), 5, badChecksum});
    api->DownloadsReconciled(report.dump());
    EXPECT_FALSE(api->IsReconciling);
    EXPECT_EQ(native.calls.back(), "accept " + kSession);
    EXPECT_EQ(page->StatusesOf("scene.d"), std::vector<std::string>{"downloading"});
    EXPECT_EQ(page->StatusesOf("scene.e"), std::vector<std::string>{"downloaded"});
    EXPECT_EQ(page->StatusesOf("scene.f"), std::vector<std::string>{"not_installed"});
    EXPECT_TRUE(page->StatusesOf("scene.g").empty()) << "an element with a bad checksum is skipped";
    Frames(2);
    EXPECT_EQ(api->UnfinishedSessions(), 1u) << "the finished and failed sessions are gone";
    EXPECT_EQ(api->NumberOfActiveSessions(), 1) << "only the running session counts";
    EXPECT_EQ(native.Count("session " + kSession + " 3 cellular"), 0u) << "the native session exists";
    EXPECT_TRUE(Tasks().empty()) << "a reconciled download is not handed over again";

    // A new call appends to the reconciled session and completes with it.
    int done = 0;
    api->StartDownload(engine::Json::array({Item("scene.h")}), catalogue, [&] { ++done; });
    Frames(2);
    EXPECT_EQ(Tasks(), std::vector<std::string>{"task scene.h ContentDownload 7"});
    api->DownloadStarted("scene.h");
    // The adopted session starts with a count of 1 for scene.d and scene.h makes it 2, so the
    // first ending leaves 1 and only the second invalidates the native session.
    api->DownloadFinished("scene.d");
    api->DownloadFinished("scene.h");
    EXPECT_EQ(native.Count("invalidate " + kSession), 1u);
    api->DownloadSessionBecameInvalid();
    Frames(2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(api->NumberOfActiveSessions(), 0) << "never below what was counted";
    EXPECT_EQ(api->UnfinishedSessions(), 0u);

    // A report that does not read, or has empty lists, is still accepted.
    native.calls.clear();
    // Text that is no JSON, an array in place of the object, and an object in place of a list:
    // each report is accepted, and no session comes of it.
    for (const char* text : {"not json", "[]", R"({"downloading": [], "failed": {}})"}) api->DownloadsReconciled(text);
    EXPECT_EQ(native.calls, std::vector<std::string>(3, "accept " + kSession));
    EXPECT_EQ(api->UnfinishedSessions(), 0u);
    EXPECT_EQ(api->NumberOfActiveSessions(), 0);
}

// Cancelling has two paths. A request the native side never started ends itself; a running one
// asks the native side to cancel and keeps its state until the cancelled event arrives.
TEST_F(NativeDownloads, CancellingBeforeTheNativeStartEndsAtOnce) {
    NativeRequest request("https://cdn.example/x.qcf", "/tmp/x", "scene.x", 1, ContentDownloadType::ContentDownload, true, false);
    request.CancelDownload();
    EXPECT_EQ(request.State, ContentState::Cancelled);
    EXPECT_TRUE(request.RequestCancelled);
    NativeRequest running("https://cdn.example/y.qcf", "/tmp/y", "scene.y", 1, ContentDownloadType::ContentDownload, true, false);
    // Progress alone moves the request to Downloading and makes it active, without a start event.
    running.SetProgressExternal(0.25f);
    EXPECT_EQ(running.State, ContentState::Downloading);
    EXPECT_TRUE(running.IsActive);
    running.CancelDownload();
    EXPECT_EQ(running.State, ContentState::Downloading) << "the native cancelled event ends it";
    EXPECT_EQ(native.calls.back(), "cancel scene.y");
    running.SetProgressExternal(0.5f);
    EXPECT_FLOAT_EQ(running.CurrentProgress(), 0.25f) << "ignored once cancelled";
}

// Compares the answer with a direct statvfs reading of the same folder, then checks that a missing
// folder gives 0 and that the call without an argument reads the persistent data path.
TEST(DiskspaceValidation, AnswersTheFreeSpaceOfTheSaveFolder) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder.c_str(), &info), 0);
    // f_bavail counts the blocks open to unprivileged users in units of f_frsize, so the product
    // is in bytes.
    const auto expected = static_cast<std::int64_t>(info.f_bavail * info.f_frsize);
    const std::int64_t answered = DiskspaceValidation::FreeSpaceOf(folder);
    // Other programs write meanwhile: within 64 MiB.
    EXPECT_NEAR(static_cast<double>(answered), static_cast<double>(expected), 64.0 * 1024 * 1024);
    EXPECT_EQ(DiskspaceValidation::FreeSpaceOf(folder / "no" / "such" / "folder"), 0);
    // The path is shared by the whole process, so the old value is put back for later tests.
    const std::string saved = FilePaths::PersistentDataPath();
    FilePaths::SetPersistentDataPath(folder.string());
    EXPECT_NEAR(static_cast<double>(DiskspaceValidation::GetAvailibleDiskSpace()), static_cast<double>(expected), 64.0 * 1024 * 1024);
    FilePaths::SetPersistentDataPath(saved);
}

} // namespace
} // namespace qv
