// The host's own page calls through a fake page: their names, the shapes of their answers and
// promise events, the page's local storage, and the platform services behind them.
#include "UIHostTestSupport.h"

#include "host/files/GoogleDriveFileWrapper.h"
#include "host/platform/IClipboard.h"
#include "host/platform/IUrlOpener.h"
#include "host/platform/RemoteConfigWrapper.h"
#include "host/platform/IMainActivity.h"
#include "host/events/IApplicationEvent.h"
#include "host/startup/ApplicationEventServiceProvider.h"

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "native/FakeJavaClass.h"
#include "native/Jni.h"

#include "ScopedEnv.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace qv {
namespace {

using engine::Json;
using native::FakeJavaClass;
using native::JavaValue;
using native::Jni;

const std::vector<std::string> HOST_CALLS = {
    "CopyTextToClipboard", "openUrl", "OnLog", "SetFirebaseUserId", "LogFirebaseEvent", "SetFirebaseUserProperty",
    "UIInitialized", "RestartUI", "UninitializeGoogleDrive", "InitializeGoogleDrive", "SetSerializedLocalStorage",
    "GetSerializedLocalStorage", "RequestFirebaseMessagingToken", "GetRemoteConfigValue", "GetDeviceLanguage",
    "SetValidDeviceOrientations", "enableNotifications", "getNotificationSettings"};

using testing_support::ScopedEnv;

class RecordingClipboard : public IClipboard {
public:
    explicit RecordingClipboard(std::vector<std::string>& texts, bool fail) : texts_(texts), fail_(fail) {}
    void SetText(const std::string& text) override {
        texts_.push_back(text);
        if (fail_) throw ClipboardError("the clipboard is gone");
    }

private:
    std::vector<std::string>& texts_;
    bool fail_;
};

class RecordingOpener : public IUrlOpener {
public:
    explicit RecordingOpener(std::vector<std::string>& opened) : opened_(opened) {}
    bool OpenUrl(const std::string& address) override {
        opened_.push_back(address);
        return true;
    }

private:
    std::vector<std::string>& opened_;
};

// What a promise call gave the page.
struct Outcome {
    std::string error;       // the call itself failed
    std::string answer;      // the returned text
    std::int64_t id = 0;     // its "jsPromiseId"
    std::string event;       // "_promiseResolved", "_promiseRejected" or "" while pending
    Json data;               // the completion's "data"
    bool completedFirst = false; // the completion reached the page before the returned text
};

class HostCalls : public testing::StartedHost {
protected:
    void SetUp() override {
        StartedHost::SetUp();
        StartUntilView();
        page = OpenPage();
        ASSERT_TRUE(page->IsReady());
        CrashHelp::SetLogCallback([this](const std::string& cls, const std::string& text, const std::exception*) {
            reports.push_back(cls + ": " + text);
        });
    }
    void TearDown() override {
        Jni::ClearClasses();
        CrashHelp::SetLogCallback(nullptr);
    }

