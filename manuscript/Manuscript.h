#pragma once
// One manuscript: its document file "<id>.quordoc" (indented JSON), its thumbnail "<id>.png" and
// its folder "<id>/" in a file store, the header read from the document and, while prepared or
// open, the instruction list in document order.
//
// The document is written whole to a temporary file beside it and renamed over it, so a failed
// save leaves the previous document intact; the failure is thrown to the caller.
#include "content/ILoadedManuscript.h"
#include "manuscript/CameraActionBase.h"
#include "manuscript/FilterActionBase.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/SerializedEntry.h"
#include "manuscript/UpdatePacket.h"

#include "engine/Component.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "host/screen/AspectRatio.h"
#include "host/platform/BuildSetting.h"
#include "host/helpers/DoubleLinkedList.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class AnimatorInstance;
class AudioCurve;
class ExtraCharacterDatabase;
class IFileWrapper;
class ISubtitleDrawer;
class InstructionBase;
class InstructionKindRegistry;
class ManuscriptEvents;
class ManuscriptLoadState;
class Playhead;

using JsonPtr = std::shared_ptr<engine::Json>;
using EntryList = DoubleLinkedList<SerializedEntry>;

class Manuscript : public engine::Component, public ILoadedManuscript {
public:
    static constexpr const char* ManuscriptObjectDefix = ".quordoc";
    static constexpr const char* ManuscriptThumbnailDefix = ".png";
    static constexpr int QUEUE_WAIT_TIME = 3;
    // The page address prefix of manuscript thumbnails.
    static constexpr const char* THUMBNAIL_MARKER = "/manuscriptThumb/";

    using SubtitleDrawerGetter = std::function<ISubtitleDrawer*()>;
    // (valid, manuscript, ids of the content the instructions need and the catalogue lacks)
    using PrepareCallback = std::function<void(bool, Manuscript*, const engine::Json&)>;

    // Creation: the active build configuration decides which animator controllers are wanted; the
    // playhead is added beside the manuscript.
    void Start() override;

    // Reads the header: "aspectRatio" (integer text, missing or empty means 1), "name", "id",
    // "dateCreated", "thumbnail" and "lengthSeconds" (integer text; PlayLength -1 when absent or
    // null). Integer members holding other text throw std::invalid_argument.
    void Initialize(JsonPtr jsonToken, FileHandlePtr file, FileHandlePtr thumbnail, std::vector<FileHandlePtr> wavFiles,
                    std::vector<FileHandlePtr> phonemeFiles, IFileWrapper* fileWrapper, ManuscriptEvents* eventHandler,
                    SubtitleDrawerGetter getActiveSubtitle);

    // Writes the document. With a document given, the entry list is first replaced by the one in
    // its "contents". Throws when there is no list to write, or when writing fails (the old
    // document stays as it was).
    void SaveManuscript(const engine::Json* manuscriptData = nullptr);
    // "contents" may be the object or a string holding its JSON. Throws on a missing "contents" or
    // "instructions" array.
    static std::unique_ptr<EntryList> ParseInstructionsToEntries(const engine::Json& document);
    // Reads and parses the whole file; throws when there is no file or it is not a document.
    std::unique_ptr<EntryList> LoadManuscriptJSONContent(const FileHandlePtr& file) const;
    // The page form: {"selectedIndex", "instructions"}, legacy "effect" entries shown as "dialogue".
    engine::Json SerializeInstructions() const override;
    // An entry without "parameters"."GUID" gets "isRecorded": false, "playRecording": false and a
    // new "GUID" appended to its parameters; the entry itself is changed and returned.
    static const JsonPtr& PatchInstructionData(const JsonPtr& entry);

    std::optional<engine::Json> GetFeatureConfig() const;
    void SetFeatureConfig(const engine::Json& token);

