// The edit queue of the open manuscript: one packet at a time, each after three idle frames.
#include "manuscript/Manuscript.h"

#include "manuscript/IManuscriptTransfer.h"
#include "manuscript/IPreviewRenderer.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/ManuscriptEvents.h"

#include "engine/Log.h"
#include "host/platform/CrashHelp.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace qv {
namespace {

// Gives a pointer into the entry itself, so it holds only while the entry lives and its
// "parameters" member is not replaced. Null for a missing entry, for one that is not an object and
// for "parameters" that is absent or not an object; the operations use that as their test for a
// usable packet.
engine::Json* ParametersOf(const JsonPtr& entry) {
    if (!entry || !entry->is_object()) return nullptr;
    auto parameters = entry->find("parameters");
    return parameters != entry->end() && parameters->is_object() ? &*parameters : nullptr;
}

// "parameters"."GUID" as text; none when the packet carries no such member.
std::optional<std::string> GuidText(const JsonPtr& entry) {
    engine::Json* parameters = ParametersOf(entry);
    if (!parameters) return std::nullopt;
    auto guid = parameters->find("GUID");
    if (guid == parameters->end() || guid->is_null()) return std::nullopt;
    // A string is taken as it stands, because dump() would put quotes round it. Another type is
    // dumped, so a GUID sent as the number 7 and one sent as the text "7" both give 7 and count as
    // the same.
    return guid->is_string() ? guid->get<std::string>() : guid->dump();
}

bool IsSceneEntry(const JsonPtr& entry) {
    if (!entry || !entry->is_object()) return false;
    auto type = entry->find("type");
    return type != entry->end() && type->is_string() && type->get<std::string>() == "scene";
}

// The type must be a string before get_ref is called, since get_ref throws on a type mismatch. An
// entry of another kind, or without a readable type, needs no scene and may be added anywhere.
bool NeedsScene(const JsonPtr& entry) {
    if (!entry || !entry->is_object()) return false;
    auto type = entry->find("type");
    if (type == entry->end() || !type->is_string()) return false;
    const std::string& kind = type->get_ref<const std::string&>();
    return kind == "dialogue" || kind == "action";
}

// These three change which entry an index stands for. FindRelevantPacket stops gathering at the
// first of them that waits behind the front packet.
bool ShiftsEntries(UpdatePacketType type) {
    return type == UpdatePacketType::Add || type == UpdatePacketType::Remove || type == UpdatePacketType::Move;
}

engine::Json IndexObject(std::int32_t index) {
    engine::Json result = engine::Json::object();
    result["index"] = index;
    return result;
}

// Without a renderer the answer is an empty object rather than null, so the transition members
// that the completion objects set stay objects.
engine::Json TransitionObject(const engine::Json& transition, bool isIn) {
    IPreviewRenderer* renderer = IPreviewRenderer::Current();
    return renderer ? renderer->SerializeTransitionOptions(transition, isIn) : engine::Json::object();
}

} // namespace

// ---- edits that fail ----

struct Manuscript::EditSnapshot {
    // Both halves are needed: item keeps the identity of the JSON object that instructions are
    // bound to, copy keeps the values it had. A rollback pours copy back into that same object.
    struct Entry {
        SerializedEntry item;
        engine::Json copy;
    };
    // An edit may change the times, index and flags of an action that stays in the list, so they
    // are stored by value beside the shared pointer. For a null action the defaults stay and are
    // not read back.
    struct Camera {
        CameraActionPtr action;
        std::int32_t start = 0;
        std::int32_t duration = 0;
        std::int32_t index = 0;
        bool valid = false;
        bool isOverride = false;
        bool parent = false;
    };
    // Which data an instruction was reading before the edit. parameters is filled just when the
    // instruction had no entry; otherwise the entry alone is enough to bind it again.
    struct Binding {
        engine::Ref<InstructionBase> instruction;
        JsonPtr entry;
        JsonPtr parameters;
    };
    // Tells a manuscript without a list from one whose list was empty; entries is empty in both
    // cases, but the list is rebuilt only in the second.
    bool hadList = false;
    std::vector<Entry> entries;
    std::optional<engine::Json> header;
    std::int32_t selectedIndex = 0;
    std::int32_t playLength = -1;
    std::vector<Camera> cameras;
    FilterActionList filters;
    InstructionTrack::TreeSnapshot tree;
    std::vector<Binding> bindings;
    std::vector<KeptEntry> unknown;
    // The document as it was on disk, read before the packet first saved it.
    bool documentCaptured = false;
    // Stays empty when there is no file or its text could not be had; a rollback then leaves the
    // disk alone.
    std::optional<std::string> document;
};

