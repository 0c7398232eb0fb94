/*
 * Serves the page's calls on the manuscript library: listing, preparing, creating, renaming,
 * deleting, duplicating and printing. Most calls make a promise, check that the manager is there
 * and pass the work on, with the promise settled here or by the manager. Preparing a manuscript
 * runs from the manager's check through BakePendingCharacter to OnValidated, which builds the
 * final answer. Renaming and deleting return "{}" instead of a promise. Deleting a manuscript that
 * is in session first closes it and then leaves the removal to a routine.
 */
#include "manuscript/controller/ManuscriptController.h"

#include "manuscript/controller/ManuscriptControllerHelpers.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "content/ContentManager.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/files/GoogleDriveFileWrapper.h"
#include "host/files/NormalFileWrapper.h"
#include "viewkit/LogText.h"
#include "engine/Camera.h"
#include "engine/TextWidget.h"
#include "render/HardcodedSubtitleDrawer.h"
#include "render/OverlaySubtitleDrawer.h"
#include "render/Watermark.h"

#include <stdexcept>

namespace qv {
using namespace controller_helpers;

// ---- library calls ------------------------------------------------------------------------

IFileWrapper* ManuscriptController::StoreFor(FileSaveMode saveMode) {
    // Stores are kept for the whole run: the library and its manuscripts hold on to the one they
    // were listed from.
    if (saveMode == FileSaveMode::GoogleDrive && GoogleDriveFileWrapper::Initialized()) {
        // Created on first use, once Drive is initialized. Until then a Drive request falls
        // through to the local store.
        if (!driveStore) driveStore = std::make_shared<GoogleDriveFileWrapper>();
        return driveStore.get();
    }
    // The controller owns the store and hands out a bare pointer, so replacing it would leave
    // earlier listings pointing at a destroyed object.
    if (!localStore) localStore = std::make_unique<NormalFileWrapper>(FilePaths::LocalPlotsDataPath());
    return localStore.get();
}

std::string ManuscriptController::GetManuscripts(std::int32_t saveMode) {
    JSPromise promise = NewPromise();
    // Checked before the cast below, so that mode only ever takes one of the two known values from
    // the page.
    if (saveMode != static_cast<std::int32_t>(FileSaveMode::Normal) && saveMode != static_cast<std::int32_t>(FileSaveMode::GoogleDrive)) {
        promise.Reject(ErrorMessage("Unknown file save mode " + std::to_string(saveMode) + "."));
        return promise.ToJsonString();
    }
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(ErrorMessage("The manuscript library is not running."));
        return promise.ToJsonString();
    }
    // Keeps the mode the page asked for, even when StoreFor falls back to the local store.
    mode = static_cast<FileSaveMode>(saveMode);
    manager->ListManuscripts(StoreFor(mode), hardcodedSubtitles.Get(), overlaySubtitles.Get(),
                             [promise](const engine::Json& headers) mutable {
                                 // The listing may answer later or more than once; the check keeps
                                 // a settled promise from being settled again.
                                 if (!promise.IsResolved()) promise.Resolve({{"manuscripts", headers}});
                             });
    return promise.ToJsonString();
}

std::string ManuscriptController::PrepareManuscript(const std::optional<std::string>& id) {
    // A missing id is answered with an empty string, not a promise, so the caller gets nothing to
    // wait for.
    if (!id || id->empty()) return "";
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        // Has the same status and missingContent members as OnValidated's failure, so the page can
        // read both alike.
        promise.Reject({{"status", "failure"}, {"missingContent", engine::Json::array()}});
        return promise.ToJsonString();
    }
    // The callback may run after the controller is gone. It therefore holds a Ref, and rejects the
    // promise itself when that comes back null.
    engine::Ref<ManuscriptController> self(this);
    manager->PrepareManuscript(*id, [self, promise](bool isValid, Manuscript* manuscript, const engine::Json& missing) mutable {
        if (ManuscriptController* controller = self.Get()) {
            // The bake routine is started for an invalid manuscript too; it carries isValid along
            // unchanged and OnValidated makes the decision.
            controller->StartRoutine(controller->BakePendingCharacter(promise, isValid, engine::Ref<Manuscript>(manuscript), missing));
        } else if (!promise.IsResolved()) {
            promise.Reject({{"status", "failure"}, {"missingContent", engine::Json::array()}});
        }
    });
    return promise.ToJsonString();
}