    void SetManuscriptThumbnail(const std::string& tempPath);
    void Rename(const std::string& name);
    // The copy: a new id, the name + " (copy)", copies of the document, thumbnail, recordings,
    // phoneme files and pictures. getActiveSubtitle is not used: the copy shares this one's.
    Manuscript* Duplicate(IFileWrapper* fileWrapper, ManuscriptEvents* eventHandler, SubtitleDrawerGetter getActiveSubtitle);
    // Copies this one's recordings, imported sounds, phoneme files and pictures into the folder
    // newId of store, as they are on disk now; the copied recordings and phoneme files are added
    // to the two lists.
    void CopyFolderInto(IFileWrapper& store, const std::string& newId, std::vector<FileHandlePtr>& wavs,
                        std::vector<FileHandlePtr>& phonemes) const;
    // Deletes the folder, the document and the thumbnail, and destroys the manuscript's object.
    void Delete();
    void UnloadSerializedInstructions() { serializedInstructionsList.reset(); }

    IFileWrapper* GetFileWrapper() const { return fileWrapper; }
    EntryList* SerializedInstructions() const { return serializedInstructionsList.get(); }
    const std::vector<FileHandlePtr>& WavFiles() const { return wavFiles; }
    const std::vector<FileHandlePtr>& PhonemeFiles() const { return phonemeFiles; }
    // Lists the folder's "*.wav" and "*.phonemes" again, after a recording or an import.
    void RelistRecordingFiles();
    const std::string& ThumbnailID() const { return thumbnailID; }
    const BuildSetting& ActiveBuildSetting() const { return activeBuildSetting; }
    bool WantsQuorvaneAnimator() const { return shouldLoadQuorvaneAnimator; }
    bool WantsDovinaAnimator() const { return shouldLoadDovinaAnimator; }
    bool WantsExtrasAnimator() const { return shouldLoadExtrasAnimator; }
    // The number of indexes of the timeline; 0 before it is built.
    std::int32_t TrackLength() const { return mainTrack ? mainTrack->GetNumberOfContainersInTrack() : 0; }
    // Where the entry at the index starts in the film, in ms (0 without a timeline).
    std::int32_t StartTimeOf(std::int32_t index) const;

    // ---- Timeline ----
    // The kinds instructions are made from; the shared registry unless set.
    void SetInstructionKinds(const InstructionKindRegistry* kinds) { instructionKinds = kinds; }
    // The instruction of one entry, on this manuscript's object, holding the entry's own
    // "parameters"; none when the entry has no known "type" or no "parameters" object.
    PlayableContainerPtr CreateInstruction(const JsonPtr& jInstruction, std::int32_t index, bool update);
    // Through the provided action factory; none without one.
    std::unique_ptr<FilterActionBase> GetFilterAction(const engine::Json& filter);
    std::unique_ptr<CameraActionBase> CreateCameraAction(InstructionBase* instruction, engine::Json& jInstruction);

    // Builds the timeline once (the list read, legacy "effect" entries dropped, one instruction,
    // cell, camera and filter action per entry), then checks for missing content. A document that
    // cannot be read leaves the manuscript invalid.
    void PrepareManuscript(PrepareCallback onComplete);
    // Prepares, then (when valid) activates over the following frames: the edit queue starts and
    // every index is initialised and the selection made. The result is IsValid.
    bool ActivateManuscript(ManuscriptLoadState* loadState);
    // Relinks the camera actions, renumbers the tree, initialises every index in turn (start
    // times, camera spans), sets the stop times and the override cameras' durations, stores the
    // film's length and saves.
    engine::Routine UpdateManuscriptAsynchronous(std::int32_t index, bool updateSpan, ManuscriptLoadState* loadState,
                                                 bool forceFullUpdate);
    // Clamps the index to the entries; IsUpdating is set while it runs.
    engine::Routine SelectInstruction(std::int32_t index, engine::Ref<ISubtitleDrawer> subtitleDrawer);
    engine::Routine SelectInstructionAsynchronous(engine::Ref<ISubtitleDrawer> subtitleDrawer);
    // The tree's selection callback: subtitles, camera and filter of a selected instruction, or
    // the previous index when this one cannot be selected.
    void OnTrackSelection(bool success, std::int32_t index, ISubtitleDrawer* subtitleDrawer, InstructionBase* instruction);
    engine::Routine SetAspectRatio(qv::AspectRatio aspectRatio);
    void Unload(ManuscriptLoadState* loadState);