    // Calls and reads the completion of the promise it answered, if it came already.
    Outcome CallPromise(const std::string& name, Json args = Json::array()) {
        page->ClearEvents();
        const std::size_t before = page->Messages().size();
        auto result = page->Call(name, std::move(args));
        Outcome o;
        o.error = result.error;
        if (!o.error.empty()) return o;
        o.answer = result.value.get<std::string>();
        o.id = Json::parse(o.answer).at("jsPromiseId").get<std::int64_t>();
        Completion(o);
        const auto messages = page->Messages();
        int eventAt = -1, resultAt = -1;
        for (std::size_t i = before; i < messages.size(); ++i) {
            const auto& m = messages[i];
            if (m.value("type", "") == "event" && m.value("name", "").rfind("_promise", 0) == 0 && eventAt < 0) {
                eventAt = static_cast<int>(i);
            }
            if (m.value("type", "") == "result" && resultAt < 0) resultAt = static_cast<int>(i);
        }
        o.completedFirst = eventAt >= 0 && eventAt < resultAt;
        return o;
    }
    // Looks for the completion of o's promise among the page's events.
    void Completion(Outcome& o) {
        for (const auto& e : page->Events()) {
            if (e.name != "_promiseResolved" && e.name != "_promiseRejected") continue;
            const Json payload = Json::parse(e.args.at(0).get<std::string>());
            if (payload.at("id") == o.id) {
                o.event = e.name;
                o.data = payload.at("data");
            }
        }
    }
    // Frames until o's promise has completed (at most n).
    // At least n frames, and on a busy machine (a worker thread answers) up to 20 s of them.
    void FramesUntilCompleted(Outcome& o, int n = 30) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; o.event.empty() && (i < n || std::chrono::steady_clock::now() < giveUp); ++i) {
            Frames(1);
            Completion(o);
            if (i >= n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::filesystem::path StorageFile() const { return dataDir / "SerializedLocalStorage" / "localstorage.json"; }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<viewkit::FakePage> page;
    std::vector<std::string> reports;
};

TEST_F(HostCalls, TheHostBindsItsEighteenCallsOnEveryViewBeforeTheControllers) {
    viewkit::View* view = mainView->GetView();
    const std::uint64_t firstId = view->Id();
    for (const auto& name : HOST_CALLS) EXPECT_TRUE(view->HasCall(name)) << name;
    // Bound again after a restart, on the new view.
    page->Call("RestartUI");
    Frames(3);
    auto second = OpenPage();
    ASSERT_NE(mainView->GetView(), nullptr);
    ASSERT_NE(mainView->GetView()->Id(), firstId);
    for (const auto& name : HOST_CALLS) EXPECT_TRUE(mainView->GetView()->HasCall(name)) << name;
    EXPECT_EQ(ui->ReadyCount(), 2);
}

// The host's own calls pass the start-up call gate (they need no catalogue); the controllers' wait.
TEST(HostCallGate, TheHostsOwnCallsAndOnlyThemPassWhileTheCataloguesLoad) {
    for (const auto& name : HOST_CALLS) EXPECT_TRUE(UserInterface::IsHostPageCall(name)) << name;
    for (const char* name : {"GetManuscripts", "GetContent", "OpenManuscript", "GetCharacters", "", "uiinitialized"}) {
        EXPECT_FALSE(UserInterface::IsHostPageCall(name)) << name;
    }
}

// Calls that complete their promise before they return its text.
struct ImmediateCase {
    const char* call;
    Json args;
    const char* event;
    Json data;
};

TEST_F(HostCalls, ImmediatePromisesCompleteBeforeTheirTextWithTheStatedData) {
    ScopedEnv locale("LC_ALL", "pt_BR.UTF-8");
    Json settings = Json::object();
    settings["UIUserNotificationTypeNone"] = true;
    settings["UIUserNotificationTypeBadge"] = true;
    settings["UIUserNotificationTypeSound"] = true;
    settings["UIUserNotificationTypeAlert"] = true;
    const ImmediateCase cases[] = {
        {"SetSerializedLocalStorage", Json::array({"{\"theme\":\"dark\"}"}), "_promiseResolved", Json::object()},
        {"GetSerializedLocalStorage", Json::array(), "_promiseResolved", Json{{"theme", "dark"}}},
        {"SetSerializedLocalStorage", Json::array({""}), "_promiseRejected", Json::object()},
        {"SetSerializedLocalStorage", Json::array({nullptr}), "_promiseRejected", Json::object()},
        {"SetSerializedLocalStorage", Json::array(), "_promiseRejected", Json::object()},
        {"GetDeviceLanguage", Json::array(), "_promiseResolved", Json{{"value", "Portuguese"}}},
        {"SetValidDeviceOrientations", Json::array({"[\"Portrait\"]"}), "_promiseResolved", Json::object()},
        {"getNotificationSettings", Json::array(), "_promiseResolved", settings},
    };
    std::int64_t previous = 0;
    for (const auto& c : cases) {
        Outcome o = CallPromise(c.call, c.args);
        ASSERT_TRUE(o.error.empty()) << c.call << ": " << o.error;
        EXPECT_EQ(o.answer, "{\n  \"jsPromiseId\": " + std::to_string(o.id) + "\n}") << c.call;
        EXPECT_GT(o.id, previous) << c.call;
        previous = o.id;
        EXPECT_EQ(o.event, c.event) << c.call << " " << c.args.dump();
        EXPECT_EQ(o.data.dump(), c.data.dump()) << c.call << " " << c.args.dump();
        EXPECT_TRUE(o.completedFirst) << c.call << ": the completion goes out before the answer";
    }
}

TEST_F(HostCalls, ActionsAnswerNothingAndAWrongArgumentIsRefused) {
    for (const char* name : {"OnLog", "SetFirebaseUserId", "openUrl", "CopyTextToClipboard"}) {
        auto r = page->Call(name, Json::array({"x"}));
        EXPECT_TRUE(r.error.empty()) << name << ": " << r.error;
        EXPECT_TRUE(r.value.is_null()) << name;
    }
    EXPECT_TRUE(page->Call("LogFirebaseEvent", Json::array({"k", "{}"})).value.is_null());
    EXPECT_TRUE(page->Call("enableNotifications").value.is_null());
    EXPECT_FALSE(page->Call("SetSerializedLocalStorage", Json::array({Json{{"a", 1}}})).error.empty())
        << "the page stores text, not an object";
    EXPECT_FALSE(page->Call("OnLog").error.empty());
}

TEST_F(HostCalls, LocalStorageKeepsTheExactTextAndAnEmptyTextLeavesItAlone) {
    const std::string text = "{ \"b\": \"gr\xc3\xbc\xc3\x9f\" ,\n \"a\" : [1, 2] }";
    EXPECT_EQ(CallPromise("SetSerializedLocalStorage", Json::array({text})).event, "_promiseResolved");
    EXPECT_EQ(Read(StorageFile()), text) << "stored as given, not rewritten";
    for (const Json& empty : {Json(""), Json(nullptr)}) {
        EXPECT_EQ(CallPromise("SetSerializedLocalStorage", Json::array({empty})).event, "_promiseRejected");
        EXPECT_EQ(Read(StorageFile()), text);
    }
    Outcome got = CallPromise("GetSerializedLocalStorage");
    EXPECT_EQ(got.event, "_promiseResolved");
    EXPECT_EQ(got.data.dump(), R"({"b":"grüß","a":[1,2]})") << "members keep their order";
    // Only the stored file remains in its folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(StorageFile().parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(HostCalls, ReadingLocalStorageRejectsWhenNothingOrNoObjectIsStored) {
    std::filesystem::remove(StorageFile());
    Outcome none = CallPromise("GetSerializedLocalStorage");
    EXPECT_EQ(none.event, "_promiseRejected");
    EXPECT_EQ(none.data, Json::object());
    for (const char* stored : {"[1, 2]", "\"text\"", "not json {"}) {
        ASSERT_EQ(CallPromise("SetSerializedLocalStorage", Json::array({stored})).event, "_promiseResolved") << stored;
        engine::LogCapture log;
        Outcome o = CallPromise("GetSerializedLocalStorage");
        EXPECT_EQ(o.event, "_promiseRejected") << stored;
        EXPECT_EQ(o.data, Json::object()) << stored;
        EXPECT_TRUE(log.Contains("not a JSON object")) << stored;
        EXPECT_EQ(Read(StorageFile()), stored) << "a text it cannot use is left as it is";
    }
}

TEST_F(HostCalls, AFailedWriteKeepsTheStoredTextAndIsReported) {
    const std::string old = "{\"kept\":true}";
    ASSERT_EQ(CallPromise("SetSerializedLocalStorage", Json::array({old})).event, "_promiseResolved");

    // Files may grow to 8 bytes only: the new text cannot be written.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Outcome o = CallPromise("SetSerializedLocalStorage", Json::array({"{\"replacement\":\"" + std::string(64, 'x') + "\"}"}));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(o.event, "_promiseRejected");
    EXPECT_EQ(o.data, Json::object());
    EXPECT_EQ(Read(StorageFile()), old);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("UserInterface: Unable to store the page's local storage", 0), 0u) << reports[0];
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(StorageFile().parent_path())) ++files;
    EXPECT_EQ(files, 1u) << "no half-written file is left behind";
    EXPECT_EQ(CallPromise("GetSerializedLocalStorage").data, (Json{{"kept", true}}));
}