// Last step of PrepareManuscript. Both outcomes carry the same kind of answer, so a page whose
// manuscript failed still learns what is missing and what the manuscript contains.
void ManuscriptController::OnValidated(JSPromise promise, bool isValid, Manuscript* manuscript, const engine::Json& missingContent) {
    if (promise.IsResolved()) return;
    engine::Json missing = missingContent.is_array() ? missingContent : engine::Json::array();
    bool voicesInstalled = false;
    if (auto* content = dynamic_cast<ContentManager*>(ContentServiceProvider::ContentDatabase())) {
        // Runs before the verdict and gets the list itself, so that anything put into it here
        // counts in the test for an empty list below.
        voicesInstalled = content->IsDefaultVoicesInstalled(missing);
    } else {
        engine::Log::Error("ManuscriptController: no content catalogue to look for the default voices");
    }
    // All four must hold. A manuscript that passed its own check still fails when missing has a
    // single entry or the default voices aren't installed.
    const bool valid = isValid && manuscript && voicesInstalled && missing.empty();
    engine::Json answer = {{"status", valid ? "success" : "failure"}, {"missingContent", missing}};
    if (manuscript) {
        answer["aspectRatio"] = static_cast<int>(manuscript->AspectRatio);
        answer["instructions"] = manuscript->SerializeInstructions();
        answer["featureConfig"] = manuscript->GetFeatureConfig().value_or(engine::Json::object());
    }
    if (valid) {
        promise.Resolve(answer);
    } else {
        promise.Reject(answer);
    }
}

std::string ManuscriptController::AddManuscript(const std::optional<std::string>& name) {
    if (!name || name->empty()) return "";
    // An empty manuscript is a template with no features and no instructions, so both ways of
    // creating one share the same checks.
    return AddManuscriptFromTemplate(name, "{}", "[]");
}

std::string ManuscriptController::AddManuscriptFromTemplate(const std::optional<std::string>& name, const std::string& featureConfigJson,
                                                            const std::string& instructionArrayJson, const std::string& sourceId) {
    if (!name || name->empty()) return "";
    JSPromise promise = NewPromise();
    // Both arguments are parsed before anything is created; text of the wrong kind throws
    // std::invalid_argument out of this call instead of rejecting the promise.
    const engine::Json featureConfig = ParseObject("AddManuscriptFromTemplate", featureConfigJson);
    const engine::Json instructions = ParseArray("AddManuscriptFromTemplate", instructionArrayJson);
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    // Null, 2 and 2.0 pass as feature values, while 2.5 or a string is refused with a text that
    // names the feature.
    if (const std::optional<std::string> fault = FeatureConfigFault(featureConfig)) {
        promise.Reject(ManuscriptBaseState::DisplayError(*fault));
        return promise.ToJsonString();
    }
    // Catches names made only of blanks, tabs or line breaks; an empty name has already been
    // answered above.
    if (name->find_first_not_of(" \t\r\n") == std::string::npos) {
        promise.Reject(ManuscriptBaseState::DisplayError("A manuscript needs a name."));
        return promise.ToJsonString();
    }
    // Taken once, so that a new manuscript has exactly equal creation and update times.
    const std::string now = SortableNow();
    engine::Json document = engine::Json::object();
    // A new id even when copying from a source, so the copy can't take the place of the original.
    document["id"] = engine::Guid::NewGuid().ToString('D');
    document["name"] = *name;
    document["dateCreated"] = now;
    document["dateUpdated"] = now;
    document["thumbnail"] = "";
    document["lengthSeconds"] = "0";
    document["featureConfig"] = featureConfig;
    document["contents"] = {{"selectedIndex", 0}, {"instructions", instructions}};
    engine::Log::Info("Creating new manuscript");
    // An empty sourceId means there is nothing to copy from. Otherwise the source must still
    // exist, and this is checked before the manager creates anything.
    if (!sourceId.empty() && !manager->GetManuscript(sourceId)) {
        promise.Reject(ManuscriptBaseState::DisplayError("The manuscript to copy is no longer in the library."));
        return promise.ToJsonString();
    }
    if (std::optional<engine::Json> created = manager->CreateManuscriptFromJson(document.dump(), sourceId)) {
        promise.Resolve(*created);
    } else {
        promise.Reject(engine::Json::object());
    }
    return promise.ToJsonString();
}

