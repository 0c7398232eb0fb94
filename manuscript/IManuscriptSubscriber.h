#pragma once
// Told before and after the edit queue applies each packet; before, it may still change the
// packet's JSON.
#include "manuscript/UpdatePacket.h"

namespace qv {

class Manuscript;

class IManuscriptSubscriber {
public:
    virtual ~IManuscriptSubscriber() = default;
    virtual void OnPreManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet) = 0;
    virtual void OnPostManuscriptUpdated(Manuscript* manuscript, const UpdatePacketPtr& packet) = 0;
};

} // namespace qv
