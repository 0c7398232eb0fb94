/*
 * Keeps the registered bindings provider and answers joint lookups through it, with a fallback
 * while there is none.
 */
#include "staging/IFaceRigBindings.h"

namespace qv {
namespace {
// Not owned here; Provide(nullptr) brings the fallback back.
IFaceRigBindings* current = nullptr;
} // namespace

IFaceRigBindings* IFaceRigBindings::Current() { return current; }

void IFaceRigBindings::Provide(IFaceRigBindings* bindings) { current = bindings; }

std::vector<std::string> IFaceRigBindings::BoundNamesOf(QCDCharacterType kind, const std::string& faceJoint) {
    if (current == nullptr) return {faceJoint};
    return current->GetBoundNames(kind, faceJoint);
}

} // namespace qv
