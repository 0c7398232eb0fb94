/*
 * Answers questions about one camera action by walking the unowned previous links back from it
 * until a fitting action or null turns up. The searches pass over actions that are not valid, so
 * whoever edits the chain must keep its links current and free of cycles.
 */
#include "manuscript/CameraActionBase.h"

#include "host/helpers/MathHelp.h"

namespace qv {

namespace {
// Squared distance above which two camera points differ.
constexpr float MOVE_TOLERANCE = 1e-4f;
} // namespace

void CameraActionBase::Reset(std::int32_t startSpan, std::int32_t endSpan) {
    if (index_ < startSpan || index_ > endSpan) return;
    // Drops only this action's share of the list; other holders keep their points.
    // GetCameraDataPoint returns null from here on until points are set again.
    cameraData.reset();
    isInitialized = false;
}

CameraActionBase* CameraActionBase::GetPreviousValid() const {
    for (CameraActionBase* a = previous; a != nullptr; a = a->previous) {
        if (a->isValid) return a;
    }
    return nullptr;
}

const CameraData* CameraActionBase::GetCameraDataPoint(std::size_t position) const {
    if (!cameraData || position >= cameraData->size()) return nullptr;
    return &(*cameraData)[position];
}

bool CameraActionBase::TimeIntersect(std::int32_t timeOffset) const {
    // The sum is taken in 64 bits so that a late start plus a long duration cannot overflow. Start
    // 1000 with duration 500 covers 1000 to 1499.
    return startTimeMS <= timeOffset && static_cast<std::int64_t>(timeOffset) <
                                            static_cast<std::int64_t>(startTimeMS) + durationMS;
}

CameraActionBase* CameraActionBase::FindActiveCameraOverride(CameraActionBase* current, std::int32_t time) {
    for (CameraActionBase* a = current; a != nullptr; a = a->previous) {
        if (a->isOverride && a->isValid) return a->TimeIntersect(time) ? a : nullptr;
    }
    return nullptr;
}

bool CameraActionBase::DidCameraMove(const CameraActionBase* previousAction, std::int32_t threshold) const {
    if (previousAction == nullptr) return true;
    const CameraActionBase* a = previousAction;
    if (a->durationMS < threshold) {
        const CameraActionBase* found = nullptr;
        // The search begins at previousAction itself, which is too short here and so can match
        // only as a valid parent.
        for (const CameraActionBase* b = a; b != nullptr; b = b->previous) {
            if (b->isValid && (b->durationMS > threshold || b->isParent)) {
                found = b;
                break;
            }
        }
        if (found == nullptr) return true;
        a = found;
        if (a->durationMS < threshold && a->isValid && a->isParent) return true;
    }
    if (a == this) return false;
    const CameraData* mine = GetCameraDataPoint(0);
    const CameraData* theirs = a->GetCameraDataPoint(0);
    if (mine == nullptr || theirs == nullptr) return true;
    return MathHelp::Vector3Equals(mine->Position, theirs->Position, MOVE_TOLERANCE) ||
           MathHelp::Vector3Equals(mine->Rotation, theirs->Rotation, MOVE_TOLERANCE);
}

} // namespace qv
