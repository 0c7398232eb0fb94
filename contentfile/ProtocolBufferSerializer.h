#pragma once
// Entry points of the serialized-type codec for the content file's node kinds and the staging subsystem.
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contentfile/SerializationError.h"
#include "contentfile/SerializedTypes.h"

namespace qv {

class ProtocolBufferSerializer {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Span = std::span<const std::uint8_t>;

    // None for an empty buffer; SerializationError for bytes that do not decode.
    static std::optional<SerializedFieldData> DeserializeFieldData(Span bytes);
    static std::optional<SerializedCollectionData> DeserializeCollectionData(Span bytes);
    static std::optional<qv::SerializedMaterial> DeserializeMaterialData(Span bytes);
    static std::optional<SerializedAnimationClip> DeserializeAnimationClipData(Span bytes);

    // Exactly the next `length` bytes of the stream, which is left just after them. Throws on short streams.
    static WeightTable DeserializeWeightTableData(std::istream& stream, std::int64_t length);
    // The head of the grid graph, or null after logging "Unable to deserialize grid unit: <reason>".
    static std::shared_ptr<GridUnit> DeserializeGridUnitData(std::istream& stream, std::int64_t length);

    // Module qualifier of assembly kinds 1 (engine), 2 (application) and 3 (core library); none otherwise.
    static std::optional<std::string> GetAssemblyName(std::int32_t assemblyKind);
    // Primitive kind by a type's short name: "String" 1, "Int32" 2, "UInt32" 3, "Single" 4, "Double" 5,
    // "Boolean" 6, "Byte[]" 7, anything else 0. The short name is the part after the last '.'.
    static std::int32_t MapPrimitiveType(std::string_view typeName);
    // Assembly kind of a module qualifier (the inverse of GetAssemblyName), 0 for anything else.
    static std::int32_t MapAssembly(std::string_view module);

    // Encoding; the application only reads these, the content tools write them.
    static Bytes SerializeFieldData(std::string_view typeName, std::string_view fieldName, bool arrayItem,
                                    std::string_view module);
    static Bytes SerializeCollectionData(std::string_view typeName, std::string_view fieldName,
                                         std::int32_t itemCount, const std::vector<std::uint32_t>* itemIDs,
                                         std::string_view module);
    static Bytes SerializeWeightTableData(const WeightTable& table);
    static Bytes SerializeGridUnit(const GridUnit& head);
    static Bytes SerializedMaterial(const qv::SerializedMaterial& material);
    static Bytes SerializeAnimationClipData(const SerializedAnimationClip& clip);
};

} // namespace qv
