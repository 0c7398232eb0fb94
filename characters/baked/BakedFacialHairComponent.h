#pragma once
// The facial-hair attach points of a baked character: one "AttachPoint_Jnt_<vertex>" joint per
// attach point of the chunk, which the combined body's hair vertices are bound to. The points go
// to an AttachMeshObject on the body, whose joints then follow the head's vertices.
#include "characters/baked/BakedPartContext.h"
#include "characters/data/CharacterParts.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class BakedFacialHairComponent {
public:
    struct AttachJoint {
        std::int32_t vertexId = 0;
        engine::Vector3 position;
        std::string Name() const { return "AttachPoint_Jnt_" + std::to_string(vertexId); }
    };

    // Gives the body its attach points, before the body binds to their joints.
    BakedFacialHairComponent(BakedPartContext& context, CharacterParts part, const QCDFileFormat::DataRepresentation& chunk);

    bool Validate() const { return valid_; }
    bool IsUpdated() const { return updated_; }
    void Update(BakedPartContext&) { updated_ = true; }
    const std::vector<AttachJoint>& Joints() const { return joints_; }

private:
    bool valid_ = false;
    bool updated_ = false;
    std::vector<AttachJoint> joints_;
};

} // namespace qv
