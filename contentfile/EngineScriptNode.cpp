/*
 * Reads a component name from JSON metadata, finds its registered type, adds it to the parent's
 * object and lets the children fill its fields. Metadata that is not JSON ends in Fail; the other
 * checks simply return, and the children of a skipped script are then not deserialized either.
 */
#include "contentfile/EngineScriptNode.h"

#include <algorithm>

#include "contentfile/TypeRegistry.h"
#include "engine/Log.h"
#include "engine/JsonParse.h"

namespace qv {

EngineScriptNode::EngineScriptNode(std::string name, QCFResourceType, std::uint32_t referenceID,
                                   std::optional<std::vector<std::string>> scriptMask)
    : EngineComponentNode(std::move(name), QCFResourceType::SCRIPT, referenceID), scriptMask_(std::move(scriptMask)) {}

void EngineScriptNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                   PostInstallActions& postInstallActions, bool optimizedLoad) {
    if (isDeserialized_) return;
    isDeserialized_ = true;  // whatever happens below, the node is not read again

    const auto record = GetRecord(dataBlocks);
    if (!record || !record->GetMetaData()) return;
    const auto& meta = *record->GetMetaData();
    engine::Json json;
    try {
        json = engine::ParseJson(meta.begin(), meta.end());
    } catch (const engine::Json::exception& e) {
        Fail(std::string("script metadata is not JSON: ") + e.what());
    }
    if (!json.is_object() || !json.contains("scriptname") || !json["scriptname"].is_string()) return;
    const std::string scriptName = json["scriptname"].get<std::string>();

    // No mask lets every name pass, while an empty mask lets none through. The test comes before
    // the registry lookup, so a name the mask leaves out gives no warning even when it is unknown.
    if (scriptMask_ && std::find(scriptMask_->begin(), scriptMask_->end(), scriptName) == scriptMask_->end()) return;
    const RegisteredType* type = TypeRegistry::Shared().FindComponent(scriptName);
    if (!type) {
        engine::Log::Warning("Content names the unknown component " + scriptName + "; skipped");
        return;
    }
    engine::Object* object = parentNode ? parentNode->GetSceneObject() : nullptr;
    if (!object) {
        engine::Log::Warning("Component " + scriptName + " has no object to go on; skipped");
        return;
    }
    auto [component, fields] = type->addComponent(*object);
    if (!component) return;
    script_ = component;

    // Pairs the type's field list with the field storage of the component just added, so a child's
    // value is written straight into that component.
    auto context = ResourceResponse::ForFields(std::make_shared<FieldDeserializer>(type->fields, fields));
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad);
}

} // namespace qv
