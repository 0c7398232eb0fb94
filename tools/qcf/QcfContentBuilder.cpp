/*
 * Collects a content file as a flat list of nodes plus a list of resource records, and turns both
 * into a QcfWriter at the end. The typed methods encode their values as metadata and data bytes
 * and go through Add or directly to AddNode, the one place where nodes after the root get ids and
 * link to their parents. A node refers to its children by handle and to its record by index.
 * ToWriter groups the records by kind and builds the nested node tree; it changes nothing in the
 * builder.
 */
#include "tools/qcf/QcfContentBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/QuorvaneAOTSerializer.h"
#include "engine/Json.h"
#include "tools/qcf/QcfBytes.h"

namespace qv::tools {
namespace {

// Field data of a primitive kind (1 to 7) or, with kind 0, of a named type.
Bytes FieldData(std::int32_t kind, const std::string& typeName, const std::string& module, bool arrayItem,
                const std::string& fieldName) {
    SerializedFieldData d;
    d.type = kind;
    // For a primitive the kind number says enough, so a type name passed along is ignored.
    if (kind == 0) d.typeName = typeName;
    d.assemblyType = ProtocolBufferSerializer::MapAssembly(module);
    d.arrayItem = arrayItem;
    d.fieldName = fieldName;
    return QuorvaneAOTSerializer::Serialize(d);
}

} // namespace

QcfContentBuilder::QcfContentBuilder(QCFfileType fileType) : fileType_(fileType) {
    // The root is handle 0 with id 0 and no record, so passing 0 as a parent adds a node at the
    // top level.
    nodes_.push_back(Node{QCFResourceType::ROOT, 0, "", std::nullopt, {}});
}

// Makes a record even if both byte blocks are empty. Use AddNode with std::nullopt for a node
// without one.
QcfContentBuilder::Handle QcfContentBuilder::Add(Handle parent, QCFResourceType kind, std::string name, Bytes meta,
                                                 Bytes data, MetaDataType metaType, std::uint8_t streamed) {
    QcfResourceRecord record;
    record.streamed = streamed;
    record.metaDataType = metaType;
    record.metaData = std::move(meta);
    record.resourceData = std::move(data);
    return AddNode(parent, kind, std::move(name), std::move(record));
}

QcfContentBuilder::Handle QcfContentBuilder::AddNode(Handle parent, QCFResourceType kind, std::string name,
                                                     std::optional<QcfResourceRecord> record) {
    // A parent must exist before its children, so a child's handle is greater than its parent's
    // and the links can't form a cycle.
    if (parent >= nodes_.size()) throw std::out_of_range("qcf builder: no such parent node");
    // The id is used up even for nodes without a record. Handles are positions in nodes_, ids are
    // what the file holds: parents are given as handles, pointer targets as ids.
    Node node{kind, nextId_++, std::move(name), std::nullopt, {}};
    if (record) {
        // Overwrites any id the caller put in the record, which keeps the record tied to its node.
        record->resourceID = node.id;
        node.record = records_.size();
        records_.emplace_back(kind, std::move(*record));
    }
    nodes_.push_back(std::move(node));
    const Handle h = nodes_.size() - 1;
    // The parent is looked up by index after the push, since adding to nodes_ may move its
    // elements and break a reference taken earlier.
    nodes_[parent].children.push_back(h);
    return h;
}

// Gives null for a node without a record and throws std::out_of_range for an unknown handle. Use
// the pointer before adding more nodes, as it points into records_, which grows with them.
QcfResourceRecord* QcfContentBuilder::RecordOf(Handle node) {
    const auto& n = nodes_.at(node);
    return n.record ? &records_[*n.record].second : nullptr;
}

QcfContentBuilder::Handle QcfContentBuilder::AddObject(Handle parent, std::string name) {
    return AddNode(parent, QCFResourceType::OBJECT, std::move(name), std::nullopt);
}

QcfContentBuilder::Handle QcfContentBuilder::AddTransform(Handle object, engine::Vector3 position,
                                                          engine::Vector3 euler, engine::Vector3 scale,
                                                          std::string name) {
    Bytes data;
    // The order is the layout: position, euler and scale as x, y, z each, nine floats or 36 bytes.
    for (const auto& v : {position, euler, scale}) {
        PutF32(data, v.x);
        PutF32(data, v.y);
        PutF32(data, v.z);
    }
    return Add(object, QCFResourceType::TRANSFORM, std::move(name), {}, std::move(data), MetaDataType::UNKOWN);
}

QcfContentBuilder::Handle QcfContentBuilder::AddScript(Handle object, const std::string& scriptName) {
    engine::Json meta = {{"scriptname", scriptName}};
    return Add(object, QCFResourceType::SCRIPT, "", TextBytes(meta.dump()), {}, MetaDataType::JSON);
}

QcfContentBuilder::Handle QcfContentBuilder::AddPrimitive(Handle parent, const std::string& fieldName,
                                                          const Primitive& value, bool arrayItem) {
    Bytes data;
    // The kind follows from the alternative's position in Primitive, so reordering the
    // alternatives would change the kinds written. Adding 1 keeps 0 free for the named types in
    // FieldData.
    const std::int32_t kind = static_cast<std::int32_t>(value.index()) + 1;  // STRING 1 .. BYTEBUFFER 7
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                data = TextBytes(v);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                data = v;
            } else if constexpr (std::is_same_v<T, bool>) {
                // A bool takes one byte and needs its own branch; the last branch would write
                // four.
                data.push_back(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, float>) {
                PutF32(data, v);
            } else if constexpr (std::is_same_v<T, double>) {
                std::uint64_t bits;
                std::memcpy(&bits, &v, 8);
                // Low half first, which makes eight little-endian bytes in all: 1.0 is stored as
                // 00 00 00 00 00 00 F0 3F.
                PutU32(data, static_cast<std::uint32_t>(bits));
                PutU32(data, static_cast<std::uint32_t>(bits >> 32));
            } else {
                // Whatever is left is written as four bytes; a 32-bit -1 becomes four FF bytes.
                PutU32(data, static_cast<std::uint32_t>(v));
            }
        },
        value);
    return Add(parent, QCFResourceType::PRIMITIVE, "", FieldData(kind, "", "core", arrayItem, fieldName),
               std::move(data), MetaDataType::PROTOBUF);
}