// Records the state that RollBackEdit needs and switches destruction to deferred. From here until
// CommitEdit or RollBackEdit, what the operation takes out is parked in retiredInstructions and
// retiredCameras instead of being destroyed, because a rollback has to put the same objects back.
void Manuscript::BeginEdit() {
    auto snapshot = std::make_shared<EditSnapshot>();
    if (serializedInstructionsList) {
        snapshot->hadList = true;
        for (const SerializedEntry& entry : *serializedInstructionsList) {
            // The entry is copied along with its shared pointer and the JSON is copied by value.
            // With the pointer alone, a change made inside the object during the edit would show
            // up in the snapshot too.
            snapshot->entries.push_back({entry, entry.jToken ? *entry.jToken : engine::Json()});
        }
    }
    if (JsonToken) snapshot->header = *JsonToken;
    snapshot->selectedIndex = SelectedIndex;
    snapshot->playLength = PlayLength;
    for (const CameraActionPtr& action : CameraActions) {
        EditSnapshot::Camera camera{action};
        if (action) {
            camera.start = action->GetStartTimeMS();
            camera.duration = action->GetDuration();
            camera.index = action->Index();
            camera.valid = action->IsValid();
            camera.isOverride = action->IsOverride();
            camera.parent = action->IsParent();
        }
        snapshot->cameras.push_back(std::move(camera));
    }
    snapshot->filters = FilterActions;
    if (mainTrack) {
        snapshot->tree = mainTrack->TakeSnapshot();
        for (const auto& [track, cells] : snapshot->tree) {
            for (const auto& state : cells) {
                if (InstructionBase* instruction = state.instruction.Get()) {
                    snapshot->bindings.push_back({instruction, instruction->Entry(),
                                                  instruction->Entry() ? nullptr : instruction->Parameters()});
                }
            }
        }
        // Follows TakeSnapshot, so the tree is recorded before the track starts handing its
        // removed instructions to retiredInstructions.
        mainTrack->DeferDestruction(&retiredInstructions);
    }
    snapshot->unknown = unknownEntries;
    // Set last: a non-null editSnapshot is what tells RetireCameraAction and
    // CaptureDocumentForEdit that an edit is open.
    editSnapshot = std::move(snapshot);
}

// Has to be called before the document is written. The first call in an edit counts and later ones
// return at once, since by then the file may already hold part of the edit. Outside an edit it
// does nothing.
void Manuscript::CaptureDocumentForEdit() {
    if (!editSnapshot || editSnapshot->documentCaptured) return;
    editSnapshot->documentCaptured = true;
    editSnapshot->document = FilePath ? FilePath->GetText() : std::nullopt;
}

// The action must not be null; the callers test that first. During an edit it is kept alive
// undestroyed, as a rollback may return it to CameraActions; without an edit nothing can bring it
// back and it is destroyed at once.
void Manuscript::RetireCameraAction(const CameraActionPtr& action) {
    if (editSnapshot) {
        retiredCameras.push_back(action);
    } else {
        action->Destroy();
    }
}

// Makes the edit final by destroying what it parked. Deferral is switched off first, and each list
// is swapped into a local one before the loop, so a Destroy that reaches back into the manuscript
// cannot change the list being walked.
void Manuscript::CommitEdit() {
    if (mainTrack) mainTrack->DeferDestruction(nullptr);
    editSnapshot.reset();
    std::vector<CameraActionPtr> cameras;
    cameras.swap(retiredCameras);
    for (const CameraActionPtr& action : cameras) action->Destroy();
    std::vector<RetiredInstruction> retired;
    retired.swap(retiredInstructions);
    for (const RetiredInstruction& r : retired) {
        // The reference is looked up again, as the instruction may have gone since it was retired.
        // destroyData is the choice recorded when it was taken out of the track.
        if (InstructionBase* instruction = r.instruction.Get()) instruction->Destroy(r.destroyData, fileWrapper);
    }
}