TEST_F(HostCalls, DeviceLanguageNamesTheSessionLanguageAndLogsThreeLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "German"}, {"zh_TW.UTF-8", "ChineseTraditional"}, {"zh_CN", "ChineseSimplified"},
        {"C", "English"}, {"xx_YY", "Unknown"}, {"nb_NO.UTF-8", "Norwegian"}};
    for (const auto& [locale, name] : cases) {
        ScopedEnv env("LC_ALL", locale);
        engine::LogCapture log;
        Outcome o = CallPromise("GetDeviceLanguage");
        EXPECT_EQ(o.data, (Json{{"value", name}})) << locale;
        EXPECT_TRUE(log.Contains(std::string("Direct value is ") + name)) << locale;
        EXPECT_TRUE(log.Contains(std::string("Json value is ") + name)) << locale;
        EXPECT_TRUE(log.Contains("Resolved value is " + Json{{"value", name}}.dump(2))) << locale;
    }
}

TEST_F(HostCalls, ValidOrientationsStartFromNoneInAutoRotation) {
    struct Case {
        const char* json;
        ScreenOrientations expected;
    };
    auto only = [](bool portrait, bool left, bool right) {
        ScreenOrientations o;
        o.autoRotation = true;
        o.portrait = portrait;
        o.landscapeLeft = left;
        o.landscapeRight = right;
        return o;
    };
    const Case cases[] = {
        {R"(["Portrait"])", only(true, false, false)},
        {R"(["PORTRAIT"])", only(true, false, false)},
        {R"([])", only(false, false, false)},
        {R"(["landscape_left", "sideways"])", only(false, true, false)},
        {R"(["Landscape_Right", "landscape_left"])", only(false, true, true)},
        {R"(["portrait_upside_down", "autorotation"])", only(false, false, false)},
        {R"([7, null, "portrait"])", only(true, false, false)},
    };
    for (const auto& c : cases) {
        ui->screenOrientations = ScreenOrientations{false, true, true, true, true};
        Outcome o = CallPromise("SetValidDeviceOrientations", Json::array({c.json}));
        EXPECT_EQ(o.event, "_promiseResolved") << c.json;
        EXPECT_EQ(ui->screenOrientations, c.expected) << c.json;
    }
    // Not an array: the promise is rejected with the reason, the orientations stay.
    const ScreenOrientations before = ui->screenOrientations;
    for (const char* bad : {"{\"a\":1}", "nope"}) {
        Outcome o = CallPromise("SetValidDeviceOrientations", Json::array({bad}));
        EXPECT_EQ(o.event, "_promiseRejected") << bad;
        EXPECT_EQ(o.data.value("error", false), true) << bad;
        EXPECT_EQ(ui->screenOrientations, before) << bad;
    }
}

