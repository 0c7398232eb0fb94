// Building the timeline of a manuscript, activating it, re-initialising it after edits, selection,
// aspect changes and unloading.
#include "manuscript/Manuscript.h"

#include "manuscript/IPreviewRenderer.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionKindRegistry.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/Playhead.h"

#include "engine/Log.h"
#include "host/platform/CrashHelp.h"

#include <algorithm>
#include <stdexcept>

namespace qv {
namespace {

// Gives an empty string for a non-object, a missing type or a type that is not a string, so
// callers can compare the result without checking the entry first.
std::string EntryType(const engine::Json& entry) {
    if (!entry.is_object()) return {};
    auto type = entry.find("type");
    return type != entry.end() && type->is_string() ? type->get<std::string>() : std::string();
}

} // namespace

// ---- making ----

bool Manuscript::IsKnownEntry(const engine::Json& entry) const {
    // Makes the same checks as CreateInstruction without creating anything, which lets
    // BuildTimeline decide whether an entry may be patched.
    if (!entry.is_object()) return false;
    auto parameters = entry.find("parameters");
    if (parameters == entry.end() || !parameters->is_object()) return false;
    const InstructionKindRegistry& kinds = instructionKinds ? *instructionKinds : InstructionKindRegistry::Shared();
    return kinds.Find(EntryType(entry)) != nullptr;
}

// Returns null for an entry that cannot become an instruction, but lets an exception from the
// initialisation steps through to the caller.
PlayableContainerPtr Manuscript::CreateInstruction(const JsonPtr& jInstruction, std::int32_t /*index*/, bool /*update*/) {
    if (!jInstruction || !jInstruction->is_object()) return nullptr;
    const std::string type = EntryType(*jInstruction);
    auto parameters = jInstruction->find("parameters");
    if (parameters == jInstruction->end() || !parameters->is_object()) return nullptr;
    const InstructionKindRegistry& kinds = instructionKinds ? *instructionKinds : InstructionKindRegistry::Shared();
    const InstructionKindRegistry::Kind* kind = kinds.Find(type);
    if (!kind) return nullptr;
    InstructionBase* instruction = kind->create(GetObject());
    if (!instruction) return nullptr;
    try {
        // The entry's own object: what the instruction writes there is what the next save stores.
        instruction->BindEntry(jInstruction);
        instruction->InitializeParameters();
        instruction->SetManuscriptID(ID);
        instruction->InitType();
    } catch (...) {
        // No container holds the instruction yet, so it has to be destroyed here before the
        // exception travels on.
        instruction->Destroy(false, fileWrapper);
        throw;
    }
    return std::make_shared<PlayableContainer>(instruction, kind->TrackType);
}

// Null is a normal result when no factory is installed. Callers store it anyway to keep the list
// in step with the timeline.
std::unique_ptr<FilterActionBase> Manuscript::GetFilterAction(const engine::Json& filter) {
    ITimelineActionFactory* factory = ITimelineActionFactory::Current();
    return factory ? factory->GetFilterAction(filter) : nullptr;
}

std::unique_ptr<CameraActionBase> Manuscript::CreateCameraAction(InstructionBase* instruction, engine::Json& jInstruction) {
    ITimelineActionFactory* factory = ITimelineActionFactory::Current();
    if (!factory) return nullptr;
    // The instruction's own type wins; the entry's type is used only when there is no instruction
    // or it reports an empty type.
    std::string type = instruction ? instruction->InstructionType() : std::string();
    if (type.empty()) type = EntryType(jInstruction);
    return factory->CreateCameraAction(type, jInstruction);
}

// ---- preparation and activation ----

void Manuscript::BuildTimeline() {
    // Reading comes before any teardown, so a read that throws leaves the previous timeline and
    // its lists as they were.
    std::unique_ptr<EntryList> read = LoadManuscriptJSONContent(FilePath);

    for (const auto& action : CameraActions) {
        if (action) action->Destroy();
    }
    CameraActions.clear();
    FilterActions.clear();
    if (mainTrack) mainTrack->DestroyAll(fileWrapper);
    mainTrack = InstructionTrack::CreateManuscriptTree(ID);
    mainTrack->SetAnimatorController(animationControllerInstance);
    mainTrack->SetDovinaAnimatorController(dovinaControllerInstance);
    mainTrack->SetExtraSupportData(extraControllerInstance, extraCharacterDatabase);

    auto kept = std::make_unique<EntryList>();
    unknownEntries.clear();
    // Positions in unknownEntries that still need the guid of the next accepted entry. With
    // entries A, X, Y, B, where X and Y are unknown, both wait until B is built and then get B's
    // guid as beforeGuid. Unknown entries at the end of the document keep an empty beforeGuid.
    std::vector<std::size_t> waitingForNext;
    std::int32_t i = 0;
    for (const SerializedEntry& entry : *read) {
        if (!entry.jToken || EntryType(*entry.jToken) == "effect") continue;
        const bool known = IsKnownEntry(*entry.jToken);
        // Only known entries are patched, since an unknown one must go back into the document
        // unchanged.
        if (known) PatchInstructionData(entry.jToken);
        PlayableContainerPtr cell = known ? CreateInstruction(entry.jToken, i, false) : nullptr;
        if (!cell) {
            // Off the list, which stays index for index with the timeline, but kept unchanged for
            // the document: opening a document never loses an entry.
            engine::Log::Error("Manuscript " + ID + ": skipped an entry that names no instruction kind: " +
                               entry.jToken->dump());
            waitingForNext.push_back(unknownEntries.size());
            unknownEntries.push_back({entry.jToken, {}});
            continue;
        }
        const std::string guid = EntryGuid(*entry.jToken);
        for (std::size_t k : waitingForNext) unknownEntries[k].beforeGuid = guid;
        waitingForNext.clear();
        // Here i counts accepted entries only, so the selection is a timeline index and not a
        // position in the document. If several entries are marked, the last one wins.
        if (entry.Selected) SelectedIndex = i;
        mainTrack->AddContainerToHieratchy(cell->TrackType, i, cell, fileWrapper);
        // The filter list, the camera list and the kept entries each grow by one per cell, with
        // null where no action was made. The rest of the class relies on index i meaning the same
        // cell in all of them.
        FilterActions.push_back(GetFilterAction(cell->instruction->GetFilter()));
        CameraActions.push_back(CreateCameraAction(cell->instruction.Get(), *entry.jToken));
        kept->AddLast(entry);
        ++i;
    }
    serializedInstructionsList = std::move(kept);
    // Reached only when nothing above threw; otherwise the flag stays unset and the next
    // preparation builds the timeline again.
    IsLoaded = true;
}

// Waits until the manuscript is created, builds the timeline unless it is already loaded, then
// gathers missing content over as many frames as the check needs. A build that fails with a
// std::exception is reported and turned into IsValid = false, so the callback still hears the
// outcome.
engine::Routine Manuscript::PreparationRoutine(PrepareCallback onComplete) {
    while (!IsCreated) co_await engine::NextFrame{};
    IsValid = true;
    if (!IsLoaded) {
        try {
            BuildTimeline();
        } catch (const std::exception& e) {
            CrashHelp::Report("Manuscript", "Unable to prepare manuscript " + ID + ": " + e.what(), e);
            IsValid = false;
        }
    }
    engine::Json missingContent = engine::Json::array();
    if (IsValid && mainTrack) {
        engine::Routine check = mainTrack->CheckMissingContent(missingContent);
        while (check.Advance()) co_await engine::NextFrame{};
    }
    if (onComplete) onComplete(IsValid, this, missingContent);
}

void Manuscript::PrepareManuscript(PrepareCallback onComplete) { StartRoutine(PreparationRoutine(std::move(onComplete))); }

// The result is IsValid as it stands right after the preparation was started; a preparation still
// waiting for a later frame is not awaited.
bool Manuscript::ActivateManuscript(ManuscriptLoadState* loadState) {
    manuscriptLoadState = loadState;
    StartRoutine(PreparationRoutine(nullptr));
    if (IsValid) {
        StartRoutine(ActivationRoutine(loadState));
    } else if (loadState) {
        loadState->SetState(ManuscriptLoadingState::ManuscriptInactive);
    }
    return IsValid;
}

// An animator holds activation back only if it was requested and has not been reported loaded.
bool Manuscript::WaitsForAnimators() const {
    return (shouldLoadQuorvaneAnimator && !animatorLoaded) || (shouldLoadExtrasAnimator && !extraAnimatorLoaded) ||
           (shouldLoadDovinaAnimator && !dovinaAnimatorLoaded);
}

// IsUpdating acts as a lock across frames: the routine waits for the current holder to release it,
// then takes it until the first selection is done.
engine::Routine Manuscript::ActivationRoutine(ManuscriptLoadState* loadState) {
    while (IsUpdating) co_await engine::NextFrame{};
    if (loadState) loadState->SetState(ManuscriptLoadingState::ManuscriptLoading);
    IsActive = true;
    IsUpdating = true;
    while (WaitsForAnimators()) co_await engine::NextFrame{};
    StartRoutine(UpdateQueue());
    if (IPreviewRenderer* renderer = IPreviewRenderer::Current()) renderer->SetCameraAspect(AspectRatio);

    // A failure here must not leave IsUpdating set: the queue and playback would wait for ever.
    bool failed = false;
    // Set before the update is created, because the update copies this pointer when it starts. It
    // is cleared before the selection, so later updates of the open manuscript report no progress.
    openingProgress = loadState;
    engine::Routine update = UpdateManuscriptAsynchronous(SelectedIndex, false, nullptr, false);
    while (StepReporting(update, failed)) co_await engine::NextFrame{};
    openingProgress = nullptr;
    engine::Routine select = SelectInstruction(SelectedIndex, CurrentSubtitleDrawer());
    while (StepReporting(select, failed)) co_await engine::NextFrame{};

    if (loadState) loadState->SetState(ManuscriptLoadingState::ManuscriptActive);
    IsUpdating = false;
}

// ---- re-initialisation ----

void Manuscript::RelinkCameraActions() {
    // Rebuilds the previous and next links from the slot order. An empty slot breaks the chain:
    // with A, null, C, A has no next action and C has no previous one.
    const std::int32_t cells = mainTrack ? mainTrack->GetNumberOfContainersInTrack() : 0;
    for (std::size_t k = 0; k < CameraActions.size(); ++k) {
        CameraActionBase* action = CameraActions[k].get();
        if (!action) continue;
        CameraActionBase* previous = k > 0 ? CameraActions[k - 1].get() : nullptr;
        action->SetIndex(static_cast<std::int32_t>(k));
        action->SetPrevious(previous);
        if (previous) previous->SetNext(action);
        // Cleared here and filled in by the following slot's turn, so the last action ends with no
        // next and no stale link survives.
        action->SetNext(nullptr);
        if (static_cast<std::int32_t>(k) < cells && mainTrack->IsActiveAtIndex(static_cast<std::int32_t>(k))) {
            action->SetOverride(true);
            action->SetParent(true);
        }
    }
}

// Works in two passes. The forward pass initialises the cells in order and adds up their time; the
// backward pass sets stop times and camera durations, which need the start of whatever follows.
// The total length is stored and saved at the end.
engine::Routine Manuscript::UpdateManuscriptAsynchronous(std::int32_t index, bool updateSpan,
                                                         ManuscriptLoadState* loadState, bool forceFullUpdate) {
    if (!mainTrack) co_return;
    RelinkCameraActions();
    mainTrack->UpdateTrack();
    const std::int32_t count = mainTrack->GetNumberOfContainersInTrack();

    UpdateSpan span;
    span.StartIndex = span.EndIndex = std::max(0, index);
    span.EnableSpan = updateSpan;
    // The span reaches up to the cell before the next valid one. For index 2 with the next valid
    // cell at 5 it is 2 to 4; with none following in a track of 8 cells it is 2 to 7.
    if (updateSpan) {
        PlayableContainerPtr next = mainTrack->GetNextValidContainer(index);
        span.EndIndex = (next ? next->ContainerIndex : count) - 1;
    }
    if (forceFullUpdate) {
        span.StartIndex = 0;
        span.EndIndex = count - 1;
    }

    std::int32_t timeOffset = 0;
    // The callback refers to a local of this coroutine, so it must not be called after the routine
    // has ended. Each cell is also run to completion before the next begins, since the next one is
    // handed the offset accumulated so far.
    const std::function<void(std::int32_t)> addTime = [&timeOffset](std::int32_t ms) { timeOffset += ms; };
    // A long film takes minutes to open: the page hears each percent reached.
    ManuscriptLoadState* progress = openingProgress;
    // Starts below zero so that 0 percent is reported too.
    std::int32_t reportedPercent = -1;
    const auto report = [&](std::int32_t done) {
        // Whole percents limit the traffic: with 300 cells the value changes only at every third
        // cell, giving 101 reports including the one for 0. The 64-bit product keeps done * 100
        // from overflowing, and an empty timeline counts as 100 percent.
        const std::int32_t percent = count > 0 ? static_cast<std::int32_t>(std::int64_t{done} * 100 / count) : 100;
        if (!progress || percent == reportedPercent) return;
        reportedPercent = percent;
        progress->ReportProgress(done, count);
    };
    report(0);
    for (std::int32_t k = 0; k < count; ++k) {
        CameraActionBase* action =
            static_cast<std::size_t>(k) < CameraActions.size() ? CameraActions[static_cast<std::size_t>(k)].get() : nullptr;
        engine::Routine init = mainTrack->InitializeContainerAtIndex(k, loadState, fileWrapper, action, AspectRatio, span,
                                                                     timeOffset, addTime);
        while (init.Advance()) co_await engine::NextFrame{};
        report(k + 1);
    }

    // Backwards, so that every valid override camera lasts until the next one starts.
    std::int32_t nextStart = timeOffset;
    for (std::int32_t k = count - 1; k >= 0; --k) {
        mainTrack->SetContainerStopTime(k);
        if (static_cast<std::size_t>(k) >= CameraActions.size()) continue;
        CameraActionBase* action = CameraActions[static_cast<std::size_t>(k)].get();
        // A skipped action leaves nextStart alone, so the override before it stretches across its
        // cell.
        if (!action || !action->IsOverride() || !action->IsValid() || action->IsDefault()) continue;
        if (PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(k)) {
            action->SetDuration(nextStart - action->GetStartTimeMS());
            if (!action->Initialize(mainTrack.get(), k, nullptr)) ReplaceCameraAction(k, *cell->instruction.Get());
        }
        // Read from the slot again, because ReplaceCameraAction may have retired the object that
        // action points to.
        nextStart = CameraActions[static_cast<std::size_t>(k)]->GetStartTimeMS();
    }

    // The film runs until its last sound has played out.
    const std::int32_t length = std::max(timeOffset, InstructionTrack::SoundsEndMS(mainTrack.get(), count - 1));
    PlayLength = length;
    if (JsonToken) (*JsonToken)["lengthSeconds"] = std::to_string(length);
    SaveManuscript();
}

// Puts a default camera in the place of an action that failed to initialise, keeping its index,
// links and start time, and records that camera in the entry's JSON. Without a factory, or when it
// makes nothing, the old action stays in its slot.
void Manuscript::ReplaceCameraAction(std::int32_t index, InstructionBase& instruction) {
    ITimelineActionFactory* factory = ITimelineActionFactory::Current();
    CameraActionPtr& slot = CameraActions[static_cast<std::size_t>(index)];
    std::unique_ptr<CameraActionBase> fresh = factory ? factory->CreateDefaultCameraAction(true) : nullptr;
    if (!fresh) return;
    InstructionTrack* main = mainTrack.get();

    fresh->SetPrevious(slot->GetPrevious());
    fresh->SetNext(slot->GetNext());
    // The neighbours hold raw pointers, so they must point at the new action before the old one is
    // retired.
    if (CameraActionBase* previous = slot->GetPrevious()) previous->SetNext(fresh.get());
    if (CameraActionBase* next = slot->GetNext()) next->SetPrevious(fresh.get());
    fresh->SetIndex(slot->Index());
    if (instruction.InstructionLayer() == qv::InstructionLayer::Scene) {
        fresh->SetOverride(true);
        fresh->SetParent(true);
    }
    fresh->SetIsValid(instruction.IsValidContainer(main));
    fresh->SetStartTime(slot->GetStartTimeMS());
    fresh->SetDuration(instruction.CalculatePresentationTimeMS(main));
    fresh->Initialize(main, index, instruction.GetDefaultCameraData(main));

    const engine::Json camera = instruction.GetDefaultCameraAction();
    if (const JsonPtr parameters = instruction.Parameters(); parameters && parameters->is_object()) {
        (*parameters)["camera"] = camera;
        instruction.SetManuscriptID(ID);
    }
    // The entry list is written as well as the instruction's parameters. Where both refer to the
    // same JSON object, this merely stores the same camera twice.
    if (serializedInstructionsList) {
        if (auto node = serializedInstructionsList->At(instruction.Index()); node && node->Item.jToken) {
            auto parameters = node->Item.jToken->find("parameters");
            if (parameters != node->Item.jToken->end() && parameters->is_object()) (*parameters)["camera"] = camera;
        }
    }
    // Has to stay last: the links, index and start time above are still read from the old action
    // through slot.
    RetireCameraAction(slot);
    slot = std::move(fresh);
}

// ---- selection ----

engine::Routine Manuscript::SelectInstruction(std::int32_t index, engine::Ref<ISubtitleDrawer> subtitleDrawer) {
    IsUpdating = true;
    const std::int32_t entries = EntryCount();
    // Clamped to the entry list: with 5 entries, 9 becomes 4 and -3 becomes 0. An empty list also
    // gives 0, which is why the routine below checks the index against the track again.
    SelectedIndex = std::max(0, index < entries ? index : entries - 1);
    if (IPreviewRenderer* renderer = IPreviewRenderer::Current()) renderer->ResetPostProcessingFade();
    for (const auto& filter : FilterActions) {
        if (filter) filter->Reset();
    }
    if (mainTrack) {
        if (InstructionTrack* effects = InstructionTrack::FindTrackOfType(qv::TrackType::Effect, mainTrack.get())) {
            if (PlayableContainerPtr cell = effects->GetPreviousValidPlayableContainer(index)) {
                cell->instruction->Select(mainTrack.get(), SelectionLayer::Behind, 0, 0);
            }
        }
    }
    engine::Routine select = SelectInstructionAsynchronous(subtitleDrawer);
    while (select.Advance()) co_await engine::NextFrame{};
    IsUpdating = false;
}

// The bounds are tested after the wait and not before, since the timeline can change while frames
// pass.
engine::Routine Manuscript::SelectInstructionAsynchronous(engine::Ref<ISubtitleDrawer> subtitleDrawer) {
    while (IsAnyInstructionDoingAsynchronousWork()) co_await engine::NextFrame{};
    // An empty timeline has nothing to select.
    if (!mainTrack || SelectedIndex < 0 || SelectedIndex >= mainTrack->GetNumberOfContainersInTrack()) co_return;
    // The callback carries its own engine::Ref and resolves it when it runs, ignoring the raw
    // drawer pointer it is handed.
    mainTrack->SetSelection(SelectedIndex, subtitleDrawer.Get(),
                            [this, subtitleDrawer](bool success, std::int32_t index, ISubtitleDrawer*,
                                                   InstructionBase* instruction) {
                                OnTrackSelection(success, index, subtitleDrawer.Get(), instruction);
                            });
}

// Completes a selection made on the main track: it shows the subtitles, chooses the camera and
// applies the filter. A failed cell makes it try the one before, so a failure at 5 goes on to 4, 3
// and so on, and gives up after 0. SelectedIndex is not changed by this walk.
void Manuscript::OnTrackSelection(bool success, std::int32_t index, ISubtitleDrawer* subtitleDrawer,
                                  InstructionBase* instruction) {
    if (!success) {
        if (index >= 1 && mainTrack) {
            mainTrack->SetSelection(index - 1, subtitleDrawer,
                                    [this, drawer = engine::Ref<ISubtitleDrawer>(subtitleDrawer)](bool s, std::int32_t i, ISubtitleDrawer*,
                                                                                                  InstructionBase* in) {
                                        OnTrackSelection(s, i, drawer.Get(), in);
                                    });
        }
        return;
    }
    if (!instruction) return;
    if (subtitleDrawer) {
        subtitleDrawer->ClearSubtitle();
        SubtitleList subtitles = instruction->GetSubtitles();
        // A null list becomes an empty one, so an instruction without subtitles clears those of
        // the previous selection.
        subtitleDrawer->SetSubtitle(subtitles ? *subtitles : std::vector<SubtitlePacket>{}, 0);
        subtitleDrawer->UpdateSubtitle(0);
    }

    // Taken from the instruction itself, because the fallback may have ended on an earlier cell
    // than the one requested.
    const std::int32_t at = instruction->Index();
    CameraActionBase* action =
        at >= 0 && static_cast<std::size_t>(at) < CameraActions.size() ? CameraActions[static_cast<std::size_t>(at)].get() : nullptr;
    while (action && !action->IsValid() && action->GetPrevious()) action = action->GetPrevious();
    // The loop above steps back over invalid actions but stops at the first link of the chain, so
    // the action found here can still be invalid.
    if (action) {
        CameraActionBase* chosen = action;
        std::int32_t offset = 0;
        if (CameraActionBase* override = CameraActionBase::FindActiveCameraOverride(action, action->GetStartTimeMS())) {
            // The override is entered part-way through. If the cell's action starts at 7000 ms and
            // the override began at 4000, the camera is selected 3000 ms into the override.
            offset = action->GetStartTimeMS() - override->GetStartTimeMS();
            chosen = override;
        }
        if (IPreviewCamera* camera = InstructionTrack::PreviewCamera()) chosen->Select(camera, offset, instruction->GetFOVFactor());
    }

    // All filters are reset first so that at most one is in effect afterwards: the last override
    // among slots 0 to at. The + 1 turns that index into a count that includes the selected cell.
    for (const auto& filter : FilterActions) {
        if (filter) filter->Reset();
    }
    if (at >= 0) {
        if (FilterActionBase* last = FilterActionBase::GetLastOverride(FilterActions, static_cast<std::size_t>(at) + 1)) {
            last->Apply();
        }
    }
}

// ---- aspect ratio and unloading ----

engine::Routine Manuscript::SetAspectRatio(qv::AspectRatio aspectRatio) {
    // Changing the aspect clones each camera action and initialises the copy anew, then reruns the
    // full update and the selection so that timings and preview match the new cameras.
    AspectRatio = aspectRatio;
    if (IPreviewRenderer* renderer = IPreviewRenderer::Current()) renderer->SetCameraAspect(aspectRatio);

    InstructionTrack* main = mainTrack.get();
    // Sized up front and left null where the old slot was null, so slot numbers keep matching the
    // timeline cells.
    std::vector<CameraActionPtr> clones(CameraActions.size());
    for (std::size_t k = 0; k < CameraActions.size(); ++k) {
        const CameraActionBase* old = CameraActions[k].get();
        if (!old) continue;
        CameraActionPtr clone = old->Clone();
        clone->SetStartTime(old->GetStartTimeMS());
        clone->SetDuration(old->GetDuration());
        clone->SetOverride(old->IsOverride());
        clone->SetParent(old->IsParent());
        // Linked to the new actions: the old ones are destroyed below.
        clone->SetPrevious(old->GetPrevious() && k > 0 ? clones[k - 1].get() : nullptr);
        if (k > 0 && clones[k - 1]) clones[k - 1]->SetNext(clone.get());
        clone->SetIndex(old->Index());
        PlayableContainerPtr cell = main ? main->GetActivePlayableContainer(static_cast<std::int32_t>(k)) : nullptr;
        InstructionBase* instruction = cell ? cell->instruction.Get() : nullptr;
        // Without an active cell at this index the clone is marked invalid, and it is initialised
        // without default camera data.
        clone->SetIsValid(instruction && instruction->IsValidContainer(main));
        clone->Initialize(main, static_cast<std::int32_t>(k), instruction ? instruction->GetDefaultCameraData(main) : nullptr);
        clones[k] = std::move(clone);
    }
    for (const auto& old : CameraActions) {
        if (old) old->Destroy();
    }
    // Moving the vector does not relocate the actions themselves, so the raw links set between the
    // clones stay good.
    CameraActions = std::move(clones);

    engine::Routine update = UpdateManuscriptAsynchronous(SelectedIndex, false, nullptr, false);
    while (update.Advance()) co_await engine::NextFrame{};
    engine::Routine select = SelectInstruction(SelectedIndex, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    co_await engine::NextFrame{};
}

// Tears the timeline down but leaves the object ready to be prepared again. Pending edits are
// committed first, then the track and the cameras are destroyed, and a save follows if the track
// reported destroyed data. That save runs while the entry list still exists.
void Manuscript::Unload(ManuscriptLoadState* /*loadState*/) {
    IsLoaded = false;
    // A packet cut short by unloading: what it took out of the tree goes now.
    CommitEdit();
    const bool destroyedData = mainTrack ? mainTrack->DestroyAll(fileWrapper) : false;
    for (const auto& action : CameraActions) {
        if (action) action->Destroy();
    }
    if (destroyedData) {
        // A failed save is reported and swallowed here, so that the remaining teardown below still
        // runs.
        try {
            SaveManuscript();
        } catch (const std::exception& e) {
            CrashHelp::Report("Manuscript", "Unable to save manuscript " + ID + " while unloading: " + e.what(), e);
        }
    }
    serializedInstructionsList.reset();
    // The routines must stop before the flags are reset. One that is stopped midway never clears
    // IsUpdating itself, and the next activation would wait on that flag for ever.
    StopAllRoutines();
    openingProgress = nullptr;
    IsUpdating = false;
    IsPlaybackRunning = false;
    IsPlaybackStopping = false;
    IsActive = false;
    CameraActions.clear();
    FilterActions.clear();
    IsValid = false;
    // Together with the cleared IsLoaded, this lets the next preparation pass its first wait at
    // once and build the timeline from the file again.
    IsCreated = true;
}

// ---- animator controllers ----

void Manuscript::OnQuorvaneAnimatorLoaded(AnimatorInstance* instance) {
    // The instance is kept in the member as well as passed to the current track, because
    // BuildTimeline hands it to each new tree. Loading and building may therefore finish in either
    // order.
    animationControllerInstance = instance;
    if (mainTrack) mainTrack->SetAnimatorController(instance);
    animatorLoaded = true;
}

// The flag is set whatever the instance is, so a null one also ends the wait in ActivationRoutine.
void Manuscript::OnDovinaAnimatorLoaded(AnimatorInstance* instance) {
    dovinaControllerInstance = instance;
    if (mainTrack) mainTrack->SetDovinaAnimatorController(instance);
    dovinaAnimatorLoaded = true;
}

void Manuscript::OnExtrasLoaded(AnimatorInstance* instance, std::shared_ptr<ExtraCharacterDatabase> database) {
    // A failed load is only logged; the loaded flag is still set below, so activation goes on
    // without the extras.
    if (!instance) engine::Log::Warning("Unable to load extra animator controller!");
    extraControllerInstance = instance;
    extraCharacterDatabase = std::move(database);
    if (mainTrack) mainTrack->SetExtraSupportData(extraControllerInstance, extraCharacterDatabase);
    extraAnimatorLoaded = true;
}

// Clearing the loaded flag means that an activation which requests this animator waits until it is
// reported loaded again.
void Manuscript::UnloadAnimator() {
    animationControllerInstance = nullptr;
    if (mainTrack) mainTrack->SetAnimatorController(nullptr);
    animatorLoaded = false;
}

void Manuscript::UnloadDovinaAnimator() {
    dovinaControllerInstance = nullptr;
    if (mainTrack) mainTrack->SetDovinaAnimatorController(nullptr);
    dovinaAnimatorLoaded = false;
}

// The track is given null for both values, so the controller and the database are always withdrawn
// from it together.
void Manuscript::UnloadExtras() {
    extraControllerInstance = nullptr;
    extraCharacterDatabase.reset();
    if (mainTrack) mainTrack->SetExtraSupportData(nullptr, nullptr);
    extraAnimatorLoaded = false;
}

// ---- queries ----

PlayableContainerPtr Manuscript::GetPlayableContainerAtIndex(std::int32_t index) const {
    // A negative index is treated as a caller's error and throws, unlike in IsValidAtIndex and
    // InstructionAt, which answer false and null.
    if (index < 0) throw std::invalid_argument("GetPlayableContainerAtIndex: negative index " + std::to_string(index));
    return mainTrack ? mainTrack->GetActivePlayableContainer(index) : nullptr;
}

bool Manuscript::IsValidAtIndex(std::int32_t index) const {
    if (!mainTrack || index < 0 || index >= mainTrack->GetNumberOfContainersInTrack()) return false;
    PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(index);
    return cell && cell->IsValidContainer(mainTrack.get());
}

// Adds up the presentation times until the track has no cell at an index, then extends the sum to
// the end of the last sound. Cells of 3000 and 2000 ms with a sound ending at 5600 give 5600.
// PlayLength is neither read nor changed.
std::int32_t Manuscript::GetPlayTimeMS() const {
    std::int32_t total = 0;
    if (!mainTrack) return total;
    for (std::int32_t i = 0;; ++i) {
        PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(i);
        if (!cell) break;
        total += cell->instruction->CalculatePresentationTimeMS(mainTrack.get());
    }
    return std::max(total, InstructionTrack::SoundsEndMS(mainTrack.get(), mainTrack->GetNumberOfContainersInTrack() - 1));
}

// Collects the curves in timeline order. An invalid cell adds nothing but does not end the walk;
// only a missing cell does.
std::vector<std::shared_ptr<AudioCurve>> Manuscript::GatherAudioCurves() const {
    std::vector<std::shared_ptr<AudioCurve>> curves;
    if (!mainTrack) return curves;
    for (std::int32_t i = 0;; ++i) {
        PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(i);
        if (!cell) break;
        if (!cell->IsValidContainer(mainTrack.get())) continue;
        for (auto& curve : cell->instruction->GetAudioCurves(mainTrack.get())) curves.push_back(std::move(curve));
    }
    return curves;
}

bool Manuscript::IsAnyInstructionDoingAsynchronousWork() const {
    return mainTrack && mainTrack->IsAnyInstructionDoingAsynchronousWork();
}

// ---- helpers ----

ISubtitleDrawer* Manuscript::CurrentSubtitleDrawer() const {
    return getActiveSubtitleDrawer ? getActiveSubtitleDrawer() : nullptr;
}

// Counts the entries that became cells; those set aside in unknownEntries are not included. Before
// the first build and after unloading it is 0.
std::int32_t Manuscript::EntryCount() const {
    return serializedInstructionsList ? serializedInstructionsList->Count() : 0;
}

InstructionBase* Manuscript::InstructionAt(std::int32_t index) const {
    if (index < 0 || !mainTrack) return nullptr;
    PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(index);
    return cell ? cell->instruction.Get() : nullptr;
}

// Runs one step and returns true while the routine has more to do. An exception is reported and
// answered with false, so the caller's loop ends just as it does after a normal finish, and only
// failed tells the two apart.
bool Manuscript::StepReporting(engine::Routine& routine, bool& failed) {
    try {
        return routine.Advance();
    } catch (const std::exception& e) {
        CrashHelp::Report("Manuscript", e.what(), e);
    } catch (...) {
        CrashHelp::Report("Manuscript", "unknown failure", std::current_exception());
    }
    failed = true;
    return false;
}

} // namespace qv
