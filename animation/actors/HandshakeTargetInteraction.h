#pragma once
// The other side of a handshake: the same hand and head, without the slide.
#include "animation/actors/HandshakeInteraction.h"

namespace qv {

class HandshakeTargetInteraction : public HandshakeInteraction {
public:
    HandshakeTargetInteraction() : HandshakeInteraction(false) {}
};

} // namespace qv
