/*
 * Holds a manuscript as a tree of parallel tracks in which one index means the same step on each
 * track, so adding, removing and moving cells goes through the whole tree. After such an edit
 * UpdateTrack renumbers the cells, InitializeContainerAtIndex sets start times, and
 * SetContainerStopTime then derives stop times from them. Playback and selection rely on those
 * times to find earlier instructions that still cover the current moment. Work that has to wait
 * runs as coroutines, which read the cell again after a frame because its instruction may be gone
 * by then.
 */
#include "manuscript/InstructionTrack.h"

#include "manuscript/CameraActionBase.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/RenderTime.h"

#include "engine/Log.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

// A null spanRule is replaced by OwnLengthSpan, so the track has a span rule to call in either
// case.
InstructionTrack::InstructionTrack(qv::TrackType trackType, std::string manuscriptID_, TimeSpanCalculator spanRule,
                                   std::size_t initialRoom)
    : TrackType(trackType),
      manuscriptID(std::move(manuscriptID_)),
      timeSpanCalculator(spanRule ? std::move(spanRule) : TimeSpanCalculator(&InstructionTrack::OwnLengthSpan)) {
    trackContainers.reserve(initialRoom);
}

// Ignores the next cell, so neighbours on such a track may overlap: a cell that starts at 1000
// with a length of 5000 spans 5000 even if the next one starts at 3000.
std::int32_t InstructionTrack::OwnLengthSpan(const PlayableContainer* cell, const PlayableContainer* /*next*/) {
    if (!cell || cell->IsNull()) return 0;
    return cell->instruction->GetPlayLengthMS();
}

// Stretches or cuts a cell to the start of the next one, whatever its own length: starts of 1000
// and 4000 give 3000. Both cells need their start times before this is called.
std::int32_t InstructionTrack::UntilNextSpan(const PlayableContainer* cell, const PlayableContainer* next) {
    if (!cell || !next) {
        engine::Log::Error("can't pass null container to timeSpanCalculator");
        return 0;
    }
    // For a cell at 2000 with length 5000 and an empty last cell at 6000, the span is 6000 + 5000
    // - 2000 = 9000. If next is the cell itself, the two starts cancel out and its own length
    // remains.
    if (next == cell || next->IsNull()) {
        // The track's last instruction: it runs from the start of the last index for its own length.
        const std::int32_t length = cell->IsNull() ? 0 : cell->instruction->GetPlayLengthMS();
        return next->ContainerStartTime + length - cell->ContainerStartTime;
    }
    return next->ContainerStartTime - cell->ContainerStartTime;
}

// The order of the sub tracks matters: searches that return the first match go through them in
// this order, after the Scene track itself.
std::unique_ptr<InstructionTrack> InstructionTrack::CreateManuscriptTree(const std::string& id) {
    auto main = std::make_unique<InstructionTrack>(qv::TrackType::Scene, id, &UntilNextSpan);
    // The raw pointer stays good after the return, because moving the unique_ptr does not move the
    // track it owns.
    main->SetMainTrack(main.get());
    // A null rule selects OwnLengthSpan in the constructor; Music and Effect, like the Scene
    // track, last until the next filled cell.
    const std::pair<qv::TrackType, TimeSpanCalculator> subs[] = {
        {qv::TrackType::Dialogue, nullptr},       {qv::TrackType::Music, &UntilNextSpan},
        {qv::TrackType::Action, nullptr},         {qv::TrackType::Sound, nullptr},
        {qv::TrackType::TextPlate, nullptr},      {qv::TrackType::Effect, &UntilNextSpan},
    };
    for (const auto& [type, rule] : subs) {
        auto track = std::make_unique<InstructionTrack>(type, id, rule);
        track->SetMainTrack(main.get());
        main->AddSubTrack(std::move(track));
    }
    return main;
}

// The parent owns the track. The returned pointer survives later additions, since a growing vector
// moves the unique_ptrs and not the tracks.
InstructionTrack* InstructionTrack::AddSubTrack(std::unique_ptr<InstructionTrack> track) {
    subTracks.push_back(std::move(track));
    return subTracks.back().get();
}

// Visits this track first and then each sub track with its own descendants. The callable is passed
// on as an lvalue because it is called again for each track; it must not change subTracks during
// the walk.
template <class F>
void InstructionTrack::ForEachTrack(F&& f) {
    f(*this);
    for (auto& sub : subTracks) sub->ForEachTrack(f);
}

// Each track stores its own copy of the pointer, so a sub track added later does not have it until
// this is called again.
void InstructionTrack::SetAnimatorController(AnimatorInstance* instance) {
    ForEachTrack([&](InstructionTrack& t) { t.animationControllerInstance = instance; });
}

