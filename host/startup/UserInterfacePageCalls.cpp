// The host's own page calls: the page's life, its local storage, remote configuration, device
// language and orientations, notifications, analytics, the clipboard, links, logging and the
// cloud drive.
#include "host/startup/UserInterface.h"

#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/files/FileStream.h"
#include "host/files/GoogleDriveFileWrapper.h"
#include "host/platform/LinuxClipboard.h"
#include "host/platform/LinuxUrlOpener.h"
#include "host/platform/IMainActivity.h"
#include "host/startup/MainView.h"
#include "host/screen/ScreenOrientationHelper.h"
#include "host/platform/UserLanguage.h"

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Worker.h"
#include "native/Jni.h"
#include "viewkit/LogText.h"
#include "viewkit/PageMessage.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace qv {

namespace {

// For log lines about text from the page: bounded, and unable to end the line or fake another.
std::string Printable(const std::string& text) { return viewkit::LogText(text, 200); }

// JSON texts from the page are outside data: what nests or counts beyond reason is refused while
// parsing, before anything copies or prints it (both recurse per level).
std::optional<engine::Json> ParsePageJson(const std::string& text, std::string& error) {
    // The byte limit is 16 * 1024 * 1024 = 16777216, the value limit 4 * 1024 * 1024 = 4194304,
    // and nesting may go 128 levels deep. The same limits hold for call arguments and for the
    // stored local storage when it is read back.
    viewkit::PageMessage::Limits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxDepth = 128;
    limits.maxValues = 4 * 1024 * 1024;
    return viewkit::PageMessage::Parse(text, error, limits);
}

// Turns a failed parse into an exception that names the page call, so callers can use the result
// without testing it. A caller that has already made its promise leaves through this exception and
// returns no promise text.
engine::Json ParseArgument(const std::string& call, const std::string& json) {
    std::string error;
    std::optional<engine::Json> parsed = ParsePageJson(json, error);
    if (!parsed) throw std::invalid_argument(call + ": the argument is not usable JSON: " + error);
    return std::move(*parsed);
}

} // namespace

// ---- desktop services ----------------------------------------------------------------------

void UserInterface::SetClipboard(std::unique_ptr<IClipboard> clipboard) { clipboard_ = std::move(clipboard); }

// Passing null is allowed: the next UrlOpener() then creates the Linux opener. A reference handed
// out earlier by UrlOpener() dies with the opener replaced here, so callers fetch it anew for each
// use.
void UserInterface::SetUrlOpener(std::unique_ptr<IUrlOpener> opener) { urlOpener_ = std::move(opener); }

// The Linux clipboard is created on first use, so a replacement set before that means it is never
// built.
IClipboard& UserInterface::Clipboard() {
    if (!clipboard_) clipboard_ = std::make_unique<LinuxClipboard>();
    return *clipboard_;
}

IUrlOpener& UserInterface::UrlOpener() {
    if (!urlOpener_) urlOpener_ = std::make_unique<LinuxUrlOpener>();
    return *urlOpener_;
}

// ---- binding -------------------------------------------------------------------------------

