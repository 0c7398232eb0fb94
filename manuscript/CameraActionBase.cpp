#include "manuscript/CameraActionBase.h"

namespace qv {

void CameraActionBase::Reset(std::int32_t startSpan, std::int32_t endSpan) {
    if (index_ < startSpan || index_ > endSpan) return;
    cameraData.reset();
    isInitialized = false;
}

} // namespace qv
