/*
 * Turns one record of floats into a light component on the parent's object; the node keeps a
 * reference to it so that Destroy can remove that component alone.
 */
#include "contentfile/EngineLightNode.h"

#include <cmath>

#include "contentfile/NodeAssets.h"
#include "engine/Log.h"

namespace qv {

EngineLightNode::EngineLightNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::LIGHT, referenceID) {}

void EngineLightNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                  PostInstallActions&, bool) {
    if (isDeserialized_) return;
    const std::vector<float> v = RecordFloats(dataBlocks, "light", DataLength);
    // Set only after the floats were read, because RecordFloats throws on short data; v[0] to v[5]
    // exist from here on.
    isDeserialized_ = true;
    engine::Object* object = ParentObjectOrWarn(parentNode);
    if (!object) return;
    light_ = object->AddComponent<engine::Light>();
    engine::Light* light = light_.Get();
    if (!light) return;
    light->SetColor({v[0], v[1], v[2], v[3]});
    // Truncation maps 2.9 to 2, a point light. 5.0 and NaN both fail the range test, so the cast
    // sees only 0 to 4.
    const float kind = std::trunc(v[4]);
    if (kind >= 0.0f && kind <= 4.0f) {
        light->SetType(static_cast<engine::LightType>(static_cast<int>(kind)));
    } else {
        engine::Log::Warning(Describe() + ": light kind " + std::to_string(v[4]) + " is unknown; kept directional");
    }
    light->SetIntensity(v[5]);
}

void EngineLightNode::Destroy(bool editorMode) {
    EngineNodeBase::Destroy(editorMode);
    nodeassets::DestroyComponent(light_, editorMode);
}

} // namespace qv