void UserInterface::BindHostPageCalls() {
    // Needs an existing main view, as the pointer is not tested here. Each handler captures this
    // component, so it must outlive the bindings. The names are the page's own and differ in case
    // style ("openUrl", "OnLog"), so they must stay spelled as they are. BindAction serves calls
    // without a result, BindFunc those that return text.
    MainView& view = *mainView_;
    view.BindAction("CopyTextToClipboard", [this](const std::string& text) { CopyTextToClipboard(text); });
    view.BindAction("openUrl", [this](const std::string& address) { OpenUrl(address); });
    view.BindAction("OnLog", [this](const std::string& text) { OnLog(text); });
    view.BindAction("SetFirebaseUserId", [this](const std::string& id) { SetFirebaseUserId(id); });
    view.BindAction("LogFirebaseEvent",
                    [this](const std::string& key, const std::string& json) { LogFirebaseEvent(key, json); });
    view.BindAction("SetFirebaseUserProperty",
                    [this](const std::string& key, const std::string& value) { SetFirebaseUserProperty(key, value); });
    view.BindAction("UIInitialized", [this] { OnUIInitialized(); });
    view.BindAction("RestartUI", [this] { RestartUI(); });
    view.BindAction("UninitializeGoogleDrive", [this] { UninitializeGoogleDrive(); });
    view.BindFunc("InitializeGoogleDrive", [this] { return InitializeGoogleDrive(); });
    // Bound raw so that a missing argument and null both become "none" instead of an argument
    // error. [] and [null] give none and lead to a rejected promise, ["{}"] passes the text {},
    // while [5] and ["a", "b"] throw a CallError.
    view.BindRawFunc("SetSerializedLocalStorage", [this](const engine::Json& args) {
        if (!args.is_array() || args.size() > 1) throw viewkit::CallError("expects 1 argument(s)");
        if (args.empty() || args[0].is_null()) return SetSerializedLocalStorage(std::nullopt);
        if (!args[0].is_string()) throw viewkit::CallError("argument 1 must be a text");
        return SetSerializedLocalStorage(args[0].get<std::string>());
    });
    view.BindFunc("GetSerializedLocalStorage", [this] { return GetSerializedLocalStorage(); });
    view.BindAction("RequestFirebaseMessagingToken", [this] { RequestFirebaseMessagingToken(); });
    view.BindFunc("GetRemoteConfigValue", [this](const std::string& json) { return GetRemoteConfigValue(json); });
    view.BindFunc("GetDeviceLanguage", [this] { return GetDeviceLanguage(); });
    view.BindFunc("SetValidDeviceOrientations", [this](const std::string& json) { return SetValidDeviceOrientations(json); });
    view.BindAction("enableNotifications", [this] { EnableNotifications(); });
    view.BindFunc("getNotificationSettings", [this] { return GetNotificationSettings(); });
}

// ---- the calls -----------------------------------------------------------------------------

void UserInterface::CopyTextToClipboard(const std::string& text) {
    // The page gets no result from this action, so a failure is reported here and goes no further.
    // Creating the clipboard on first use lies inside the try as well.
    try {
        Clipboard().SetText(text);
    } catch (const std::exception& e) {
        CrashHelp::Report("UserInterface", e.what(), e);
    }
}

void UserInterface::OpenUrl(const std::string& address) {
    // Only web addresses leave the program: a file path or another scheme could start anything.
    if (!IUrlOpener::IsOpenableAddress(address)) {
        // The refused address is quoted through Printable, since it is page text and may be long
        // or contain line breaks.
        CrashHelp::Report("UserInterface", "openUrl refused an address that is not an http or https address: " +
                                               Printable(address));
        return;
    }
    // A desktop that fails to open an accepted address only causes a warning; the page is not
    // told.
    if (!UrlOpener().OpenUrl(address)) engine::Log::Warning("openUrl: the desktop could not open " + Printable(address));
}

// Page log lines may be up to 16 * 1024 = 16384 long, against the 200 that Printable allows for
// text quoted inside the host's own messages.
void UserInterface::OnLog(const std::string& text) { engine::Log::Info(viewkit::LogText(text, 16 * 1024)); }

// Without a current activity the call is dropped silently; the same holds for the two analytics
// calls below and for the messaging token.
void UserInterface::SetFirebaseUserId(const std::string& userId) {
    if (IMainActivity* activity = IMainActivity::Current()) activity->SetFirebaseUserId(userId);
}

void UserInterface::LogFirebaseEvent(const std::string& key, const std::string& jsonProperties) {
    if (IMainActivity* activity = IMainActivity::Current()) activity->LogFirebaseEvent(key, jsonProperties);
}

void UserInterface::SetFirebaseUserProperty(const std::string& key, const std::string& value) {
    if (IMainActivity* activity = IMainActivity::Current()) activity->SetFirebaseUserProperty(key, value);
}

void UserInterface::UninitializeGoogleDrive() { GoogleDriveFileWrapper::Unitialize(); }

// Hands the page the promise's text without waiting for the connection: the routine keeps its own
// copy of the promise and resolves that one when the worker is done.
std::string UserInterface::InitializeGoogleDrive() {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    StartRoutine(ConnectGoogleDrive(promise, activeSetting_ ? activeSetting_->QuorvaneEnvironment : std::string()));
    return promise.ToJsonString();
}

