/*
 * Hangs unskinned meshes on the bones that the chunk names. The constructor makes a hidden object
 * under the avatar for each type with a usable element, and Update moves it to its bone, sets its
 * orientation and shows it. By then the context needs its bone table, rest rotations and material.
 */
#include "characters/baked/BakedStaticComponent.h"

#include "characters/baked/BakedCharacterError.h"
#include "characters/data/ConversionHelp.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace qv {

BakedStaticComponent::BakedStaticComponent(BakedPartContext& context, CharacterParts part,
                                           const QCDFileFormat::DataRepresentation& chunk)
    : part_(part) {
    if (!context.avatar) return;
    engine::Scene& scene = context.avatar->GetScene();
    for (QCDdataType type : chunk.Types()) {
        QCDFileFormat::ElementPtr element = chunk.GetElement(type, 0);
        // An element whose sub-element is absent or empty names no bone, so it gets no object, and
        // the part still ends valid.
        if (!element || !element->SubElement || element->SubElement->Data.empty()) continue;
        const std::string bone = ConversionHelp::DecodeASCII(element->SubElement->Data);
        std::shared_ptr<engine::Mesh> mesh = context.ReadMesh(*element, false);
        engine::Object* go = scene.CreateObject(bone, &context.avatar->GetTransform());
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh.get());
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        if (engine::Transform* hip = context.Bone("Mid_Spine_Jnt_00")) renderer->SetProbeAnchor(hip);
        // Stays hidden until Update has put it on its bone and given it the material.
        renderer->SetEnabled(false);
        staticGOs_.push_back({go, bone});
    }
    valid_ = true;
}

void BakedStaticComponent::Update(BakedPartContext& context) {
    if (!valid_ || updated_) return;
    for (StaticObject& s : staticGOs_) {
        engine::Object* go = s.object.Get();
        if (!go) continue;
        engine::Transform* bone = context.Bone(s.bone);
        if (!bone) throw BakedCharacterError("static part's bone " + s.bone + " is not in the skeleton");
        go->GetTransform().SetParent(bone, false);
        go->GetTransform().SetLocalPosition({});
        const auto rest = context.initialRotations.find(s.bone);
        // At rest the bone's world rotation and this inverse cancel out: a bone turned 90 degrees
        // about y gets a part turned by -90, which stands unturned in the world. Later turns of
        // the bone still carry the part along.
        go->GetTransform().SetLocalRotation(rest != context.initialRotations.end() ? engine::Quaternion::Inverse(rest->second)
                                                                                   : engine::Quaternion::Identity());
        if (auto* renderer = go->GetComponent<engine::MeshRenderer>()) {
            renderer->SetSharedMaterial(context.material);
            renderer->SetEnabled(true);
        }
    }
    updated_ = true;
}

std::vector<engine::Object*> BakedStaticComponent::StaticObjects() const {
    std::vector<engine::Object*> out;
    for (const StaticObject& s : staticGOs_) {
        // Objects whose reference no longer resolves are left out, so the list can be shorter than
        // the one built.
        if (engine::Object* go = s.object.Get()) out.push_back(go);
    }
    return out;
}

} // namespace qv
