#include "characters/baked/BakedFacialHairComponent.h"

#include "characters/data/ConversionHelp.h"
#include "engine/Scene.h"

namespace qv {

engine::Vector3 BakedFacialHairComponent::ReadVector3from32bit(std::span<const std::uint8_t> b) {
    if (b.size() < 12) return {};
    auto at = [&](std::size_t i) {
        return static_cast<float>(static_cast<std::int32_t>(ConversionHelp::ReadUINT32(b.subspan(i, 4)))) / 20000.0f;
    };
    return {at(0), at(4), at(8)};
}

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
            if (element->SubElement) joint.position = ReadVector3from32bit(element->SubElement->Data);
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
