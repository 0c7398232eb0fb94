#pragma once
// A table of offset entries per animation kind that rig assets may carry; nothing reads it but
// whoever asks for its first entry.
#include "animation/actors/NegateAxis.h"
#include "animation/actors/OffsetInfo.h"

#include "engine/Component.h"
#include "engine/Vector3.h"

#include <vector>

namespace qv {

class OffsetInstruction : public engine::Component {
public:
    const engine::Vector3& Offset() const { return offset; }
    void SetOffset(const engine::Vector3& value) { offset = value; }
    NegateAxis Axis() const { return axis; }
    void SetAxis(NegateAxis value) { axis = value; }

    std::vector<OffsetInfo> database;

    // The first entry; null when the table is empty.
    const OffsetInfo* GetOffsetInstruction() const { return database.empty() ? nullptr : &database.front(); }

private:
    engine::Vector3 offset;
    NegateAxis axis = NegateAxis::None;
};

} // namespace qv
