#include "characters/baked/BakedFacialHairComponent.h"

#include "characters/data/ConversionHelp.h"
#include "characters/graphics/GraphicsHelp.h"
#include "engine/Scene.h"

namespace qv {

BakedFacialHairComponent::BakedFacialHairComponent(BakedPartContext& context, CharacterParts,
                                                   const QCDFileFormat::DataRepresentation& chunk) {
    if (!context.avatar) return;
    engine::Scene& scene = context.avatar->GetScene();
    for (QCDdataType type : chunk.Types()) {
        auto& view = const_cast<QCDFileFormat::DataRepresentation&>(chunk);
        for (const QCDFileFormat::ElementPtr& element : view.GetElements(type)) {
            if (!element || element->Data.size() < 4) continue;
            AttachJoint joint;
            joint.vertexId = static_cast<std::int32_t>(ConversionHelp::ReadUINT32(element->Data));
            if (element->SubElement) joint.position = GraphicsHelp::ReadVector3from32bit(element->SubElement->Data);
            if (!context.Bone(joint.Name())) {
                engine::Object* go = scene.CreateObject(joint.Name(), &context.avatar->GetTransform());
                go->GetTransform().SetLocalPosition(joint.position);
                context.bones[joint.Name()] = &go->GetTransform();
            }
            joints_.push_back(joint);
        }
    }
    valid_ = true;
}

} // namespace qv
