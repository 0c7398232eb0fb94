/*
 * Turns a record's bytes into one typed value and stores it where the parent wants it. Deserialize
 * takes the kind and the target from the metadata, MakeValue checks the length and converts, and
 * StoreValue puts the result into the named field or the current array slot.
 */
#include "contentfile/EnginePrimitiveNode.h"

#include <string>

#include "contentfile/ContentNodeError.h"
#include "contentfile/NodeBytes.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/TypeRegistry.h"

namespace qv {
namespace {

// This is a minimum, so longer data passes. Six bytes for a DOUBLE throw "primitive DOUBLE needs 8
// bytes, 6 given".
void Need(const std::vector<std::uint8_t>& data, std::size_t n, const char* kind) {
    if (data.size() < n) {
        throw ContentNodeError(std::string("primitive ") + kind + " needs " + std::to_string(n) + " bytes, " +
                               std::to_string(data.size()) + " given");
    }
}

} // namespace

EnginePrimitiveNode::EnginePrimitiveNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::PRIMITIVE, referenceID) {}

std::any EnginePrimitiveNode::MakeValue(std::int32_t fieldType, const std::vector<std::uint8_t>& data) {
    switch (static_cast<SerializedFieldType>(fieldType)) {
        // No length check: empty data is a valid, empty text.
        case SerializedFieldType::STRING: return std::string(data.begin(), data.end());
        case SerializedFieldType::INT: Need(data, 4, "INT"); return nodebytes::I32(data);
        case SerializedFieldType::UINT: Need(data, 4, "UINT"); return nodebytes::U32(data);
        case SerializedFieldType::FLOAT: Need(data, 4, "FLOAT"); return nodebytes::F32(data);
        case SerializedFieldType::DOUBLE: Need(data, 8, "DOUBLE"); return nodebytes::F64(data);
        case SerializedFieldType::BOOLEAN: Need(data, 1, "BOOLEAN"); return data[0] != 0;
        case SerializedFieldType::BYTEBUFFER: return data;
        // An unknown kind gives an empty any instead of an exception, and Deserialize still hands
        // it to StoreValue.
        default: return {};
    }
}

void EnginePrimitiveNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                      const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    const auto record = GetRecord(dataBlocks);
    if (!record || !record->GetMetaData() || !record->GetResourceData()) return;
    const auto field = ProtocolBufferSerializer::DeserializeFieldData(*record->GetMetaData());
    if (!field) return;
    std::any value;
    try {
        value = MakeValue(field->type, *record->GetResourceData());
    } catch (const ContentNodeError& e) {
        // MakeValue is static and knows no node, so its error is passed on through the node's own
        // Fail.
        Fail(e.what());
    }
    StoreValue(resourceResponse, field->arrayItem, field->fieldName.value_or(""), value);
}

} // namespace qv
