#pragma once
// The application's own serialized data types. Lists and dictionaries are absent until read or assigned;
// dictionaries keep their entries in order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "contentfile/PhonemeContainer.h"
#include "engine/Vector3.h"

namespace engine {
struct BoneWeight;
class Transform;
} // namespace engine

namespace qv {

struct SerializedFieldData {
    std::int32_t type = 0;  // SerializedFieldType
    std::optional<std::string> typeName;
    std::int32_t assemblyType = 0;  // SerializedAssemblyType
    bool arrayItem = false;
    std::optional<std::string> fieldName;
    bool operator==(const SerializedFieldData&) const = default;
};

struct SerializedCollectionData {
    std::int32_t type = 0;
    std::optional<std::string> typeName;
    std::int32_t assemblyType = 0;
    std::int32_t count = 0;
    std::optional<std::vector<std::uint32_t>> itemIDs;
    std::optional<std::string> fieldName;
    bool operator==(const SerializedCollectionData&) const = default;
};

struct WeightTable {
    std::optional<std::string> BoneName0;
    std::optional<std::string> BoneName1;
    std::optional<std::string> BoneName2;
    std::optional<std::string> BoneName3;
    float Weight0 = 0.0f;
    float Weight1 = 0.0f;
    float Weight2 = 0.0f;
    float Weight3 = 0.0f;

    // The engine bone weight: indices from the bone names, the four weights. Throws std::out_of_range
    // naming the bone when a name is absent or not in the dictionary.
    engine::BoneWeight GenerateBoneWeight(const std::map<std::string, int, std::less<>>& boneIndexes) const;
    // The names of the bones at the weight's four indices and its four weights. Throws std::out_of_range
    // for an index outside `bones` or a bone that is missing.
    void SetBoneWeight(const engine::BoneWeight& boneWeight, const std::vector<engine::Transform*>& bones);
    bool operator==(const WeightTable&) const = default;
};

struct SerializedVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    engine::Vector3 GetVector3() const { return {x, y, z}; }
    bool operator==(const SerializedVector3&) const = default;
};

// One unit of a scene's walkable grid. Neighbours point into the graph that owns every unit.
struct GridUnit {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::optional<std::vector<GridUnit*>> adjacentTiles;  // null entries are not written
    std::optional<SerializedVector3> actualPosition;
    std::uint8_t walkable = 0;
    std::uint8_t enabled = 0;
};

struct SerializedAnimationKeyFrame {
    float Time = 0.0f;
    float Value = 0.0f;
    float InTagent = 0.0f;
    float OutTangent = 0.0f;
    bool operator==(const SerializedAnimationKeyFrame&) const = default;
};

struct SerializedAnimationClip {
    using Channel = std::pair<std::int32_t, std::vector<SerializedAnimationKeyFrame>>;
    std::optional<std::vector<Channel>> AnimationChannels;
    std::int32_t PostWrapMode = 0;
    std::int32_t PreWrapMode = 0;

    // The channel's keyframes; null when the dictionary is absent or has no such channel.
    const std::vector<SerializedAnimationKeyFrame>* GetChannel(std::int32_t channelId) const;
    bool operator==(const SerializedAnimationClip&) const = default;
};

struct SerializedMaterialName {
    std::optional<std::string> CGMaterial;
    std::optional<std::string> GLSLMaterial;
    bool operator==(const SerializedMaterialName&) const = default;
};

struct SerializedShaderName {
    std::optional<std::string> CGShader;
    std::optional<std::string> GLSLSHader;
    bool operator==(const SerializedShaderName&) const = default;
};

enum class MaterialPropertyType : std::int32_t { FloatType = 1, VectorType = 2, ColorType = 3, TextureType = 4 };

struct SerializedMaterialVectorProperty {
    float X = 0.0f, Y = 0.0f, Z = 0.0f, W = 0.0f;
    bool operator==(const SerializedMaterialVectorProperty&) const = default;
};
struct SerializedMaterialColorProperty {
    float R = 0.0f, G = 0.0f, B = 0.0f, A = 0.0f;
    bool operator==(const SerializedMaterialColorProperty&) const = default;
};
struct SerializedMaterialFloatProperty {
    float Val = 0.0f;
    bool operator==(const SerializedMaterialFloatProperty&) const = default;
};
struct SerializedMaterialTextureProperty {
    std::uint32_t ReferenceID = 0;
    bool operator==(const SerializedMaterialTextureProperty&) const = default;
};

// A material property: the base fields plus at most one subtype (monostate: the base type alone).
struct SerializedMaterialProperty {
    using Subtype = std::variant<std::monostate, SerializedMaterialVectorProperty, SerializedMaterialColorProperty,
                                 SerializedMaterialFloatProperty, SerializedMaterialTextureProperty>;
    std::int32_t PropertyType = 0;  // MaterialPropertyType
    Subtype subtype;
    bool operator==(const SerializedMaterialProperty&) const = default;
};

struct SerializedMaterial {
    using Property = std::pair<std::string, std::optional<SerializedMaterialProperty>>;
    std::optional<std::string> DisplayName;
    std::optional<SerializedMaterialName> MaterialName;
    std::optional<SerializedShaderName> ShaderName;
    std::optional<std::vector<Property>> MaterialProperties;
    bool operator==(const SerializedMaterial&) const = default;
};

struct PhonemeList {
    std::optional<std::vector<PhonemeContainer>> Phonemes;
    bool operator==(const PhonemeList&) const = default;
};

} // namespace qv