std::string ManuscriptController::RenameManuscript(const std::string& id, const std::string& name) {
    // Failures end in two ways: a failed rename reaches the caller as a CallError, while other
    // exceptions, such as the one for an unknown id, are reported and answered with "{}".
    try {
        ManuscriptManager* manager = manuscriptManager.Get();
        Manuscript* manuscript = manager ? manager->GetManuscript(id) : nullptr;
        if (!manuscript) throw std::invalid_argument("no manuscript with the id " + viewkit::LogText(id, 80));
        // Kept because Rename may already have changed the name in memory by the time it throws.
        const std::string before = manuscript->Name;
        try {
            manuscript->Rename(name);
        } catch (const std::exception& e) {
            // Nothing was written: the library keeps showing the name that is on disk, and the page is told.
            manuscript->Name = before;
            // The name is held twice, in the field and in the JSON; both go back together, or a
            // later save could write the failed name.
            if (manuscript->JsonToken) (*manuscript->JsonToken)["name"] = before;
            CrashHelp::Report(CLASS_NAME, e.what(), e);
            throw viewkit::CallError(e.what());
        }
    } catch (const viewkit::CallError&) {
        // Stands ahead of the general handler so that the refusal thrown above gets through to the
        // caller instead of being turned into "{}".
        throw;
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
    return "{}";
}

std::string ManuscriptController::RemoveManuscript(const std::string& id) {
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) return "{}";
    const Manuscript* manuscript = manager->GetManuscript(id);
    if (manuscript && manager->IsInSession(*manuscript)) {
        // The editor must not go on over deleted files: the session is closed, then the files go.
        engine::Log::Info("Closing the open manuscript " + viewkit::LogText(id, 80) + " before it is deleted");
        // Close is fired only when a state is active and isn't already closing, so a close under
        // way isn't started twice.
        if (machine && CurrentState() && CurrentState()->GetState() != ManuscriptState::CloseState) {
            ChangeManuscriptState(ManuscriptAction::Close, std::nullopt, engine::Json::object(), engine::Json::array());
        }
        // The answer "{}" goes out before the files are gone; it says that the deletion has been
        // taken up, not that it is done.
        StartRoutine(RemoveAfterClose(id));
        return "{}";
    }
    manager->RemoveManuscript(id);
    return "{}";
}

// Waits frame by frame for the session to end, then deletes. The id is taken by value because the
// routine outlives the call that started it.
engine::Routine ManuscriptController::RemoveAfterClose(std::string id) {
    const double giveUp = engine::Time::RealtimeSinceStartup() + OpenWaitSeconds;
    for (;;) {
        // Manager and manuscript are looked up anew each round, as either may vanish between
        // frames. If the manuscript is already gone there is nothing left to do.
        ManuscriptManager* manager = manuscriptManager.Get();
        const Manuscript* manuscript = manager ? manager->GetManuscript(id) : nullptr;
        if (!manuscript) co_return;
        // Both must hold: the state machine has no current state, and the manager no longer counts
        // the manuscript as in session.
        if (!CurrentState() && !manager->IsInSession(*manuscript)) {
            manager->RemoveManuscript(id);
            co_return;
        }
        // Tested after the removal attempt, so a session that closes just at the deadline is still
        // deleted. Past it the files are kept and the failure is only logged.
        if (engine::Time::RealtimeSinceStartup() >= giveUp) {
            engine::Log::Error("ManuscriptController: the open manuscript " + viewkit::LogText(id, 80) +
                               " did not close; it is not deleted");
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

std::string ManuscriptController::DuplicateManuscript(const std::string& id) {
    JSPromise promise = NewPromise();
    if (ManuscriptManager* manager = manuscriptManager.Get()) {
        // The manager takes over the promise and settles it; only a missing manager is answered
        // here.
        manager->DuplicateManuscript(id, promise);
    } else {
        promise.Reject(engine::Json::object());
    }
    return promise.ToJsonString();
}

std::string ManuscriptController::ExportManuscriptPDF(const std::string& id) {
    JSPromise promise = NewPromise();
    ManuscriptManager* manager = manuscriptManager.Get();
    if (!manager) {
        promise.Reject(engine::Json::object());
    } else if (!manager->HasPackageService()) {
        // Printing relies on the same package service as export and import. This refusal has a
        // text for the page, while a missing manager gives an empty object.
        promise.Reject(ManuscriptBaseState::DisplayError("Printing manuscripts is not available."));
    } else {
        manager->ExportManuscriptPDF(id, promise);
    }
    return promise.ToJsonString();
}

} // namespace qv
