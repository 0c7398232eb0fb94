#include "contentfile/EngineClassNode.h"

#include "contentfile/ContentNodeError.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Log.h"

namespace qv {

EngineClassNode::EngineClassNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::CLASS, referenceID) {}

void EngineClassNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*, const ResponsePtr& resourceResponse,
                                  PostInstallActions& postInstallActions, bool optimizedLoad) {
    const auto begun = BeginFieldRecord(dataBlocks, "class", true);
    if (!begun) return;
    const SerializedFieldData* field = &begun->field;
    const RegisteredType* type = begun->type;
    auto instance = std::make_shared<std::any>(type->create());
    auto context = ResourceResponse::ForFields(
        std::make_shared<FieldDeserializer>(type->fields, type->fieldsOf(*instance), instance));
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad);
    StoreValue(resourceResponse, field->arrayItem, field->fieldName.value_or(""), *instance);
}

EngineCollectionNode::EngineCollectionNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::COLLECTION, referenceID) {}

ArrayPtr EngineCollectionNode::MakeArray(const RegisteredType* elementType, std::int32_t count,
                                         std::size_t childCount) {
    if (count < 0) throw ContentNodeError("collection count " + std::to_string(count) + " is negative");
    if (count > static_cast<std::int64_t>(childCount) + MaxEmptySlots) {
        throw ContentNodeError("collection count " + std::to_string(count) + " is far beyond its " +
                               std::to_string(childCount) + " children");
    }
    auto array = std::make_shared<ArrayValue>();
    array->elementType = elementType;
    array->items.resize(static_cast<std::size_t>(count));
    return array;
}

void EngineCollectionNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                       const ResponsePtr& resourceResponse, PostInstallActions& postInstallActions,
                                       bool optimizedLoad) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    const auto record = GetRecord(dataBlocks);
    if (!record || !record->GetMetaData()) return;
    const auto data = ProtocolBufferSerializer::DeserializeCollectionData(*record->GetMetaData());
    if (!data) return;
    const std::string typeName = data->typeName.value_or("");
    const RegisteredType* type = TypeRegistry::Shared().Find(data->assemblyType, typeName);
    if (!type) {
        engine::Log::Warning("Content names the unknown element type " + typeName + "; collection skipped");
        return;
    }
    ArrayPtr array;
    try {
        array = MakeArray(type, data->count, children_.size());
    } catch (const ContentNodeError& e) {
        Fail(e.what());
    }
    auto deserializer = std::make_shared<FieldDeserializer>(array);
    auto context = ResourceResponse::ForFields(deserializer);
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad,
                        [&deserializer] { deserializer->IncrementIndex(); });
    StoreValue(resourceResponse, false, data->fieldName.value_or(""), array);
}

} // namespace qv
