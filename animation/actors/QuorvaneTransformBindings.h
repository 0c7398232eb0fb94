#pragma once
// The application's own faces: the records are authored for their rig, so nothing is bound and
// every blend shape gets a handle.
#include "animation/actors/TransformBindings.h"

namespace qv {

class QuorvaneTransformBindings : public TransformBindings {
public:
    QuorvaneTransformBindings() { characterType = QCDCharacterType::Quorvane; }
    bool ShouldBind(const std::string& /*name*/) const override { return true; }
};

} // namespace qv
