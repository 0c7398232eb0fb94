/*
 * Reads the attach points of a chunk as vertex ids with positions and hands them to an
 * AttachMeshObject on the body, which BakedMeshComponent::Update later initializes to put the
 * joints into the bone table.
 */
#include "characters/baked/BakedFacialHairComponent.h"

#include "characters/data/ConversionHelp.h"
#include "characters/graphics/GraphicsHelp.h"
#include "characters/mesh/AttachMeshObject.h"

namespace qv {

BakedFacialHairComponent::BakedFacialHairComponent(BakedPartContext& context, CharacterParts,
                                                   const QCDFileFormat::DataRepresentation& chunk) {
    if (!context.avatar) return;
    for (QCDdataType type : chunk.Types()) {
        auto& view = const_cast<QCDFileFormat::DataRepresentation&>(chunk);
        for (const QCDFileFormat::ElementPtr& element : view.GetElements(type)) {
            // The id takes four bytes, so a shorter element is skipped. Bytes 7, 0, 0, 0 give
            // vertex 7 and the joint name AttachPoint_Jnt_7.
            if (!element || element->Data.size() < 4) continue;
            AttachJoint joint;
            joint.vertexId = static_cast<std::int32_t>(ConversionHelp::ReadUINT32(element->Data));
            if (element->SubElement) joint.position = GraphicsHelp::ReadVector3from32bit(element->SubElement->Data);
            joints_.push_back(joint);
        }
    }
    if (context.body && !joints_.empty()) {
        auto* attach = context.body->AddComponent<AttachMeshObject>();
        for (const AttachJoint& joint : joints_) attach->attachJoints.push_back({joint.Name(), joint.vertexId, joint.position});
    }
    // A chunk without attach points, or a context without a body, still ends valid.
    valid_ = true;
}

} // namespace qv
