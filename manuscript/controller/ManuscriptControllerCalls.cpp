/*
 * Turns the page's calls into work for the state machine or the manuscript manager's queue, and
 * hands back a promise as JSON that is settled later. Playing, recording and exporting calls go
 * through Fire to ChangeManuscriptState, whose states decide what the action does. Edits are
 * refused while playback runs and otherwise go to QueueEdit as typed packets. Package transfers
 * skip that check and are queued on the manager directly by Transfer, as they need no open
 * manuscript. Arguments are parsed before anything is queued or fired, so malformed JSON throws
 * and changes nothing.
 */
#include "manuscript/controller/ManuscriptController.h"

#include "manuscript/controller/ManuscriptControllerHelpers.h"
#include "manuscript/ManuscriptManager.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/TextWidget.h"
#include "render/HardcodedSubtitleDrawer.h"
#include "render/OverlaySubtitleDrawer.h"
#include "render/Watermark.h"

namespace qv {
using namespace controller_helpers;

// ---- state-machine calls ------------------------------------------------------------------

std::string ManuscriptController::OpenManuscript(const std::string& id) {
    JSPromise promise = NewPromise();
    // Opening takes a routine of its own instead of a single action; the page holds the promise
    // while that routine works.
    StartRoutine(OpenManuscriptRoutine(promise, id));
    return promise.ToJsonString();
}

namespace {
// The shared path of the calls that answer with a promise: the same promise goes to the state
// machine, which is left to settle it, and back to the page as JSON. Nothing here reports whether
// the current state accepted the action.
std::string Fire(ManuscriptController& controller, JSPromise promise, ManuscriptAction action,
                 const engine::Json& jsonData = engine::Json::object(), const engine::Json& arguments = engine::Json::array()) {
    controller.ChangeManuscriptState(action, promise, jsonData, arguments);
    return promise.ToJsonString();
}
} // namespace

std::string ManuscriptController::CloseManuscript() { return Fire(*this, NewPromise(), ManuscriptAction::Close); }
std::string ManuscriptController::PlayManuscript() { return Fire(*this, NewPromise(), ManuscriptAction::Play); }

void ManuscriptController::StopManuscript() {
    // Stop returns nothing to the page, so no promise is made and the state machine gets nullopt
    // in its place.
    ChangeManuscriptState(ManuscriptAction::Stop, std::nullopt, engine::Json::object(), engine::Json::array());
}

std::string ManuscriptController::StartRecordingVoice(std::int32_t index) {
    // The values are told apart by position alone, so their order must match what the receiving
    // state reads. Index 3 with microphone access gives [3, true, false, true].
    return Fire(*this, NewPromise(), ManuscriptAction::VoiceRecording, engine::Json::object(),
                engine::Json::array({index, MicAccessGranted(), false, true}));
}

// Ending a voice recording is a return to editing: it fires Edit, not an action of its own.
std::string ManuscriptController::StopRecordingVoice() { return Fire(*this, NewPromise(), ManuscriptAction::Edit); }

std::string ManuscriptController::SetUserTexture(std::int32_t index) {
    // Passes the same four positions as StartRecordingVoice, microphone access included; a change
    // to that layout concerns both calls.
    return Fire(*this, NewPromise(), ManuscriptAction::SelectUserTexture, engine::Json::object(),
                engine::Json::array({index, MicAccessGranted(), false, true}));
}

std::string ManuscriptController::ImportAudio(std::int32_t index) {
    return Fire(*this, NewPromise(), ManuscriptAction::ImportAudio, engine::Json::object(), engine::Json::array({index}));
}

// This records the film, not a voice: it begins an export, which CancelRecording and SaveRecording
// then act on.
std::string ManuscriptController::StartRecording() { return Fire(*this, NewPromise(), ManuscriptAction::BeginExport); }
std::string ManuscriptController::CancelRecording() { return Fire(*this, NewPromise(), ManuscriptAction::CancelRecording); }

std::string ManuscriptController::SaveRecording(const std::string& jsonString) {
    JSPromise promise = NewPromise();
    // Parsed before the action is fired, so a bad argument throws while the state machine is still
    // untouched.
    const engine::Json json = ParseObject("SaveRecording", jsonString);
    return Fire(*this, promise, ManuscriptAction::SaveRecording, json);
}

std::string ManuscriptController::ExportGIF(std::int32_t) { return Fire(*this, NewPromise(), ManuscriptAction::ExportGIF); }

// ---- edit and package calls ---------------------------------------------------------------

std::string ManuscriptController::UpdateInstruction(const std::string& instructionJson, std::int32_t index, bool forceUpdate) {
    engine::Log::Info("Update Instruction!");
    JSPromise promise = NewPromise();
    // Edits during playback are refused with a text the page can show. The promise is still
    // returned, already rejected, so the page handles this like other failures.
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    // Shared ownership keeps the token alive for the queued packet after this call returns; the
    // event below reads the same object.
    auto token = std::make_shared<engine::Json>(ParseObject("UpdateInstruction", instructionJson));
    std::string answer = QueueEdit(promise, UpdatePacketType::Update, token, index, PacketArgs{{"forceUpdate", forceUpdate}});
    // Raised once the edit has been queued, which doesn't mean it has been applied. Listeners may
    // also be handed a null manuscript when none is active.
    if (manuscriptManager) OnManuscriptEdit.Raise(manuscriptManager->GetActiveManuscript(), *token);
    return answer;
}

std::string ManuscriptController::AddInstruction(const std::string& instructionJson, std::int32_t index) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    auto token = std::make_shared<engine::Json>(ParseObject("AddInstruction", instructionJson));
    // Same path as UpdateInstruction, but without packet arguments, as an added entry has no
    // forceUpdate choice.
    std::string answer = QueueEdit(promise, UpdatePacketType::Add, token, index, std::nullopt);
    if (manuscriptManager) OnManuscriptEdit.Raise(manuscriptManager->GetActiveManuscript(), *token);
    return answer;
}

