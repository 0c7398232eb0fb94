/*
 * Stores the volume source that Provide last received; until then Current answers null, which
 * callers must expect.
 */
#include "staging/IPostProcessingVolumeSource.h"

namespace qv {
namespace {
IPostProcessingVolumeSource* current = nullptr;
} // namespace

IPostProcessingVolumeSource* IPostProcessingVolumeSource::Current() { return current; }

void IPostProcessingVolumeSource::Provide(IPostProcessingVolumeSource* source) { current = source; }

} // namespace qv