// A remote configuration client that answers on a thread of its own.
class ThreadedRemoteConfig : public RemoteConfigWrapper {
public:
    void GetConfigValue(const std::string& key, const std::string& defaultValue, ValueCallback callback) override {
        asked.emplace_back(key, defaultValue);
        std::thread([=] { callback(key == "banner" ? "remote-banner" : defaultValue); }).join();
    }
    std::vector<std::pair<std::string, std::string>> asked;
};

TEST_F(HostCalls, RemoteConfigAnswersOnTheMainThreadAfterTheClientsThread) {
    auto client = std::make_unique<ThreadedRemoteConfig>();
    ThreadedRemoteConfig* remote = client.get();
    ui->SetRemoteConfig(std::move(client));
    Outcome o = CallPromise("GetRemoteConfigValue", Json::array({R"({"key":"banner","defaultValue":"none"})"}));
    ASSERT_TRUE(o.error.empty()) << o.error;
    Completion(o);
    EXPECT_TRUE(o.event.empty()) << "the answer waits for the main thread";
    FramesUntilCompleted(o, 3);
    EXPECT_EQ(o.event, "_promiseResolved");
    EXPECT_EQ(o.data, (Json{{"value", "remote-banner"}}));
    EXPECT_EQ(remote->asked, (std::vector<std::pair<std::string, std::string>>{{"banner", "none"}}));

    Outcome bad = CallPromise("GetRemoteConfigValue", Json::array({R"({"defaultValue":"plain"})"}));
    EXPECT_EQ(bad.event, "_promiseRejected") << "a request without a key";
    EXPECT_EQ(remote->asked.size(), 1u);
}

