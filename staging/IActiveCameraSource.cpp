/*
 * Keeps one plain pointer to the camera source, null until Provide sets it.
 */
#include "staging/IActiveCameraSource.h"

namespace qv {
namespace {
IActiveCameraSource* current = nullptr;
} // namespace

IActiveCameraSource* IActiveCameraSource::Current() { return current; }

void IActiveCameraSource::Provide(IActiveCameraSource* source) { current = source; }

} // namespace qv