// The record describes only the type and field. The members are added as child nodes, as
// AddColorKeys does for a colour.
QcfContentBuilder::Handle QcfContentBuilder::AddClass(Handle parent, const std::string& typeName,
                                                      const std::string& module, const std::string& fieldName,
                                                      bool arrayItem) {
    return Add(parent, QCFResourceType::CLASS, "", FieldData(0, typeName, module, arrayItem, fieldName), {},
               MetaDataType::PROTOBUF);
}

// The count is stored as given and not compared with the children added later, so the caller keeps
// the two equal.
QcfContentBuilder::Handle QcfContentBuilder::AddCollection(Handle parent, const std::string& elementType,
                                                           const std::string& module, const std::string& fieldName,
                                                           std::int32_t count) {
    return Add(parent, QCFResourceType::COLLECTION, "",
               ProtocolBufferSerializer::SerializeCollectionData(elementType, fieldName, count, nullptr, module), {},
               MetaDataType::PROTOBUF);
}

QcfContentBuilder::Handle QcfContentBuilder::AddPointerCollection(Handle parent, const std::string& elementType,
                                                                  const std::string& module,
                                                                  const std::string& fieldName, std::int32_t count,
                                                                  std::vector<std::uint32_t> itemIDs) {
    // Differs from AddCollection only in passing the id list where that one passes nullptr, and in
    // the node kind.
    return Add(parent, QCFResourceType::POINTERCOLLECTION, "",
               ProtocolBufferSerializer::SerializeCollectionData(elementType, fieldName, count, &itemIDs, module), {},
               MetaDataType::PROTOBUF);
}

QcfContentBuilder::Handle QcfContentBuilder::AddTransformPointer(Handle pointerCollection, std::uint32_t targetID) {
    Bytes data;
    PutU32(data, targetID);
    return Add(pointerCollection, QCFResourceType::TRANSFORMPOINTER, "", {}, std::move(data), MetaDataType::UNKOWN);
}

QcfContentBuilder::Handle QcfContentBuilder::AddGradient(Handle parent, const std::string& fieldName) {
    return Add(parent, QCFResourceType::GRADIENT, "", FieldData(0, "Gradient", "engine", false, fieldName), {},
               MetaDataType::PROTOBUF);
}

QcfContentBuilder::Handle QcfContentBuilder::AddColorKeys(Handle gradient,
                                                          const std::vector<std::pair<engine::Vector4, float>>& keys) {
    const Handle c = AddCollection(gradient, "GradientColorKey", "engine", "colorKeys",
                                   static_cast<std::int32_t>(keys.size()));
    for (const auto& [rgba, time] : keys) {
        // Array items have an empty field name and the arrayItem flag set. Each colour key takes
        // seven nodes: the key, its colour, four channels and the time. Two keys therefore make 15
        // nodes with the collection.
        const Handle key = AddClass(c, "GradientColorKey", "engine", "", true);
        const Handle color = AddClass(key, "Color", "engine", "color");
        AddPrimitive(color, "r", rgba.x);
        AddPrimitive(color, "g", rgba.y);
        AddPrimitive(color, "b", rgba.z);
        AddPrimitive(color, "a", rgba.w);
        AddPrimitive(key, "time", time);
    }
    return c;
}

