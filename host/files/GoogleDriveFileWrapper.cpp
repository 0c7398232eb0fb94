/*
 * Forwards file-store calls to static methods of a Java plugin through JNI, and pairs answers that
 * arrive later with their callbacks by a generated id. A request with a callback stashes it in the
 * shared DriveState before calling the plugin. The callback leaves its map when the answer
 * arrives, the deadline passes, the call fails or the plugin is bound anew, and whichever path
 * takes it out also calls it. InitJNI has to bind the plugin before Initialize can succeed, and
 * the synchronous file operations are refused until Initialize has seen a success reply.
 */
#include "host/files/GoogleDriveFileWrapper.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/JsonParse.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/files/GoogleDriveFileHandle.h"
#include "native/Jni.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qv {
namespace {

using native::JavaMethodId;
using native::JavaValue;
using native::Jni;
using Clock = std::chrono::steady_clock;

constexpr const char* NOT_INITIALIZED = "Initialize google drive before calling ListFiles, please, pretty please!";

// Handed around by value: GetBindings copies it under the lock, so calls into Java run without
// holding that lock. An id that tests false means the lookup failed or InitJNI has not run.
struct Bindings {
    native::JavaClassRef plugin;
    JavaMethodId initialize, uninitialize, list, requestFiles, downloadFiles, createFile, removeFile, sync;
};

// The deadline is on the steady clock, so setting the device's time neither hastens nor delays a
// time-out.
struct PendingCall {
    FileListCallback callback;
    Clock::time_point deadline;
};
using PendingMap = std::map<std::string, PendingCall>;

// Class-wide state of the drive store: bindings, the pending-callback maps and the timer thread
// that releases requests whose answer is overdue.
class DriveState {
public:
    static DriveState& Get() {
        static DriveState state;
        return state;
    }