void InstructionTrack::SetDovinaAnimatorController(AnimatorInstance* instance) {
    ForEachTrack([&](InstructionTrack& t) { t.dovinaAnimationControllerInstance = instance; });
}

void InstructionTrack::SetExtraSupportData(AnimatorInstance* extraController,
                                           std::shared_ptr<ExtraCharacterDatabase> extraDatabase) {
    ForEachTrack([&](InstructionTrack& t) {
        t.extraControllerInstance = extraController;
        t.extraCharacterDatabase = extraDatabase;
    });
}

// With a sink set, the instruction is only recorded together with its destroyData choice and stays
// alive, which lets RestoreSnapshot put it back. Callers empty the cell themselves afterwards.
void InstructionTrack::Retire(InstructionBase& instruction, bool destroyData, IFileWrapper* fileWrapper) {
    if (retired) {
        retired->push_back({&instruction, destroyData});
    } else {
        instruction.Destroy(destroyData, fileWrapper);
    }
}

// The tracks keep the raw pointer, so the sink must outlive its use here; passing null returns to
// immediate destruction. The owner of the sink decides what becomes of the recorded instructions.
void InstructionTrack::DeferDestruction(std::vector<RetiredInstruction>* sink) {
    ForEachTrack([&](InstructionTrack& t) { t.retired = sink; });
}

// Copies each cell's contents as well as its pointer, since edits change the same cell objects in
// place and the pointer alone would show the edited values. The tracks are held as raw pointers,
// so the snapshot is usable only while the tree lives.
InstructionTrack::TreeSnapshot InstructionTrack::TakeSnapshot() {
    TreeSnapshot snapshot;
    ForEachTrack([&](InstructionTrack& t) {
        std::vector<CellState> cells;
        cells.reserve(t.trackContainers.size());
        for (const auto& cell : t.trackContainers) {
            cells.push_back({cell, cell->instruction, cell->ContainerIndex, cell->ContainerStartTime, cell->ContainerStopTime});
        }
        snapshot.emplace_back(&t, std::move(cells));
    });
    return snapshot;
}

// Rebuilds the cell order and the contents of each track from the snapshot. An instruction comes
// back only if it was not destroyed in between, so edits that may be rolled back need
// DeferDestruction set first.
void InstructionTrack::RestoreSnapshot(const TreeSnapshot& snapshot) {
    for (const auto& [track, cells] : snapshot) {
        track->trackContainers.clear();
        for (const CellState& state : cells) {
            state.cell->instruction = state.instruction;
            state.cell->SetIndex(state.index);
            state.cell->ContainerStartTime = state.start;
            state.cell->ContainerStopTime = state.stop;
            track->trackContainers.push_back(state.cell);
        }
        // The selected cell may no longer be part of the restored track.
        track->lastSelectedContainer = nullptr;
    }
}

// Accepts 0 to count - 1, so a track of three cells takes 0, 1 and 2 and an empty track takes
// none.
void InstructionTrack::CheckIndex(std::int32_t index, const char* operation) const {
    if (index < 0 || index >= GetNumberOfContainersInTrack()) {
        throw std::out_of_range(std::string(operation) + ": index " + std::to_string(index) + " outside a track of " +
                                std::to_string(trackContainers.size()) + " cells");
    }
}

// ---- cells ----

void InstructionTrack::AddContainerToHieratchy(qv::TrackType trackType, std::int32_t index,
                                               PlayableContainerPtr container, IFileWrapper* fileWrapper) {
    // An index equal to the number of cells is allowed here and appends.
    if (index < 0 || index > GetNumberOfContainersInTrack()) {
        throw std::out_of_range("AddContainerToHieratchy: index " + std::to_string(index) + " outside the track");
    }
    // Only a track of the given type takes the container; the others get an empty cell at the same
    // index. This keeps all tracks equally long, which the other methods need in order to use one
    // index for the whole tree.
    PlayableContainerPtr cell =
        TrackType == trackType ? container : std::make_shared<PlayableContainer>(nullptr, trackType);
    cell->ContainerIndex = index;
    // Cells behind the new one keep their old ContainerIndex until UpdateTrack runs.
    trackContainers.insert(trackContainers.begin() + index, std::move(cell));
    for (auto& sub : subTracks) sub->AddContainerToHieratchy(trackType, index, container, fileWrapper);
}

void InstructionTrack::UpdateContainer(qv::TrackType trackType, std::int32_t index,
                                       const PlayableContainerPtr& container, IFileWrapper* fileWrapper) {
    // This test comes before the type test, so a walk over the tree logs a negative index once per
    // track. An index past the end is not caught here: at() throws std::out_of_range on the track
    // of the matching type.
    if (index < 0 || trackContainers.empty()) {
        engine::Log::Error("Trying to update out of bounds index!");
        return;
    }
    if (TrackType != trackType) return;
    PlayableContainerPtr& cell = trackContainers.at(static_cast<std::size_t>(index));
    // The old cell is emptied before it is replaced, because a running PlayForeground may still
    // hold it and must find it empty. Passing false keeps the instruction's data.
    if (InstructionBase* old = cell->instruction.Get()) {
        Retire(*old, false, fileWrapper);
        cell->instruction = nullptr;
    }
    cell = container;
}