// Undoes an edit in a fixed order: destroy what the packet made, restore the tree, bind the
// instructions to their old data, then bring back entries, header, selection, cameras and filters,
// and last the file. Without a snapshot it just ends the deferral and empties the retired lists.
void Manuscript::RollBackEdit() {
    // The snapshot is moved out first, so the edit counts as closed while the rest runs: a camera
    // retired from here on would be destroyed directly, and writing the document back captures
    // nothing.
    std::shared_ptr<EditSnapshot> snapshot = std::move(editSnapshot);
    editSnapshot.reset();
    if (mainTrack) mainTrack->DeferDestruction(nullptr);
    retiredInstructions.clear();
    // The actions it took out come back below; those it made go.
    retiredCameras.clear();
    if (!snapshot) return;
    for (const CameraActionPtr& action : CameraActions) {
        // Told apart by identity, not by content. A clone that MoveOperation put in is not in the
        // snapshot and is destroyed, while the original it replaced is kept for the list below.
        const bool old = std::any_of(snapshot->cameras.begin(), snapshot->cameras.end(),
                                     [&](const EditSnapshot::Camera& c) { return c.action == action; });
        if (action && !old) action->Destroy();
    }

    if (mainTrack) {
        // Instructions the packet made are destroyed; those it replaced or removed come back.
        std::vector<InstructionBase*> kept;
        for (const auto& binding : snapshot->bindings) kept.push_back(binding.instruction.Get());
        for (const auto& [track, cells] : mainTrack->TakeSnapshot()) {
            for (const auto& state : cells) {
                InstructionBase* instruction = state.instruction.Get();
                // Must run before RestoreSnapshot: afterwards the tree no longer leads to the
                // instructions the packet made, and they would be left undestroyed.
                if (instruction && std::find(kept.begin(), kept.end(), instruction) == kept.end()) {
                    instruction->Destroy(false, fileWrapper);
                }
            }
        }
        mainTrack->RestoreSnapshot(snapshot->tree);
    }
    for (const auto& binding : snapshot->bindings) {
        InstructionBase* instruction = binding.instruction.Get();
        if (!instruction) continue;
        // UpdateOperation and CameraOperation can bind a surviving instruction to the packet's
        // entry. Without this step it would go on reading and writing an entry that is no longer
        // in the list.
        if (binding.entry) {
            instruction->BindEntry(binding.entry);
        } else {
            instruction->SetParameters(binding.parameters);
        }
    }
    if (snapshot->hadList) {
        auto list = std::make_unique<EntryList>();
        for (EditSnapshot::Entry& entry : snapshot->entries) {
            // The same object, so that the instructions bound to it read the old values again.
            if (entry.item.jToken) *entry.item.jToken = std::move(entry.copy);
            list->AddLast(entry.item);
        }
        serializedInstructionsList = std::move(list);
    }
    // Assigned into the existing object instead of replacing it, so whoever shares JsonToken sees
    // the old header again.
    if (snapshot->header && JsonToken) *JsonToken = *snapshot->header;
    SelectedIndex = snapshot->selectedIndex;
    PlayLength = snapshot->playLength;
    CameraActions.clear();
    for (const EditSnapshot::Camera& camera : snapshot->cameras) {
        if (camera.action) {
            camera.action->SetStartTime(camera.start);
            camera.action->SetDuration(camera.duration);
            camera.action->SetIndex(camera.index);
            camera.action->SetIsValid(camera.valid);
            camera.action->SetOverride(camera.isOverride);
            camera.action->SetParent(camera.parent);
        }
        CameraActions.push_back(camera.action);
    }
    // Runs once the whole list is back in its old order with its old values, since links between
    // actions made earlier would rest on a half-filled list.
    RelinkCameraActions();
    FilterActions = snapshot->filters;
    unknownEntries = snapshot->unknown;
    if (snapshot->documentCaptured && snapshot->document) {
        try {
            WriteDocument(*snapshot->document);
        } catch (const std::exception& e) {
            // Reported and not thrown on: the state in memory is already restored, and an
            // exception leaving here would end the UpdateQueue routine that called it.
            CrashHelp::Report("Manuscript", "Unable to restore manuscript " + ID + " after a failed edit: " + e.what(), e);
        }
    }
}

// ---- the queue ----

namespace {

// Advances the routine; a throw is reported, ends it and leaves its text in failure.
bool StepKeepingFailure(engine::Routine& routine, bool& failed, std::string& failure) {
    // Returns false both when the routine has finished and when it threw, so the caller's loop
    // ends either way and failed tells the two apart. A throw that is not a std::exception leaves
    // failure empty, which the page then sees as a plain refusal.
    try {
        return routine.Advance();
    } catch (const std::exception& e) {
        CrashHelp::Report("Manuscript", e.what(), e);
        failure = e.what();
    } catch (...) {
        CrashHelp::Report("Manuscript", "unknown failure", std::current_exception());
    }
    failed = true;
    return false;
}

// What the page hears of a failed packet: a full disk is said; other failures stay an empty refusal.
engine::Json FailureAnswer(const std::string& failure) {
    // Found by searching the exception's text, so code that reports a full disk must use these
    // exact words. A text such as "Saving failed: Not enough disk space" is answered with the
    // phrase alone, without the details around it.
    constexpr std::string_view noSpace = "Not enough disk space";
    if (failure.find(noSpace) == std::string::npos) return engine::Json::object();
    return {{"error", true}, {"message", std::string(noSpace)}};
}

} // namespace