TEST_F(HostCalls, RemoteConfigAnswersNothingWithoutAClient) {
    ui->SetRemoteConfig(nullptr);
    Outcome none = CallPromise("GetRemoteConfigValue", Json::array({R"({"key":"banner","defaultValue":"plain"})"}));
    EXPECT_TRUE(none.completedFirst);
    EXPECT_EQ(none.event, "_promiseResolved");
    EXPECT_EQ(none.data, Json::object());
}

TEST_F(HostCalls, TheClipboardGetsTheTextAndAFailureIsReportedNotRaised) {
    std::vector<std::string> texts;
    ui->SetClipboard(std::make_unique<RecordingClipboard>(texts, false));
    EXPECT_TRUE(page->Call("CopyTextToClipboard", Json::array({"line one\nline two"})).error.empty());
    EXPECT_EQ(texts, std::vector<std::string>{"line one\nline two"});
    EXPECT_TRUE(reports.empty());

    ui->SetClipboard(std::make_unique<RecordingClipboard>(texts, true));
    EXPECT_TRUE(page->Call("CopyTextToClipboard", Json::array({"again"})).error.empty()) << "swallowed";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("UserInterface: the clipboard is gone", 0), 0u) << reports[0];
}

TEST_F(HostCalls, OpenUrlPassesOnlyWebAddresses) {
    std::vector<std::string> opened;
    ui->SetUrlOpener(std::make_unique<RecordingOpener>(opened));
    const std::vector<std::string> accepted = {"https://example.com/help?topic=a#b", "HTTP://example.com"};
    const std::vector<std::string> refused = {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c",
                                              "https://user@example.com/", "--help", "https://exa mple.com", ""};
    for (const auto& a : accepted) page->Call("openUrl", Json::array({a}));
    EXPECT_EQ(opened, accepted);
    for (const auto& r : refused) page->Call("openUrl", Json::array({r}));
    EXPECT_EQ(opened, accepted) << "nothing refused reaches the desktop";
    ASSERT_EQ(reports.size(), refused.size());
    EXPECT_NE(reports[0].find("openUrl refused an address"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("file:///etc/passwd"), std::string::npos) << reports[0];
}

TEST_F(HostCalls, OnLogWritesAnInformationLine) {
    engine::LogCapture log;
    page->Call("OnLog", Json::array({"page says hello"}));
    bool found = false;
    for (const auto& line : log.Lines()) found |= line.level == engine::LogLevel::Info && line.text == "page says hello";
    EXPECT_TRUE(found);
}

TEST_F(HostCalls, PageTextCannotForgeLogLines) {
    engine::LogCapture log;
    page->Call("OnLog", Json::array({"one\n[ERROR] forged\r\x1b[2J\xe2\x80\xa8" "end"}));
    EXPECT_TRUE(log.Contains("one\\n[ERROR] forged\\r\\x1b[2J\\u2028end"));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find_first_of("\n\r\x1b"), std::string::npos) << line.text;
    }
}

