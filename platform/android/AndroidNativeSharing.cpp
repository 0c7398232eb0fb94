#include "platform/android/AndroidNativeSharing.h"

#include "engine/Json.h"
#include "engine/Log.h"
#include "host/events/IApplicationEvent.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "native/Jni.h"
#include "viewkit/LogText.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <vector>

namespace qv {
namespace {

struct Operation {
    const char* method;
    const char* signature;
    const char* successMessage;
    const char* activityType;
};

constexpr Operation kShareText{"SaveTextAsset", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V",
                               "Text successfully shared", "ShareText"};
constexpr Operation kSaveImage{"SaveImageAsset", "(Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V",
                               "Image successfully saved", "SaveImage"};
constexpr Operation kSaveVideo{"SaveVideoAsset",
                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V",
                               "Movie successfully saved", "SaveVideo"};
constexpr Operation kShareImage{"ShareImageAsset", "(Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V",
                                "Image successfully shared", "ShareImage"};
constexpr Operation kShareVideo{"ShareVideoAsset", "(Ljava/lang/String;Ljava/lang/String;Landroid/app/Activity;Ljava/lang/String;)V",
                                "Video successfully shared", "ShareVideo"};

struct PendingCall {
    std::uint64_t id;
    const Operation* operation;
    AndroidNativeSharing::Completion callback;
};

struct State {
    std::deque<PendingCall> pending;
    std::uint64_t nextId = 1;
    IApplicationEvent* hub = nullptr;
    EventSubscription subscription = 0;
};

State& Shared() {
    static State state;
    return state;
}

void StopListeningWhenIdle();

void Complete(PendingCall call, FileHandlerStatus status, const std::string& json) {
    StopListeningWhenIdle();
    if (call.callback) call.callback(status, json);
}

std::string Failure(const std::string& message) {
    return engine::Json{{"status", "error"}, {"message", message}}.dump();
}

// The answer to one waiting call: success or "Cancelled", the Java layer's other keys kept.
std::string Outcome(engine::Json answer, const Operation& operation, FileHandlerStatus& status) {
    const auto it = answer.find("status");
    if (it != answer.end() && it->is_string() && it->get<std::string>() == "success") {
        answer["message"] = operation.successMessage;
        answer["activityType"] = operation.activityType;
        status = FileHandlerStatus::Success;
    } else {
        answer["status"] = "error";
        answer["message"] = "Cancelled";
        status = FileHandlerStatus::Failure;
    }
    return answer.dump();
}

// The call an answer names by its "requestId"; an answer that cannot be read names none and ends
// the oldest wait, since nothing else could end it.
std::deque<PendingCall>::iterator Addressee(State& state, const engine::Json& answer) {
    if (!answer.is_object()) return state.pending.begin();
    const auto id = answer.find(AndroidNativeSharing::REQUEST_ID);
    if (id == answer.end() || !id->is_string()) return state.pending.end();
    return std::find_if(state.pending.begin(), state.pending.end(),
                        [&](const PendingCall& call) { return std::to_string(call.id) == id->get<std::string>(); });
}

void OnResolved(const std::string& json) {
    State& state = Shared();
    if (state.pending.empty()) return;
    const engine::Json answer = engine::Json::parse(json, nullptr, false);
    const auto match = Addressee(state, answer);
    if (match == state.pending.end()) {
        engine::Log::Warning("AndroidNativeSharing: an answer for no waiting call: " + viewkit::LogText(json, 200));
        return;
    }
    PendingCall call = std::move(*match);
    state.pending.erase(match);
    if (!answer.is_object()) {
        Complete(std::move(call), FileHandlerStatus::Failure, Failure("The answer could not be read"));
        return;
    }
    FileHandlerStatus status = FileHandlerStatus::Failure;
    const std::string text = Outcome(answer, *call.operation, status);
    Complete(std::move(call), status, text);
}

// Subscribed to the hub's resolved JSON while calls wait, as each call's own subscription would be.
bool Listening() {
    State& state = Shared();
    IApplicationEvent* hub = ApplicationEventServiceProvider::ApplicationEventService();
    if (!hub) return false;
    if (state.subscription == 0 || hub != state.hub) {
        state.hub = hub;
        state.subscription = hub->RecievedOnResolved().Subscribe([](const std::string& json) { OnResolved(json); });
    }
    return true;
}

void StopListeningWhenIdle() {
    State& state = Shared();
    if (!state.pending.empty() || state.subscription == 0) return;
    if (state.hub && state.hub == ApplicationEventServiceProvider::ApplicationEventService()) {
        state.hub->RecievedOnResolved().Unsubscribe(state.subscription);
    }
    state.subscription = 0;
    state.hub = nullptr;
}

void Start(const Operation& operation, std::vector<native::JavaValue> args, AndroidNativeSharing::Completion callback) {
    State& state = Shared();
    if (!Listening()) {
        engine::Log::Warning(std::string("AndroidNativeSharing: no event hub for ") + operation.activityType);
        if (callback) callback(FileHandlerStatus::Failure, Failure("Sharing is not available"));
        return;
    }
    native::JavaClassRef cls = native::Jni::FindClass(AndroidNativeSharing::MEDIA_CLASS);
    if (!cls) {
        engine::Log::Info(std::string("AndroidNativeSharing: no share bridge for ") + operation.activityType);
        StopListeningWhenIdle();
        if (callback) callback(FileHandlerStatus::Failure, Failure("Sharing is not available"));
        return;
    }
    // The engine's activity: none outside the phone.
    args.push_back(native::JavaValue::Null());
    const std::uint64_t id = state.nextId++;
    args.push_back(std::to_string(id));
    state.pending.push_back(PendingCall{id, &operation, std::move(callback)});
    try {
        native::Jni::CallStatic(cls, operation.method, operation.signature, args);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("AndroidNativeSharing: ") + operation.method + " failed: " + e.what());
        for (auto it = state.pending.begin(); it != state.pending.end(); ++it) {
            if (it->id == id) {
                PendingCall call = std::move(*it);
                state.pending.erase(it);
                Complete(std::move(call), FileHandlerStatus::Failure, Failure(e.what()));
                break;
            }
        }
    }
}

} // namespace

void AndroidNativeSharing::ShareText(const std::string& text, const std::string& subject, Completion callback) {
    Start(kShareText, {text, subject, std::string("text/plain")}, std::move(callback));
}

void AndroidNativeSharing::SaveImage(const std::string& imagePath, const std::string& mimeType, Completion callback) {
    Start(kSaveImage, {imagePath, mimeType}, std::move(callback));
}

void AndroidNativeSharing::SaveVideo(const std::string& videoPath, const std::string& mimeType, const std::string& title,
                                     Completion callback) {
    Start(kSaveVideo, {videoPath, mimeType, title}, std::move(callback));
}

void AndroidNativeSharing::ShareImage(const std::string& imagePath, const std::string& mimeType, Completion callback) {
    Start(kShareImage, {imagePath, mimeType}, std::move(callback));
}

void AndroidNativeSharing::ShareVideo(const std::string& videoPath, const std::string& mimeType, Completion callback) {
    Start(kShareVideo, {videoPath, mimeType}, std::move(callback));
}

std::size_t AndroidNativeSharing::Pending() { return Shared().pending.size(); }

void AndroidNativeSharing::FailPending(const std::string& message) {
    State& state = Shared();
    std::deque<PendingCall> calls;
    calls.swap(state.pending);
    for (PendingCall& call : calls) Complete(std::move(call), FileHandlerStatus::Failure, Failure(message));
}

} // namespace qv