// For answers given outside an operation. A completion that throws is reported and dropped here,
// since in UpdateQueue or ClearQueue it would stop the work on the packets that follow. The
// operations call Complete directly, so a throw there fails the edit and rolls it back.
void Manuscript::CompleteSafely(const UpdatePacketPtr& packet, bool success, const engine::Json& result) {
    try {
        packet->Complete(success, result, this);
    } catch (const std::exception& e) {
        CrashHelp::Report("Manuscript", std::string("An update packet's completion failed: ") + e.what(), e);
    } catch (...) {
        CrashHelp::Report("Manuscript", "An update packet's completion failed", std::current_exception());
    }
}

// Long-running routine that takes packets one by one: wait for work, claim IsUpdating, let the
// idle frames pass, pick a packet, run its operation between BeginEdit and CommitEdit or
// RollBackEdit, then answer and notify. Failures are caught for each packet, so one bad packet
// does not stop those behind it.
engine::Routine Manuscript::UpdateQueue() {
    for (;;) {
        while (IsActive && manuscriptActionQueue.empty()) co_await engine::NextFrame{};
        // The inner loop does not test IsActive, so once it is running, packets still waiting are
        // worked off before the routine ends.
        if (!IsActive) co_return;
        for (;;) {
            while (IsUpdating) co_await engine::NextFrame{};
            // Claimed before the idle frames, not after them: PlaybackController and
            // PlayInstructionWithIndex wait on this flag and must not start just ahead of an edit.
            // The frames also give later updates of the same scene time to arrive, so that
            // FindRelevantPacket can merge them.
            IsUpdating = true;
            for (int i = 0; i < QUEUE_WAIT_TIME; ++i) co_await engine::NextFrame{};
            // The queue was filled when the wait began but may have been emptied by ClearQueue in
            // the meantime. The flag must be released before going back, or playback would wait on
            // it for good.
            if (manuscriptActionQueue.empty()) {
                IsUpdating = false;
                break;
            }

            UpdatePacketPtr packet;
            bool failed = false;
            std::string failure;
            try {
                // If the search itself throws, packet stays null and there is nothing to answer.
                // If the handler throws, packet is set and failed is true: the operation is
                // skipped and the packet is refused further down, with no rollback because no edit
                // was begun.
                packet = FindRelevantPacket();
                if (packet) OnPreManuscriptUpdated(packet);
            } catch (const std::exception& e) {
                CrashHelp::Report("Manuscript", std::string("Preparing an update packet failed: ") + e.what(), e);
                failed = true;
            }
            if (packet && !failed) {
                engine::Routine operation = GetPacketOperation(packet);
                if (!operation.Valid()) {
                    engine::Log::Error("No operation for update packet kind " +
                                       std::to_string(static_cast<int>(packet->PacketType)));
                    failed = true;
                }
                // The snapshot is taken just before the first step below. A refusal that an
                // operation answers itself and then returns from is no failure here and leads to
                // CommitEdit, so operations must refuse before they change anything.
                if (!failed) BeginEdit();
                // One step per frame, whatever the operation waits for.
                while (!failed && StepKeepingFailure(operation, failed, failure)) co_await engine::NextFrame{};
                if (failed) {
                    // A packet that fails half-way leaves nothing of itself behind.
                    RollBackEdit();
                    // A failure of this selection is reported by StepReporting but not acted on;
                    // the packet is refused in any case.
                    bool reselectFailed = false;
                    engine::Routine select = SelectInstruction(SelectedIndex, CurrentSubtitleDrawer());
                    while (StepReporting(select, reselectFailed)) co_await engine::NextFrame{};
                    // Set again so that the flag covers the answer and the handler below, whatever
                    // the selection left in it.
                    IsUpdating = true;
                } else {
                    CommitEdit();
                }
            }
            if (packet) {
                // An operation may have answered before it threw; the check keeps the page from
                // getting a second answer.
                if (failed && !packet->IsCompleted()) CompleteSafely(packet, false, FailureAnswer(failure));
                try {
                    OnPostManuscriptUpdated(packet);
                } catch (const std::exception& e) {
                    CrashHelp::Report("Manuscript", std::string("A subscriber failed: ") + e.what(), e);
                }
            }
            IsUpdating = false;
            // With more packets waiting, the loop goes straight on to the next one, which again
            // gets its idle frames. Otherwise a frame is given up first and the outer loop resumes
            // waiting.
            if (manuscriptActionQueue.empty()) {
                co_await engine::NextFrame{};
                break;
            }
        }
    }
}

