/*
 * Holds the registered clip provider as a plain pointer, which is never deleted here.
 */
#include "staging/IExtraFacialClips.h"

namespace qv {
namespace {
IExtraFacialClips* current = nullptr;
} // namespace

IExtraFacialClips* IExtraFacialClips::Current() { return current; }

void IExtraFacialClips::Provide(IExtraFacialClips* clips) { current = clips; }

} // namespace qv
