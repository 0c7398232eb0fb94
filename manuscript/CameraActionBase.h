#pragma once
// The camera move of one manuscript index. The manuscript owns one per index, chained through
// previous and next links (which do not own); the camera kinds derive from this base.
//
// The preview camera is the renderer's; the timeline only passes it on to the actions.
#include "content/CameraData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class InstructionTrack;
class IPreviewCamera;

using CameraDataList = std::shared_ptr<std::vector<CameraData>>;
class CameraActionBase;
// Shared, so that playback keeps the action it plays alive when an edit replaces it.
using CameraActionPtr = std::shared_ptr<CameraActionBase>;

class CameraActionBase {
public:
    virtual ~CameraActionBase() = default;

    // Adopts or computes the camera points; false when it cannot.
    virtual bool Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) = 0;
    virtual void Destroy() = 0;
    virtual std::unique_ptr<CameraActionBase> Clone() const = 0;
    virtual void Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) = 0;
    virtual void Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) = 0;
    virtual void Update(IPreviewCamera* /*camera*/, std::int32_t /*timeOffset*/) {}
    // True when the camera cut between previousAction and this one. Actions shorter than
    // threshold ms are looked through, back to the nearest valid one that lasts longer or starts
    // a scene.
    virtual bool DidCameraMove(const CameraActionBase* previousAction, std::int32_t threshold) const;

    std::int32_t Index() const { return index_; }
    void SetIndex(std::int32_t index) { index_ = index; }

    bool IsOverride() const { return isOverride; }
    void SetOverride(bool toggle) { isOverride = toggle; }
    bool IsDefault() const { return isDefault; }
    bool IsValid() const { return isValid; }
    void SetIsValid(bool toggle) { isValid = toggle; }
    bool IsInitialized() const { return isInitialized; }
    bool IsParent() const { return isParent; }
    void SetParent(bool toggle) { isParent = toggle; }
    bool OverridesTime() const { return overridesTime; }
    std::int32_t GetOverrideTimeMS() const { return cameraOverrideDurationMS; }
    void SetStartTime(std::int32_t value) { startTimeMS = value; }
    std::int32_t GetStartTimeMS() const { return startTimeMS; }
    void SetDuration(std::int32_t duration) { durationMS = duration; }
    std::int32_t GetDuration() const { return durationMS; }
    void SetNext(CameraActionBase* action) { next = action; }
    void SetPrevious(CameraActionBase* action) { previous = action; }
    CameraActionBase* GetNext() const { return next; }
    CameraActionBase* GetPrevious() const { return previous; }
    const CameraDataList& GetCameraData() const { return cameraData; }

    // Inside [startSpan, endSpan]: drops the points so that the next initialisation computes them.
    void Reset(std::int32_t startSpan, std::int32_t endSpan);

    // The nearest earlier action, through the previous links, that is valid; never this one.
    CameraActionBase* GetPreviousValid() const;
    // Null without points or past the last one.
    const CameraData* GetCameraDataPoint(std::size_t position) const;
    // start <= timeOffset < start + duration.
    bool TimeIntersect(std::int32_t timeOffset) const;
    // From current back to the first valid override; that one when its span covers time, else
    // none. An older override further back is never used.
    static CameraActionBase* FindActiveCameraOverride(CameraActionBase* current, std::int32_t time);

protected:
    CameraDataList cameraData;
    CameraActionBase* previous = nullptr;
    CameraActionBase* next = nullptr;
    bool isInitialized = false;
    bool isOverride = false;
    bool isDefault = false;
    bool isValid = false;
    bool isParent = false;
    bool overridesTime = false;
    std::int32_t startTimeMS = 0;
    std::int32_t durationMS = 0;
    std::int32_t cameraOverrideDurationMS = 0;

private:
    std::int32_t index_ = 0;
};

} // namespace qv