TEST_F(HostCalls, JsonTextsNestedBeyondReasonAreRefusedNotFollowed) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    for (const char* call : {"GetRemoteConfigValue", "SetValidDeviceOrientations"}) {
        reports.clear();
        const Outcome o = CallPromise(call, Json::array({deep}));
        EXPECT_EQ(o.event, "_promiseRejected") << call << o.error;
        ASSERT_EQ(reports.size(), 1u) << call;
        EXPECT_NE(reports[0].find("nested deeper than"), std::string::npos) << reports[0];
    }
    // Stored as given, but never read back into a tree that printing it would overflow on.
    const std::string stored = "{\"a\":" + deep + "}";
    ASSERT_EQ(CallPromise("SetSerializedLocalStorage", Json::array({stored})).event, "_promiseResolved");
    Outcome o = CallPromise("GetSerializedLocalStorage");
    EXPECT_EQ(o.event, "_promiseRejected");
    EXPECT_EQ(CallPromise("GetRemoteConfigValue", Json::array({R"({"key":"k","defaultValue":"d"})"})).error, "")
        << "the next call is served";
}

// An installed activity that records what the host asks of it; its push token arrives on the hub.
class RecordingActivity : public IMainActivity {
public:
    void Initialize() override { calls.push_back("Initialize"); }
    void DisplayView() override { calls.push_back("DisplayView"); }
    bool IsChromebook() override { return false; }
    std::string GetUserLocale() override { return "sv-SE"; }
    void LogFirebaseEvent(const std::string& key, const std::string& json) override { calls.push_back("event " + key + " " + json); }
    void SetFirebaseUserProperty(const std::string& key, const std::string& value) override {
        calls.push_back("property " + key + " " + value);
    }
    void SetFirebaseUserId(const std::string& userId) override { calls.push_back("user " + userId); }
    void RequestFirebaseMessagingToken() override {
        calls.push_back("token");
        if (IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService()) {
            hub->OnNotificationTokenChanged("token-" + std::to_string(++tokens));
        }
    }
    std::vector<std::string> calls;
    int tokens = 0;
};

struct InstalledActivity {
    RecordingActivity activity;
    InstalledActivity() { IMainActivity::Provide(&activity); }
    ~InstalledActivity() { IMainActivity::Provide(nullptr); }
};

TEST_F(HostCalls, AnalyticsGoToTheInstalledActivityOrNowhere) {
    page->Call("SetFirebaseUserId", Json::array({"user-1234"}));
    page->Call("LogFirebaseEvent", Json::array({"film_made", R"({"length":12})"}));
    InstalledActivity installed;
    page->Call("SetFirebaseUserId", Json::array({"user-1234"}));
    page->Call("LogFirebaseEvent", Json::array({"film_made", R"({"length":12})"}));
    page->Call("SetFirebaseUserProperty", Json::array({"plan", "free"}));
    EXPECT_EQ(installed.activity.calls,
              (std::vector<std::string>{"user user-1234", R"(event film_made {"length":12})", "property plan free"}));
}

TEST_F(HostCalls, PushTokensAreAskedOnlyOnceNotificationsAreEnabledAndReachThePage) {
    InstalledActivity installed;
    ASSERT_FALSE(ui->notificationsEnabled) << "the Linux setting does not enable them";
    page->Call("RequestFirebaseMessagingToken");
    EXPECT_TRUE(installed.activity.calls.empty());

    page->Call("enableNotifications");
    page->Call("enableNotifications");
    EXPECT_TRUE(ui->notificationsEnabled);
    page->Call("RequestFirebaseMessagingToken");
    EXPECT_EQ(installed.activity.calls, (std::vector<std::string>{"token"}));
    Frames(2);
    std::vector<std::string> tokens;
    for (const auto& e : page->EventsNamed("OnDeviceTokenChanged")) tokens.push_back(e.args.at(0).get<std::string>());
    EXPECT_EQ(tokens, (std::vector<std::string>{"token-1"}));
}