    // Arrival and release of the animator controllers; the tree gets each one. An arrival counts
    // even without an instance.
    void OnQuorvaneAnimatorLoaded(AnimatorInstance* instance);
    void OnDovinaAnimatorLoaded(AnimatorInstance* instance);
    void OnExtrasLoaded(AnimatorInstance* instance, std::shared_ptr<ExtraCharacterDatabase> database);
    void UnloadAnimator();
    void UnloadDovinaAnimator();
    void UnloadExtras();
    const std::shared_ptr<ExtraCharacterDatabase>& GetExtraDatabase() const { return extraCharacterDatabase; }

    ManuscriptLoadState* GetLoadState() const { return manuscriptLoadState; }
    void SetLoadState(ManuscriptLoadState* loadState) { manuscriptLoadState = loadState; }

    // Queries. A negative index throws std::invalid_argument.
    PlayableContainerPtr GetPlayableContainerAtIndex(std::int32_t index) const;
    bool IsValidAtIndex(std::int32_t index) const;
    std::int32_t GetPlayTimeMS() const;
    std::vector<std::shared_ptr<AudioCurve>> GatherAudioCurves() const;
    bool IsAnyInstructionDoingAsynchronousWork() const;
    InstructionTrack* MainTrack() const { return mainTrack.get(); }
    Playhead* GetPlayhead() const;

    // ---- Edit queue ----
    void AddPacketToQueue(UpdatePacketPtr packet) { manuscriptActionQueue.push_back(std::move(packet)); }
    // Applies the queued packets one at a time, each after three idle frames; runs while the
    // manuscript is active. A packet that fails is completed with failure and the queue goes on.
    engine::Routine UpdateQueue();
    // The next packet, removed from the queue. The head Update of a scene gathers every queued
    // packet for that scene's "GUID": the last is returned, the others complete with success.
    UpdatePacketPtr FindRelevantPacket();
    // Not valid for an unknown kind.
    engine::Routine GetPacketOperation(UpdatePacketPtr packet);
    // Fails every queued packet, in order, and empties the queue.
    void ClearQueue();
    void OnPreManuscriptUpdated(const UpdatePacketPtr& packet);
    void OnPostManuscriptUpdated(const UpdatePacketPtr& packet);
    std::size_t QueuedPacketCount() const { return manuscriptActionQueue.size(); }

    // ---- Playback ----
    void StartPlayback(bool isSharingExport, ISubtitleDrawer* subtitleDrawer, PlayHeadCallback progress);
    void PlayInstructionAtIndex(std::int32_t index, ISubtitleDrawer* subtitleDrawer, bool playBackgroundTracks);
    // Asks running playback to stop at its next step.
    void StopPlayback();
    // From SelectedIndex to the last index; Stopped is reported with the index to select after.
    engine::Routine PlaybackController(engine::Ref<ISubtitleDrawer> subtitleDrawer, PlayHeadCallback progress);
    engine::Routine PlayInstructionWithIndex(std::int32_t index, engine::Ref<ISubtitleDrawer> subtitleDrawer, bool playBackgroundTracks);

