/*
 * Holds one unowned pointer for the whole program; Provide replaces it, and callers check for
 * null.
 */
#include "manuscript/IAnimationMetaDataLookup.h"

namespace qv {
namespace {
IAnimationMetaDataLookup* current = nullptr;
} // namespace

IAnimationMetaDataLookup* IAnimationMetaDataLookup::Current() { return current; }

void IAnimationMetaDataLookup::Provide(IAnimationMetaDataLookup* lookup) { current = lookup; }

} // namespace qv
