#pragma once
// The codec of the serialized content types: one encode and one decode routine per type, and the type keys.
// Decoding throws SerializationError for truncated or malformed bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "contentfile/SerializationError.h"
#include "contentfile/SerializedTypes.h"

namespace qv {

class QuorvaneAOTSerializer {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Span = std::span<const std::uint8_t>;

    // Position of the type in the key table; the material property subtypes give their base's key, other types -1.
    static int GetKeyImpl(const std::type_info& type);
    template <class T>
    static int GetKey() {
        return GetKeyImpl(typeid(T));
    }

    static Bytes Serialize(const SerializedFieldData& value);
    static Bytes Serialize(const SerializedCollectionData& value);
    static Bytes Serialize(const WeightTable& value);
    static Bytes Serialize(const SerializedVector3& value);
    static Bytes Serialize(const SerializedAnimationKeyFrame& value);
    static Bytes Serialize(const SerializedAnimationClip& value);
    static Bytes Serialize(const SerializedMaterialName& value);
    static Bytes Serialize(const SerializedShaderName& value);
    static Bytes Serialize(const SerializedMaterialProperty& value);
    static Bytes Serialize(const SerializedMaterial& value);
    static Bytes Serialize(const PhonemeContainer& value);
    static Bytes Serialize(const PhonemeList& value);
    // The unit is the top-level unit (key 0); every unit reachable from it is written once.
    static Bytes Serialize(const GridUnit& head);

    template <class T>
    static T Deserialize(Span bytes);

    // The head of the decoded graph; it keeps every unit of the graph alive.
    static std::shared_ptr<GridUnit> DeserializeGrid(Span bytes);
};

template <> SerializedFieldData QuorvaneAOTSerializer::Deserialize<SerializedFieldData>(Span);
template <> SerializedCollectionData QuorvaneAOTSerializer::Deserialize<SerializedCollectionData>(Span);
template <> WeightTable QuorvaneAOTSerializer::Deserialize<WeightTable>(Span);
template <> SerializedVector3 QuorvaneAOTSerializer::Deserialize<SerializedVector3>(Span);
template <> SerializedAnimationKeyFrame QuorvaneAOTSerializer::Deserialize<SerializedAnimationKeyFrame>(Span);
template <> SerializedAnimationClip QuorvaneAOTSerializer::Deserialize<SerializedAnimationClip>(Span);
template <> SerializedMaterialName QuorvaneAOTSerializer::Deserialize<SerializedMaterialName>(Span);
template <> SerializedShaderName QuorvaneAOTSerializer::Deserialize<SerializedShaderName>(Span);
template <> SerializedMaterialProperty QuorvaneAOTSerializer::Deserialize<SerializedMaterialProperty>(Span);
template <> SerializedMaterial QuorvaneAOTSerializer::Deserialize<SerializedMaterial>(Span);
template <> PhonemeContainer QuorvaneAOTSerializer::Deserialize<PhonemeContainer>(Span);
template <> PhonemeList QuorvaneAOTSerializer::Deserialize<PhonemeList>(Span);

} // namespace qv
