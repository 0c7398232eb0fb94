#pragma once
// One node of a manuscript's timeline: a track of one kind of instruction with one cell per
// manuscript index. The tree has two levels, a Scene main track and its sub-tracks; every track
// has a cell at every index, and at each index exactly one track holds the instruction while the
// others hold placeholders. Searches visit a track first, then its sub-tracks in order.
//
// Routines here are stepped by their caller once per frame; a routine that runs another steps it
// itself, one step per frame, whatever the inner one waits for. Main thread only.
#include "manuscript/CameraActionBase.h"
#include "manuscript/IInOutTransitionController.h"
#include "manuscript/PlayHeadState.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/TrackType.h"
#include "manuscript/UpdateSpan.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "host/screen/AspectRatio.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class AnimatorInstance;
class CameraActionBase;
class ExtraCharacterDatabase;
class IFileWrapper;
class IPreviewCamera;
class ISubtitleDrawer;
class InstructionBase;
class ManuscriptLoadState;

using SelectionCallback = std::function<void(bool, std::int32_t, ISubtitleDrawer*, InstructionBase*)>;
using PlayHeadCallback = std::function<void(PlayHeadState, std::int32_t)>;
// An instruction the tree took out of a cell while its destruction is deferred.
struct RetiredInstruction {
    engine::Ref<InstructionBase> instruction;
    bool destroyData = false;
};

// (in transition, out transition, length in ms)
using TransitionControllerFactory =
    std::function<std::shared_ptr<IInOutTransitionController>(const engine::Json&, const engine::Json&, std::int32_t)>;

class InstructionTrack {
public:
    static constexpr std::size_t INITIAL_ROOM = 10;

    // With no span rule the own-length rule is used.
    InstructionTrack(qv::TrackType trackType, std::string manuscriptID, TimeSpanCalculator spanRule = nullptr,
                     std::size_t initialRoom = INITIAL_ROOM);
    InstructionTrack(const InstructionTrack&) = delete;
    InstructionTrack& operator=(const InstructionTrack&) = delete;

    // Span rules. Own-length: the play length of the cell's instruction (0 for a placeholder).
    // Until-next: to the start of the next instruction of the track; the track's last instruction
    // runs from the start of the manuscript's last index for its own play length.
    static std::int32_t OwnLengthSpan(const PlayableContainer* cell, const PlayableContainer* next);
    static std::int32_t UntilNextSpan(const PlayableContainer* cell, const PlayableContainer* next);

    // The tree of a manuscript: a Scene main track (until-next) with, in order, Dialogue
    // (own-length), Music (until-next), Action, Sound, TextPlate (own-length) and Effect
    // (until-next) sub-tracks.
    static std::unique_ptr<InstructionTrack> CreateManuscriptTree(const std::string& manuscriptID);

    // Filled by the renderer; without them foreground play places no camera and runs no
    // transitions.
    static void SetPreviewCamera(IPreviewCamera* camera) { previewCamera = camera; }
    static IPreviewCamera* PreviewCamera() { return previewCamera; }
    static void SetTransitionControllerFactory(TransitionControllerFactory factory) {
        transitionFactory = std::move(factory);
    }
    static const TransitionControllerFactory& GetTransitionControllerFactory() { return transitionFactory; }

    qv::TrackType TrackType;
    const std::vector<std::unique_ptr<InstructionTrack>>& SubTracks() const { return subTracks; }
    InstructionTrack* MainTrack() const { return mainTrack; }
    const std::string& ManuscriptID() const { return manuscriptID; }
    const std::vector<PlayableContainerPtr>& TrackContainers() const { return trackContainers; }
    bool IsPlaying() const { return isPlaying; }

    // Wiring.
    void SetMainTrack(InstructionTrack* track) { mainTrack = track; }
    // The track becomes this one's last sub-track (owned by this one).
    InstructionTrack* AddSubTrack(std::unique_ptr<InstructionTrack> track);
    void SetAnimatorController(AnimatorInstance* instance);
    void SetDovinaAnimatorController(AnimatorInstance* instance);
    void SetExtraSupportData(AnimatorInstance* extraControllerInstance, std::shared_ptr<ExtraCharacterDatabase> extraDatabase);
    const std::shared_ptr<ExtraCharacterDatabase>& GetExtraDatabase() const { return extraCharacterDatabase; }

    // Cells; unless said otherwise a call reaches the whole tree below this track.
    void AddContainerToHieratchy(qv::TrackType trackType, std::int32_t index, PlayableContainerPtr container,
                                 IFileWrapper* fileWrapper);
    void UpdateContainerInHierarchy(qv::TrackType trackType, std::int32_t index, PlayableContainerPtr container,
                                    IFileWrapper* fileWrapper);
    void RemoveContainer(std::int32_t index, bool destroyData, IFileWrapper* fileWrapper);
    void Move(std::int32_t indexFrom, std::int32_t indexTo);
    void UpdateTrack();

    // This track only.
    PlayableContainerPtr GetContainerAtIndex(std::int32_t index) const;
    bool IsActiveAtIndex(std::int32_t index) const;
    std::int32_t GetNumberOfContainersInTrack() const { return static_cast<std::int32_t>(trackContainers.size()); }
    std::int32_t GetStartTime(std::int32_t index) const;
    PlayableContainerPtr GetPreviousActualContainer(std::int32_t index) const;
    PlayableContainerPtr GetNextActualContainer(std::int32_t index) const;
    PlayableContainerPtr GetPreviousValidPlayableContainer(std::int32_t index) const;
    PlayableContainerPtr GetNextValidContainer(std::int32_t index) const;
    std::vector<PlayableContainerPtr> GetFollowingContainers(std::int32_t index) const;

