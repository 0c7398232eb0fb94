#pragma once
// The base of every instruction of a manuscript: its live parameters, the flags the timeline and
// the edit queue read, and the operations through which the track tree drives every kind alike.
// An instruction is a component on its manuscript's scene object, one per manuscript index,
// reached through exactly one PlayableContainer, and destroyed only through Destroy().
//
// Parameters is the "parameters" object of the instruction's document entry itself, not a copy:
// edits written into it are what the next save stores. It is looked up in the entry at each call,
// so it follows the entry when members are added to it; keep it no longer than the call.
#include "manuscript/CameraActionBase.h"
#include "content/CameraData.h"
#include "manuscript/InstructionLayer.h"
#include "animation/MetaInfoItem.h"
#include "manuscript/RecordingMachineBase.h"
#include "manuscript/SelectionLayer.h"
#include "manuscript/SubtitlePacket.h"

#include "engine/Component.h"
#include "engine/Json.h"
#include "engine/Routine.h"
#include "host/screen/AspectRatio.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class AnimatorInstance;
class AudioCurve;
class CameraOptions;
class IAnimationChannel;
class IFileHandle;
struct PhonemeContainer;
class IFileWrapper;
class ISubtitleDrawer;
class InstructionTrack;
class ManuscriptLoadState;

using JsonPtr = std::shared_ptr<engine::Json>;
using SubtitleList = std::shared_ptr<std::vector<SubtitlePacket>>;
class InstructionBase;
// (selected, index, subtitle drawer, instruction)
using SelectionCallback = std::function<void(bool, std::int32_t, ISubtitleDrawer*, InstructionBase*)>;

class InstructionBase : public engine::Component {
public:
    // Virtual operations, in slot order.
    virtual CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) = 0;
    virtual std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) = 0;
    virtual engine::Json GetDefaultCameraAction() = 0;
    virtual float GetDefaultVolume() { return 0.0f; }
    virtual void SetCameraTime(CameraActionBase* /*cameraAction*/) {}
    virtual void CalculateSubtitles(AspectRatio /*aspectRatio*/) {}
    virtual SubtitleList GetSubtitles() { return nullptr; }
    virtual void InitType() {}
    virtual void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                            AnimatorInstance* animator, AnimatorInstance* extrasAnimator,
                            AnimatorInstance* dovinaAnimator) = 0;
    virtual void InitializeParameters() = 0;
    virtual void PlayAtTime(InstructionTrack* /*mainTrack*/, std::int32_t /*currentTimeMS*/,
                            std::int32_t /*containerStartTimeMS*/) {}
    virtual void UnselectActivePlaying(InstructionBase* /*playsNext*/) {}
    virtual void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                              CameraActionBase* previousAction, CameraActionBase* cameraAction) = 0;
    virtual bool IsDonePlaying(std::int32_t playedMS) = 0;
    virtual void SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) = 0;
    virtual void OnDestroyed(bool /*destroyData*/, IFileWrapper* /*fileWrapper*/) {}
    virtual void SelectInternal(InstructionTrack* /*parentTrack*/, SelectionLayer /*layer*/,
                                std::int32_t /*currentTimeMS*/, std::int32_t /*runningStartTimeMS*/) {}
    virtual void UnselectInternal() {}
    virtual void OnPlaybackStopped(InstructionTrack* /*mainTrack*/) {}
    virtual void OnDonePlaying() {}
    virtual void SelectBackward(const SelectionCallback& onSelect);
    virtual bool IsValid(InstructionTrack* parentTrack) = 0;
    // Adds to missingContent the ids of content the instruction needs and the catalogue lacks.
    virtual engine::Routine CheckMissingContent(engine::Json& missingContent) = 0;
    virtual RecordingStatePtr StartVoiceRecording(InstructionTrack* /*mainTrack*/, FileHandlePtr /*wavFile*/,
                                                  FileHandlePtr /*phonemesFile*/, bool /*calibrating*/) {
        return nullptr;
    }
    virtual std::int32_t CalculatePresentationTimeMS(InstructionTrack* /*mainTrack*/) { return presentationTimeMS; }
    virtual std::int32_t GetPlayLengthMS() { return presentationTimeMS; }
    virtual std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* /*mainTrack*/) { return {}; }
    virtual engine::Json GetFilter() { return ParameterOrNull("filter"); }
    virtual engine::Json GetInTransition() { return ParameterOrNull("inTransition"); }
    virtual engine::Json GetOutTransition() { return ParameterOrNull("outTransition"); }
    // The voice's sounds a dialogue line offers the page; empty for the other kinds.
    virtual engine::Json GetSoundsArray() { return engine::Json::array(); }

    // Read accessors.
    qv::InstructionLayer InstructionLayer() const { return layer_; }
    // Empty for the kinds without a type name.
    const std::string& InstructionType() const { return instructionType_; }
    JsonPtr Parameters() const;
    // The document entry whose "parameters" the instruction uses; none for standalone parameters.
    const JsonPtr& Entry() const { return entry_; }
    bool IsPlaying() const { return isPlaying_; }
    bool IsDoingAsynchronousWork() const { return isDoingAsynchronousWork_; }
    bool IsSelected() const { return isSelected_; }
    bool IsInitialized() const { return isInitialized_; }
    const engine::Json& Guid() const { return guid_; }
    bool IsVoiceRecording() const { return isVoiceRecording_; }
    bool DestroyRecordings() const { return destroyRecordings_; }
    const RecordingStatePtr& CurrentRecordingState() const { return currentRecordingState_; }
    const std::vector<std::shared_ptr<IAnimationChannel>>& LipSyncChannels() const { return lipSyncChannels_; }
    // The end of a live voice recording: keeps its lip-sync channels (the jaw fading in over
    // 0.2 s) and writes its phonemes beside the recording. A failed write reaches the caller.
    void SetRecordingLipSync(std::vector<std::shared_ptr<IAnimationChannel>> channels,
                             const std::vector<PhonemeContainer>& phonemes, IFileHandle& phonemesFile);
    std::int32_t Index() const { return index_; }
    const std::shared_ptr<const MetaInfoItem>& AnimationMetaData() const { return animationMetaData_; }

    // Normalised start position inside the actor's animation, 0 to 1.
    float StartTime = 0.0f;

    // Plain operations.
    void SetInitialized(bool value) { isInitialized_ = value; }
    void SetIndex(std::int32_t index) { index_ = index; }
    void SetPlaying(bool value) { isPlaying_ = value; }
    void SetIsVoiceRecording(bool value) { isVoiceRecording_ = value; }
    // A standalone parameters object, not part of any entry.
    void SetParameters(JsonPtr parameters) {
        parameters_ = std::move(parameters);
        entry_.reset();
    }
    // The "parameters" of this document entry.
    void BindEntry(JsonPtr entry) {
        entry_ = std::move(entry);
        parameters_.reset();
    }
    void SetManuscriptID(std::string id) { manuscriptID = std::move(id); }
    const CameraDataList& GetCachedCameraData() const { return cachedCameraData; }
    float GetFOVFactor() const { return fov; }
    bool IsNull() const { return false; }
    bool IsValidContainer(InstructionTrack* mainTrack) { return IsValid(mainTrack); }

    // Chooses AnimationMetaData from the scene in force; never throws (failures are reported and
    // leave the metadata as it was).
    void CalculateAnimationMetaData(InstructionTrack* parentTrack);

    void SetRecordingState(RecordingStatePtr newState);
    void HandleRecordingState(InstructionBase* instruction);

    // Same number of children, and the i-th child of each has the same JSON text (names included):
    // the same members in another order compare unequal.
    bool IsDataEqualTo(const engine::Json& parameters) const;

    void Select(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                std::int32_t relativeStartTimeMS);
    void Unselect() { UnselectInternal(); }
    void StopPlaying(InstructionTrack* mainTrack) { OnPlaybackStopped(mainTrack); }
    // OnDestroyed, then the component is destroyed (at the end of the frame).
    void Destroy(bool destroyData, IFileWrapper* fileWrapper);