    // Properties.
    JsonPtr JsonToken;
    std::string Name;
    std::string ID;
    std::string CreationTime;
    std::vector<CameraActionPtr> CameraActions;
    FilterActionList FilterActions;
    std::int32_t SelectedIndex = 0;
    bool IsUpdating = false;
    bool IsPlaybackRunning = false;
    bool IsPlaybackStopping = false;
    bool IsActive = false;
    std::int32_t PlayLength = -1;
    bool IsValid = false;
    bool IsCreated = false;
    bool IsLoaded = false;
    FileHandlePtr FilePath;
    FileHandlePtr ThumbnailPath;
    qv::AspectRatio AspectRatio = qv::AspectRatio::w16h9;

protected:
    std::string thumbnailID;
    BuildSetting activeBuildSetting;
    bool animatorLoaded = false;
    bool shouldLoadQuorvaneAnimator = true;
    bool dovinaAnimatorLoaded = false;
    bool shouldLoadDovinaAnimator = false;
    bool extraAnimatorLoaded = false;
    bool shouldLoadExtrasAnimator = true;
    IFileWrapper* fileWrapper = nullptr;
    engine::Ref<ManuscriptEvents> eventHandler;
    SubtitleDrawerGetter getActiveSubtitleDrawer;
    std::unique_ptr<EntryList> serializedInstructionsList;
    std::vector<FileHandlePtr> wavFiles;
    std::vector<FileHandlePtr> phonemeFiles;
    std::unique_ptr<InstructionTrack> mainTrack;
    engine::Ref<Playhead> playhead;
    ManuscriptLoadState* manuscriptLoadState = nullptr;
    // While the opening's first timeline update runs: told how many instructions are ready.
    ManuscriptLoadState* openingProgress = nullptr;
    std::list<UpdatePacketPtr> manuscriptActionQueue;
    AnimatorInstance* animationControllerInstance = nullptr;
    AnimatorInstance* dovinaControllerInstance = nullptr;
    AnimatorInstance* extraControllerInstance = nullptr;
    std::shared_ptr<ExtraCharacterDatabase> extraCharacterDatabase;
    const InstructionKindRegistry* instructionKinds = nullptr;
    // Entries no registered kind knows: off the timeline, but written back where they stood, in
    // front of the entry with this "GUID" (at the end when it is empty or gone).
    struct KeptEntry {
        JsonPtr entry;
        std::string beforeGuid;
    };
    std::vector<KeptEntry> unknownEntries;
    // The state before the packet being applied, for putting it back when the packet fails.
    struct EditSnapshot;
    std::shared_ptr<EditSnapshot> editSnapshot;
    std::vector<RetiredInstruction> retiredInstructions;
    std::vector<CameraActionPtr> retiredCameras;

private:
    engine::Routine PreparationRoutine(PrepareCallback onComplete);
    engine::Routine ActivationRoutine(ManuscriptLoadState* loadState);
    void BuildTimeline();
    void RelinkCameraActions();
    void ReplaceCameraAction(std::int32_t index, InstructionBase& instruction);
    bool WaitsForAnimators() const;
    ISubtitleDrawer* CurrentSubtitleDrawer() const;
    std::int32_t EntryCount() const;
    InstructionBase* InstructionAt(std::int32_t index) const;
    // One step of a nested routine; a failure is reported, sets failed and ends it.
    static bool StepReporting(engine::Routine& routine, bool& failed);
    void CompleteSafely(const UpdatePacketPtr& packet, bool success, const engine::Json& result);
    void BeginEdit();
    // Destroyed now, or when the packet being applied succeeds (a failing one puts it back).
    void RetireCameraAction(const CameraActionPtr& action);
    // Destroys what the packet replaced or removed.
    void CommitEdit();
    // Puts the list, the tree, the actions, the header and the document back as they were.
    void RollBackEdit();
    // Keeps the document as it is on disk for RollBackEdit, before a packet first saves it.
    void CaptureDocumentForEdit();
    // "parameters"."GUID" as text; empty when there is none.
    static std::string EntryGuid(const engine::Json& entry);
    // A known kind and a "parameters" object: an instruction can be made of it.
    bool IsKnownEntry(const engine::Json& entry) const;

    engine::Routine UpdateOperation(UpdatePacketPtr packet);
    engine::Routine AddOperation(UpdatePacketPtr packet);
    engine::Routine RemoveOperation(UpdatePacketPtr packet);
    engine::Routine MoveOperation(UpdatePacketPtr packet);
    engine::Routine SelectOperation(UpdatePacketPtr packet);
    engine::Routine CameraOperation(UpdatePacketPtr packet);
    engine::Routine TransferOperation(UpdatePacketPtr packet);

    // The page's objects for a completed packet.
    engine::Json InstructionObject(std::int32_t index, bool withSounds) const;
    engine::Json SelectionObject() const;
    engine::Json CameraObject(std::int32_t index) const;

    std::string DocumentText() const;
    void WriteDocument(const std::string& text);
    // "/manuscriptThumb/<id>.png?<seconds since start>"
    static std::string ThumbnailAddress(const std::string& id);
};

} // namespace qv