void InstructionTrack::UpdateContainerInHierarchy(qv::TrackType trackType, std::int32_t index,
                                                  PlayableContainerPtr container, IFileWrapper* fileWrapper) {
    ForEachTrack([&](InstructionTrack& t) { t.UpdateContainer(trackType, index, container, fileWrapper); });
}

// An index outside the track is ignored without an error, and the call still goes on to the sub
// tracks.
void InstructionTrack::RemoveContainer(std::int32_t index, bool destroyData, IFileWrapper* fileWrapper) {
    if (index >= 0 && index < GetNumberOfContainersInTrack()) {
        PlayableContainerPtr cell = trackContainers[static_cast<std::size_t>(index)];
        if (InstructionBase* old = cell->instruction.Get()) {
            Retire(*old, destroyData, fileWrapper);
            // Whoever still holds the cell sees an empty one, not a destroyed instruction.
            cell->instruction = nullptr;
        }
        trackContainers.erase(trackContainers.begin() + index);
    }
    // The caller's destroyData applies to this track alone; the sub tracks are called with true.
    for (auto& sub : subTracks) sub->RemoveContainer(index, true, fileWrapper);
}

// indexTo is the position the cell has when the move is done: with A B C D, moving 0 to 2 first
// leaves B C D and then gives B C A D. The bounds are checked once on this track, before any track
// changes. ContainerIndex values are stale until UpdateTrack runs.
void InstructionTrack::Move(std::int32_t indexFrom, std::int32_t indexTo) {
    CheckIndex(indexFrom, "Move");
    CheckIndex(indexTo, "Move");
    ForEachTrack([&](InstructionTrack& t) {
        PlayableContainerPtr cell = t.trackContainers.at(static_cast<std::size_t>(indexFrom));
        t.trackContainers.erase(t.trackContainers.begin() + indexFrom);
        t.trackContainers.insert(t.trackContainers.begin() + indexTo, std::move(cell));
    });
}

// Makes ContainerIndex match the position again after cells were added, moved or replaced. It also
// drops the neighbour remembered by SetContainerStopTime, which could otherwise be a cell that has
// since moved or left the track.
void InstructionTrack::UpdateTrack() {
    ForEachTrack([](InstructionTrack& t) {
        t.stopSweepIndex = -1;
        t.stopSweepNext = nullptr;
        for (std::size_t i = 0; i < t.trackContainers.size(); ++i) t.trackContainers[i]->SetIndex(static_cast<std::int32_t>(i));
    });
}

// Returns null for an index outside the track, where IsActiveAtIndex and IsValidAtIndex throw.
PlayableContainerPtr InstructionTrack::GetContainerAtIndex(std::int32_t index) const {
    if (index < 0 || index >= GetNumberOfContainersInTrack()) return nullptr;
    return trackContainers[static_cast<std::size_t>(index)];
}

// Active means only that the cell holds an instruction; whether that instruction is valid is the
// question of IsValidAtIndex.
bool InstructionTrack::IsActiveAtIndex(std::int32_t index) const {
    CheckIndex(index, "IsActiveAtIndex");
    return !trackContainers[static_cast<std::size_t>(index)]->IsNull();
}

// An index outside the track gives 0, which looks the same as a cell that starts at 0.
std::int32_t InstructionTrack::GetStartTime(std::int32_t index) const {
    PlayableContainerPtr cell = GetContainerAtIndex(index);
    return cell ? cell->ContainerStartTime : 0;
}