protected:
    // For the kinds.
    void SetInstructionLayer(qv::InstructionLayer layer) { layer_ = layer; }
    void SetInstructionType(std::string type) { instructionType_ = std::move(type); }
    void SetIsDoingAsynchronousWork(bool value) { isDoingAsynchronousWork_ = value; }
    void SetIsSelected(bool value) { isSelected_ = value; }
    void SetGuid(engine::Json guid) { guid_ = std::move(guid); }
    void SetDestroyRecordings(bool value) { destroyRecordings_ = value; }
    void SetCurrentRecordingState(RecordingStatePtr state) { currentRecordingState_ = std::move(state); }
    void SetLipSyncChannels(std::vector<std::shared_ptr<IAnimationChannel>> channels) {
        lipSyncChannels_ = std::move(channels);
    }
    void SetAnimationMetaData(std::shared_ptr<const MetaInfoItem> meta) { animationMetaData_ = std::move(meta); }
    // Sets AnimationMetaData to the database's record for (type, action, stance) when the action
    // is not empty.
    void CalculateMetaData(const std::string& action, const std::string& stance);
    // Parameters[name], or null when there are no parameters or no such member.
    engine::Json ParameterOrNull(const char* name) const;

    CameraDataList cachedCameraData;
    CameraActionBase* timeOverrideCamera = nullptr;
    std::int32_t presentationTimeMS = 0;
    std::string manuscriptID;
    float fov = 1.0f;

private:
    qv::InstructionLayer layer_ = qv::InstructionLayer::Scene;
    std::string instructionType_;
    JsonPtr parameters_;
    JsonPtr entry_;
    bool isPlaying_ = false;
    bool isDoingAsynchronousWork_ = false;
    bool isSelected_ = false;
    bool isInitialized_ = false;
    engine::Json guid_;
    bool isVoiceRecording_ = false;
    bool destroyRecordings_ = false;
    RecordingStatePtr currentRecordingState_;
    std::vector<std::shared_ptr<IAnimationChannel>> lipSyncChannels_;
    std::int32_t index_ = 0;
    std::shared_ptr<const MetaInfoItem> animationMetaData_;
};

} // namespace qv