std::string ManuscriptController::RemoveInstruction(std::int32_t index, const std::string&) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    // A removal has no JSON of its own, so the token is null and the index alone names the entry.
    // No edit event is raised.
    return QueueEdit(promise, UpdatePacketType::Remove, nullptr, index, std::nullopt);
}

std::string ManuscriptController::MoveInstruction(std::int32_t indexFrom, std::int32_t indexTo) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    // The packet's own index is the destination, and both ends travel in the arguments. Moving
    // entry 4 to place 1 queues index 1 with indexFrom 4 and indexTo 1.
    return QueueEdit(promise, UpdatePacketType::Move, nullptr, indexTo,
                     PacketArgs{{"indexFrom", static_cast<int>(indexFrom)}, {"indexTo", static_cast<int>(indexTo)}});
}

std::string ManuscriptController::UpdateCurrentManuscriptSelection(std::int32_t selectedIndex) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    // The manuscript would select its last entry instead; the page asked for one it does not have.
    if (manuscriptManager && manuscriptManager->GetActiveManuscript() &&
        (selectedIndex < 0 || selectedIndex >= std::max(manuscriptManager->GetInstructionsCount(), 1))) {
        // With five instructions 0 to 4 pass and 5 is refused. In an empty manuscript the count is
        // raised to 1, so index 0 still passes. Without an active manuscript this check is skipped
        // and QueueEdit gets the call.
        promise.Reject(ErrorMessage("No instruction at index " + std::to_string(selectedIndex) + "."));
        return promise.ToJsonString();
    }
    return QueueEdit(promise, UpdatePacketType::Select, nullptr, selectedIndex, std::nullopt);
}

std::string ManuscriptController::UpdateCameraInstruction(const std::string& instructionJson, std::int32_t index) {
    JSPromise promise = NewPromise();
    if (manuscriptManager && manuscriptManager->IsPlaybackRunning()) {
        promise.Reject(ManuscriptBaseState::DisplayError(DuringPlaybackText));
        return promise.ToJsonString();
    }
    // The name given here only labels the parse error. Unlike UpdateInstruction, a camera change
    // raises no edit event.
    auto token = std::make_shared<engine::Json>(ParseObject("UpdateCamera", instructionJson));
    return QueueEdit(promise, UpdatePacketType::Camera, token, index, std::nullopt);
}

namespace {
// The package calls may run without an open manuscript; the library decides where they go.
std::string Transfer(ManuscriptManager* manager, JSPromise promise, UpdatePacketType type, PacketArgs args) {
    // The manager is tested first, since the package service is asked through it; each refusal has
    // its own text so the page can tell them apart.
    if (!manager) {
        promise.Reject(ErrorMessage("The manuscript library is not running."));
        return promise.ToJsonString();
    }
    if (!manager->HasPackageService()) {
        promise.Reject(ManuscriptBaseState::DisplayError(type == UpdatePacketType::Export ? "Exporting manuscripts is not available."
                                                                                           : "Importing manuscripts is not available."));
        return promise.ToJsonString();
    }
    // Stored as the transfer interface, so whoever reads this argument must ask for that type and
    // not for ManuscriptManager.
    args["manager"] = static_cast<IManuscriptTransfer*>(manager);
    // No entry is involved, hence the null and the 0. The 0 never shows up in a message, because
    // the default refusal texts for Export and Import name no entry.
    auto packet = std::make_shared<UpdatePacket>(nullptr, 0, true, type, std::move(args), SettleWithMessage(promise, type, 0));
    manager->AddManuscriptAction(packet);
    return promise.ToJsonString();
}
} // namespace

std::string ManuscriptController::ExportManuscript(const std::string& id) {
    return Transfer(manuscriptManager.Get(), NewPromise(), UpdatePacketType::Export, PacketArgs{{"id", id}});
}

std::string ManuscriptController::ImportManuscript() {
    // Import names no id: the arguments hold just the manager that Transfer adds.
    return Transfer(manuscriptManager.Get(), NewPromise(), UpdatePacketType::Import, PacketArgs{});
}

} // namespace qv
