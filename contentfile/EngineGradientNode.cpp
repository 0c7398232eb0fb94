#include "contentfile/EngineGradientNode.h"

#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Gradient.h"
#include "engine/Log.h"

namespace qv {
namespace {

template <class K>
void SetKeys(std::vector<K>& keys, const std::any& value, const char* name) {
    std::vector<K> built;
    if (!detail::AssignValue(built, value)) {
        engine::Log::Warning(std::string("Gradient ") + name + " of another type; the gradient keeps its keys");
        return;
    }
    keys = std::move(built);
}

} // namespace

EngineGradientNode::EngineGradientNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::GRADIENT, referenceID) {}

void EngineGradientNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                     const ResponsePtr& resourceResponse, PostInstallActions& postInstallActions,
                                     bool optimizedLoad) {
    const auto begun = BeginFieldRecord(dataBlocks, "gradient type");
    if (!begun) return;
    const SerializedFieldData* field = &begun->field;
    auto gradient = std::make_shared<engine::Gradient>();
    std::vector<PropertySetter> setters;
    setters.emplace_back("colorKeys", [gradient](const std::any& v) { SetKeys(gradient->colorKeys, v, "colorKeys"); });
    setters.emplace_back("alphaKeys", [gradient](const std::any& v) { SetKeys(gradient->alphaKeys, v, "alphaKeys"); });
    auto context = ResourceResponse::ForSetters(std::move(setters));
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad);
    StoreValue(resourceResponse, false, field->fieldName.value_or(""), *gradient);
}

} // namespace qv
