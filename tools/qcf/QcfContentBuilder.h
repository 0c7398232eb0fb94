#pragma once
// Builds the node tree and resource records of a content file node by node, for fixtures and sample content.
// Reference ids are handed out in order from 1 (the root is 0), so the same calls give the same bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "contentfile/SerializedTypes.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"
#include "tools/qcf/QcfWriter.h"

namespace qv::tools {

class QcfContentBuilder {
public:
    using Handle = std::size_t;
    // A primitive's value; the text, number or byte kind follows from the alternative.
    using Primitive = std::variant<std::string, std::int32_t, std::uint32_t, float, double, bool, Bytes>;

    explicit QcfContentBuilder(QCFfileType fileType = QCFfileType::Scene);

    Handle Root() const { return 0; }
    std::uint32_t IdOf(Handle node) const { return nodes_.at(node).id; }

    Handle AddObject(Handle parent, std::string name);
    Handle AddTransform(Handle object, engine::Vector3 position, engine::Vector3 euler,
                        engine::Vector3 scale = engine::Vector3::One(), std::string name = "Transform");
    Handle AddScript(Handle object, const std::string& scriptName);
    Handle AddPrimitive(Handle parent, const std::string& fieldName, const Primitive& value, bool arrayItem = false);
    // A class or value type named with its module ("engine", "qv", "core").
    Handle AddClass(Handle parent, const std::string& typeName, const std::string& module, const std::string& fieldName,
                    bool arrayItem = false);
    Handle AddCollection(Handle parent, const std::string& elementType, const std::string& module,
                         const std::string& fieldName, std::int32_t count);
    Handle AddPointerCollection(Handle parent, const std::string& elementType, const std::string& module,
                                const std::string& fieldName, std::int32_t count, std::vector<std::uint32_t> itemIDs);
    Handle AddTransformPointer(Handle pointerCollection, std::uint32_t targetID);
    // Its colour and alpha keys go in "colorKeys" and "alphaKeys" collections below it.
    Handle AddGradient(Handle parent, const std::string& fieldName);
    Handle AddColorKeys(Handle gradient, const std::vector<std::pair<engine::Vector4, float>>& keys);
    Handle AddAlphaKeys(Handle gradient, const std::vector<std::pair<float, float>>& keys);
    // Streamed, length-prefixed tables; weightCount defaults to the number of tables.
    Handle AddWeights(Handle parent, const std::string& fieldName, const std::vector<WeightTable>& tables,
                      std::optional<std::int32_t> weightCount = std::nullopt);
    // With `grid`, a "serializedRepresentation" byte buffer child carries it.
    Handle AddGridCluster(Handle parent, const std::string& fieldName, std::optional<Bytes> grid,
                          bool arrayItem = false);

    // Any node with any record (null: no record), for files that are wrong on purpose.
    Handle AddNode(Handle parent, QCFResourceType kind, std::string name, std::optional<QcfResourceRecord> record);
    // The record of a node, to change it after the fact.
    QcfResourceRecord* RecordOf(Handle node);

    QcfWriter ToWriter() const;
    Bytes Build() const { return ToWriter().Build(); }

private:
    struct Node {
        QCFResourceType kind;
        std::uint32_t id;
        std::string name;
        std::optional<std::size_t> record;  // index into records_
        std::vector<Handle> children;
    };
    Handle Add(Handle parent, QCFResourceType kind, std::string name, Bytes meta, Bytes data, MetaDataType metaType,
               std::uint8_t streamed = 0);

    QCFfileType fileType_;
    std::uint32_t nextId_ = 1;
    std::vector<Node> nodes_;
    std::vector<std::pair<QCFResourceType, QcfResourceRecord>> records_;
};

} // namespace qv::tools