// Takes the next packet off the queue. If the front one updates a scene with a GUID, waiting
// packets with that GUID are gathered and the last one stands for them all. Take Update A, Select,
// Update A, Add, Update A: the second update is returned, the first is answered unapplied, and
// Select, Add and the last update stay queued.
UpdatePacketPtr Manuscript::FindRelevantPacket() {
    if (manuscriptActionQueue.empty()) return nullptr;
    UpdatePacketPtr first = manuscriptActionQueue.front();
    const std::optional<std::string> guid =
        first && first->PacketType == UpdatePacketType::Update && IsSceneEntry(first->JSONToken) ? GuidText(first->JSONToken)
                                                                                                 : std::nullopt;
    // Any other packet, a null one included, simply comes out in order of arrival; the caller
    // skips a null.
    if (!guid) {
        manuscriptActionQueue.pop_front();
        return first;
    }
    std::vector<UpdatePacketPtr> gathered;
    for (auto it = manuscriptActionQueue.begin(); it != manuscriptActionQueue.end();) {
        // Behind a packet that shifts the entries, a later update's index names another entry:
        // lifting it ahead would apply it to the wrong one and drop the earlier update unapplied.
        if (*it && *it != first && ShiftsEntries((*it)->PacketType)) break;
        if (*it && GuidText((*it)->JSONToken) == guid) {
            gathered.push_back(*it);
            it = manuscriptActionQueue.erase(it);
        } else {
            ++it;
        }
    }
    // gathered cannot be empty: the front packet is exempt from the stop above and its own GUID
    // matches.
    UpdatePacketPtr chosen = gathered.back();
    for (const UpdatePacketPtr& packet : gathered) {
        // A superseded update is answered as successful with its own index, so the page does not
        // wait for an edit that the chosen packet replaces.
        if (packet->ID() != chosen->ID()) CompleteSafely(packet, true, IndexObject(packet->Index));
    }
    return chosen;
}

void Manuscript::ClearQueue() {
    std::list<UpdatePacketPtr> waiting;
    // Swapped out first, so a completion that queues a new packet adds it to the emptied queue and
    // not to the list being walked. The packet being worked on is no longer in the queue and is
    // not refused here.
    waiting.swap(manuscriptActionQueue);
    for (const UpdatePacketPtr& packet : waiting) {
        if (packet && packet->OnComplete) CompleteSafely(packet, false, engine::Json::object());
    }
}

void Manuscript::OnPreManuscriptUpdated(const UpdatePacketPtr& packet) {
    if (eventHandler) eventHandler->OnPreManuscriptUpdated(this, packet);
}

void Manuscript::OnPostManuscriptUpdated(const UpdatePacketPtr& packet) {
    if (eventHandler) eventHandler->OnPostManuscriptUpdated(this, packet);
}

// There is no default case; a value outside the list falls through to an empty routine, which
// UpdateQueue recognises by Valid() and treats as a failure.
engine::Routine Manuscript::GetPacketOperation(UpdatePacketPtr packet) {
    switch (packet->PacketType) {
    case UpdatePacketType::Update: return UpdateOperation(std::move(packet));
    case UpdatePacketType::Add: return AddOperation(std::move(packet));
    case UpdatePacketType::Remove: return RemoveOperation(std::move(packet));
    case UpdatePacketType::Move: return MoveOperation(std::move(packet));
    case UpdatePacketType::Select: return SelectOperation(std::move(packet));
    case UpdatePacketType::Camera: return CameraOperation(std::move(packet));
    case UpdatePacketType::Export:
    case UpdatePacketType::Import: return TransferOperation(std::move(packet));
    }
    return engine::Routine();
}

// ---- the packet operations ----

engine::Routine Manuscript::UpdateOperation(UpdatePacketPtr packet) {
    const std::int32_t i = packet->Index;
    const JsonPtr entry = packet->JSONToken;
    const bool forced = packet->Arg<bool>("forceUpdate").value_or(false);
    engine::Json* parameters = ParametersOf(entry);
    InstructionBase* current = InstructionAt(i);
    if (!mainTrack || !serializedInstructionsList || i < 0 || i >= EntryCount() || !parameters || !current) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }

    bool changed = false;
    bool spanned = false;
    PlayableContainerPtr cell;
    // A new instruction is built only when the parameters differ. With equal data cell stays null,
    // and that is what selects the cheaper path below.
    if (!current->IsDataEqualTo(*parameters)) {
        cell = CreateInstruction(entry, i, true);
        PlayableContainerPtr old = mainTrack->GetActivePlayableContainer(i);
        // Tested before the list or the tree is touched. The new instruction has to be destroyed
        // here, because returning normally commits the edit and nothing else refers to it.
        if (!cell || cell->TrackType != old->TrackType) {
            // Another kind at this index would leave two instructions in the tree.
            if (cell) cell->instruction->Destroy(false, fileWrapper);
            packet->Complete(false, engine::Json::object(), this);
            co_return;
        }
    }
    serializedInstructionsList->Replace(i, SerializedEntry{entry, i, false});
    if (cell) {
        mainTrack->UpdateContainerInHierarchy(cell->TrackType, i, cell, fileWrapper);
        // A reference into the vector, so the old action is retired before the slot is
        // overwritten. It is used only within this block, which neither resizes the vector nor
        // waits for a frame.
        auto& camera = CameraActions[static_cast<std::size_t>(i)];
        if (camera) RetireCameraAction(camera);
        camera = CreateCameraAction(cell->instruction.Get(), *entry);
        auto& filter = FilterActions[static_cast<std::size_t>(i)];
        if (filter) filter->Reset();
        filter = GetFilterAction(cell->instruction->GetFilter());
        changed = true;
        spanned = cell->TrackType == qv::TrackType::Scene;
    } else {
        // Equal data: the instruction keeps writing into the stored entry, not the replaced one.
        current->BindEntry(entry);
    }
    // Equal data without "forceUpdate" is answered as unsuccessful and the timeline is not
    // recalculated; the packet's entry stays in the list all the same.
    if (!forced && !changed) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }

    // The nested routine is stepped by hand, one step per frame. What it throws passes through
    // this operation to StepKeepingFailure and so leads to a rollback.
    engine::Routine update = UpdateManuscriptAsynchronous(i, spanned, nullptr, forced);
    while (update.Advance()) co_await engine::NextFrame{};
    engine::Routine select = SelectInstruction(i, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    packet->Complete(true, InstructionObject(i, true), this);
}

