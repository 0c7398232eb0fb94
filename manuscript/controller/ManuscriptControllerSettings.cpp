/*
 * Answers the page's calls about editor settings and previews by passing them to the manuscript
 * manager, the subtitle drawers, the watermark and the microphone. The calls that report back
 * create a promise and return its JSON at once. Quick calls settle the promise before returning,
 * while the aspect change, the microphone request and the sound previews hand it to a routine or
 * callback that settles it later. The manager, drawers and watermark are fetched through
 * references that may be empty, so each use checks for null first.
 */
#include "manuscript/controller/ManuscriptController.h"

#include "manuscript/controller/ManuscriptControllerHelpers.h"
#include "manuscript/controller/PreviewController.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "host/startup/MicrophoneService.h"
#include "host/startup/IMicrophoneDevice.h"
#include "render/HardcodedSubtitleDrawer.h"
#include "render/OverlaySubtitleDrawer.h"
#include "render/Watermark.h"
#include "engine/Camera.h"
#include "engine/TextWidget.h"

#include <mutex>

namespace qv {
using namespace controller_helpers;

// ---- editor settings and previews ---------------------------------------------------------

std::int32_t ManuscriptController::GetManuscriptLength() const {
    ManuscriptManager* manager = manuscriptManager.Get();
    // -1 tells the caller that there is no manager to ask.
    return manager ? manager->GetPlayLength() : -1;
}

// Switches both drawers off first, then hands the manager the one that the mode selects: 0 is the
// overlay with SRT, 2 the overlay with WebVTT, 1 the hardcoded drawer. Another value hands over no
// drawer. The promise resolves with {} whatever the mode.
std::string ManuscriptController::EnableSubtitles(std::int32_t subtitleMode) {
    JSPromise promise = NewPromise();
    ISubtitleDrawer* overlay = overlaySubtitles.Get();
    ISubtitleDrawer* hard = hardcodedSubtitles.Get();
    if (hard) hard->ToggleDrawer(false);
    if (overlay) overlay->ToggleDrawer(false);
    ManuscriptManager* manager = manuscriptManager.Get();
    Manuscript* active = manager ? manager->GetActiveManuscript() : nullptr;
    if (manager && (subtitleMode == 0 || subtitleMode == 2)) {
        if (overlay) {
            overlay->SetEncoding(subtitleMode == 0 ? SubtitleEncoding::SRT : SubtitleEncoding::WEBVTT);
            // The ratio is known here only while a manuscript is open; a later change reaches the
            // drawers through SetAspectRatioAsync.
            if (active) overlay->SetAspectRatio(active->AspectRatio);
        }
        manager->SetSubtitleDrawer(overlay);
    } else if (manager && subtitleMode == 1) {
        manager->SetSubtitleDrawer(hard);
    }
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

std::string ManuscriptController::DisableSubtitles() {
    JSPromise promise = NewPromise();
    if (ISubtitleDrawer* hard = hardcodedSubtitles.Get()) hard->ToggleDrawer(false);
    if (ISubtitleDrawer* overlay = overlaySubtitles.Get()) overlay->ToggleDrawer(false);
    // The manager must let go of its drawer too, as switching the drawers off does not change
    // which one it holds.
    if (ManuscriptManager* manager = manuscriptManager.Get()) manager->SetSubtitleDrawer(nullptr);
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

bool ManuscriptController::IsRecording() const {
    const ManuscriptBaseState* state = CurrentState();
    // With no current state nothing can be recording.
    if (!state) return false;
    const ManuscriptState current = state->GetState();
    return current == ManuscriptState::ExportState || current == ManuscriptState::RecordingState ||
           current == ManuscriptState::ExportGIFState;
}

std::string ManuscriptController::SetAspectRatio(std::int32_t aspectEnum) {
    JSPromise promise = NewPromise();
    // The film being recorded keeps the frame it started with.
    if (IsRecording() || (preview.Get() && preview.Get()->IsRecording())) {
        promise.Reject(ManuscriptBaseState::DisplayError(PreviewController::BusyRecordingText));
        return promise.ToJsonString();
    }
    // Checked while the value is still a plain integer, so that the cast below yields a known
    // ratio.
    if (!ValidAspect(aspectEnum)) {
        promise.Reject(ErrorMessage("Unknown aspect ratio " + std::to_string(aspectEnum) + "."));
        return promise.ToJsonString();
    }
    StartRoutine(SetAspectRatioAsync(promise, static_cast<AspectRatio>(aspectEnum)));
    return promise.ToJsonString();
}

// The promise and the ratio are taken by value because the routine can outlive the call that
// started it.
engine::Routine ManuscriptController::SetAspectRatioAsync(JSPromise promise, qv::AspectRatio aspect) {
    if (ManuscriptManager* manager = manuscriptManager.Get()) {
        // The manager's change is itself a routine, advanced here one step per frame. The drawers
        // get the new ratio and the promise is resolved after its last step, so the page is not
        // answered halfway through the change.
        engine::Routine change = manager->SetAspectRatio(aspect);
        while (change.Advance()) co_await engine::NextFrame{};
    }
    if (ISubtitleDrawer* overlay = overlaySubtitles.Get()) overlay->SetAspectRatio(aspect);
    if (ISubtitleDrawer* hard = hardcodedSubtitles.Get()) hard->SetAspectRatio(aspect);
    if (!promise.IsResolved()) promise.Resolve(engine::Json::object());
}

void ManuscriptController::SetWaterMark(const std::string& json) {
    Watermark* mark = watermark.Get();
    if (!mark) return;
    // An empty string hides the mark and leaves its position and size alone.
    if (json.empty()) {
        mark->SetActive(false);
        return;
    }
    const engine::Json settings = ParseObject("SetWaterMark", json);
    mark->SetActive(true);
    mark->UpdateWaterMarkSettings(FloatMember(settings, "x"), FloatMember(settings, "y"), FloatMember(settings, "size"));
}

void ManuscriptController::RefreshWatermark() {
    if (Watermark* mark = watermark.Get()) mark->RefreshWatermarkSettings();
}

// Sets one entry and keeps the rest: a config of {"a": 1} called with "b" and 2 becomes {"a": 1,
// "b": 2}. The promise resolves with the whole resulting config.
std::string ManuscriptController::UpdateFeatureConfig(const std::string& type, std::int32_t number) {
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    Manuscript* active = manager ? manager->GetActiveManuscript() : nullptr;
    if (!active) {
        promise.Reject(ErrorMessage("No manuscript is open."));
        return promise.ToJsonString();
    }
    engine::Json config = active->GetFeatureConfig().value_or(engine::Json::object());
    // A stored value of another kind, such as an array, cannot take a string key, so it is
    // replaced by an empty object.
    if (!config.is_object()) config = engine::Json::object();
    config[type] = number;
    active->SetFeatureConfig(config);
    promise.Resolve(config);
    return promise.ToJsonString();
}

std::string ManuscriptController::PermissionToUseMic() {
    JSPromise promise = NewPromise();
    // One request object per call, shared by the answer callback and the waiting routine;
    // whichever sets finished first decides the outcome.
    auto request = std::make_shared<MicRequest>();
    std::shared_ptr<MicState> state = mic;
    // Captures the two shared pointers and not the controller, so the state it writes stays alive
    // however late the answer comes. The lock lets the answer arrive on another thread.
    const auto answer = [state, request](bool granted) {
        std::lock_guard guard(state->lock);
        if (request->finished) return;
        state->granted = granted;
        request->finished = true;
    };
    StartRoutine(WaitForMicAccess(promise, request));
    if (MicRequestHook()) {
        MicRequestHook()(answer);
    } else {
        IMicrophoneDevice* device = MicrophoneService::Device();
        // Without a hook the answer is given within this call, and a missing device counts as a
        // refusal.
        answer(device && device->IsMicrophoneAvailible());
    }
    return promise.ToJsonString();
}

engine::Routine ManuscriptController::WaitForMicAccess(JSPromise promise, std::shared_ptr<MicRequest> request) {
    const engine::Json status = {{"error", true}, {"displayError", false}, {"message", "No microphone found!"}};
    // The deadline is fixed once, before the first wait, so later frames do not push it back.
    const double giveUp = engine::Time::RealtimeSinceStartup() + MicPermissionTimeoutSeconds;
    std::shared_ptr<MicState> state = mic;
    while (true) {
        {
            // The inner block releases the lock before the routine waits for the next frame. Held
            // across that wait, it would block the answer the routine is waiting for.
            std::lock_guard guard(state->lock);
            if (request->finished) break;
            if (engine::Time::RealtimeSinceStartup() >= giveUp) {
                // An answer after this is not taken: the page has been told already.
                request->finished = true;
                engine::Log::Warning("ManuscriptController: no answer to the microphone permission request");
                break;
            }
        }
        co_await engine::NextFrame{};
    }
    if (promise.IsResolved()) co_return;
    if (MicAccessGranted()) {
        promise.Resolve(engine::Json::object());
    } else {
        promise.Reject(status);
    }
}

std::string ManuscriptController::PreviewSound(const std::string& type, const std::string& id) {
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager || !manager->GetActiveManuscript()) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    // The promise travels inside the callback, so it is still open when its JSON is returned,
    // unless the manager calls back at once.
    manager->PreviewSound(type, id, SettleEmpty(promise));
    return promise.ToJsonString();
}

std::string ManuscriptController::PreviewTTSVoice(const std::string& id, const std::string& text, const std::string& effects,
                                                  float volume) {
    JSPromise promise = NewPromise();
    // Starts from the neutral effect and overwrites just pitch, bass and treble. [{"id": "bass",
    // "value": 3}, {"id": "echo", "value": 1}] changes bass and ignores echo; if an id comes
    // twice, the later value stands.
    engine::Json effect = NeutralVoiceEffect();
    if (!effects.empty()) {
        for (const engine::Json& element : ParseArray("PreviewTTSVoice", effects)) {
            if (!element.is_object()) continue;
            auto name = element.find("id");
            if (name == element.end() || !name->is_string()) continue;
            const std::string key = name->get<std::string>();
            if (key == "pitch" || key == "bass" || key == "treble") effect[key] = FloatMember(element, "value");
        }
    }
    // A negative volume means full volume: -1 becomes 1, while 0 stays silent.
    if (volume < 0.0f) volume = 1.0f;
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager || !manager->GetActiveManuscript()) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    manager->PreviewTTSVoice(id, text, effect.dump(), volume, SettleEmpty(promise));
    return promise.ToJsonString();
}

std::string ManuscriptController::StopPreviewSound() {
    JSPromise promise = NewPromise();
    if (ManuscriptManager* manager = manuscriptManager.Get()) manager->StopPreviewSound();
    // Resolves even without a manager, since then there is no preview to stop.
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

} // namespace qv