QcfContentBuilder::Handle QcfContentBuilder::AddAlphaKeys(Handle gradient,
                                                          const std::vector<std::pair<float, float>>& keys) {
    const Handle c = AddCollection(gradient, "GradientAlphaKey", "engine", "alphaKeys",
                                   static_cast<std::int32_t>(keys.size()));
    // Each pair is alpha first, then time. The value sits directly on the key, so a key takes
    // three nodes.
    for (const auto& [alpha, time] : keys) {
        const Handle key = AddClass(c, "GradientAlphaKey", "engine", "", true);
        AddPrimitive(key, "alpha", alpha);
        AddPrimitive(key, "time", time);
    }
    return c;
}

QcfContentBuilder::Handle QcfContentBuilder::AddWeights(Handle parent, const std::string& fieldName,
                                                        const std::vector<WeightTable>& tables,
                                                        std::optional<std::int32_t> weightCount) {
    Bytes data;
    for (const auto& t : tables) {
        const Bytes message = ProtocolBufferSerializer::SerializeWeightTableData(t);
        // Protobuf messages don't mark their own end, so each one is preceded by its length: a
        // 5-byte message is written as 05 00 00 00 and then its bytes.
        PutU32(data, static_cast<std::uint32_t>(message.size()));
        data.insert(data.end(), message.begin(), message.end());
    }
    engine::Json meta = {{"fieldName", fieldName},
                         {"weightCount", weightCount.value_or(static_cast<std::int32_t>(tables.size()))}};
    // The final 1 sets the record's streamed field.
    return Add(parent, QCFResourceType::WEIGHTS, "", TextBytes(meta.dump()), std::move(data), MetaDataType::JSON, 1);
}

QcfContentBuilder::Handle QcfContentBuilder::AddGridCluster(Handle parent, const std::string& fieldName,
                                                            std::optional<Bytes> grid, bool arrayItem) {
    const Handle h = Add(parent, QCFResourceType::GRIDCLUSTER, "",
                         FieldData(0, "GridCluster", "qv", arrayItem, fieldName), {}, MetaDataType::PROTOBUF);
    // No grid means no child node, while an empty grid still adds a byte buffer primitive with no
    // data.
    if (grid) AddPrimitive(h, "serializedRepresentation", *grid);
    return h;
}

QcfWriter QcfContentBuilder::ToWriter() const {
    QcfWriter writer(fileType_);
    // One block per kind, in the order the kinds first appear.
    std::vector<std::pair<QCFResourceType, std::vector<QcfResourceRecord>>> blocks;
    // Records are copied, so the builder can be extended and written again. Within a block they
    // keep the order of adding: mesh, material, mesh gives a mesh block of two and then a material
    // block of one.
    for (const auto& [kind, record] : records_) {
        auto it = std::find_if(blocks.begin(), blocks.end(), [k = kind](const auto& b) { return b.first == k; });
        if (it == blocks.end()) {
            blocks.emplace_back(kind, std::vector<QcfResourceRecord>{});
            // Adding a block may move the others and invalidates the old iterator, so it is taken
            // again.
            it = blocks.end() - 1;
        }
        it->second.push_back(record);
    }
    for (auto& [kind, records] : blocks) writer.AddResourceBlock(kind, std::move(records));

    // Children before parents in handle order is not guaranteed, so the tree is assembled without recursion.
    struct Frame {
        Handle handle;
        // The node's place in the output tree. Its own fields are already set; only its children
        // are still to be filled in.
        QcfNodeRecord* out;
    };
    QcfNodeRecord root{nodes_[0].kind, nodes_[0].id, nodes_[0].name, {}};
    std::vector<Frame> stack{{0, &root}};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        const Node& n = nodes_[f.handle];
        f.out->children.reserve(n.children.size());
        for (Handle c : n.children) {
            const Node& cn = nodes_[c];
            f.out->children.push_back(QcfNodeRecord{cn.kind, cn.id, cn.name, {}});
        }
        // Runs after the children are all in place, because the stack keeps their addresses and a
        // growing vector would move them. Frames are popped last child first, but that doesn't
        // affect the result, as each child already has its position.
        for (std::size_t i = 0; i < n.children.size(); ++i) stack.push_back({n.children[i], &f.out->children[i]});
    }
    // The root is moved only once the stack is empty, when no frame points into the tree any more.
    writer.SetNodeTree(std::move(root));
    return writer;
}

} // namespace qv::tools