engine::Routine Manuscript::AddOperation(UpdatePacketPtr packet) {
    const std::int32_t i = packet->Index;
    const JsonPtr entry = packet->JSONToken;
    const std::int32_t count = EntryCount();
    // i may equal count, which appends; the other operations require an index below it.
    if (!mainTrack || !serializedInstructionsList || i < 0 || i > count || !ParametersOf(entry)) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }
    // A line or action is played by the scene before it: without one it would be taken and then
    // be missing from the film without a word.
    if (NeedsScene(entry)) {
        bool sceneBefore = false;
        std::int32_t at = 0;
        for (const SerializedEntry& stored : *serializedInstructionsList) {
            // Looks at entries 0 to i - 1: for i = 2 these are entries 0 and 1. At i = 0 there is
            // nothing before the entry, so a line or action is refused there.
            if (at++ >= i) break;
            if (IsSceneEntry(stored.jToken)) {
                sceneBefore = true;
                break;
            }
        }
        if (!sceneBefore) {
            packet->Complete(false, {{"error", true}, {"displayError", true}, {"message", "Add a scene before this entry: lines and actions play in the scene above them."}}, this);
            co_return;
        }
    }
    // Like a loaded entry, so that the queue and the instruction find its "GUID".
    PatchInstructionData(entry);
    PlayableContainerPtr cell = CreateInstruction(entry, i, false);
    if (!cell) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }
    SerializedEntry added{entry, i, false};
    // The last branch also appends: with three entries and i = 3 it inserts after entry 2. The
    // first two exist because an empty list has no neighbour and the front has no entry before it.
    if (count == 0) {
        serializedInstructionsList->AddLast(std::move(added));
    } else if (i == 0) {
        serializedInstructionsList->InsertBefore(0, std::move(added));
    } else {
        serializedInstructionsList->InsertAfter(i - 1, std::move(added));
    }
    mainTrack->AddContainerToHieratchy(cell->TrackType, i, cell, fileWrapper);
    // Held to the vector's size, as an insert position beyond the end would be undefined
    // behaviour. FilterActions is handled the same way, so both lists stay in step with the
    // entries.
    const auto at = static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(i), CameraActions.size()));
    CameraActions.insert(CameraActions.begin() + at, CreateCameraAction(cell->instruction.Get(), *entry));
    const auto filterAt =
        static_cast<std::ptrdiff_t>(std::min<std::size_t>(static_cast<std::size_t>(i), FilterActions.size()));
    FilterActions.insert(FilterActions.begin() + filterAt, GetFilterAction(cell->instruction->GetFilter()));

    engine::Routine update = UpdateManuscriptAsynchronous(i, false, nullptr, false);
    while (update.Advance()) co_await engine::NextFrame{};
    engine::Routine select = SelectInstruction(i, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    packet->Complete(true, InstructionObject(i, false), this);
}