// Looks strictly before the index, except that index 0 has nothing before it and so gives cell 0
// itself if it is filled. An index past the end starts at the last cell: 5 in a track of three
// begins at 2.
PlayableContainerPtr InstructionTrack::GetPreviousActualContainer(std::int32_t index) const {
    if (index < 0 || trackContainers.empty()) return nullptr;
    if (index == 0) return trackContainers[0]->IsNull() ? nullptr : trackContainers[0];
    for (std::int32_t i = std::min(index - 1, GetNumberOfContainersInTrack() - 1); i >= 0; --i) {
        if (!trackContainers[static_cast<std::size_t>(i)]->IsNull()) return trackContainers[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// The cell at the index itself is left out, and a negative index searches from cell 0.
PlayableContainerPtr InstructionTrack::GetNextActualContainer(std::int32_t index) const {
    for (std::int32_t i = std::max(index + 1, 0); i < GetNumberOfContainersInTrack(); ++i) {
        if (!trackContainers[static_cast<std::size_t>(i)]->IsNull()) return trackContainers[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// Like GetPreviousActualContainer, but it also passes over filled cells whose instruction is not
// valid, and it treats a negative index as 0.
PlayableContainerPtr InstructionTrack::GetPreviousValidPlayableContainer(std::int32_t index) const {
    if (trackContainers.empty()) return nullptr;
    // A track without a main track acts as its own. The const_cast is there because validity
    // checks take a mutable track.
    InstructionTrack* main = mainTrack ? mainTrack : const_cast<InstructionTrack*>(this);
    index = std::max(index, 0);
    const std::int32_t from = index == 0 ? 0 : std::min(index - 1, GetNumberOfContainersInTrack() - 1);
    for (std::int32_t i = from; i >= 0; --i) {
        const PlayableContainerPtr& cell = trackContainers[static_cast<std::size_t>(i)];
        if (cell->IsValidContainer(main)) return cell;
    }
    return nullptr;
}

PlayableContainerPtr InstructionTrack::GetNextValidContainer(std::int32_t index) const {
    InstructionTrack* main = mainTrack ? mainTrack : const_cast<InstructionTrack*>(this);
    for (std::int32_t i = std::max(index + 1, 0); i < GetNumberOfContainersInTrack(); ++i) {
        const PlayableContainerPtr& cell = trackContainers[static_cast<std::size_t>(i)];
        if (cell->IsValidContainer(main)) return cell;
    }
    return nullptr;
}

// Includes the cell at the index itself and leaves out empty ones, so positions in the result do
// not match track indexes.
std::vector<PlayableContainerPtr> InstructionTrack::GetFollowingContainers(std::int32_t index) const {
    std::vector<PlayableContainerPtr> cells;
    for (std::int32_t i = std::max(index, 0); i < GetNumberOfContainersInTrack(); ++i) {
        if (!trackContainers[static_cast<std::size_t>(i)]->IsNull()) cells.push_back(trackContainers[static_cast<std::size_t>(i)]);
    }
    return cells;
}

// A filled cell decides alone, even if it is invalid and a sub track has a valid one. Only an
// empty cell passes the question down.
bool InstructionTrack::IsValidAtIndex(std::int32_t index) const {
    CheckIndex(index, "IsValidAtIndex");
    const PlayableContainerPtr& cell = trackContainers[static_cast<std::size_t>(index)];
    if (!cell->IsNull()) return cell->IsValidContainer(mainTrack ? mainTrack : const_cast<InstructionTrack*>(this));
    bool any = false;
    // The call stands before the || so that each sub track is asked, and its index checked, even
    // after one has answered true.
    for (const auto& sub : subTracks) any = sub->IsValidAtIndex(index) || any;
    return any;
}

// This track wins over its sub tracks, and an earlier sub track over a later one. The cell found
// is filled but may still be invalid.
PlayableContainerPtr InstructionTrack::GetActivePlayableContainer(std::int32_t index) const {
    PlayableContainerPtr cell = GetContainerAtIndex(index);
    if (cell && !cell->IsNull()) return cell;
    for (const auto& sub : subTracks) {
        if (PlayableContainerPtr found = sub->GetActivePlayableContainer(index)) return found;
    }
    return nullptr;
}

// Searches in the same order as GetActivePlayableContainer but returns the track, and throws on an
// index outside it.
InstructionTrack* InstructionTrack::FindForegroundTrackByIndex(std::int32_t index) {
    CheckIndex(index, "FindForegroundTrackByIndex");
    if (!trackContainers[static_cast<std::size_t>(index)]->IsNull()) return this;
    for (auto& sub : subTracks) {
        if (InstructionTrack* found = sub->FindForegroundTrackByIndex(index)) return found;
    }
    return nullptr;
}

InstructionTrack* InstructionTrack::FindTrackOfType(qv::TrackType type, InstructionTrack* track) {
    if (!track) return nullptr;
    if (track->TrackType == type) return track;
    for (auto& sub : track->subTracks) {
        if (InstructionTrack* found = FindTrackOfType(type, sub.get())) return found;
    }
    return nullptr;
}

// Takes the latest stop time and not that of the last sound, because an earlier sound can outlast
// a later one: stops of 9000 and 4000 give 9000. Stop times must be set before the call. Without a
// Sound track or a valid sound the result is 0.
std::int32_t InstructionTrack::SoundsEndMS(InstructionTrack* mainTrack, std::int32_t lastIndex) {
    InstructionTrack* sounds = FindTrackOfType(qv::TrackType::Sound, mainTrack);
    if (!sounds) return 0;
    std::int32_t end = 0;
    const std::int32_t count = std::min(lastIndex + 1, sounds->GetNumberOfContainersInTrack());
    for (std::int32_t i = 0; i < count; ++i) {
        const PlayableContainerPtr& cell = sounds->trackContainers[static_cast<std::size_t>(i)];
        if (cell && !cell->IsNull() && cell->IsValidContainer(mainTrack)) end = std::max(end, cell->ContainerStopTime);
    }
    return end;
}

// The result follows the order of types and skips those with no track, so it can be shorter than
// the request; a type listed twice gives its track twice.
std::vector<InstructionTrack*> InstructionTrack::FindTracksOfType(const std::vector<qv::TrackType>& types,
                                                                  InstructionTrack* track) {
    std::vector<InstructionTrack*> found;
    for (qv::TrackType type : types) {
        if (InstructionTrack* t = FindTrackOfType(type, track)) found.push_back(t);
    }
    return found;
}

// Walks back from the index, which is included, to the nearest main track instruction that still
// exists. An index past the end starts at the last cell.
InstructionBase* InstructionTrack::FindParentInstruction(InstructionTrack* mainTrack, std::int32_t index) {
    if (!mainTrack || index < 0) return nullptr;
    for (std::int32_t i = std::min(index, mainTrack->GetNumberOfContainersInTrack() - 1); i >= 0; --i) {
        const engine::Ref<InstructionBase>& held = mainTrack->trackContainers[static_cast<std::size_t>(i)]->instruction;
        if (!held.WasSet()) continue;
        if (InstructionBase* instruction = held.Get()) return instruction;
    }
    return nullptr;
}

// ---- time ----

engine::Routine InstructionTrack::InitializeContainerAtIndex(std::int32_t index, ManuscriptLoadState* manuscriptLoadState,
                                                             IFileWrapper* fileWrapper, CameraActionBase* cameraAction,
                                                             AspectRatio aspectRatio, UpdateSpan updateSpan,
                                                             std::int32_t currentTimeMS,
                                                             std::function<void(std::int32_t)> timeCallback) {
    // Sets the start time of this index on the track and its sub tracks, which all start at
    // currentTimeMS. timeCallback is called once for each track, with 0 where the cell is empty or
    // invalid, so the caller has to combine several values for one index.
    CheckIndex(index, "InitializeContainerAtIndex");
    InstructionTrack* main = mainTrack ? mainTrack : this;
    PlayableContainerPtr cell = trackContainers[static_cast<std::size_t>(index)];
    InstructionBase* instruction = cell->instruction.Get();
    if (instruction) {
        // Cutting every line's subtitles again on each edit made a long film slow to edit: only
        // new instructions, the edited range and a changed aspect ratio need it.
        const bool inRange = index >= updateSpan.StartIndex && index <= updateSpan.EndIndex;
        if (aspectRatio != AspectRatio::free &&
            (!instruction->IsInitialized() || inRange || instruction->SubtitlesAspect() != aspectRatio)) {
            instruction->CalculateSubtitles(aspectRatio);
            instruction->SetSubtitlesAspect(aspectRatio);
        }
        // An instruction that was initialized earlier only has its animation data worked out
        // again, and only inside an enabled span.
        if (instruction->IsInitialized()) {
            if (updateSpan.EnableSpan && index >= updateSpan.StartIndex && index <= updateSpan.EndIndex) {
                instruction->CalculateAnimationMetaData(main);
            }
        } else {
            instruction->CalculateAnimationMetaData(main);
            instruction->Initialize(main, manuscriptLoadState, fileWrapper, animationControllerInstance,
                                    extraControllerInstance, dovinaAnimationControllerInstance);
            // Read again after every frame: the instruction may be destroyed while it works.
            while ((instruction = cell->instruction.Get()) && instruction->IsDoingAsynchronousWork()) {
                co_await engine::NextFrame{};
            }
            if (instruction) {
                // Replaces the subtitles cut before Initialize, now that the asynchronous work is
                // over. This also runs for AspectRatio::free, which the step at the top skips.
                instruction->CalculateSubtitles(aspectRatio);
                instruction->SetSubtitlesAspect(aspectRatio);
                // Set last, so that an instruction whose wait was broken off is initialized again
                // on the next pass.
                instruction->SetInitialized(true);
            }
        }
    }
    // Tested again because the instruction may have gone during the wait. Empty cells need a start
    // time too: UntilNextSpan reads it for a trailing empty cell, and SelectInTrack compares it
    // with earlier instructions.
    if (!instruction) {
        cell->SetContainerStartTime(currentTimeMS);
        if (timeCallback) timeCallback(0);
    } else {
        instruction->SetCameraTime(cameraAction);
        const bool valid = instruction->IsValidContainer(main);
        cell->SetContainerStartTime(currentTimeMS);
        // An invalid instruction keeps its place but takes up no time.
        const std::int32_t presentation = valid ? instruction->CalculatePresentationTimeMS(main) : 0;
        // The same cameraAction is handed to the sub tracks below, so if several tracks are filled
        // at this index, the last one visited sets its start, duration and validity.
        if (cameraAction) {
            cameraAction->SetStartTime(currentTimeMS);
            cameraAction->SetDuration(presentation);
            cameraAction->SetIsValid(valid);
            if (updateSpan.EnableSpan) cameraAction->Reset(updateSpan.StartIndex, updateSpan.EndIndex);
            // Only a default action that has no data yet takes the instruction's default camera;
            // other actions keep what they have.
            if (cameraAction->IsDefault() && !cameraAction->IsInitialized()) {
                cameraAction->Initialize(main, index, instruction->GetDefaultCameraData(main));
            }
        }
        if (timeCallback) timeCallback(presentation);
    }

    for (auto& sub : subTracks) {
        // Sub tracks run one after another: the next one starts only when the routine of the one
        // before has finished. Each unfinished step of the inner routine costs this one a frame.
        engine::Routine inner = sub->InitializeContainerAtIndex(index, manuscriptLoadState, fileWrapper, cameraAction,
                                                                aspectRatio, updateSpan, currentTimeMS, timeCallback);
        while (inner.Advance()) co_await engine::NextFrame{};
    }
}

// Meant to be called from the last index back to the first, after the start times are set. With A,
// an empty cell and B, index 2 remembers B, index 1 passes B on, and index 0 gets B as its
// neighbour without a search. Calls in another order work too, but each then searches forward.
void InstructionTrack::SetContainerStopTime(std::int32_t index) {
    ForEachTrack([&](InstructionTrack& t) {
        t.CheckIndex(index, "SetContainerStopTime");
        const PlayableContainerPtr& cell = t.trackContainers[static_cast<std::size_t>(index)];
        // The remembered neighbour counts only if the previous call was for the index just behind
        // this one and the number of cells is unchanged.
        const bool continues = t.stopSweepIndex == index + 1 && t.stopSweepCells == t.trackContainers.size();
        PlayableContainerPtr next = continues ? t.stopSweepNext : t.GetNextActualContainer(index);
        cell->SetContainerStopTime(t, t.timeSpanCalculator, next);
        t.stopSweepIndex = index;
        t.stopSweepCells = t.trackContainers.size();
        // An empty cell hands on the neighbour it was given, so the cell before it sees past the
        // gap.
        t.stopSweepNext = cell->IsNull() ? std::move(next) : cell;
    });
}

// ---- play ----

engine::Routine InstructionTrack::PlayForeground(std::int32_t index, std::int32_t currentTimeMS,
                                                 std::int32_t cameraOffsetTimeMS, CameraActionPtr previousAction,
                                                 CameraActionPtr cameraAction, engine::Ref<ISubtitleDrawer> subtitleDrawer,
                                                 PlayHeadCallback UIUpdate) {
    // Plays one index until it is done and ends at once if the cell is empty or invalid. isPlaying
    // must already be true, since it is not set here and the loop stops on its first pass without
    // it.
    CheckIndex(index, "PlayForeground");
    InstructionTrack* main = mainTrack ? mainTrack : this;
    PlayableContainerPtr cell = trackContainers[static_cast<std::size_t>(index)];
    if (cell->IsNull() || !cell->IsValidContainer(main)) co_return;
    InstructionBase* instruction = cell->instruction.Get();

    if (UIUpdate) UIUpdate(PlayHeadState::Running, index);
    // The instruction played before is told which one follows it, while StopTrack passes null
    // because nothing follows.
    if (lastPlayedContainer) {
        if (InstructionBase* played = lastPlayedContainer->instruction.Get()) played->UnselectActivePlaying(instruction);
    }
    instruction->SetPlaying(true);
    instruction->StartPlaying(main, currentTimeMS, cell->ContainerStartTime, previousAction.get(), cameraAction.get());
    if (cameraAction && previewCamera) cameraAction->Play(previewCamera, cameraOffsetTimeMS, instruction->GetFOVFactor());
    if (subtitleDrawer) {
        subtitleDrawer->ClearSubtitle();
        SubtitleList subtitles = instruction->GetSubtitles();
        subtitleDrawer->SetSubtitle(subtitles ? *subtitles : std::vector<SubtitlePacket>{}, currentTimeMS);
    }

    // Time within the instruction, so playback can begin in the middle: at 5000 with a start of
    // 3000 it begins 2000 ms in. A negative value is only logged, and the time then counts up from
    // there.
    std::int32_t instructionTime = currentTimeMS - cell->ContainerStartTime;
    if (instructionTime < 0) {
        engine::Log::Warning("Instruction start time is negative: " + std::to_string(instructionTime) +
                             " InstructionIndex: " + std::to_string(index) +
                             " InstructionType: " + instruction->InstructionType());
        engine::Log::Warning("Instruction StartTimeMS: " + std::to_string(instructionTime) +
                             " Original StartTime: " + std::to_string(cell->ContainerStartTime));
    }

    std::int32_t lastClockMS = RenderTime::GetCurrentTimeMS();
    std::shared_ptr<IInOutTransitionController> transitions;
    if (transitionFactory) {
        transitions = transitionFactory(instruction->GetInTransition(), instruction->GetOutTransition(),
                                        instruction->GetPlayLengthMS());
    }
    // Also listed on the track, so that StopTrack can reset the transitions without waiting for
    // this routine to resume.
    if (transitions) activeTransitions.push_back(transitions);

    for (;;) {
        // An edit may replace or remove the instruction while it plays: its cell then reads as
        // empty and the index ends here, without touching the instruction again.
        instruction = cell->instruction.Get();
        // Ends when the cell was emptied, the instruction has finished or the track was stopped.
        // After StopTrack the list of active transitions is already empty, so the erase below
        // finds nothing.
        if (!instruction || instruction->IsDonePlaying(instructionTime) || !isPlaying) {
            if (transitions) {
                transitions->ResetTransitions();
                std::erase(activeTransitions, transitions);
            }
            // A removed instruction gets no closing calls, and its cell is not remembered as the
            // last one played.
            if (instruction) instruction->OnDonePlaying();
            if (subtitleDrawer) subtitleDrawer->ClearSubtitle();
            if (instruction) {
                instruction->SetPlaying(false);
                lastPlayedContainer = cell;
            }
            co_return;
        }
        if (transitions) transitions->UpdateTransitions(instructionTime);
        if (subtitleDrawer) subtitleDrawer->UpdateSubtitle(instructionTime);
        if (cameraAction && previewCamera) cameraAction->Update(previewCamera, instructionTime + cameraOffsetTimeMS);
        co_await engine::NextFrame{};
        const std::int32_t nowMS = RenderTime::GetCurrentTimeMS();
        // Adds the time since the last frame: a clock going from 1000 to 1016 moves the
        // instruction on by 16 ms. The instruction's time thus follows the render clock and not
        // the number of frames.
        instructionTime += nowMS - lastClockMS;
        lastClockMS = nowMS;
    }
}

// Starts what should still be running behind the current index. Except at index 0, the search
// begins one cell earlier, as the current cell is left to PlayForeground.
void InstructionTrack::PlayBackground(std::int32_t currentIndex, std::int32_t currentTimeMS) {
    if (currentIndex < 0 || currentIndex >= GetNumberOfContainersInTrack()) return;
    PlayableContainerPtr cell = GetPreviousValidPlayableContainer(currentIndex);
    if (!cell) return;
    cell->instruction->PlayAtTime(mainTrack ? mainTrack : this, currentTimeMS, cell->ContainerStartTime);
    // Remembered so that the next foreground instruction or StopTrack can unselect it.
    lastPlayedContainer = cell;
}

void InstructionTrack::FindBackgroundTracksInHierarchyByIndex(std::int32_t currentIndex, std::int32_t currentTimeMS,
                                                              std::vector<InstructionTrack*>& list) {
    ForEachTrack([&](InstructionTrack& t) {
        PlayableContainerPtr cell = t.GetPreviousValidPlayableContainer(currentIndex);
        // Both ends count: a cell from 1000 to 4000 is still listed at 4000. Only the nearest
        // valid earlier cell of each track is tested, so an older one that lasts longer is not
        // found.
        if (cell && cell->ContainerStartTime <= currentTimeMS && cell->ContainerStopTime >= currentTimeMS) {
            list.push_back(&t);
        }
    });
}

// ---- selection, stop, destroy ----

void InstructionTrack::SetSelection(std::int32_t index, ISubtitleDrawer* subtitleDrawer, const SelectionCallback& onSelect) {
    // A negative index or an empty track is logged and ignored, whereas an index past the end
    // throws in SelectInTrack.
    if (index < 0 || trackContainers.empty()) {
        engine::Log::Error("Wrong Index! or Empty trackContainers");
        return;
    }
    SelectInTrack(index, subtitleDrawer, onSelect);
    for (auto& sub : subTracks) sub->SetSelection(index, subtitleDrawer, onSelect);
}

void InstructionTrack::SelectInTrack(std::int32_t index, ISubtitleDrawer* subtitleDrawer, const SelectionCallback& onSelect) {
    CheckIndex(index, "SetSelection");
    InstructionTrack* main = mainTrack ? mainTrack : this;
    // The old selection is cleared first, even if the same cell is about to be selected again, so
    // each path below starts with nothing selected.
    if (lastSelectedContainer) {
        if (InstructionBase* selected = lastSelectedContainer->instruction.Get()) selected->UnselectInternal();
        lastSelectedContainer = nullptr;
    }
    PlayableContainerPtr cell = trackContainers[static_cast<std::size_t>(index)];
    if (cell->IsNull()) {
        // With nothing at this index, the nearest earlier instruction is shown if it still covers
        // the moment. One running from 1000 to 8000 is selected as Behind for an index that starts
        // at 3000; one that stopped at 2000 is not.
        PlayableContainerPtr earlier = GetPreviousActualContainer(index);
        const std::int32_t selectedStart = cell->ContainerStartTime;
        if (earlier && earlier->IsValidContainer(main) && earlier->ContainerStartTime <= selectedStart &&
            earlier->ContainerStopTime >= selectedStart) {
            earlier->instruction->Select(main, SelectionLayer::Behind, selectedStart, earlier->ContainerStartTime);
            lastSelectedContainer = earlier;
        }
        return;
    }
    InstructionBase* instruction = cell->instruction.Get();
    if (instruction->IsValidContainer(main)) {
        if (onSelect) onSelect(true, index, subtitleDrawer, instruction);
        instruction->Select(main, SelectionLayer::Front, cell->ContainerStartTime, cell->ContainerStartTime);
        lastSelectedContainer = cell;
    } else {
        // An invalid instruction passes the callback on through SelectBackward and is not kept as
        // this track's selection.
        instruction->SelectBackward(onSelect);
        instruction->UnselectInternal();
    }
}

// Works on this track alone and does not go down to the sub tracks.
void InstructionTrack::StopTrack() {
    InstructionTrack* main = mainTrack ? mainTrack : this;
    if (lastPlayedContainer) {
        if (InstructionBase* played = lastPlayedContainer->instruction.Get()) played->UnselectActivePlaying(nullptr);
        lastPlayedContainer = nullptr;
    }
    // Each filled cell is told, not only the one played last, because several instructions of a
    // track may have been started.
    for (const auto& cell : trackContainers) {
        InstructionBase* instruction = cell->instruction.Get();
        if (!instruction) continue;
        instruction->SetPlaying(false);
        instruction->OnPlaybackStopped(main);
    }
    for (const auto& transitions : activeTransitions) transitions->ResetTransitions();
    activeTransitions.clear();
    // A PlayForeground that is still waiting sees this on its next frame and ends itself.
    isPlaying = false;
}

// Findings are gathered in missingContent across frames, so the object passed in must outlive the
// routine.
engine::Routine InstructionTrack::CheckMissingContent(engine::Json& missingContent) {
    // Counts by index and reads the size on each pass, because the track may change while the
    // routine waits; an iterator would not survive that. The shared pointer keeps the current cell
    // alive meanwhile.
    for (std::size_t i = 0; i < trackContainers.size(); ++i) {
        PlayableContainerPtr cell = trackContainers[i];
        if (!cell->instruction) continue;
        engine::Routine inner = cell->instruction->CheckMissingContent(missingContent);
        // The instruction's own routine: stepped only while the instruction lives.
        while (cell->instruction && inner.Advance()) co_await engine::NextFrame{};
    }
    for (auto& sub : subTracks) {
        engine::Routine inner = sub->CheckMissingContent(missingContent);
        while (inner.Advance()) co_await engine::NextFrame{};
    }
}

// Destroys at once even if DeferDestruction has set a sink. The cells stay in place, empty, so the
// tracks keep their length. The result tells whether any instruction asked for its recordings to
// be destroyed.
bool InstructionTrack::DestroyAll(IFileWrapper* fileWrapper) {
    bool anyDestroyedData = false;
    ForEachTrack([&](InstructionTrack& t) {
        for (const auto& cell : t.trackContainers) {
            InstructionBase* instruction = cell->instruction.Get();
            if (!instruction) continue;
            // Asked before Destroy, since the instruction is not to be used afterwards.
            const bool destroyData = instruction->DestroyRecordings();
            instruction->Destroy(destroyData, fileWrapper);
            cell->instruction = nullptr;
            anyDestroyedData = anyDestroyedData || destroyData;
        }
    });
    return anyDestroyedData;
}

// Covers the sub tracks as well and stops at the first busy instruction.
bool InstructionTrack::IsAnyInstructionDoingAsynchronousWork() const {
    for (const auto& cell : trackContainers) {
        InstructionBase* instruction = cell->instruction.Get();
        if (instruction && instruction->IsDoingAsynchronousWork()) return true;
    }
    for (const auto& sub : subTracks) {
        if (sub->IsAnyInstructionDoingAsynchronousWork()) return true;
    }
    return false;
}

} // namespace qv
