/*
 * Stores the moving vertices of a mesh's blend shapes as a compact byte list and puts them back
 * onto a mesh. BlendShapeToBytes writes a count and then one Item per shape;
 * BytesToBlendShapeItems reads them back in the same order, and AttachBlendShape spreads an Item
 * over full-length arrays for the mesh. Block lengths are stored in bytes, not elements, and the
 * reading helpers pass along one offset that has to stay within the data.
 */
#include "avatar/files/DovinaBlendShape.h"

#include "avatarclient/metadata/DovinaBlendShapeNames.h"
#include "avatarclient/helpers/StringUtils.h"
#include "engine/Mesh.h"

#include <cstring>

namespace qv {

namespace {

using Error = DovinaBlendShape::FormatError;

// Shifting an unsigned copy gives the same bytes on any host: 300 is 0x12C and becomes 2C 01 00
// 00.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void PutFloat(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t u;
    // Copies the bit pattern instead of converting the number, so GetFloat restores exactly the
    // same value.
    std::memcpy(&u, &value, 4);
    PutInt(out, static_cast<std::int32_t>(u));
}

void PutVectors(std::vector<std::uint8_t>& out, const std::vector<engine::Vector3>& vectors) {
    PutInt(out, static_cast<std::int32_t>(vectors.size() * 12));
    for (const auto& v : vectors) {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
        PutFloat(out, v.z);
    }
}

std::int32_t GetInt(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    // Needs offset to be no greater than the size on entry, otherwise the subtraction would wrap
    // and the check would pass.
    if (bytes.size() - offset < 4) throw Error("the blend-shape data ends early");
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes[offset + static_cast<std::size_t>(i)]) << (8 * i);
    offset += 4;
    return static_cast<std::int32_t>(u);
}

float GetFloat(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    const auto u = static_cast<std::uint32_t>(GetInt(bytes, offset));
    float value;
    std::memcpy(&value, &u, 4);
    return value;
}

// A block length: not negative, a whole number of elements, within the bytes left.
std::size_t BlockLength(std::span<const std::uint8_t> bytes, std::size_t& offset, std::size_t element, const char* what) {
    const std::int32_t length = GetInt(bytes, offset);
    // The sign is tested before the cast could turn a negative length into a huge one. With
    // 12-byte elements a length of 24 gives 2, while 26 leaves a remainder and is refused.
    if (length < 0 || static_cast<std::size_t>(length) % element != 0) {
        throw Error(std::string("the ") + what + " block of a blend shape has a length of " + std::to_string(length));
    }
    if (static_cast<std::size_t>(length) > bytes.size() - offset) throw Error(std::string("the ") + what + " block runs past the end");
    return static_cast<std::size_t>(length) / element;
}

std::vector<engine::Vector3> GetVectors(std::span<const std::uint8_t> bytes, std::size_t& offset, const char* what) {
    const std::size_t count = BlockLength(bytes, offset, 12, what);
    std::vector<engine::Vector3> out(count);
    for (auto& v : out) {
        v.x = GetFloat(bytes, offset);
        v.y = GetFloat(bytes, offset);
        v.z = GetFloat(bytes, offset);
    }
    return out;
}

} // namespace

DovinaBlendShape::Item::Names::Names(std::string meshName) : Name(std::move(meshName)) {
    // Seven characters are cut off by count, without comparing their text. "dovina.jawOpen"
    // becomes "jawopen", and a name of exactly seven characters passes with an empty
    // BlendShapeName.
    if (Name.size() < 7) throw Error("the blend-shape name \"" + Name + "\" is shorter than its prefix");
    BlendShapeName = StringUtils::ToLowerFast(std::string_view(Name).substr(7));
    BlendShapeNameFlag = DovinaBlendShapeNames::Parse(BlendShapeName);
    IsFacialExpression = DovinaBlendShapeNames::FacialDeformations().contains(BlendShapeNameFlag);
}

DovinaBlendShape::Item::Item(std::string meshName, std::vector<std::int32_t> indexes, std::vector<engine::Vector3> deltaVertices,
                             std::vector<engine::Vector3> deltaNormals, std::vector<engine::Vector3> deltaTangents)
    : names(std::move(meshName)), Indexes(std::move(indexes)), DeltaVertices(std::move(deltaVertices)),
      DeltaNormals(std::move(deltaNormals)), DeltaTangents(std::move(deltaTangents)) {}

// The order of the blocks is the format itself, so a change here needs the same change in
// ReadFrom. The name has no terminator; its length alone marks its end.
void DovinaBlendShape::Item::WriteTo(std::vector<std::uint8_t>& stream) const {
    PutInt(stream, static_cast<std::int32_t>(names.Name.size()));
    stream.insert(stream.end(), names.Name.begin(), names.Name.end());
    PutInt(stream, static_cast<std::int32_t>(Indexes.size() * 4));
    for (auto index : Indexes) PutInt(stream, index);
    PutVectors(stream, DeltaVertices);
    PutVectors(stream, DeltaNormals);
    PutVectors(stream, DeltaTangents);
}