    ~DriveState() {
        {
            // The flag changes under the mutex so that the timer cannot test it, miss the
            // notification and then sleep on. The lock must be gone before the join, because the
            // timer needs it to leave its wait.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (timer_.joinable()) timer_.join();
    }

    Bindings GetBindings() {
        std::lock_guard lock(mutex_);
        return bindings_;
    }

    // Binds anew and hands back every pending callback, requests first.
    std::vector<FileListCallback> Rebind(Bindings bindings) {
        // The callbacks are returned, not called here: one that starts a new request would lock
        // mutex_ a second time on the same thread. The timer needs no wake-up, since at an old
        // deadline it finds nothing and sleeps again.
        std::vector<FileListCallback> released;
        std::lock_guard lock(mutex_);
        bindings_ = std::move(bindings);
        for (auto* map : {&requests_, &downloads_}) {
            for (auto& [id, pending] : *map) released.push_back(std::move(pending.callback));
            *map = PendingMap();
        }
        return released;
    }

    void Stash(bool download, const std::string& id, FileListCallback callback, float timeout) {
        // Negative, infinite and NaN time-outs count as 0, and the next line caps the rest at a
        // day before adding the grace second: 30 gives 31 s, -5 gives 1 s, 100000 gives 86401 s.
        // The cap also keeps the conversion to clock ticks from overflowing.
        double seconds = std::isfinite(timeout) ? std::max(0.0, static_cast<double>(timeout)) : 0.0;
        seconds = std::min(seconds, 24.0 * 3600.0) + GoogleDriveFileWrapper::ANSWER_GRACE_SECONDS;
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        {
            std::lock_guard lock(mutex_);
            (download ? downloads_ : requests_)[id] = PendingCall{std::move(callback), deadline};
            // The timer thread starts with the first stashed callback. Doing this under the lock
            // keeps two simultaneous callers from both starting one.
            if (!timer_.joinable()) timer_ = std::thread([this] { RunTimer(); });
        }
        // The new deadline may come before the one the timer is sleeping towards, so it has to
        // scan again.
        wake_.notify_all();
    }

    // The callback stored under id, removed; none when id is not pending.
    std::optional<FileListCallback> Take(bool download, const std::string& id) {
        // Finding and erasing form one locked step. An answer, a time-out and a failed call may
        // compete for the same id; the first gets the callback and the others find nothing.
        std::lock_guard lock(mutex_);
        PendingMap& map = download ? downloads_ : requests_;
        auto it = map.find(id);
        if (it == map.end()) return std::nullopt;
        FileListCallback callback = std::move(it->second.callback);
        map.erase(it);
        return callback;
    }

    // Requests made without a callback are never stashed and so are not counted.
    std::size_t Count(bool download) {
        std::lock_guard lock(mutex_);
        return (download ? downloads_ : requests_).size();
    }

    // Connects the answer handlers to the published event hub, once per hub; a hub published
    // later (or a new one) is picked up at the next use of the class.
    void EnsureSubscribed();

    // Atomic because Guard reads it without taking mutex_.
    std::atomic<bool> initialized{false};

private:
    DriveState() = default;

    // Each pass moves overdue callbacks out of both maps and notes the earliest deadline left,
    // then either runs what it collected or sleeps. Early and spurious wake-ups are harmless,
    // because each one only leads to another scan.
    void RunTimer() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const auto now = Clock::now();
            auto next = Clock::time_point::max();
            std::vector<std::pair<std::string, FileListCallback>> expired;
            for (auto* map : {&requests_, &downloads_}) {
                for (auto it = map->begin(); it != map->end();) {
                    if (it->second.deadline <= now) {
                        expired.emplace_back(it->first, std::move(it->second.callback));
                        it = map->erase(it);
                    } else {
                        next = std::min(next, it->second.deadline);
                        ++it;
                    }
                }
            }
            if (!expired.empty()) {
                // Callbacks run unlocked so that they may use the store again, for example to
                // start the next request.
                lock.unlock();
                for (auto& [id, callback] : expired) {
                    engine::Log::Warning("Google drive request timed out without an answer: " + id);
                    // An exception that left the thread function would end the whole process.
                    try {
                        callback({});
                    } catch (const std::exception& e) {
                        engine::Log::Error("Google drive request callback failed: " + std::string(e.what()));
                    }
                }
                lock.lock();
                // The maps may have changed while the lock was released, which makes next stale,
                // so the scan is repeated before sleeping.
                continue;
            }
            // The maximum means nothing is pending: the thread then sleeps until Stash or the
            // destructor notifies it.
            if (next == Clock::time_point::max()) {
                wake_.wait(lock);
            } else {
                wake_.wait_until(lock, next);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread timer_;
    bool stopping_ = false;
    Bindings bindings_;
    // Guarded by mutex_ and only compared, to tell whether the published hub is already subscribed
    // to.
    IApplicationEvent* subscribedHub_ = nullptr;
    PendingMap requests_;
    PendingMap downloads_;
};

// Empty text gives an empty list. One wrong element rejects the whole answer: ["a.png", 1] throws,
// and "a.png" is not delivered on its own.
std::vector<std::string> ParseList(const std::string& json) {
    std::vector<std::string> list;
    if (json.empty()) return list;
    const engine::Json parsed = engine::ParseJson(json);
    if (!parsed.is_array()) throw std::runtime_error("not a JSON array");
    for (const auto& item : parsed) {
        if (!item.is_string()) throw std::runtime_error("not a JSON array of texts");
        list.push_back(item.get<std::string>());
    }
    return list;
}

void Complete(bool download, const std::string& id, const std::string& json) {
    const char* word = download ? "download" : "request";
    // Taking the callback first settles who answers. An answer that comes after the time-out, or a
    // second one for the same id, finds nothing and is only logged.
    auto callback = DriveState::Get().Take(download, id);
    if (!callback) {
        engine::Log::Warning(std::string("Google drive ") + word + " callback called with invalid callback ID: " + id);
        return;
    }
    std::vector<std::string> list;
    try {
        list = ParseList(json);
    } catch (const std::exception& e) {
        // The caller is waiting for this answer: it gets an empty list rather than none.
        engine::Log::Error(std::string("Google drive ") + word + " answer for " + id + " is not a list of paths: " +
                           e.what());
    }
    // Runs on the thread that delivered the answer, with no lock held.
    if (*callback) (*callback)(std::move(list));
}

// Calls the plugin for a request whose callback is stashed; when the call cannot be made the
// plugin will never answer, so the request is released at once.
void CallForAnswer(bool download, const std::string& id, const JavaMethodId& method, const std::vector<JavaValue>& args) {
    try {
        Jni::CallStatic(method, args);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Google drive ") + (download ? "download" : "request") + " " + id +
                           " could not reach the plugin: " + e.what());
        // The timer or InitJNI may have released the request in the meantime; Take then gives none
        // and the callback is not called twice.
        if (auto callback = DriveState::Get().Take(download, id); callback && *callback) (*callback)({});
    }
}

std::vector<std::string> ListOf(const JavaValue& value) {
    if (value.IsNull()) return {};
    return value.StringArray();
}

// Accepts the JSON value true and the text "true" in any case, such as "True". Everything else is
// false, including the number 1 and the text "1".
bool IsTruthy(const engine::Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (!value.is_string()) return false;
    std::string text = value.get<std::string>();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "true";
}

// Separators are allowed, so "art/a.png" passes while "../a.png" and "/a.png" are refused. The
// caller decides what a refusal means: CreateFile throws, the directory operations return none.
bool CheckDrivePath(const std::string& name, const char* operation) {
    if (IsSafeRelativePath(name)) return true;
    engine::Log::Error(std::string("GoogleDriveFileWrapper: refused the name \"") + name + "\" in " + operation);
    return false;
}

void DriveState::EnsureSubscribed() {
    IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService();
    // Nothing is recorded while no hub is published, so the next use tries again.
    if (!hub) return;
    {
        std::lock_guard lock(mutex_);
        if (hub == subscribedHub_) return;
        // Recorded before subscribing, so that a second thread arriving now does not subscribe the
        // handlers twice. The subscribing itself runs outside the lock.
        subscribedHub_ = hub;
    }
    // The handlers capture nothing and call static methods, so they do not depend on any store
    // object staying alive.
    hub->RecievedGoogleDriveRequest().Subscribe(
        [](const std::string& id, const std::string& json) { GoogleDriveFileWrapper::GoogleDriveRequestComplete(id, json); });
    hub->RecievedGoogleDriveDownload().Subscribe(
        [](const std::string& id, const std::string& json) { GoogleDriveFileWrapper::GoogleDriveDownloadComplete(id, json); });
}

} // namespace

GoogleDriveFileWrapper::GoogleDriveFileWrapper() { DriveState::Get().EnsureSubscribed(); }

std::shared_ptr<IFileWrapper> GoogleDriveFileWrapper::Self() {
    // The lock yields nothing when this object is not owned by a shared_ptr, for instance when it
    // lives on the stack.
    if (auto self = weak_from_this().lock()) return self;
    // The store carries no state of its own, so an equal one serves the handles.
    return std::make_shared<GoogleDriveFileWrapper>();
}

bool GoogleDriveFileWrapper::Guard() const {
    if (DriveState::Get().initialized.load()) return true;
    engine::Log::Error(NOT_INITIALIZED);
    return false;
}

// Does not consult Guard, so the plugin is called even before Initialize has succeeded.
void GoogleDriveFileWrapper::RequestFiles(const std::string& folder, const std::string& filter, float timeout,
                                          FileListCallback OnRequestComplete) {
    DriveState::Get().EnsureSubscribed();
    const std::string id = engine::Guid::NewGuid().ToString('D');
    // Noted before the move, after which the callback's state can no longer be relied on.
    const bool stashed = static_cast<bool>(OnRequestComplete);
    // Must come before the plugin call: the answer may arrive on another thread before that call
    // returns, and would find no callback.
    if (stashed) DriveState::Get().Stash(false, id, std::move(OnRequestComplete), timeout);
    const auto bindings = DriveState::Get().GetBindings();
    const std::vector<JavaValue> args{id, folder, filter, timeout};
    if (stashed) {
        CallForAnswer(false, id, bindings.requestFiles, args);
    } else {
        // With no callback waiting there is nothing to release, so an exception from the call goes
        // straight to the caller.
        Jni::CallStatic(bindings.requestFiles, args);
    }
}

void GoogleDriveFileWrapper::DownloadFiles(const std::vector<std::string>& downloadList, float timeout,
                                           FileListCallback OnDownloadComplete) {
    DriveState::Get().EnsureSubscribed();
    const std::string id = engine::Guid::NewGuid().ToString('D');
    const bool stashed = static_cast<bool>(OnDownloadComplete);
    if (stashed) DriveState::Get().Stash(true, id, std::move(OnDownloadComplete), timeout);
    const auto bindings = DriveState::Get().GetBindings();
    // The Java method takes the paths as one string, so the list travels as the text of a JSON
    // array. The order of the arguments must follow the signature in InitJNI: id, list, time-out.
    const std::vector<JavaValue> args{id, engine::Json(downloadList).dump(2), timeout};
    if (stashed) {
        CallForAnswer(true, id, bindings.downloadFiles, args);
    } else {
        Jni::CallStatic(bindings.downloadFiles, args);
    }
}

void GoogleDriveFileWrapper::DeleteFile(const std::string& path) {
    if (!Guard()) return;
    const auto bindings = DriveState::Get().GetBindings();
    // InitJNI carries on when a method is missing, so the id can be null even on an initialised
    // drive.
    if (!bindings.removeFile) {
        engine::Log::Error("mid_removefile is null");
        return;
    }
    Jni::CallStatic(bindings.removeFile, {path});
}

void GoogleDriveFileWrapper::Sync(const std::string& path) {
    if (!Guard()) return;
    const auto bindings = DriveState::Get().GetBindings();
    if (!bindings.sync) {
        engine::Log::Error("mid_sync is null");
        return;
    }
    Jni::CallStatic(bindings.sync, {path});
}

std::vector<FileHandlePtr> GoogleDriveFileWrapper::ListFiles(const std::string& folder, const std::string& filter) {
    std::vector<FileHandlePtr> found;
    if (!Guard()) return found;
    std::string bare = filter;
    // Only the stars go, wherever they stand: "img*.png" becomes "img.png".
    std::erase(bare, '*');
    const auto paths = ListOf(Jni::CallStatic(DriveState::Get().GetBindings().list, {folder, bare}));
    // Fetched once so that the handles share one store.
    auto self = Self();
    for (const auto& path : paths) found.push_back(std::make_shared<GoogleDriveFileHandle>(path, self));
    return found;
}

FileHandlePtr GoogleDriveFileWrapper::FindFile(const std::string& folder, const std::string& fileName) {
    if (!Guard()) return nullptr;
    const JavaValue answer = Jni::CallStatic(DriveState::Get().GetBindings().list, {folder, fileName});
    // A null answer returns quietly, whereas an empty array is logged. When several paths match,
    // the first one the plugin lists is used.
    if (answer.IsNull()) return nullptr;
    const auto& paths = answer.StringArray();
    if (paths.empty()) {
        engine::Log::Error("No file found at path: " + folder + " with local path: " + fileName);
        return nullptr;
    }
    return std::make_shared<GoogleDriveFileHandle>(paths.front(), Self());
}

FileHandlePtr GoogleDriveFileWrapper::CreateFile(const std::string& name) {
    // Checked before the name, so an uninitialised drive gives null even for a name that would
    // otherwise throw.
    if (!Guard()) return nullptr;
    if (!CheckDrivePath(name, "CreateFile")) throw std::invalid_argument("Not a file name inside the drive: " + name);
    // With the root "/", the name "art/a.png" is sent as "/art/a.png". The handle is built from
    // the mirror path in the reply, not from this one.
    const JavaValue mirror = Jni::CallStatic(DriveState::Get().GetBindings().createFile, {rootPath + name});
    if (mirror.IsNull()) return nullptr;
    return std::make_shared<GoogleDriveFileHandle>(mirror.String(), Self());
}

std::optional<std::string> GoogleDriveFileWrapper::CreateDirectory(const std::string& name) {
    if (!Guard() || !CheckDrivePath(name, "CreateDirectory")) return std::nullopt;
    // A trailing "/" asks the plugin for a folder.
    const JavaValue path = Jni::CallStatic(DriveState::Get().GetBindings().createFile, {rootPath + name + "/"});
    if (path.IsNull()) return std::nullopt;
    return path.String();
}

std::optional<std::string> GoogleDriveFileWrapper::DeleteDirectory(const std::string& name) {
    if (!Guard() || !CheckDrivePath(name, "DeleteDirectory")) return std::nullopt;
    const auto bindings = DriveState::Get().GetBindings();
    // The name serves as the filter of a listing with an empty folder, and each path returned is
    // removed by a call of its own.
    for (const auto& path : ListOf(Jni::CallStatic(bindings.list, {std::string(), name}))) {
        Jni::CallStatic(bindings.removeFile, {path});
    }
    return std::nullopt;
}

// JNI calls are only valid on a thread attached to the Java VM, which native threads are not by
// default.
void GoogleDriveFileWrapper::AttachState() { Jni::AttachCurrentThread(); }
void GoogleDriveFileWrapper::DetachState() { Jni::DetachCurrentThread(); }

void GoogleDriveFileWrapper::InitJNI() {
    DriveState::Get().EnsureSubscribed();
    Bindings bindings;
    bindings.plugin = Jni::FindClass(PLUGIN_CLASS);
    if (!bindings.plugin) engine::Log::Error("GoogleDriveFileWrapper: Unable to find class pointer.");
    // Each row ties a Bindings field to a Java method. Name and signature must both match the
    // plugin's method or the lookup fails; F stands for the float time-out and a leading [ for an
    // array.
    const struct {
        JavaMethodId Bindings::*field;
        const char* name;
        const char* signature;
    } methods[] = {
        {&Bindings::initialize, "initialize", "(Ljava/lang/String;)Ljava/lang/String;"},
        {&Bindings::uninitialize, "uninitialize", "()V"},
        {&Bindings::list, "list", "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;"},
        {&Bindings::requestFiles, "requestFiles", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;F)V"},
        {&Bindings::downloadFiles, "downloadFiles", "(Ljava/lang/String;Ljava/lang/String;F)V"},
        {&Bindings::createFile, "createFile", "(Ljava/lang/String;)Ljava/lang/String;"},
        {&Bindings::removeFile, "removeFile", "(Ljava/lang/String;)V"},
        {&Bindings::sync, "sync", "(Ljava/lang/String;)V"},
    };
    for (const auto& method : methods) {
        bindings.*method.field = Jni::GetStaticMethodID(bindings.plugin, method.name, method.signature);
        if (!(bindings.*method.field)) engine::Log::Error(std::string("Unable to find method id for: ") + method.name);
    }
    // Rebind has stored the new bindings and dropped its lock by now, so a callback that starts
    // another request already uses the new plugin.
    for (auto& callback : DriveState::Get().Rebind(std::move(bindings))) {
        if (callback) callback({});
    }
}

std::optional<engine::Json> GoogleDriveFileWrapper::Initialize(const std::string& environment) {
    const auto bindings = DriveState::Get().GetBindings();
    if (!bindings.plugin) {
        engine::Log::Error("No google drive wrapper class found!");
        return std::nullopt;
    }
    const JavaValue reply = Jni::CallStatic(bindings.initialize, {environment});
    engine::Json object;
    try {
        object = engine::ParseJson(reply.IsNull() ? std::string() : reply.String());
    } catch (const std::exception& e) {
        engine::Log::Error("Google drive initialisation reply is not JSON: " + std::string(e.what()));
        DriveState::Get().initialized = false;
        return std::nullopt;
    }
    if (!object.is_object()) {
        engine::Log::Error("Google drive initialisation reply is not a JSON object: " + object.dump());
        DriveState::Get().initialized = false;
        return std::nullopt;
    }
    const auto success = object.find("success");
    // A reply of {"success": "True"} sets the flag; a false or absent member clears it. The object
    // is returned either way, so a returned value alone does not mean the drive is ready.
    DriveState::Get().initialized = success != object.end() && IsTruthy(*success);
    return object;
}

void GoogleDriveFileWrapper::Unitialize() {
    // Cleared before the plugin shuts down, so that guarded operations starting from now on are
    // refused. Pending requests stay stashed and still end by answer or time-out.
    DriveState::Get().initialized = false;
    const auto bindings = DriveState::Get().GetBindings();
    // Without the plugin there is nothing to shut down.
    if (bindings.uninitialize) Jni::CallStatic(bindings.uninitialize);
}

bool GoogleDriveFileWrapper::Initialized() { return DriveState::Get().initialized.load(); }

void GoogleDriveFileWrapper::GoogleDriveRequestComplete(const std::string& id, const std::string& json) {
    Complete(false, id, json);
}

void GoogleDriveFileWrapper::GoogleDriveDownloadComplete(const std::string& id, const std::string& json) {
    Complete(true, id, json);
}

std::size_t GoogleDriveFileWrapper::PendingRequests() { return DriveState::Get().Count(false); }
std::size_t GoogleDriveFileWrapper::PendingDownloads() { return DriveState::Get().Count(true); }

} // namespace qv