// Both parameters are taken by value because the routine lives on across frames, after the
// caller's locals are gone.
engine::Routine UserInterface::ConnectGoogleDrive(JSPromise promise, std::string environment) {
    GoogleDriveFileWrapper::InitJNI();
    // Shared between the worker, which fills it, and this routine, which reads it only after Join,
    // so it needs no lock. It stays empty when the plug-in throws.
    auto answer = std::make_shared<std::optional<engine::Json>>();
    engine::Worker worker([answer, environment] {
        // A thread must be attached before it makes JNI calls and detached before it ends. The
        // catch between the two lets a plug-in exception still reach the detach.
        native::Jni::AttachCurrentThread();
        try {
            GoogleDriveFileWrapper::Unitialize();
            *answer = GoogleDriveFileWrapper::Initialize(environment);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("InitializeGoogleDrive: ") + e.what());
        }
        native::Jni::DetachCurrentThread();
    });
    while (!worker.IsDone()) co_await engine::NextFrame{};
    // The loop above has already waited frame by frame, so the main thread keeps drawing during a
    // slow connection and this join has next to nothing left to wait for.
    worker.Join();
    // Without a plug-in answer (no plug-in, or it failed) the page still hears: not connected.
    promise.Resolve(answer->value_or(engine::Json{{"success", false}}));
}

std::string UserInterface::SetSerializedLocalStorage(const std::optional<std::string>& json) {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    // Returns before the file is opened, so a missing or empty text leaves what was stored earlier
    // untouched.
    if (!json || json->empty()) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    try {
        // Written beside the file and renamed over it: a failed write keeps the stored text.
        FileStream stream(FilePaths::SerializedLocalStoragePath(), FileMode::Create);
        stream.Write(*json);
        // Closed explicitly inside the try, so that an error while finishing the file rejects the
        // promise; the resolve below is reached only after a successful close.
        stream.Close();
    } catch (const std::exception& e) {
        CrashHelp::Report("UserInterface", std::string("Unable to store the page's local storage: ") + e.what(), e);
        // A full disk is recognised by the wording of the exception, so this text must match what
        // the file code throws. A message containing it rejects with {"error": true, "message":
        // "Not enough disk space"}; any other failure rejects with {}.
        const std::string_view noSpace = "Not enough disk space";
        promise.Reject(std::string_view(e.what()).find(noSpace) != std::string_view::npos
                           ? engine::Json{{"error", true}, {"message", std::string(noSpace)}}
                           : engine::Json::object());
        return promise.ToJsonString();
    }
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

std::string UserInterface::GetSerializedLocalStorage() {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    std::optional<engine::Json> stored;
    try {
        const std::filesystem::path path = FilePaths::SerializedLocalStoragePath();
        std::error_code ec;
        // The error-code form does not throw: on a first run without the file, nothing is reported
        // and the promise is simply rejected.
        if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // A file that could not be opened shows up here and goes to the handler below. An
            // empty file does not: inserting nothing marks only the text stream as failed, and the
            // empty text is then turned down as not being an object.
            if (!in) throw std::runtime_error("Unable to read " + path.string());
            std::string error;
            std::optional<engine::Json> value = ParsePageJson(text.str(), error);
            if (value && value->is_object()) {
                stored = std::move(*value);
            } else {
                // The page only stores objects; anything else is as good as nothing stored.
                engine::Log::Warning("GetSerializedLocalStorage: the stored text is not a JSON object");
            }
        }
    } catch (const std::exception& e) {
        CrashHelp::Report("UserInterface", std::string("Unable to read the page's local storage: ") + e.what(), e);
    }
    // A missing file, a failed read and unusable content all end in the same rejection with {}, so
    // the page cannot tell them apart.
    if (stored) {
        promise.Resolve(*stored);
    } else {
        promise.Reject(engine::Json::object());
    }
    return promise.ToJsonString();
}

void UserInterface::RequestFirebaseMessagingToken() {
    // While notifications are off the request is dropped, and the page hears nothing about it.
    if (!notificationsEnabled) return;
    if (IMainActivity* activity = IMainActivity::Current()) activity->RequestFirebaseMessagingToken();
}