DovinaBlendShape::Item DovinaBlendShape::Item::ReadFrom(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    const std::size_t nameLength = BlockLength(bytes, offset, 1, "name");
    std::string name(reinterpret_cast<const char*>(bytes.data() + offset), nameLength);
    offset += nameLength;
    const std::size_t count = BlockLength(bytes, offset, 4, "index");
    std::vector<std::int32_t> indexes(count);
    for (auto& index : indexes) index = GetInt(bytes, offset);
    // The blocks are read in separate statements because each moves offset; as arguments of one
    // call their order would not be fixed.
    auto vertices = GetVectors(bytes, offset, "position");
    auto normals = GetVectors(bytes, offset, "normal");
    auto tangents = GetVectors(bytes, offset, "tangent");
    // Attaching reads the k-th delta of every stored index, so each block holds one per index.
    for (const auto* block : {&vertices, &normals, &tangents}) {
        // An empty block is accepted and means that the shape has no deltas of that kind.
        if (!block->empty() && block->size() != indexes.size()) {
            throw Error("the blend shape \"" + name + "\" has " + std::to_string(block->size()) + " deltas for " +
                        std::to_string(indexes.size()) + " vertices");
        }
    }
    return Item(std::move(name), std::move(indexes), std::move(vertices), std::move(normals), std::move(tangents));
}

void DovinaBlendShape::Item::AttachBlendShape(engine::Mesh& mesh) const {
    const auto vertexCount = static_cast<std::size_t>(mesh.VertexCount());
    // The whole index list is checked before anything is written, so the writes further down need
    // no checks of their own.
    for (auto index : Indexes) {
        if (index < 0 || static_cast<std::size_t>(index) >= vertexCount) {
            throw Error("the blend shape \"" + names.Name + "\" moves vertex " + std::to_string(index) + " of a mesh of " +
                        std::to_string(vertexCount));
        }
    }
    // One set of full-length arrays, sized for each mesh it meets.
    static std::vector<engine::Vector3> cacheVertices, cacheNormals, cacheTangents;
    // The arrays outlive the call, so they are set back to zero here; otherwise vertices moved by
    // the previous shape would move in this one too.
    for (auto* cache : {&cacheVertices, &cacheNormals, &cacheTangents}) cache->assign(vertexCount, engine::Vector3{0.0f, 0.0f, 0.0f});
    for (std::size_t k = 0; k < Indexes.size(); ++k) {
        const auto at = static_cast<std::size_t>(Indexes[k]);
        // The size tests let empty blocks leave zeros in place. If an index occurs twice, its
        // later delta replaces the earlier one.
        if (k < DeltaVertices.size()) cacheVertices[at] = DeltaVertices[k];
        if (k < DeltaNormals.size()) cacheNormals[at] = DeltaNormals[k];
        if (k < DeltaTangents.size()) cacheTangents[at] = DeltaTangents[k];
    }
    if (!mesh.AddBlendShapeFrame(names.Name, 100.0f, cacheVertices, cacheNormals, cacheTangents)) {
        throw Error("the mesh refused the blend shape \"" + names.Name + "\"");
    }
}

std::vector<std::uint8_t> DovinaBlendShape::BlendShapeToBytes(const engine::Mesh& mesh,
                                                              const std::unordered_map<std::string, UnusedNormal>& unusedNormals) {
    std::vector<std::uint8_t> out;
    // The reader takes exactly this many items, so the count has to match the number of shapes the
    // loop below writes.
    PutInt(out, mesh.BlendShapeCount());
    const auto vertexCount = static_cast<std::size_t>(mesh.VertexCount());
    for (const auto& shape : mesh.BlendShapes()) {
        if (shape.frames.empty()) throw Error("the blend shape \"" + shape.name + "\" has no frame");
        // Only the first frame of a shape is stored; further frames are dropped.
        const auto& frame = shape.frames.front();
        auto it = unusedNormals.find(shape.name);
        // Looked up by the shape's full name with its prefix. The weight scales normals and
        // tangents but not positions, so 0 flattens the shading change and keeps the movement.
        const float weight = it == unusedNormals.end() ? 1.0f : it->second.weight;
        std::vector<std::int32_t> indexes;
        std::vector<engine::Vector3> vertices, normals, tangents;
        for (std::size_t v = 0; v < vertexCount && v < frame.deltaVertices.size(); ++v) {
            // The position delta alone decides: a vertex whose normal changes but which stays in
            // place is left out. Skipping it here keeps the index and delta lists equally long.
            if (frame.deltaVertices[v].Magnitude() <= 1e-5f) continue;
            indexes.push_back(static_cast<std::int32_t>(v));
            vertices.push_back(frame.deltaVertices[v]);
            normals.push_back(v < frame.deltaNormals.size() ? frame.deltaNormals[v] * weight : engine::Vector3{0.0f, 0.0f, 0.0f});
            tangents.push_back(v < frame.deltaTangents.size() ? frame.deltaTangents[v] * weight : engine::Vector3{0.0f, 0.0f, 0.0f});
        }
        Item(shape.name, std::move(indexes), std::move(vertices), std::move(normals), std::move(tangents)).WriteTo(out);
    }
    return out;
}

std::vector<DovinaBlendShape::Item> DovinaBlendShape::BytesToBlendShapeItems(std::span<const std::uint8_t> bytes) {
    std::size_t offset = 0;
    const std::int32_t count = GetInt(bytes, offset);
    // An item takes at least 27 bytes (its lengths and a seven-character name).
    if (count < 0 || static_cast<std::size_t>(count) > (bytes.size() - offset) / 27) {
        throw Error("the blend-shape data claims " + std::to_string(count) + " shapes");
    }
    std::vector<Item> items;
    // The count has passed the size check, so this cannot reserve far beyond the data: 100 bytes
    // left allow at most 100 / 27 = 3 items.
    items.reserve(static_cast<std::size_t>(count));
    // Bytes after the last item are ignored.
    for (std::int32_t i = 0; i < count; ++i) items.push_back(Item::ReadFrom(bytes, offset));
    return items;
}

} // namespace qv
