#pragma once
// The face-rig bindings of each actor kind: which skeleton transforms play a face joint. The
// facial animation database provides the implementation; without one a joint is played by the
// transform of its own name.
#include "staging/QCDCharacterType.h"

#include <string>
#include <vector>

namespace qv {

class IFaceRigBindings {
public:
    virtual ~IFaceRigBindings() = default;
    // The transform names bound to the joint, in binding order; the joint's own name when unbound.
    virtual std::vector<std::string> GetBoundNames(QCDCharacterType kind, const std::string& faceJoint) const = 0;

    static IFaceRigBindings* Current();
    static void Provide(IFaceRigBindings* bindings);
    // Current's answer, or the joint name alone without a provider.
    static std::vector<std::string> BoundNamesOf(QCDCharacterType kind, const std::string& faceJoint);
};

} // namespace qv
