#pragma once
// The library's side of Export and Import packets: it carries them out and completes them. A
// packet names its library in Args["manager"] as an IManuscriptTransfer*.
#include "manuscript/UpdatePacket.h"

namespace qv {

class IManuscriptTransfer {
public:
    virtual ~IManuscriptTransfer() = default;
    virtual void ExportManuscript(const UpdatePacketPtr& packet) = 0;
    virtual void ImportManuscript(const UpdatePacketPtr& packet) = 0;
};

} // namespace qv