TEST_F(HostCalls, InitializingTheDriveResolvesWithThePluginsAnswerFromAnAttachedWorker) {
    auto drive = std::make_shared<FakeJavaClass>(GoogleDriveFileWrapper::PLUGIN_CLASS);
    std::atomic<bool> attached{false}, onMain{true};
    drive->StaticMethod("initialize", "(Ljava/lang/String;)Ljava/lang/String;", [&](const std::vector<JavaValue>& args) {
        attached = Jni::IsCurrentThreadAttached();
        onMain = engine::MainThread::IsMainThread();
        return JavaValue("{\"success\": true, \"environment\": \"" + args[0].String() + "\"}");
    });
    drive->StaticMethod("uninitialize", "()V");
    Jni::RegisterClass(drive);

    Outcome o = CallPromise("InitializeGoogleDrive");
    ASSERT_TRUE(o.error.empty()) << o.error;
    FramesUntilCompleted(o);
    EXPECT_EQ(o.event, "_promiseResolved");
    EXPECT_EQ(o.data, (Json{{"success", true}, {"environment", "staging"}}));
    EXPECT_TRUE(attached);
    EXPECT_FALSE(onMain);
    EXPECT_TRUE(GoogleDriveFileWrapper::Initialized());
    const auto calls = drive->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "uninitialize") << "disconnected before it connects";
    EXPECT_EQ(calls[1].method, "initialize");

    page->Call("UninitializeGoogleDrive");
    EXPECT_FALSE(GoogleDriveFileWrapper::Initialized());
    EXPECT_EQ(drive->CallsOf("uninitialize").size(), 2u);
}

TEST_F(HostCalls, InitializingTheDriveWithoutAPluginStillAnswers) {
    Outcome o = CallPromise("InitializeGoogleDrive");
    FramesUntilCompleted(o);
    EXPECT_EQ(o.event, "_promiseResolved");
    EXPECT_EQ(o.data, (Json{{"success", false}}));
    EXPECT_FALSE(GoogleDriveFileWrapper::Initialized());
}

// One run of the program, on a data folder that outlives it.
class ProgramRun : public testing::StartedHost {
public:
    explicit ProgramRun(const std::filesystem::path& data) {
        FilePaths::SetPersistentDataPath(data.string());
        SetUp();
    }
    void TestBody() override {}
    using StartedHost::OpenPage;
    using StartedHost::StartUntilView;
    void Pump(int n) { Frames(n); }
};

TEST(HostLocalStorage, SurvivesARestartOfTheProgram) {
    const auto data = std::filesystem::temp_directory_path() / ("qv-localstorage-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    const std::string stored = R"({"lastManuscript":"abc","tutorialSeen":true})";
    auto completion = [](viewkit::FakePage& page, const std::string& answer) -> std::pair<std::string, Json> {
        const auto id = Json::parse(answer).at("jsPromiseId");
        for (const auto& e : page.Events()) {
            const Json payload = Json::parse(e.args.at(0).get<std::string>());
            if (e.name.rfind("_promise", 0) == 0 && payload.at("id") == id) return {e.name, payload.at("data")};
        }
        return {};
    };
    {
        ProgramRun first(data);
        first.StartUntilView();
        auto page = first.OpenPage();
        auto r = page->Call("SetSerializedLocalStorage", Json::array({stored}));
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(completion(*page, r.value.get<std::string>()).first, "_promiseResolved");
    }
    {
        ProgramRun second(data);
        second.StartUntilView();
        auto page = second.OpenPage();
        auto r = page->Call("GetSerializedLocalStorage");
        ASSERT_TRUE(r.error.empty()) << r.error;
        const auto [event, value] = completion(*page, r.value.get<std::string>());
        EXPECT_EQ(event, "_promiseResolved");
        EXPECT_EQ(value.dump(), Json::parse(stored).dump());
    }
    std::filesystem::remove_all(data);
}

} // namespace
} // namespace qv
