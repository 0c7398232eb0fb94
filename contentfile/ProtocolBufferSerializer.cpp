/*
 * Sits between callers and QuorvaneAOTSerializer for the messages stored with nodes. The decoders
 * take either a byte span, where empty input means no message, or a stream with a length, which is
 * read in full before decoding. The encoders for fields and collections build their message from
 * loose arguments and replace well-known type and module names with small numbers; the others pass
 * a finished object straight through. In both numberings 0 stands for a name that is not in the
 * table.
 */
#include "contentfile/ProtocolBufferSerializer.h"

#include <algorithm>

#include "contentfile/QuorvaneAOTSerializer.h"
#include "engine/Log.h"

namespace qv {
namespace {

// Position plus 1 is the number written into messages, so reordering the entries changes what
// stored data means. GetAssemblyName has the upper bound 3 written out, and it must grow with this
// table.
constexpr std::string_view kModules[] = {"engine", "qv", "core"};

// Reads exactly `length` bytes; grows the buffer as bytes arrive so a wrong length cannot allocate much.
std::vector<std::uint8_t> ReadExactly(std::istream& stream, std::int64_t length, const char* what) {
    if (length < 0) throw SerializationError(std::string(what) + ": negative length");
    std::vector<std::uint8_t> out;
    constexpr std::int64_t kStep = 1 << 16;
    while (static_cast<std::int64_t>(out.size()) < length) {
        // Steps of at most 65536 bytes: a length of 150000 is read as 65536, 65536 and 18928. A
        // false length therefore costs at most one step beyond what the stream delivers.
        const auto n = static_cast<std::size_t>(std::min(kStep, length - static_cast<std::int64_t>(out.size())));
        const std::size_t at = out.size();
        out.resize(at + n);
        stream.read(reinterpret_cast<char*>(out.data() + at), static_cast<std::streamsize>(n));
        if (static_cast<std::size_t>(stream.gcount()) != n) {
            // Missing bytes are the length minus what earlier steps and this one brought: with
            // length 100 and a stream of 60 bytes, 100 - 0 - 60 reports 40.
            throw SerializationError(std::string(what) + ": the stream ends " +
                                     std::to_string(length - static_cast<std::int64_t>(at) - stream.gcount()) +
                                     " bytes early");
        }
    }
    return out;
}

template <class T>
std::optional<T> DecodeOrNone(std::span<const std::uint8_t> bytes) {
    // Without this test, empty input would go to the decoder, and the caller could not tell a
    // missing message from a decoded one.
    if (bytes.empty()) return std::nullopt;
    return QuorvaneAOTSerializer::Deserialize<T>(bytes);
}

} // namespace

std::optional<SerializedFieldData> ProtocolBufferSerializer::DeserializeFieldData(Span bytes) {
    return DecodeOrNone<SerializedFieldData>(bytes);
}
std::optional<SerializedCollectionData> ProtocolBufferSerializer::DeserializeCollectionData(Span bytes) {
    return DecodeOrNone<SerializedCollectionData>(bytes);
}
std::optional<qv::SerializedMaterial> ProtocolBufferSerializer::DeserializeMaterialData(Span bytes) {
    return DecodeOrNone<qv::SerializedMaterial>(bytes);
}
std::optional<SerializedAnimationClip> ProtocolBufferSerializer::DeserializeAnimationClipData(Span bytes) {
    return DecodeOrNone<SerializedAnimationClip>(bytes);
}

// Errors from reading or decoding reach the caller, unlike in DeserializeGridUnitData. A length of
// 0 reads nothing and hands the decoder an empty span.
WeightTable ProtocolBufferSerializer::DeserializeWeightTableData(std::istream& stream, std::int64_t length) {
    const auto bytes = ReadExactly(stream, length, "WeightTable");
    return QuorvaneAOTSerializer::Deserialize<WeightTable>(bytes);
}

std::shared_ptr<GridUnit> ProtocolBufferSerializer::DeserializeGridUnitData(std::istream& stream,
                                                                            std::int64_t length) {
    // Read and decode failures alike become a log entry and a null result, so callers have to
    // check the pointer. After a failure the stream may stand anywhere within the unit's bytes.
    try {
        const auto bytes = ReadExactly(stream, length, "GridUnit");
        return QuorvaneAOTSerializer::DeserializeGrid(bytes);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Unable to deserialize grid unit: ") + e.what());
        return nullptr;
    }
}

std::optional<std::string> ProtocolBufferSerializer::GetAssemblyName(std::int32_t assemblyKind) {
    // The inverse of MapAssembly; 0, its answer for an unknown module, gives none here.
    if (assemblyKind < 1 || assemblyKind > 3) return std::nullopt;
    return std::string(kModules[assemblyKind - 1]);
}

std::int32_t ProtocolBufferSerializer::MapPrimitiveType(std::string_view typeName) {
    // Only the part after the last dot is compared, so "System.Int32" and "Int32" both map to 2.
    // Case counts: "int32" gives 0.
    const auto dot = typeName.rfind('.');
    const std::string_view shortName = dot == std::string_view::npos ? typeName : typeName.substr(dot + 1);
    // The order fixes the stored numbers, from 1 for String to 7 for Byte[]; add new names at the
    // end so that existing data keeps its meaning.
    constexpr std::string_view kPrimitives[] = {"String", "Int32", "UInt32", "Single", "Double", "Boolean", "Byte[]"};
    for (std::size_t i = 0; i < std::size(kPrimitives); ++i) {
        if (shortName == kPrimitives[i]) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

std::int32_t ProtocolBufferSerializer::MapAssembly(std::string_view module) {
    for (std::size_t i = 0; i < std::size(kModules); ++i) {
        if (module == kModules[i]) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

ProtocolBufferSerializer::Bytes ProtocolBufferSerializer::SerializeFieldData(std::string_view typeName,
                                                                             std::string_view fieldName,
                                                                             bool arrayItem,
                                                                             std::string_view module) {
    SerializedFieldData data;
    data.type = MapPrimitiveType(typeName);
    // The full name is stored only when no number stands for the type; for a primitive the number
    // alone identifies it.
    if (data.type == 0) data.typeName = std::string(typeName);
    data.assemblyType = MapAssembly(module);
    data.arrayItem = arrayItem;
    data.fieldName = std::string(fieldName);
    return QuorvaneAOTSerializer::Serialize(data);
}

ProtocolBufferSerializer::Bytes ProtocolBufferSerializer::SerializeCollectionData(
    std::string_view typeName, std::string_view fieldName, std::int32_t itemCount,
    const std::vector<std::uint32_t>* itemIDs, std::string_view module) {
    SerializedCollectionData data;
    data.type = MapPrimitiveType(typeName);
    // Unlike in SerializeFieldData, the name is kept even when the type has a number.
    data.typeName = std::string(typeName);
    data.assemblyType = MapAssembly(module);
    data.count = itemCount;
    // The ids are optional and are not compared with itemCount, so keeping the two consistent is
    // up to the caller.
    if (itemIDs) data.itemIDs = *itemIDs;
    data.fieldName = std::string(fieldName);
    return QuorvaneAOTSerializer::Serialize(data);
}

ProtocolBufferSerializer::Bytes ProtocolBufferSerializer::SerializeWeightTableData(const WeightTable& table) {
    return QuorvaneAOTSerializer::Serialize(table);
}
ProtocolBufferSerializer::Bytes ProtocolBufferSerializer::SerializeGridUnit(const GridUnit& head) {
    return QuorvaneAOTSerializer::Serialize(head);
}
// The method has the same name as the message type, so the type needs its qv:: prefix within this
// class.
ProtocolBufferSerializer::Bytes ProtocolBufferSerializer::SerializedMaterial(const qv::SerializedMaterial& material) {
    return QuorvaneAOTSerializer::Serialize(material);
}
ProtocolBufferSerializer::Bytes ProtocolBufferSerializer::SerializeAnimationClipData(
    const SerializedAnimationClip& clip) {
    return QuorvaneAOTSerializer::Serialize(clip);
}

} // namespace qv
