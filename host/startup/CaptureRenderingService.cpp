/*
 * Keeps one process-wide pointer, null until provided; the storage is not owned and a later call
 * replaces it.
 */
#include "host/startup/CaptureRenderingService.h"

namespace qv {

namespace {
RenderCaptureStorage* gStorage = nullptr;
}

RenderCaptureStorage* CaptureRenderingService::GetCaptureStorage() { return gStorage; }

void CaptureRenderingService::ProvidePreviewCaptureStorage(RenderCaptureStorage* storage) { gStorage = storage; }

} // namespace qv