engine::Routine Manuscript::RemoveOperation(UpdatePacketPtr packet) {
    const std::int32_t i = packet->Index;
    if (!mainTrack || !serializedInstructionsList || i < 0 || i >= EntryCount()) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }
    serializedInstructionsList->DeleteIndex(i);
    // Has to be read before RemoveContainer, after which the track no longer has this container at
    // i.
    const bool spanned = mainTrack->IsActiveAtIndex(i);
    const auto position = static_cast<std::size_t>(i);
    if (position < CameraActions.size()) {
        if (CameraActions[position]) RetireCameraAction(CameraActions[position]);
        CameraActions.erase(CameraActions.begin() + i);
    }
    if (position < FilterActions.size()) {
        if (FilterActions[position]) FilterActions[position]->Reset();
        FilterActions.erase(FilterActions.begin() + i);
    }
    mainTrack->RemoveContainer(i, true, fileWrapper);

    // The selected line moves up with the lines before it; a later removal leaves it in place.
    const std::int32_t selected = SelectedIndex;
    const std::int32_t toSelect = i > selected ? selected : selected - 1;
    engine::Routine update = UpdateManuscriptAsynchronous(selected, spanned, nullptr, false);
    while (update.Advance()) co_await engine::NextFrame{};
    engine::Routine select = SelectInstruction(toSelect, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    packet->Complete(true, IndexObject(i), this);
}

// Both positions come from the packet's arguments, not from its Index, and "indexTo" is the place
// the entry has once the move is done. Equal positions change nothing but still run the update and
// the selection and succeed.
engine::Routine Manuscript::MoveOperation(UpdatePacketPtr packet) {
    const std::optional<int> from = packet->Arg<int>("indexFrom");
    const std::optional<int> to = packet->Arg<int>("indexTo");
    const std::int32_t count = EntryCount();
    if (!mainTrack || !serializedInstructionsList || !from || !to || *from < 0 || *from >= count || *to < 0 ||
        *to >= count) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }
    bool spanned = false;
    if (*from != *to) {
        SerializedEntry moved = serializedInstructionsList->At(*from)->Item;
        serializedInstructionsList->DeleteIndex(*from);
        // The entry is already out, so the positions behind it have shifted. In A B C D, moving 0
        // to 2 leaves B C D and inserts after position 1, giving B C A D; moving 3 to 1 leaves A B
        // C and inserts before position 1, giving A D B C.
        if (*from < *to) {
            serializedInstructionsList->InsertAfter(*to - 1, std::move(moved));
        } else {
            serializedInstructionsList->InsertBefore(*to, std::move(moved));
        }
        spanned = mainTrack->IsActiveAtIndex(*from);
        mainTrack->Move(*from, *to);

        CameraActionPtr camera = std::move(CameraActions[static_cast<std::size_t>(*from)]);
        CameraActions.erase(CameraActions.begin() + *from);
        // A clone takes the new place and the original is retired, so a rollback can still put the
        // original back. An empty slot moves as an empty slot.
        CameraActions.insert(CameraActions.begin() + std::max(0, *to), camera ? camera->Clone() : nullptr);
        if (camera) RetireCameraAction(camera);
        std::shared_ptr<FilterActionBase> filter = std::move(FilterActions[static_cast<std::size_t>(*from)]);
        FilterActions.erase(FilterActions.begin() + *from);
        FilterActions.insert(FilterActions.begin() + std::max(0, *to), filter ? filter->Clone() : nullptr);
    }
    engine::Routine update = UpdateManuscriptAsynchronous(*from, spanned, nullptr, false);
    while (update.Advance()) co_await engine::NextFrame{};
    engine::Routine select = SelectInstruction(*to, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    packet->Complete(true, InstructionObject(*to, false), this);
}