std::string UserInterface::GetRemoteConfigValue(const std::string& json) {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    const engine::Json request = ParseArgument("GetRemoteConfigValue", json);
    const auto key = request.find("key");
    const auto defaultValue = request.find("defaultValue");
    // The key is required; defaultValue may be left out, but must be text if present. {"key": "a"}
    // passes, while {"key": "a", "defaultValue": null} throws. On a value that is not an object,
    // find yields end(), so the lookups above are harmless before this test.
    if (!request.is_object() || key == request.end() || !key->is_string() ||
        (defaultValue != request.end() && !defaultValue->is_string())) {
        throw std::invalid_argument("GetRemoteConfigValue: expects {\"key\": text, \"defaultValue\": text}");
    }
    // Without a client the answer is {}: it has no "value", even when the request carried a
    // default.
    if (!remoteConfig_) {
        promise.Resolve(engine::Json::object());
        return promise.ToJsonString();
    }
    const std::string fallback = defaultValue == request.end() ? std::string() : defaultValue->get<std::string>();
    // The callback holds a copy of the promise, as the answer may come long after this method has
    // returned the promise's text.
    remoteConfig_->GetConfigValue(key->get<std::string>(), fallback, [promise](const std::string& value) {
        // The client answers on its own thread; promises complete on the main thread.
        engine::MainThread::Post([promise, value]() mutable {
            // Lets only the first answer through if the client calls back more than once.
            if (promise.IsResolved()) return;
            engine::Json result = engine::Json::object();
            result["value"] = value;
            promise.Resolve(result);
        });
    });
    return promise.ToJsonString();
}

std::string UserInterface::GetDeviceLanguage() {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    const std::string name = SystemLanguageName(UserLanguage::GetSystemLanguage());
    engine::Json answer = engine::Json::object();
    answer["value"] = name;
    engine::Log::Info("Direct value is " + name);
    engine::Log::Info("Json value is " + answer["value"].get<std::string>());
    engine::Log::Info("Resolved value is " + answer.dump(2));
    promise.Resolve(answer);
    return promise.ToJsonString();
}

std::string UserInterface::SetValidDeviceOrientations(const std::string& json) {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    const engine::Json names = ParseArgument("SetValidDeviceOrientations", json);
    if (!names.is_array()) throw std::invalid_argument("SetValidDeviceOrientations: expects an array of names");
    // Every direction starts out false and the names only add to it, so duplicates do no harm.
    // Names for the two landscapes give auto-rotation with both landscapes and no portrait; an
    // empty array leaves auto-rotation on with no direction allowed.
    ScreenOrientations allowed;
    allowed.autoRotation = true;
    for (const auto& element : names) {
        // An element that is not text is passed on as "none" and does not fail the whole call.
        const auto name = element.is_string() ? std::optional<std::string>(element.get<std::string>()) : std::nullopt;
        switch (ScreenOrientationHelper::ScreenRotationFromString(name)) {
        case InternalScreenOrientation::Portrait: allowed.portrait = true; break;
        case InternalScreenOrientation::LandscapeLeft: allowed.landscapeLeft = true; break;
        case InternalScreenOrientation::LandscapeRight: allowed.landscapeRight = true; break;
        case InternalScreenOrientation::AutoRotation:
            allowed.landscapeLeft = true;
            allowed.landscapeRight = true;
            allowed.portrait = true;
            break;
        case InternalScreenOrientation::Unknown: break;
        }
    }
    // Never upside down.
    allowed.portraitUpsideDown = false;
    // Replaces the earlier set as a whole, without merging. Unusable JSON or a value that is not
    // an array has thrown before this point, so the earlier set then stays in force.
    screenOrientations = allowed;
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

// The answer is fixed: all four entries are true, whatever notificationsEnabled says.
std::string UserInterface::GetNotificationSettings() {
    JSPromise promise(mainView_ ? mainView_->GetUIViewWrapper() : nullptr);
    engine::Json settings = engine::Json::object();
    settings["UIUserNotificationTypeNone"] = true;
    settings["UIUserNotificationTypeBadge"] = true;
    settings["UIUserNotificationTypeSound"] = true;
    settings["UIUserNotificationTypeAlert"] = true;
    promise.Resolve(settings);
    return promise.ToJsonString();
}

} // namespace qv