    bool IsValidAtIndex(std::int32_t index) const;
    PlayableContainerPtr GetActivePlayableContainer(std::int32_t index) const;
    InstructionTrack* FindForegroundTrackByIndex(std::int32_t index);

    static InstructionTrack* FindTrackOfType(qv::TrackType type, InstructionTrack* track);
    static std::vector<InstructionTrack*> FindTracksOfType(const std::vector<qv::TrackType>& types, InstructionTrack* track);
    static InstructionBase* FindParentInstruction(InstructionTrack* mainTrack, std::int32_t index);
    // The latest stop time of the valid sounds at indexes up to lastIndex (0 when none): a sound
    // plays on under what follows it, so the last one may end after every index has played.
    static std::int32_t SoundsEndMS(InstructionTrack* mainTrack, std::int32_t lastIndex);

    // Time, play and selection.
    engine::Routine InitializeContainerAtIndex(std::int32_t index, ManuscriptLoadState* manuscriptLoadState,
                                               IFileWrapper* fileWrapper, CameraActionBase* cameraAction,
                                               AspectRatio aspectRatio, UpdateSpan updateSpan,
                                               std::int32_t currentTimeMS, std::function<void(std::int32_t)> timeCallback);
    void SetContainerStopTime(std::int32_t index);
    engine::Routine PlayForeground(std::int32_t index, std::int32_t currentTimeMS, std::int32_t cameraOffsetTimeMS,
                                   CameraActionPtr previousAction, CameraActionPtr cameraAction,
                                   engine::Ref<ISubtitleDrawer> subtitleDrawer, PlayHeadCallback UIUpdate);
    void PlayBackground(std::int32_t currentIndex, std::int32_t currentTimeMS);
    void FindBackgroundTracksInHierarchyByIndex(std::int32_t currentIndex, std::int32_t currentTimeMS,
                                                std::vector<InstructionTrack*>& list);
    void SetSelection(std::int32_t index, ISubtitleDrawer* subtitleDrawer, const SelectionCallback& onSelect);
    void StopTrack();
    void Activate(bool flag) { isPlaying = flag; }
    engine::Routine CheckMissingContent(engine::Json& missingContent);
    // Destroys every instruction of the tree, each with its own DestroyRecordings flag; true when
    // any had it set (the document then needs saving). The cells stay, emptied.
    bool DestroyAll(IFileWrapper* fileWrapper);
    bool IsAnyInstructionDoingAsynchronousWork() const;

    // With a sink, instructions that the tree replaces or removes go there instead of being
    // destroyed, so an edit that fails half-way can put them back. Reaches the whole tree.
    void DeferDestruction(std::vector<RetiredInstruction>* sink);
    // The cells of every track of the tree as they stand, and putting them back.
    struct CellState {
        PlayableContainerPtr cell;
        engine::Ref<InstructionBase> instruction;
        std::int32_t index = 0;
        std::int32_t start = 0;
        std::int32_t stop = 0;
    };
    using TreeSnapshot = std::vector<std::pair<InstructionTrack*, std::vector<CellState>>>;
    TreeSnapshot TakeSnapshot();
    void RestoreSnapshot(const TreeSnapshot& snapshot);

    const PlayableContainerPtr& LastSelectedContainer() const { return lastSelectedContainer; }
    const PlayableContainerPtr& LastPlayedContainer() const { return lastPlayedContainer; }
    std::size_t ActiveTransitionCount() const { return activeTransitions.size(); }

private:
    void CheckIndex(std::int32_t index, const char* operation) const;
    void UpdateContainer(qv::TrackType trackType, std::int32_t index, const PlayableContainerPtr& container,
                         IFileWrapper* fileWrapper);
    void SelectInTrack(std::int32_t index, ISubtitleDrawer* subtitleDrawer, const SelectionCallback& onSelect);
    bool AnyValidAt(std::int32_t index) const;
    template <class F> void ForEachTrack(F&& f);
    void Retire(InstructionBase& instruction, bool destroyData, IFileWrapper* fileWrapper);

    std::vector<std::unique_ptr<InstructionTrack>> subTracks;
    InstructionTrack* mainTrack = nullptr;
    std::string manuscriptID;
    AnimatorInstance* animationControllerInstance = nullptr;
    AnimatorInstance* dovinaAnimationControllerInstance = nullptr;
    AnimatorInstance* extraControllerInstance = nullptr;
    std::shared_ptr<ExtraCharacterDatabase> extraCharacterDatabase;
    std::vector<PlayableContainerPtr> trackContainers;
    PlayableContainerPtr lastSelectedContainer;
    PlayableContainerPtr lastPlayedContainer;
    TimeSpanCalculator timeSpanCalculator;
    bool isPlaying = false;
    std::vector<std::shared_ptr<IInOutTransitionController>> activeTransitions;
    std::vector<RetiredInstruction>* retired = nullptr;
    // Stop times are set from the last index down: the index set last and the nearest cell after
    // it that holds an instruction, so that a sweep over a sparse track is one pass, not a scan
    // per index. Forgotten by UpdateTrack and whenever the sweep skips an index.
    std::int32_t stopSweepIndex = -1;
    std::size_t stopSweepCells = 0;
    PlayableContainerPtr stopSweepNext;

    static inline IPreviewCamera* previewCamera = nullptr;
    static inline TransitionControllerFactory transitionFactory;
};

} // namespace qv