engine::Routine Manuscript::SelectOperation(UpdatePacketPtr packet) {
    SelectedIndex = packet->Index;
    if (serializedInstructionsList) {
        std::int32_t position = 0;
        // Each entry's index is renumbered to its position and Selected is rewritten on each one,
        // which also clears the previous selection. An index beyond the list leaves no entry
        // marked.
        for (SerializedEntry& entry : *serializedInstructionsList) {
            entry.index = position;
            entry.Selected = position == SelectedIndex;
            ++position;
        }
    }
    if (IPreviewRenderer* renderer = IPreviewRenderer::Current()) renderer->ApplyClearColor();
    engine::Routine select = SelectInstruction(SelectedIndex, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    if (packet->OnComplete) packet->Complete(true, SelectionObject(), this);
}

engine::Routine Manuscript::CameraOperation(UpdatePacketPtr packet) {
    const std::int32_t i = packet->Index;
    const JsonPtr entry = packet->JSONToken;
    engine::Json* parameters = ParametersOf(entry);
    InstructionBase* instruction = InstructionAt(i);
    if (!mainTrack || !serializedInstructionsList || i < 0 || i >= EntryCount() || !parameters || !instruction) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }
    serializedInstructionsList->Replace(i, SerializedEntry{entry, i, false});
    // Unlike UpdateOperation, this keeps the existing instruction and points it at the new entry;
    // just the camera action is rebuilt. Binding comes before CreateCameraAction, so the
    // instruction already reads the new entry when the action is made from it.
    instruction->BindEntry(entry);
    instruction->SetManuscriptID(ID);
    auto& camera = CameraActions[static_cast<std::size_t>(i)];
    if (camera) RetireCameraAction(camera);
    camera = CreateCameraAction(instruction, *entry);

    engine::Routine update = UpdateManuscriptAsynchronous(i, false, nullptr, false);
    while (update.Advance()) co_await engine::NextFrame{};
    engine::Routine select = SelectInstruction(i, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
    if (packet->OnComplete) packet->Complete(true, CameraObject(i), this);
}

engine::Routine Manuscript::TransferOperation(UpdatePacketPtr packet) {
    const std::optional<IManuscriptTransfer*> manager = packet->Arg<IManuscriptTransfer*>("manager");
    // Two tests: the argument may be missing, or present but null.
    if (!manager || !*manager) {
        packet->Complete(false, engine::Json::object(), this);
        co_return;
    }
    // On this path the packet is not completed here; it is handed over, and answering it is up to
    // the transfer manager.
    if (packet->PacketType == UpdatePacketType::Export) {
        (*manager)->ExportManuscript(packet);
    } else {
        (*manager)->ImportManuscript(packet);
    }
}

// ---- completion objects ----

engine::Json Manuscript::InstructionObject(std::int32_t index, bool withSounds) const {
    engine::Json result = IndexObject(index);
    InstructionBase* instruction = InstructionAt(index);
    if (!instruction) return result;
    ITimelineActionFactory* factory = ITimelineActionFactory::Current();
    result["defaultVolume"] = instruction->GetDefaultVolume();
    // "cameraOptions" is left out when the instruction has none or there is no factory, whereas
    // "filter" below is set in either case, as an empty object without a factory.
    if (std::shared_ptr<CameraOptions> options = instruction->GetCameraOptions(mainTrack.get()); options && factory) {
        result["cameraOptions"] = factory->SerializeCameraOptions(*options);
    }
    if (withSounds && instruction->InstructionType() == "dialogue") result["sounds"] = instruction->GetSoundsArray();
    result["filter"] = factory ? factory->SerializeFilterOptions(instruction->GetFilter()) : engine::Json::object();
    // An instruction without a play length gets no transition members at all, rather than empty
    // ones.
    if (instruction->GetPlayLengthMS() > 0) {
        result["inTransition"] = TransitionObject(instruction->GetInTransition(), true);
        result["outTransition"] = TransitionObject(instruction->GetOutTransition(), false);
    }
    return result;
}

engine::Json Manuscript::SelectionObject() const {
    engine::Json result = engine::Json::object();
    result["selectedIndex"] = SelectedIndex;
    // The index is checked against the track length because SelectOperation stores whatever index
    // the packet carries. With no instruction there, camera and filter are still sent as empty
    // objects beside the index.
    InstructionBase* instruction = SelectedIndex < TrackLength() ? InstructionAt(SelectedIndex) : nullptr;
    if (!instruction) {
        result["cameraOptions"] = engine::Json::object();
        result["filter"] = engine::Json::object();
        return result;
    }
    ITimelineActionFactory* factory = ITimelineActionFactory::Current();
    result["defaultVolume"] = instruction->GetDefaultVolume();
    if (std::shared_ptr<CameraOptions> options = instruction->GetCameraOptions(mainTrack.get()); options && factory) {
        result["cameraOptions"] = factory->SerializeCameraOptions(*options);
    }
    result["filter"] = factory ? factory->SerializeFilterOptions(instruction->GetFilter()) : engine::Json::object();
    if (instruction->GetPlayLengthMS() > 0) {
        result["inTransition"] = TransitionObject(instruction->GetInTransition(), true);
        result["outTransition"] = TransitionObject(instruction->GetOutTransition(), false);
    }
    if (instruction->InstructionType() == "dialogue") result["sounds"] = instruction->GetSoundsArray();
    return result;
}

// The answer to a camera edit: like InstructionObject but without "filter" and "sounds", which
// CameraOperation does not rebuild.
engine::Json Manuscript::CameraObject(std::int32_t index) const {
    engine::Json result = IndexObject(index);
    InstructionBase* instruction = InstructionAt(index);
    if (!instruction) return result;
    result["defaultVolume"] = instruction->GetDefaultVolume();
    ITimelineActionFactory* factory = ITimelineActionFactory::Current();
    if (std::shared_ptr<CameraOptions> options = instruction->GetCameraOptions(mainTrack.get()); options && factory) {
        result["cameraOptions"] = factory->SerializeCameraOptions(*options);
    }
    if (instruction->GetPlayLengthMS() > 0) {
        result["inTransition"] = TransitionObject(instruction->GetInTransition(), true);
        result["outTransition"] = TransitionObject(instruction->GetOutTransition(), false);
    }
    return result;
}

} // namespace qv
